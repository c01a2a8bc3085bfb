#include "SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <QtDebug>

#include <sys/socket.h>
#include <unistd.h>

namespace {
const QByteArray ShowRequest = QByteArrayLiteral("show\n");
const QByteArray ToggleRequest = QByteArrayLiteral("toggle\n");
constexpr int ConnectTimeoutMs = 1000;
} // namespace

TSingleInstance::TSingleInstance(const QString &serverName, QObject *parent)
    : QObject(parent), FServerName(serverName)
{
}

TSingleInstance::~TSingleInstance() = default;

QString TSingleInstance::DefaultServerName()
{
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("DISPLAY");
    display.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("Jotterly-%1-%2").arg(::getuid()).arg(display);
}

bool TSingleInstance::HandOverToRunningInstance(TInstanceRequest request)
{
    QLocalSocket socket;
    socket.connectToServer(FServerName);
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return false;
    // Only a copy run by this same user counts: a socket another user put
    // under this name must not make every start end silently.
    struct ucred peer = {};
    socklen_t length = sizeof peer;
    if (::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0
        || peer.uid != ::getuid()) {
        qWarning("Jotterly: the single-instance socket belongs to another user; ignoring it");
        return false;
    }
    if (request != TInstanceRequest::None) {
        socket.write(request == TInstanceRequest::Toggle ? ToggleRequest : ShowRequest);
        socket.waitForBytesWritten(ConnectTimeoutMs);
    }
    socket.disconnectFromServer();
    return true;
}

bool TSingleInstance::Listen()
{
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(FServer, &QLocalServer::newConnection, this, &TSingleInstance::OnNewConnection);
    if (FServer->listen(FServerName))
        return true;
    // Nobody answered on it (checked before), so the socket is stale.
    QLocalServer::removeServer(FServerName);
    return FServer->listen(FServerName);
}

void TSingleInstance::OnNewConnection()
{
    while (QLocalSocket *socket = FServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                const QByteArray line = socket->readLine();
                if (line == ShowRequest)
                    emit ShowRequested();
                else if (line == ToggleRequest)
                    emit ToggleRequested();
            }
        });
    }
}
