// The program's side of the channel's connection, over Qt's local socket. It
// lives apart from the rest of the channel so that jotterly-cli, which
// calls over a plain socket, never loads Qt Network.
#include "RemoteChannel.h"

#include <QLocalSocket>
#include <QtDebug>

namespace {

constexpr int ConnectTimeoutMs = 1000;

} // namespace

bool ConnectToRunningCopy(QLocalSocket &socket, const QString &serverName)
{
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return false;
    // Only a copy run by this same user counts: a socket another user put
    // under this name must neither end every start silently nor see what a
    // command sends.
    if (!PeerIsThisUser(socket.socketDescriptor())) {
        qWarning("Jotterly: the single-instance socket belongs to another user; ignoring it");
        socket.abort();
        return false;
    }
    return true;
}
