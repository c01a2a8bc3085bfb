#include "common/NonRoot.h"
#include "platform/SingleInstance.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

// The running copy's side of the channel: the wishes of later starts, the
// calls of jotterly-cli, and peers that must not be heard.
class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void callGetsTheHandlersReply();
    void wishesOfLaterStarts();
    void brokenPeersAreDropped_data();
    void brokenPeersAreDropped();
    void otherUsersAreIgnored();
    void heldBytesAreBounded();
    void otherUsersSocketGetsNothing_data();
    void otherUsersSocketGetsNothing();
};

namespace {

// A listening instance on a socket of its own, answering each call with
// its words joined.
class TServer {
public:
    explicit TServer(const QString &dir = QString())
        : FName((dir.isEmpty() ? FDir.path() : dir) + QStringLiteral("/instance")), Instance(FName)
    {
        Instance.SetCallHandler([this](const QStringList &args) {
            ++Calls;
            return TRemoteReply{7, args.join(QLatin1Char('|')), QStringLiteral("错误\n")};
        });
        Instance.SetRequestTimeout(300);
        Listening = Instance.Listen();
    }
    QString Name() const { return FName; }

    QTemporaryDir FDir;
    QString FName;
    TSingleInstance Instance;
    int Calls = 0;
    bool Listening = false;
};

// CallRunningCopy waits for its reply; the server answers in this thread's
// event loop, so the caller runs on a thread of its own.
TRemoteCallResult CallFromThread(const QStringList &args, const QString &name, TRemoteReply &reply)
{
    std::atomic<bool> done{false};
    TRemoteCallResult result = TRemoteCallResult::Failed;
    std::thread caller([&] {
        result = CallRunningCopy(args, reply, name);
        done = true;
    });
    QDeadlineTimer deadline(20000);
    while (!done && !deadline.hasExpired())
        QTest::qWait(10);
    caller.join();
    return result;
}

} // namespace

void TestSingleInstance::callGetsTheHandlersReply()
{
    TServer server;
    QVERIFY(server.Listening);
    TRemoteReply reply;
    const QStringList words{"add", "--page", "购物", "--", QString(100000, QChar(u'字'))};
    QCOMPARE(CallFromThread(words, server.Name(), reply), TRemoteCallResult::Replied);
    QCOMPARE(reply.Status, 7);
    QCOMPARE(reply.Out, words.join(QLatin1Char('|')));
    QCOMPARE(reply.Err, QStringLiteral("错误\n"));

    QTemporaryDir none;
    QCOMPARE(CallFromThread({"show"}, none.filePath("none"), reply), TRemoteCallResult::NoRunningCopy);
}

// What older starts send keeps working beside the calls.
void TestSingleInstance::wishesOfLaterStarts()
{
    TServer server;
    QSignalSpy show(&server.Instance, &TSingleInstance::ShowRequested);
    QSignalSpy toggle(&server.Instance, &TSingleInstance::ToggleRequested);
    QSignalSpy newPage(&server.Instance, &TSingleInstance::NewPageRequested);
    const QList<TInstanceRequest> requests = {TInstanceRequest::Show, TInstanceRequest::Toggle,
                                              TInstanceRequest::NewPage, TInstanceRequest::None};
    for (const TInstanceRequest request : requests)
        QVERIFY(TSingleInstance(server.Name()).HandOverToRunningInstance(request));
    QTRY_COMPARE(show.count() + toggle.count() + newPage.count(), 3);
    QCOMPARE(show.count(), 1);
    QCOMPARE(toggle.count(), 1);
    QCOMPARE(newPage.count(), 1);
}

void TestSingleInstance::brokenPeersAreDropped_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("half a call, then silence") << QByteArray("call 100\nadd\0", 14);
    QTest::newRow("a header that never ends") << QByteArray("call");
    QTest::newRow("an endless line") << QByteArray(100000, 'x');
    QTest::newRow("a call too large") << QByteArray("call 999999999\n");
    QTest::newRow("not this protocol") << QByteArray("GET / HTTP/1.0\r\n\r\n");
}

// A peer that sends garbage or stops half-way is cut off, without an
// answer or a call, and the next caller is served.
void TestSingleInstance::brokenPeersAreDropped()
{
    QFETCH(QByteArray, bytes);
    TServer server;
    QLocalSocket peer;
    peer.connectToServer(server.Name());
    QVERIFY(peer.waitForConnected(1000));
    peer.write(bytes);
    peer.flush();
    QTRY_COMPARE_WITH_TIMEOUT(peer.state(), QLocalSocket::UnconnectedState, 5000);
    QCOMPARE(peer.readAll(), QByteArray());
    QCOMPARE(server.Calls, 0);

    TRemoteReply reply;
    QCOMPARE(CallFromThread({"cat", "x"}, server.Name(), reply), TRemoteCallResult::Replied);
    QCOMPARE(reply.Out, QStringLiteral("cat|x"));
}

// Another user's process that reaches the socket (here: root hands the
// socket file to nobody) is neither heard nor answered.
void TestSingleInstance::otherUsersAreIgnored()
{
    if (::geteuid() != 0)
        QSKIP("needs root to act as another user");
    uid_t uid;
    gid_t gid;
    QString setpriv;
    std::unique_ptr<QTemporaryDir> dir = NobodyReachableTempDir();
    if (!NobodyAccount(uid, gid, setpriv) || !dir)
        QSKIP("no user nobody or no directory it can reach");
    TServer server(dir->path());
    QVERIFY(server.Listening);
    const QByteArray path = QFile::encodeName(dir->filePath("instance"));
    QCOMPARE(::chown(path.constData(), uid, gid), 0);
    QSignalSpy show(&server.Instance, &TSingleInstance::ShowRequested);

    const QByteArray request = QByteArray("show\n") + EncodeRemoteCall({"new", "--title", "x"});
    const pid_t child = ::fork();
    if (child == 0) {
        // As nobody: connect, send, and report whether anything came back.
        if (::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            ::_exit(4);
        (void)!::write(fd, request.constData(), request.size());
        char answer[16];
        ::_exit(::read(fd, answer, sizeof answer) > 0 ? 1 : 0);
    }
    QVERIFY(child > 0);
    int status = -1;
    bool ended = false;
    QTRY_VERIFY_WITH_TIMEOUT(ended || (ended = ::waitpid(child, &status, WNOHANG) == child), 10000);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QTest::qWait(200);
    QCOMPARE(show.count(), 0);
    QCOMPARE(server.Calls, 0);

    // This user is still heard.
    QVERIFY(TSingleInstance(server.Name()).HandOverToRunningInstance(TInstanceRequest::Show));
    QTRY_COMPARE(show.count(), 1);
}

// All peers together hold a bounded amount of half-sent requests: the one
// that would go beyond it is dropped, the others are served, and a dropped
// peer's bytes are given back.
void TestSingleInstance::heldBytesAreBounded()
{
    TServer server;
    server.Instance.SetRequestTimeout(30000);
    server.Instance.SetHeldBytesLimit(100000);
    const QByteArray call = EncodeRemoteCall({"add", "--", QString(60000, QLatin1Char('a'))});
    const qsizetype header = call.indexOf('\n') + 1;
    const QByteArray half = call.left(header + 40000);

    QLocalSocket first;
    first.connectToServer(server.Name());
    QVERIFY(first.waitForConnected(1000));
    first.write(half);
    QTRY_COMPARE_WITH_TIMEOUT(server.Instance.HeldBytes(), qsizetype(40000), 5000);

    // Beyond the limit with the first one still waiting.
    QLocalSocket second;
    second.connectToServer(server.Name());
    QVERIFY(second.waitForConnected(1000));
    second.write(half + call.mid(half.size(), 30000));
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QLocalSocket::UnconnectedState, 5000);
    QCOMPARE(first.state(), QLocalSocket::ConnectedState);
    QTRY_COMPARE_WITH_TIMEOUT(server.Instance.HeldBytes(), qsizetype(40000), 5000);

    // The first one is served.
    first.write(call.mid(half.size()));
    QTRY_COMPARE_WITH_TIMEOUT(server.Calls, 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(first.bytesAvailable() > 0 || first.state() == QLocalSocket::UnconnectedState, 5000);
    QVERIFY(first.readAll().startsWith("reply 7 "));
    QTRY_COMPARE_WITH_TIMEOUT(server.Instance.HeldBytes(), qsizetype(0), 5000);

    // With room again, a call as large as the second is heard.
    TRemoteReply reply;
    QCOMPARE(CallFromThread({"add", "--", QString(60000, QLatin1Char('b'))}, server.Name(), reply),
             TRemoteCallResult::Replied);
    QCOMPARE(server.Calls, 2);
}

void TestSingleInstance::otherUsersSocketGetsNothing_data()
{
    QTest::addColumn<bool>("call");  // a command of jotterly-cli, else a later start's wish
    QTest::newRow("a command") << true;
    QTest::newRow("a later start") << false;
}

// A socket under the instance name on which another user listens (here:
// nobody) is no running copy: neither a command's words nor a later start's
// wish go to it.
void TestSingleInstance::otherUsersSocketGetsNothing()
{
    QFETCH(bool, call);
    if (::geteuid() != 0)
        QSKIP("needs root to act as another user");
    uid_t uid;
    gid_t gid;
    QString setpriv;
    std::unique_ptr<QTemporaryDir> dir = NobodyReachableTempDir();
    if (!NobodyAccount(uid, gid, setpriv) || !dir)
        QSKIP("no user nobody or no directory it can reach");
    QCOMPARE(::chown(QFile::encodeName(dir->path()).constData(), uid, gid), 0);
    const QString name = dir->filePath("instance");
    const QByteArray path = QFile::encodeName(name);

    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // As nobody: listen, say so, and report whether any byte came.
        ::close(ready[0]);
        if (::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0)
            ::_exit(4);
        (void)!::write(ready[1], "r", 1);
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, 10000) != 1)
            ::_exit(5);  // nobody connected at all
        const int peer = ::accept(fd, nullptr, nullptr);
        pollfd reading{peer, POLLIN, 0};
        char byte;
        // Whatever the other side sends comes at once after connecting; the
        // connection closing (a read of 0) means it sent nothing.
        if (::poll(&reading, 1, 3000) == 1 && ::read(peer, &byte, 1) == 1)
            ::_exit(1);
        ::_exit(0);
    }
    QVERIFY(child > 0);
    ::close(ready[1]);
    char signal = 0;
    const bool listening = ::read(ready[0], &signal, 1) == 1;
    ::close(ready[0]);

    bool usedAsRunningCopy = false;
    if (listening) {
        if (call) {
            TRemoteReply reply;
            usedAsRunningCopy = CallFromThread({"add", "--", "secret"}, name, reply)
                                != TRemoteCallResult::NoRunningCopy;
        } else {
            usedAsRunningCopy = TSingleInstance(name).HandOverToRunningInstance(TInstanceRequest::Show);
        }
    }
    int status = -1;
    bool ended = false;
    QTRY_VERIFY_WITH_TIMEOUT(ended || (ended = ::waitpid(child, &status, WNOHANG) == child), 20000);
    QVERIFY(listening);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QVERIFY(!usedAsRunningCopy);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_SingleInstance.moc"
