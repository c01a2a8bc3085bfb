#pragma once

#include <QObject>
#include <memory>

// Tells when the pointer moves anywhere on the desktop, so that whatever
// follows the pointer can wait for it instead of asking where it is over
// and over: while the pointer stands still, nothing happens at all.
class TPointerMotion : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // The pointer moved; moves read together give one signal.
    void Moved();
};

// The pointer motion of the desktop the application runs on; null where the
// desktop does not report it (then the pointer has to be polled).
std::unique_ptr<TPointerMotion> CreatePointerMotion();
