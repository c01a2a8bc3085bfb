// Downloads a large package from a server on this machine that announces no
// length, through the upgrade's own client into a file, and prints how long
// it took and how much the process's peak memory grew. Once to a file as
// the installer writes it, once to a disk that stalls for two seconds at
// the start, so that the network runs far ahead of it. The server runs in a
// child process, so the figures are the client's alone.
#include "MemoryUse.h"
#include "ProcessMemory.h"
#include "upgrade/UpgradeHttp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <memory>

namespace {

constexpr qint64 MiB = 1024 * 1024;

// Starts the peak memory figure again from the present use.
void ResetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Sends total bytes without a length, a megabyte at a time and never more
// than a few ahead of the reader, so the server itself holds little.
class TStreamingServer : public QObject {
public:
    explicit TStreamingServer(qint64 total) : FTotal(total), FBlock(MiB, 'p')
    {
        FServer.listen(QHostAddress::LocalHost, 0);
        connect(&FServer, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = FServer.nextPendingConnection();
            auto sent = std::make_shared<qint64>(-1);  // -1: the request is still coming
            auto request = std::make_shared<QByteArray>();
            auto topUp = [this, socket, sent] {
                while (*sent >= 0 && *sent < FTotal && socket->bytesToWrite() < 4 * MiB) {
                    const qint64 n = qMin<qint64>(FBlock.size(), FTotal - *sent);
                    socket->write(FBlock.constData(), n);
                    *sent += n;
                }
                if (*sent == FTotal && socket->bytesToWrite() == 0)
                    socket->disconnectFromHost();
            };
            connect(socket, &QTcpSocket::readyRead, this, [socket, sent, request, topUp] {
                *request += socket->readAll();
                if (*sent >= 0 || !request->contains("\r\n\r\n"))
                    return;
                socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
                *sent = 0;
                topUp();
            });
            connect(socket, &QTcpSocket::bytesWritten, this, topUp);
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
    }
    quint16 Port() const { return FServer.serverPort(); }

private:
    QTcpServer FServer;
    qint64 FTotal;
    QByteArray FBlock;
};

// A file whose first write waits two seconds, as a disk busy elsewhere.
class TStallingFile : public QFile {
public:
    using QFile::QFile;

protected:
    qint64 writeData(const char *data, qint64 len) override
    {
        if (!FStalled) {
            FStalled = true;
            QThread::msleep(2000);
        }
        return QFile::writeData(data, len);
    }

private:
    bool FStalled = false;
};

// Serves the package to one client after another until ended.
int Serve(qint64 total)
{
    TStreamingServer server(total);
    std::printf("%u\n", unsigned(server.Port()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

void RunCase(const char *name, const QUrl &url, qint64 total, bool stalling)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("temp.zip"));
    std::unique_ptr<QFile> file = stalling ? std::make_unique<TStallingFile>(path) : std::make_unique<QFile>(path);
    file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
    THttpOptions options;
    options.MaxBytes = 512 * MiB;
    std::atomic<bool> cancel{false};
    THttpResult result;

    ResetPeak();
    const qint64 before = StatusKB("VmRSS");
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<QThread> worker(QThread::create([&] { result = UpgradeHttpGet(url, *file, options, cancel); }));
    worker->start();
    worker->wait();
    const double seconds = timer.nsecsElapsed() / 1e9;
    file->close();
    std::printf("%s: %lld MB %s in %.1f s (%.0f MB/s); peak memory %lld KB above the start\n", name, total / MiB,
                result.Ok && QFile(path).size() == total ? "received whole" : "FAILED", seconds, total / MiB / seconds,
                StatusKB("VmHWM") - before);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    ReturnLargeBlocksToSystem();  // as the program does
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.value(1) == QLatin1String("serve"))
        return Serve(args.value(2).toLongLong() * MiB);
    const qint64 megabytes = args.size() > 1 ? args.at(1).toLongLong() : 400;

    QProcess server;
    server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("serve"), QString::number(megabytes)});
    if (!server.waitForReadyRead(10000))
        return 1;
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/p.zip").arg(QString::fromLatin1(server.readLine().trimmed())));
    for (int round = 0; round < 3; ++round) {
        RunCase("to a file", url, megabytes * MiB, false);
        RunCase("to a disk stalling at the start", url, megabytes * MiB, true);
    }
    server.kill();
    server.waitForFinished();
    return 0;
}
