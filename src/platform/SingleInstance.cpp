#include "SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <QtDebug>

#include <memory>

namespace {
constexpr int ConnectTimeoutMs = 1000;
} // namespace

TSingleInstance::TSingleInstance(const QString &serverName, QObject *parent)
    : QObject(parent), FServerName(serverName)
{
}

TSingleInstance::~TSingleInstance()
{
    // The peers go while the count they give their bytes back to exists.
    delete FServer;
}

bool TSingleInstance::HandOverToRunningInstance(TInstanceRequest request)
{
    QLocalSocket socket;
    if (!ConnectToRunningCopy(socket, FServerName))
        return false;
    const char *line = nullptr;
    switch (request) {
    case TInstanceRequest::None:
        break;
    case TInstanceRequest::Show:
        line = "show\n";
        break;
    case TInstanceRequest::Toggle:
        line = "toggle\n";
        break;
    case TInstanceRequest::NewPage:
        line = "new\n";
        break;
    }
    if (line) {
        socket.write(line);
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
        // A peer may now change pages: only this user's own processes are
        // heard, whatever the socket file's permissions let through.
        if (!PeerIsThisUser(socket->socketDescriptor())) {
            qWarning("Jotterly: ignored a connection from another user");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A peer that stops half-way is dropped after a while instead of
        // being kept for ever.
        auto *timeout = new QTimer(socket);
        timeout->setSingleShot(true);
        connect(timeout, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        timeout->start(FRequestTimeoutMs);
        // What the socket takes in before it is read stays small; what the
        // reader holds counts against the limit of all peers.
        socket->setReadBufferSize(ReadChunkBytes);
        struct TPeer {
            TRemoteRequestReader Reader;
            qsizetype Counted = 0;  // of Reader's bytes, in FHeldBytes
        };
        auto peer = std::make_shared<TPeer>();
        connect(socket, &QObject::destroyed, this, [this, peer] {
            FHeldBytes -= peer->Counted;
            peer->Counted = 0;
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, peer, timeout] {
            QByteArray first = socket->readAll();
            // The new bytes are refused before the reader keeps them.
            if (FHeldBytes + first.size() > FHeldBytesLimit) {
                qWarning("Jotterly: dropped a peer on the single-instance socket: too many bytes waiting");
                socket->abort();
                socket->deleteLater();
                return;
            }
            TRemoteRequestReader &reader = peer->Reader;
            for (QByteArray bytes = std::move(first);; bytes.clear()) {
                const TRemoteRequestReader::TState state = reader.Feed(bytes);
                FHeldBytes += reader.Held() - peer->Counted;
                peer->Counted = reader.Held();
                switch (state) {
                case TRemoteRequestReader::rsIncomplete:
                    return;
                case TRemoteRequestReader::rsShow:
                    emit ShowRequested();
                    break;
                case TRemoteRequestReader::rsToggle:
                    emit ToggleRequested();
                    break;
                case TRemoteRequestReader::rsNewPage:
                    emit NewPageRequested();
                    break;
                case TRemoteRequestReader::rsMalformed:
                    qWarning("Jotterly: ignored a malformed request on the single-instance socket");
                    socket->abort();
                    socket->deleteLater();
                    return;
                case TRemoteRequestReader::rsCall: {
                    timeout->stop();
                    if (!FCallHandler) {
                        socket->abort();
                        socket->deleteLater();
                        return;
                    }
                    // A command may open a box (a page the store refused),
                    // and the peer may go away meanwhile.
                    const QPointer<QLocalSocket> caller(socket);
                    const TRemoteReply reply = FCallHandler(reader.Args());
                    if (caller) {
                        caller->write(EncodeRemoteReply(reply));
                        caller->disconnectFromServer();
                    }
                    return;
                }
                }
            }
        });
    }
}
