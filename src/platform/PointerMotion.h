#pragma once

#include "HotCornerDetector.h"

#include <QObject>
#include <memory>

// Tells when the pointer moves, so that whatever follows the pointer can
// wait for it instead of asking where it is over and over: while the
// pointer stands still, nothing happens at all.
//
// Given the hot corners, a desktop that can fence them (pointer barriers)
// tells only of the pointer pressing against a corner's outer edges, and of
// its moves while it is followed; a pointer moving elsewhere then costs
// nothing. Others tell of every move, read together at most every few
// milliseconds.
class TPointerMotion : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The corners to fence, in the program's pixels; none: every move.
    virtual void WatchCorners(const THotCornerAreas &areas) { Q_UNUSED(areas) }
    // While on, every move is told (the pointer is in a corner and its
    // leaving must be seen); off, only the corners' edges.
    virtual void FollowMoves(bool on) { Q_UNUSED(on) }

signals:
    // The pointer moved, or pressed against a corner; moves read together
    // give one signal.
    void Moved();
};

// The pointer motion of the desktop the application runs on; null where the
// desktop does not report it (then the pointer has to be polled).
std::unique_ptr<TPointerMotion> CreatePointerMotion();
