#include "common/PrivateBusConfig.h"
#include "common/ProgramRunner.h"
#include "common/TestFiles.h"
#include "common/TestSetup.h"

#include "Version.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

#include <QElapsedTimer>

#include <csignal>

namespace {

const QString ProviderPath = QStringLiteral("/org/jotterly/Jotterly/SearchProvider");
const QString Provider = QStringLiteral("org.gnome.Shell.SearchProvider2");
const QString PageId = QStringLiteral("{11111111-1111-4111-8111-111111111111}");

QString AppId()
{
    return QString::fromLatin1(JotterlyAppId);
}

// A page file as the store writes it.
void WritePageFile(const QString &dataDir, const QString &title, const QString &text)
{
    QDir().mkpath(dataDir);
    QVERIFY(WriteBytes(QDir(dataDir).filePath(PageId + QStringLiteral(".txt")),
                       Utf16LE(QStringLiteral("0\r\n") + title + QStringLiteral("\r\n0\r\n\r\n") + text)));
}

} // namespace

// The real program on a session bus of the test's own, as the desktop's
// search box reaches it: started by the bus in the tray when it is not
// running, and a copy that finds the name taken going on without it. Needs
// a real X server with a tray host (the test command starts both).
class TestDesktopSearchBus : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void busStartsTheProgramInTheTray();
    void copyFindingTheNameTakenGoesOn();
    void busStartInAnotherSessionKeepsQuiet();

private:
    // Starts the bus; the program it starts runs in run's environment.
    void StartBus(const TProgramRunner &run);
    QString Gdbus(const QStringList &args, int *status = nullptr);
    qint64 NameOwnerPid();

    std::unique_ptr<QTemporaryDir> FDir;
    QProcess FDaemon;
    QString FAddress;
};

void TestDesktopSearchBus::init()
{
    JOTTERLY_REQUIRE_X_SETUP(TProgramRunner::HaveDisplay(), "an X server");
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("gdbus")).isEmpty())
        QSKIP("dbus-daemon or gdbus is missing (scripts/setup.sh installs them)");
    FDir = std::make_unique<QTemporaryDir>();
}

void TestDesktopSearchBus::cleanup()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("holder"));
    if (FDaemon.state() != QProcess::NotRunning) {
        FDaemon.kill();
        FDaemon.waitForFinished();
    }
    FDir.reset();
}

void TestDesktopSearchBus::StartBus(const TProgramRunner &run)
{
    const QString services = FDir->filePath(QStringLiteral("services"));
    const QString config = WritePrivateBusConfig(FDir->path(), services);
    QVERIFY(!config.isEmpty());
    // As the installation writes it, naming the program under test.
    QVERIFY(WriteBytes(QDir(services).filePath(AppId() + QStringLiteral(".service")),
                       QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2 /min\n")
                           .arg(AppId(), run.FilePath(QStringLiteral("jotterly")))
                           .toUtf8()));
    FDaemon.setProcessEnvironment(run.Environment());
    FDaemon.start(QStringLiteral("dbus-daemon"), {"--config-file=" + config, "--nofork", "--print-address=1"});
    QVERIFY(FDaemon.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(FDaemon.canReadLine(), 10000);
    FAddress = QString::fromUtf8(FDaemon.readLine()).trimmed();
    QVERIFY(!FAddress.isEmpty());
}

QString TestDesktopSearchBus::Gdbus(const QStringList &args, int *status)
{
    QProcess gdbus;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), FAddress);
    gdbus.setProcessEnvironment(env);
    gdbus.start(QStringLiteral("gdbus"), QStringList{"call", "--session", "--timeout", "30"} + args);
    gdbus.waitForFinished(40000);
    if (status)
        *status = gdbus.exitStatus() == QProcess::NormalExit ? gdbus.exitCode() : -1;
    return QString::fromUtf8(gdbus.readAllStandardOutput() + gdbus.readAllStandardError()).trimmed();
}

qint64 TestDesktopSearchBus::NameOwnerPid()
{
    const QString out = Gdbus({"--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus", "--method",
                               "org.freedesktop.DBus.GetConnectionUnixProcessID", AppId()});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^\\(uint32 (\\d+),\\)$")).match(out);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// The first search finds the program not running: the bus starts it in the
// tray, and it answers that very call from the pages it holds; choosing a
// result brings its window up.
void TestDesktopSearchBus::busStartsTheProgramInTheTray()
{
    TProgramRunner run;
    WritePageFile(run.FilePath(QStringLiteral("Data")), QStringLiteral("Shopping"),
                  QStringLiteral("milk\r\nEggs and MILK\r\n"));
    StartBus(run);

    int status = -1;
    const QString ids = Gdbus({"--dest", AppId(), "--object-path", ProviderPath, "--method",
                               Provider + ".GetInitialResultSet", "['milk']"},
                              &status);
    QCOMPARE(status, 0);
    QCOMPARE(ids, QStringLiteral("(['line:0:0:%1', 'line:1:9:%1'],)").arg(PageId));
    const qint64 pid = NameOwnerPid();
    QVERIFY(pid > 0);
    QVERIFY(run.IsListening());
    QCOMPARE(TProgramRunner::VisibleWindows(pid), 0);

    QCOMPARE(Gdbus({"--dest", AppId(), "--object-path", ProviderPath, "--method", Provider + ".ActivateResult",
                    QStringLiteral("line:1:9:%1").arg(PageId), "['milk']", "0"},
                   &status),
             QStringLiteral("()"));
    QCOMPARE(status, 0);
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(pid), 1, 10000);

    ::kill(static_cast<pid_t>(pid), SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(::kill(static_cast<pid_t>(pid), 0) != 0, 10000);
}

// Another program holds the name (another copy, on another display, with
// pages of its own): this copy starts as ever, and the desktop keeps
// reaching the holder.
void TestDesktopSearchBus::copyFindingTheNameTakenGoesOn()
{
    TProgramRunner run;
    StartBus(run);
    QDBusConnection holder = QDBusConnection::connectToBus(FAddress, QStringLiteral("holder"));
    QVERIFY(holder.registerService(AppId()));

    QProcess *program = run.Start({}, {{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), FAddress}});
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(program->processId()), 1, 10000);
    QVERIFY(run.IsListening());
    QCOMPARE(NameOwnerPid(), QCoreApplication::applicationPid());

    // Once the holder lets go, a copy started then takes the name.
    ::kill(static_cast<pid_t>(program->processId()), SIGTERM);
    QVERIFY(program->waitForFinished(10000));
    QVERIFY(holder.unregisterService(AppId()));
    program = run.Start({"/min"}, {{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), FAddress}});
    QTRY_COMPARE_WITH_TIMEOUT(NameOwnerPid(), program->processId(), 10000);
}

// The pages are held by a copy in another session (another display, with a
// session bus of its own): a copy the bus starts for a search ends at once
// and quietly, as the search would otherwise meet a box at every key.
void TestDesktopSearchBus::busStartInAnotherSessionKeepsQuiet()
{
    TProgramRunner run;
    QProcess *first = run.Start({"/min"});
    QTRY_VERIFY_WITH_TIMEOUT(run.IsListening(), 10000);
    // The bus and the copies it starts live in the other session: they
    // cannot reach the first copy's socket.
    QDir().mkpath(run.FilePath("other-session"));
    QProcessEnvironment env = run.Environment();
    env.insert(QStringLiteral("TMPDIR"), run.FilePath("other-session"));
    const QString services = FDir->filePath(QStringLiteral("services"));
    const QString config = WritePrivateBusConfig(FDir->path(), services);
    QVERIFY(WriteBytes(QDir(services).filePath(AppId() + QStringLiteral(".service")),
                       QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2 /min\n")
                           .arg(AppId(), run.FilePath(QStringLiteral("jotterly")))
                           .toUtf8()));
    FDaemon.setProcessEnvironment(env);
    FDaemon.start(QStringLiteral("dbus-daemon"), {"--config-file=" + config, "--nofork", "--print-address=1"});
    QVERIFY(FDaemon.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(FDaemon.canReadLine(), 10000);
    FAddress = QString::fromUtf8(FDaemon.readLine()).trimmed();

    QElapsedTimer timer;
    timer.start();
    int status = 0;
    const QString out = Gdbus({"--dest", AppId(), "--object-path", ProviderPath, "--method",
                               Provider + ".GetInitialResultSet", "['milk']"},
                              &status);
    // A box would hold the started copy until the bus gave up on it.
    QVERIFY2(out.contains(QStringLiteral("ChildExited")), qPrintable(out));
    QVERIFY(status != 0);
    QVERIFY2(timer.elapsed() < 15000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(first->state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TestDesktopSearchBus)
#include "tst_DesktopSearchBus.moc"
