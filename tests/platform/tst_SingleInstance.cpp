#include "common/NonRoot.h"
#include "platform/SingleInstance.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <thread>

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

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_SingleInstance.moc"
