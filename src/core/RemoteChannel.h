#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QLocalSocket;

// The per-user channel between a running copy and later starts or
// jotterly-cli: a local socket named after the user and the display.
//
// What travels on it, each side's bytes:
// - "show\n", "toggle\n", "new\n": a later start's wish, no answer;
// - "call <n>\n" and n bytes: a command and its arguments in UTF-8, each
//   ended by a NUL byte; the running copy answers
//   "reply <status> <m> <k>\n", then m bytes of output and k bytes of error
//   text (UTF-8), and closes.

// The socket name: one per user and display.
QString InstanceServerName();

// The socket's other end runs as this process's user.
bool PeerIsThisUser(qintptr socketDescriptor);
// Connects to the running copy; false when none answers or the socket
// belongs to another user (a warning says so).
bool ConnectToRunningCopy(QLocalSocket &socket, const QString &serverName);

// Most bytes a call may carry (a page's text, given on standard input).
constexpr qsizetype MaxRemoteCallBytes = 64 * 1024 * 1024;

QByteArray EncodeRemoteCall(const QStringList &args);

// What a running copy answers to a call.
struct TRemoteReply {
    int Status = 0;
    QString Out;
    QString Err;
};
QByteArray EncodeRemoteReply(const TRemoteReply &reply);

// Reads what a peer sends to the running copy, piece by piece as it comes.
class TRemoteRequestReader {
public:
    enum TState {
        rsIncomplete,  // more bytes are needed
        rsShow,
        rsToggle,
        rsNewPage,
        rsCall,        // Args() holds the command and its arguments
        rsMalformed,   // not this protocol, or too large: the peer is dropped
    };

    // Adds received bytes; the state after them. A wish line is taken one
    // at a time: call again with no bytes for the next one. Reading takes
    // time in proportion to the bytes, however they are cut into lines and
    // pieces. A call is the last request of a connection.
    TState Feed(const QByteArray &bytes);
    const QStringList &Args() const { return FArgs; }
    // The bytes received and held for requests not read yet.
    qsizetype Held() const { return FBuffer.size(); }

private:
    TState Fail();

    QByteArray FBuffer;
    qsizetype FPos = 0;  // where the unread part of FBuffer starts
    qsizetype FBodySize = -1;
    QStringList FArgs;
    bool FMalformed = false;
    bool FCallDone = false;
};

// Reads a running copy's reply as it comes; true once it is complete (or
// malformed: then Malformed() tells).
class TRemoteReplyReader {
public:
    bool Feed(const QByteArray &bytes);
    bool Malformed() const { return FMalformed; }
    const TRemoteReply &Reply() const { return FReply; }

private:
    QByteArray FBuffer;
    qsizetype FOutSize = -1;
    qsizetype FErrSize = -1;
    TRemoteReply FReply;
    bool FMalformed = false;
};

// Sends a call to the running copy and waits for its reply.
enum class TRemoteCallResult {
    NoRunningCopy,  // nothing answers on the channel
    Replied,
    Failed,         // it answered but the reply did not come whole in time
};
TRemoteCallResult CallRunningCopy(const QStringList &args, TRemoteReply &reply,
                                  const QString &serverName = InstanceServerName());
