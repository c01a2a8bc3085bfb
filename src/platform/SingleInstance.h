#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// What a later start asks of the running copy.
enum class TInstanceRequest { None, Show, Toggle };

// One running copy per user and display. The first process listens on a
// local socket; a later one connects, asks it to show its window (unless it
// was started with "/min", or to toggle it with "/toggle") and ends.
class TSingleInstance : public QObject {
    Q_OBJECT
public:
    explicit TSingleInstance(const QString &serverName = DefaultServerName(), QObject *parent = nullptr);
    ~TSingleInstance() override;

    static QString DefaultServerName();

    // True when another instance answered; it has been asked to show its
    // window when askToShow is set. Never waits for that instance to act.
    bool HandOverToRunningInstance(bool askToShow)
    {
        return HandOverToRunningInstance(askToShow ? TInstanceRequest::Show : TInstanceRequest::None);
    }
    bool HandOverToRunningInstance(TInstanceRequest request);
    // Becomes the running instance; a socket left by a killed process is
    // removed first. False when listening fails.
    bool Listen();

signals:
    void ShowRequested();
    void ToggleRequested();

private:
    void OnNewConnection();

    QString FServerName;
    QLocalServer *FServer = nullptr;
};
