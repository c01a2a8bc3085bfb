// The real program on a Wayland desktop: summoned through the desktop's
// shortcuts portal (the real xdg-desktop-portal with a stand-in desktop
// behind it, the program's windows on the test's X server as through
// XWayland), and as a native client of a real compositor (weston), which
// places its windows and shows the pointer to nobody.

#include "common/NotificationBus.h"
#include "common/ProgramRunner.h"
#include "common/ShortcutsPortalBus.h"
#include "common/TestFiles.h"
#include "common/TestSetup.h"

#include <QJsonObject>
#include <QRegularExpression>

#include <csignal>

namespace {

// The show/hide shortcut as the program last proposed it; empty before.
QString ProposedTrigger(TShortcutsPortalBus &bus)
{
    const QJsonArray binds = bus.Binds();
    if (binds.isEmpty())
        return {};
    for (const QJsonValue &shortcut : binds.last().toArray())
        if (shortcut.toObject().value(QStringLiteral("id")).toString() == QLatin1String("toggle-window"))
            return shortcut.toObject().value(QStringLiteral("preferred_trigger")).toString();
    return {};
}

// A headless weston of the test's own, with its socket in a runtime
// directory of its own.
class TWeston {
public:
    static bool Available()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty()
               && QFileInfo::exists(QStringLiteral("/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so"))
                      + QFileInfo::exists(QStringLiteral("/usr/lib/qt6/plugins/platforms/libqwayland-generic.so"))
                  > 0;
    }
    ~TWeston()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.terminate();
            if (!FProcess.waitForFinished(5000)) {
                FProcess.kill();
                FProcess.waitForFinished();
            }
        }
    }
    bool Start()
    {
        QFile::setPermissions(FRuntime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), FRuntime.path());
        env.remove(QStringLiteral("DISPLAY"));
        FProcess.setProcessEnvironment(env);
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        FProcess.setStandardOutputFile(FRuntime.filePath(QStringLiteral("weston.log")));
        FProcess.start(QStringLiteral("weston"), {"--backend=headless-backend.so", "--socket=" + Socket,
                                                  "--idle-time=0", "--width=1280", "--height=800"});
        if (!FProcess.waitForStarted())
            return false;
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(FRuntime.filePath(Socket)) && waited.elapsed() < 15000)
            QTest::qWait(50);
        return QFileInfo::exists(FRuntime.filePath(Socket));
    }
    QString RuntimeDir() const { return FRuntime.path(); }

    const QString Socket = QStringLiteral("jotterly-test-wayland");

private:
    QTemporaryDir FRuntime;
    QProcess FProcess;
};

} // namespace

class TestWaylandDesktop : public QObject {
    Q_OBJECT
private slots:
    void portalShortcutTogglesTheWindow();
    void nativeWindowIsTheCompositors();
    void xwaylandPreferredOnWaylandDesktop();
    void noShortcutsPortalIsTold();
};

void TestWaylandDesktop::portalShortcutTogglesTheWindow()
{
    JOTTERLY_REQUIRE_X_SETUP(TProgramRunner::HaveDisplay(), "an X server");
    const QString missing = TShortcutsPortalBus::Missing();
    if (!missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("needs %1").arg(missing)));
    TShortcutsPortalBus bus;
    bus.Start();
    TProgramRunner run;
    // An X11 program on a Wayland desktop, as through XWayland.
    QProcess *p = run.Start({}, {{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address()},
                                 {QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland")}});
    QTRY_VERIFY_WITH_TIMEOUT(TProgramRunner::WindowId(p->processId()) != 0, 10000);
    const qulonglong window = TProgramRunner::WindowId(p->processId());
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::ActiveWindow(), window, 10000);
    // The chosen hotkey (Alt+Z by default) is proposed to the desktop.
    QTRY_COMPARE_WITH_TIMEOUT(ProposedTrigger(bus), QStringLiteral("ALT+z"), 15000);

    // The desktop's key hides the window in front and shows it again.
    QVERIFY(bus.Press(QStringLiteral("toggle-window")));
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(p->processId()), 0, 10000);
    QVERIFY(bus.Press(QStringLiteral("toggle-window")));
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(p->processId()), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::ActiveWindow(), window, 10000);

    // Another key the user chose in the desktop's settings works alike.
    QVERIFY(bus.Rebind(QStringLiteral("toggle-window"), QStringLiteral("LOGO+j")));
    QVERIFY(bus.Press(QStringLiteral("toggle-window")));
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(p->processId()), 0, 10000);
    ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
    QVERIFY(p->waitForFinished(10000));
}

void TestWaylandDesktop::nativeWindowIsTheCompositors()
{
    if (!TWeston::Available())
        JOTTERLY_REQUIRE_X_SETUP(false, "weston and qt6-wayland");
    TWeston weston;
    QVERIFY(weston.Start());
    TProgramRunner run;
    // Hot corners on every corner, showing and hiding, and a remembered place.
    const QByteArray config = "\xEF\xBB\xBF[Config]\r\nHotCornerAutoHide=True\r\nHotCornerAutoShow=True\r\n"
                              "HotCornerPositions=15\r\nMonitorBottom=760\r\nMonitorLeft=0\r\nMonitorRight=1280\r\n"
                              "MonitorTop=0\r\nWinBottom=500\r\nWinLeft=123\r\nWinRight=723\r\nWinTop=111\r\n";
    QVERIFY(WriteBytes(run.FilePath(QStringLiteral("Config.ini")), config));
    const QString log = run.FilePath(QStringLiteral("wayland.log"));
    QProcessEnvironment env = run.Environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), weston.Socket);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), weston.RuntimeDir());
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    // Every request the program makes of the compositor, to see its window
    // come and go.
    env.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
    env.remove(QStringLiteral("DISPLAY"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardErrorFile(log);
    p.start(run.FilePath(QStringLiteral("jotterly")), {});
    QVERIFY(p.waitForStarted());
    const auto said = [&log](const char *request) { return ReadBytes(log).count(request); };
    // The window is mapped: a toplevel, configured by the compositor.
    QTRY_VERIFY_WITH_TIMEOUT(said(".get_toplevel(") > 0 && said(".ack_configure(") > 0, 15000);
    // A hot corner went off within a second here, the pointer's place being
    // unknown; nothing may hide the window now.
    QTest::qWait(2000);
    QCOMPARE(p.state(), QProcess::Running);
    // Hiding would give the toplevel back.
    QVERIFY(!QString::fromUtf8(ReadBytes(log)).contains(QRegularExpression(QStringLiteral("-> xdg_toplevel@\\d+\\.destroy\\("))));
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    QVERIFY(p.waitForFinished(10000));
    // The place the compositor chose is not taken for the user's.
    const QByteArray saved = ReadBytes(run.FilePath(QStringLiteral("Config.ini")));
    QVERIFY2(saved.contains("WinLeft=123\r\n") && saved.contains("WinTop=111\r\n"), saved.constData());
    QVERIFY(saved.contains("MonitorRight=1280\r\n"));
}

void TestWaylandDesktop::xwaylandPreferredOnWaylandDesktop()
{
    JOTTERLY_REQUIRE_X_SETUP(TProgramRunner::HaveDisplay(), "an X server");
    if (!TWeston::Available())
        JOTTERLY_REQUIRE_X_SETUP(false, "weston and qt6-wayland");
    TWeston weston;
    QVERIFY(weston.Start());
    TProgramRunner run;
    QProcessEnvironment env = run.Environment();
    // A Wayland desktop with XWayland (the test's X server) and no platform
    // chosen by the user.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), weston.Socket);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), weston.RuntimeDir());
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + run.FilePath("no-bus"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(run.FilePath(QStringLiteral("jotterly")), {});
    QVERIFY(p.waitForStarted());
    // Its window is an X11 window.
    QTRY_VERIFY_WITH_TIMEOUT(TProgramRunner::WindowId(p.processId()) != 0, 15000);
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    QVERIFY(p.waitForFinished(10000));
}

void TestWaylandDesktop::noShortcutsPortalIsTold()
{
    // A native Wayland window with no tray and no shortcuts portal: the
    // desktop's notification list says once how to summon the window.
    if (!TWeston::Available())
        JOTTERLY_REQUIRE_X_SETUP(false, "weston and qt6-wayland");
    if (!TNotificationBus::Available())
        QSKIP("needs dbus-daemon and python3-dbus");
    TWeston weston;
    QVERIFY(weston.Start());
    TNotificationBus bus;
    bus.Start();
    bus.StartServer();
    TProgramRunner run;
    QProcessEnvironment env = run.Environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), weston.Socket);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), weston.RuntimeDir());
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
    env.remove(QStringLiteral("DISPLAY"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(run.FilePath(QStringLiteral("jotterly")), {});
    QVERIFY(p.waitForStarted());
    const auto told = [&bus] {
        int count = 0;
        for (const QJsonObject &n : bus.Notified())
            count += n.value(QStringLiteral("body")).toString().contains(QStringLiteral("jotterly /toggle"));
        return count;
    };
    QTRY_COMPARE_WITH_TIMEOUT(told(), 1, 15000);
    QTest::qWait(500);
    QCOMPARE(told(), 1);
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    QVERIFY(p.waitForFinished(10000));
    bus.Stop();
}

QTEST_MAIN(TestWaylandDesktop)
#include "tst_WaylandDesktop.moc"
