// A command's call to the running copy over a plain Unix socket: the
// command line needs nothing more, and Qt Network with what it loads
// (Kerberos, proxies, compression) would cost every jotterly-cli process
// several milliseconds before any work.
#include "RemoteChannel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtDebug>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int ConnectTimeoutMs = 1000;
// A running copy answers at once unless it is busy saving a large page.
constexpr int ReplyTimeoutMs = 30000;

// Closes the socket when the call ends, however it ends.
class TSocketCloser {
public:
    explicit TSocketCloser(int fd) : FFd(fd) {}
    ~TSocketCloser()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TSocketCloser(const TSocketCloser &) = delete;
    TSocketCloser &operator=(const TSocketCloser &) = delete;

private:
    int FFd;
};

// The socket file a server name stands for, where Qt's local server puts
// it: a name that is no path lies in the temporary directory.
QByteArray SocketPath(const QString &serverName)
{
    if (serverName.startsWith(QLatin1Char('/')))
        return QFile::encodeName(serverName);
    return QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + serverName);
}

// A socket connected to the server, or -1 when nothing listens there.
int ConnectSocket(const QString &serverName)
{
    const QByteArray path = SocketPath(serverName);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return -1;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // A server too busy to take the connection keeps it waiting this long
    // at most.
    timeval timeout = {ConnectTimeoutMs / 1000, (ConnectTimeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    int result;
    do
        result = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    while (result < 0 && errno == EINTR);
    if (result < 0) {
        ::close(fd);
        return -1;
    }
    // Only a copy run by this same user counts: a socket another user put
    // under this name must neither end every start silently nor see what a
    // command sends.
    if (!PeerIsThisUser(fd)) {
        qWarning("Jotterly: the single-instance socket belongs to another user; ignoring it");
        ::close(fd);
        return -1;
    }
    return fd;
}

// Waits until the socket can be written (POLLOUT) or read (POLLIN), at most
// until the call's time is up; false when it is.
bool WaitFor(int fd, short events, const QElapsedTimer &clock)
{
    for (;;) {
        const qint64 left = ReplyTimeoutMs - clock.elapsed();
        if (left <= 0)
            return false;
        pollfd p = {fd, events, 0};
        const int ready = ::poll(&p, 1, int(left));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

TRemoteCallResult CallRunningCopy(const QStringList &args, TRemoteReply &reply, const QString &serverName)
{
    const int fd = ConnectSocket(serverName);
    if (fd < 0)
        return TRemoteCallResult::NoRunningCopy;
    const TSocketCloser closer(fd);
    QElapsedTimer clock;
    clock.start();
    const QByteArray call = EncodeRemoteCall(args);
    for (qsizetype sent = 0; sent < call.size();) {
        if (!WaitFor(fd, POLLOUT, clock))
            return TRemoteCallResult::Failed;
        // A copy that went away mid-call must not end this process.
        const ssize_t n = ::send(fd, call.constData() + sent, size_t(call.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            return TRemoteCallResult::Failed;
        if (n > 0)
            sent += n;
    }
    TRemoteReplyReader reader;
    char buffer[64 * 1024];
    for (bool complete = false; !complete;) {
        if (!WaitFor(fd, POLLIN, clock))
            return TRemoteCallResult::Failed;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // Closed (or broken) before the reply came whole.
        if (n <= 0)
            return TRemoteCallResult::Failed;
        complete = reader.Feed(QByteArray::fromRawData(buffer, qsizetype(n)));
    }
    if (reader.Malformed())
        return TRemoteCallResult::Failed;
    reply = reader.Reply();
    return TRemoteCallResult::Replied;
}
