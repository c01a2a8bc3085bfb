#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests that must never reach the
// internet. It runs on the test's own thread: it answers while the test
// waits in the event loop (QTRY_*, QSignalSpy::wait).

#include <QHash>
#include <QSslConfiguration>
#include <QSslServer>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

struct TLocalHttpReply {
    int Status = 200;
    QByteArray Body;
    QList<QPair<QByteArray, QByteArray>> Headers;
    bool SendLength = true;       // Content-Length; without it the body ends when the connection closes
    qint64 AnnouncedLength = -1;  // a Content-Length other than the body's own
    qint64 StallAfter = -1;       // send this many body bytes, then stay silent with the connection open
    bool Silent = false;          // read the request and never answer
    int DelayMs = 0;              // answer this much later
    int DripMs = 0;               // send the body one byte every this many ms

    static TLocalHttpReply Ok(const QByteArray &body)
    {
        TLocalHttpReply r;
        r.Body = body;
        return r;
    }
    static TLocalHttpReply WithStatus(int status, const QByteArray &body = QByteArray())
    {
        TLocalHttpReply r;
        r.Status = status;
        r.Body = body;
        return r;
    }
    static TLocalHttpReply Redirect(const QByteArray &location)
    {
        TLocalHttpReply r;
        r.Status = 302;
        r.Headers.append({"Location", location});
        return r;
    }
};

struct TLocalHttpRequest {
    QByteArray Target;  // path and query as requested
    QHash<QByteArray, QByteArray> Headers;  // names in lower case
};

class TLocalHttpServer : public QObject {
public:
    // With a TLS configuration (certificate and key) it speaks HTTPS.
    explicit TLocalHttpServer(const QSslConfiguration *tls = nullptr)
    {
        if (tls) {
            auto *server = new QSslServer(this);
            server->setSslConfiguration(*tls);
            FServer = server;
        } else {
            FServer = new QTcpServer(this);
        }
        FServer->listen(QHostAddress::LocalHost, 0);
        auto take = [this] {
            while (QTcpSocket *socket = FServer->nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
                if (socket->bytesAvailable() > 0)
                    Read(socket);
            }
        };
        // An HTTPS connection is announced only once its handshake is done.
        connect(FServer, &QTcpServer::newConnection, this, take);
        connect(FServer, &QTcpServer::pendingConnectionAvailable, this, take);
        FTls = tls != nullptr;
    }

    QByteArray BaseUrl() const
    {
        return (FTls ? "https" : "http") + QByteArray("://127.0.0.1:") + QByteArray::number(FServer->serverPort());
    }
    QByteArray Url(const QByteArray &path) const { return BaseUrl() + path; }

    // Answers requests for path (the query is ignored) with reply.
    void Route(const QByteArray &path, const TLocalHttpReply &reply) { FRoutes.insert(path, reply); }

    const QList<TLocalHttpRequest> &Requests() const { return FRequests; }
    int RequestCount() const { return FRequests.size(); }

private:
    void Read(QTcpSocket *socket)
    {
        QByteArray &pending = FPending[socket];
        pending += socket->readAll();
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = pending.left(end).split('\n');
        pending.clear();
        TLocalHttpRequest request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.Target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines.at(i).indexOf(':');
            if (colon > 0)
                request.Headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
        }
        FRequests.append(request);
        const QByteArray path = request.Target.left(request.Target.indexOf('?') < 0 ? request.Target.size()
                                                                                       : request.Target.indexOf('?'));
        const TLocalHttpReply reply = FRoutes.value(path, TLocalHttpReply::WithStatus(404, "not here"));
        if (reply.DelayMs <= 0)
            return Answer(socket, reply);
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(reply.DelayMs, this, [this, guard, reply] {
            if (guard)
                Answer(guard, reply);
        });
    }

    static QByteArray Reason(int status)
    {
        switch (status) {
        case 200: return "OK";
        case 302: return "Found";
        case 404: return "Not Found";
        default: return "Status";
        }
    }

    void Answer(QTcpSocket *socket, const TLocalHttpReply &reply)
    {
        if (reply.Silent)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.Status) + ' ' + Reason(reply.Status) + "\r\n";
        for (const auto &h : reply.Headers)
            head += h.first + ": " + h.second + "\r\n";
        if (reply.SendLength)
            head += "Content-Length: "
                    + QByteArray::number(reply.AnnouncedLength >= 0 ? reply.AnnouncedLength : reply.Body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        socket->write(head);
        if (reply.DripMs > 0) {
            auto *timer = new QTimer(socket);
            auto sent = std::make_shared<qsizetype>(0);
            connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body = reply.Body] {
                if (*sent >= body.size() || socket->state() != QAbstractSocket::ConnectedState) {
                    timer->stop();
                    socket->disconnectFromHost();
                    return;
                }
                socket->write(body.mid((*sent)++, 1));
            });
            timer->start(reply.DripMs);
            return;
        }
        if (reply.StallAfter >= 0) {
            socket->write(reply.Body.left(reply.StallAfter));
            return;
        }
        socket->write(reply.Body);
        socket->disconnectFromHost();
    }

    QTcpServer *FServer = nullptr;
    bool FTls = false;
    QHash<QByteArray, TLocalHttpReply> FRoutes;
    QHash<QTcpSocket *, QByteArray> FPending;
    QList<TLocalHttpRequest> FRequests;
};
