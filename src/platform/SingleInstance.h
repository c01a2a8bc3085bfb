#pragma once

#include "RemoteChannel.h"

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

// What a later start asks of the running copy.
enum class TInstanceRequest { None, Show, Toggle, NewPage };

// One running copy per user and display. The first process listens on a
// local socket; a later one connects, asks it to show its window (unless it
// was started with "/min", to toggle it with "/toggle", or to show it on a
// new page with "/new") and ends. jotterly-cli calls commands on the same
// socket and waits for their answer.
class TSingleInstance : public QObject {
    Q_OBJECT
public:
    explicit TSingleInstance(const QString &serverName = DefaultServerName(), QObject *parent = nullptr);
    ~TSingleInstance() override;

    static QString DefaultServerName() { return InstanceServerName(); }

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

    // Answers the calls of jotterly-cli: the command words in, the reply
    // out. Until one is set every call fails.
    using TCallHandler = std::function<TRemoteReply(const QStringList &args)>;
    void SetCallHandler(TCallHandler handler) { FCallHandler = std::move(handler); }
    // A peer that has not sent its whole request by then is dropped.
    void SetRequestTimeout(int milliseconds) { FRequestTimeoutMs = milliseconds; }
    // All peers together hold at most this many bytes of requests not read
    // yet; the peer whose bytes would go beyond it is dropped.
    void SetHeldBytesLimit(qsizetype bytes) { FHeldBytesLimit = bytes; }
    qsizetype HeldBytes() const { return FHeldBytes; }

    // Room for two calls of the largest size at once.
    static constexpr qsizetype DefaultHeldBytesLimit = 2 * MaxRemoteCallBytes;
    // What is taken from one peer's socket at a time.
    static constexpr qint64 ReadChunkBytes = 1024 * 1024;

signals:
    void ShowRequested();
    void ToggleRequested();
    void NewPageRequested();

private:
    void OnNewConnection();

    QString FServerName;
    QLocalServer *FServer = nullptr;
    TCallHandler FCallHandler;
    int FRequestTimeoutMs = 10000;
    qsizetype FHeldBytesLimit = DefaultHeldBytesLimit;
    qsizetype FHeldBytes = 0;
};
