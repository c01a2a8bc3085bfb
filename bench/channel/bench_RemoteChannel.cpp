// What a running copy spends on what peers send on the single-instance
// channel, and prints it:
// - reading 100,000 "show" lines given in one piece, and in 4 KB pieces;
// - the same lines from one peer through the socket, until the last wish
//   has been told;
// - ten peers that each send half of a 60 MB call and stop: how many bytes
//   the running copy then holds, and how much its resident memory grew.
// The peers are plain sockets on threads of their own.
#include "ProcessMemory.h"
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

int ConnectTo(const QString &name)
{
    const QByteArray path = name.toLocal8Bit();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends all bytes; false once the other side has closed.
bool SendAll(int fd, const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Runs the event loop until done() or the seconds are over.
template <typename TDone> void RunUntil(TDone done, int seconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int wishes = argc > 1 ? std::atoi(argv[1]) : 100000;
    QByteArray lines;
    for (int i = 0; i < wishes; ++i)
        lines += "show\n";

    for (const qsizetype piece : {lines.size(), qsizetype(4096)}) {
        QElapsedTimer clock;
        clock.start();
        TRemoteRequestReader reader;
        int shown = 0;
        for (qsizetype at = 0; at < lines.size(); at += piece)
            for (auto state = reader.Feed(lines.mid(at, piece)); state == TRemoteRequestReader::rsShow;
                 state = reader.Feed(QByteArray()))
                ++shown;
        std::printf("reader, %d wishes in pieces of %lld bytes: %d read in %lld ms\n", wishes,
                    static_cast<long long>(piece), shown, static_cast<long long>(clock.elapsed()));
    }

    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("instance"));
    TSingleInstance instance(name);
    if (!instance.Listen()) {
        std::printf("cannot listen on %s\n", qPrintable(name));
        return 1;
    }
    instance.SetRequestTimeout(120000);
    int shown = 0;
    QObject::connect(&instance, &TSingleInstance::ShowRequested, [&shown] { ++shown; });
    {
        QElapsedTimer clock;
        clock.start();
        std::thread peer([&] {
            const int fd = ConnectTo(name);
            if (fd >= 0) {
                SendAll(fd, lines);
                ::close(fd);
            }
        });
        RunUntil([&] { return shown == wishes; }, 120);
        peer.join();
        std::printf("socket, %d wishes from one peer: %d told in %lld ms\n", wishes, shown,
                    static_cast<long long>(clock.elapsed()));
    }

    {
        constexpr qsizetype CallBytes = 60LL * 1024 * 1024;
        const QByteArray half = "call " + QByteArray::number(CallBytes) + '\n' + QByteArray(CallBytes / 2, 'a');
        const qint64 before = StatusKB("VmRSS");
        std::atomic<int> sent{0};
        std::vector<int> fds(10, -1);
        std::vector<std::thread> peers;
        for (int &fd : fds)
            peers.emplace_back([&] {
                fd = ConnectTo(name);
                if (fd >= 0)
                    SendAll(fd, half);
                ++sent;
            });
        qint64 peak = before;
        RunUntil(
            [&] {
                peak = qMax(peak, StatusKB("VmRSS"));
                return sent == 10;
            },
            120);
        // What is left to arrive is taken in, then the figures.
        RunUntil([] { return false; }, 2);
        peak = qMax(peak, StatusKB("VmRSS"));
        std::printf("ten peers half-way through a 60 MB call: %lld MB held (limit %lld MB), resident memory grew "
                    "by %lld MB at most\n",
                    static_cast<long long>(instance.HeldBytes() / (1024 * 1024)),
                    static_cast<long long>(TSingleInstance::DefaultHeldBytesLimit / (1024 * 1024)),
                    static_cast<long long>((peak - before) / 1024));
        for (const int fd : fds)
            if (fd >= 0)
                ::close(fd);
        for (std::thread &peer : peers)
            peer.join();
    }
    return 0;
}
