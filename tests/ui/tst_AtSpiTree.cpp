#include "common/PrivateBusConfig.h"
#include "common/TestSetup.h"
#include "ui/AccessibleWindows.h"

#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>

// The program's windows as a screen reader reads them: over a private
// session bus, through the accessibility bus its launcher starts and the
// Python AT-SPI bindings, every control a user operates has a name.
class TestAtSpiTree : public QObject {
    Q_OBJECT
public:
    explicit TestAtSpiTree(bool busUp) : FBusUp(busUp) {}
private slots:
    void initTestCase();
    void everyControlIsNamed();

private:
    bool FBusUp;
};

namespace {

const QString Python = QStringLiteral("/usr/bin/python3");
const QString BusLauncher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
const QString BusService = QStringLiteral("/usr/share/dbus-1/services/org.a11y.Bus.service");

// A session bus of the test's own that knows only the accessibility bus
// launcher: nothing else on the machine is started through it.
class TPrivateSessionBus {
public:
    bool Start()
    {
        if (!FDir.isValid() || QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()
            || !QFile::exists(BusLauncher) || !QFile::exists(BusService)
            || QProcess::execute(Python, {QStringLiteral("-c"), QStringLiteral("import pyatspi")}) != 0)
            return false;
        const QString services = FDir.filePath(QStringLiteral("services"));
        const QString config = WritePrivateBusConfig(FDir.path(), services);
        if (config.isEmpty() || !QFile::copy(BusService, services + QStringLiteral("/org.a11y.Bus.service")))
            return false;
        // The daemon forks itself and says where it listens and who it is.
        const QByteArray command = "dbus-daemon --fork --print-address=1 --print-pid=1 --config-file="
            + QFile::encodeName(config);
        FILE *out = popen(command.constData(), "r");
        if (!out)
            return false;
        char address[512] = {};
        char pid[32] = {};
        const bool read = fgets(address, sizeof address, out) && fgets(pid, sizeof pid, out);
        pclose(out);
        if (!read)
            return false;
        FPid = QByteArray(pid).trimmed().toInt();
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray(address).trimmed());
        return FPid > 0;
    }
    ~TPrivateSessionBus()
    {
        // The accessibility bus launcher leaves with the session bus.
        if (FPid > 0)
            kill(FPid, SIGTERM);
    }

private:
    QTemporaryDir FDir;
    qint64 FPid = 0;
};

} // namespace

void TestAtSpiTree::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    JOTTERLY_REQUIRE_X_SETUP(FBusUp && QGuiApplication::platformName() == QLatin1String("xcb"),
                             "an X server, dbus-daemon, at-spi-bus-launcher and python3-pyatspi");
}

void TestAtSpiTree::everyControlIsNamed()
{
    TAccessibleWindows windows;
    for (const TWindowKind kind : AllWindowKinds)
        QVERIFY(windows.Show(kind));
    // The walk asks this process over the bus: the event loop must turn
    // while it runs.
    QProcess walk;
    walk.setProcessChannelMode(QProcess::MergedChannels);
    walk.start(Python, {QStringLiteral(ATSPI_WALK_SCRIPT), QGuiApplication::applicationDisplayName(),
                        QStringLiteral("页面列表"), QStringLiteral("向左滚动"), QStringLiteral("向右滚动")});
    QVERIFY(walk.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(walk.state() == QProcess::NotRunning, 120000);
    const QString said = QString::fromUtf8(walk.readAll());
    const bool clean = walk.exitStatus() == QProcess::NormalExit && walk.exitCode() == 0;
    // One message per line: a single message would be cut short.
    if (!clean)
        for (const QString &line : said.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            qWarning("%s", qPrintable(line));
    QVERIFY(clean);
}

int main(int argc, char **argv)
{
    // The bus comes first: the application's accessibility bridge looks for
    // it when the application starts.
    TPrivateSessionBus bus;
    const bool busUp = bus.Start();
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication app(argc, argv);
    TestAtSpiTree test(busUp);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_AtSpiTree.moc"
