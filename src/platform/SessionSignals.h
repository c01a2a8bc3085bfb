#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (the session or the user ending the
// process) into a signal on the UI thread, so pages and settings can be
// saved before quitting.
class TSessionSignals : public QObject {
    Q_OBJECT
public:
    explicit TSessionSignals(QObject *parent = nullptr);
    ~TSessionSignals() override;

signals:
    void TerminationRequested(int signalNumber);

private:
    void OnActivated();

    QSocketNotifier *FNotifier = nullptr;
};
