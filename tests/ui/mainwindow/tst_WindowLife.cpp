#include "mainwindow/WindowLife.h"

#include "Exception.h"
#include "common/FakeDesktop.h"
#include "config/AppConfigMgr.h"
#include "controls/SysHotKey.h"
#include "ui/mainwindow/StandInPadWindow.h"
#include "forms/MessageForm.h"
#include "platform/DesktopNotifier.h"
#include "common/NotificationBus.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

Q_DECLARE_METATYPE(TRect)
Q_DECLARE_METATYPE(TMonitorList)

namespace {

TRect R(int l, int t, int r, int b) { return TRect{l, t, r, b}; }

const TMonitorInfo Left1080{R(0, 0, 1920, 1080), R(0, 0, 1920, 1040), 96};
const TMonitorInfo Right1024{R(1920, 0, 3200, 1024), R(1920, 0, 3200, 1024), 96};
const TMonitorInfo Small720{R(0, 0, 1280, 720), R(0, 0, 1280, 680), 96};
const QString TrayHint = QStringLiteral("点击此处图标即可再次打开 Jotterly 窗口。");
// Without a tray icon: the way back is a new start of the program.
const QString NoTrayHint = QStringLiteral("Jotterly 仍在运行。从应用程序菜单再次启动 Jotterly 即可打开窗口。");

// The pages as the window life sees them: it focuses the active editor
// when the window shows and saves the pages when it hides.
struct TLifePages : TStandInPadWindow {
    TPadMemo *ActiveMemo() const override
    {
        ++Focused;
        return nullptr;
    }
    void SavePages() override
    {
        ++Saves;
        if (FailSave)
            throw EJotterlyException(QStringLiteral("磁盘已满"));
    }

    mutable int Focused = 0;
    int Saves = 0;
    bool FailSave = false;
};

// A main window with its window life over fake hotkeys, a fake desktop, a
// hand-moved clock and settings in a temporary directory.
struct TLife {
    explicit TLife(const std::function<void(TAppConfigMgr &)> &setup = {}, bool hotKeysSupported = true,
                   const std::function<void(TFakeDesktop &)> &desktopSetup = {})
    {
        Config = std::make_unique<TAppConfigMgr>(Dir.filePath(QStringLiteral("Config.ini")));
        if (setup)
            setup(*Config);
        AppConfig = Config.get();
        Window = std::make_unique<QMainWindow>();
        Window->resize(400, 300);
        Keys = hotKeysSupported ? new TFakeHotKeys : nullptr;
        Desktop = new TFakeDesktop;
        if (desktopSetup)
            desktopSetup(*Desktop);
        Life = new TWindowLife(Window.get(), Pages, std::unique_ptr<TGlobalHotKeys>(Keys),
                               std::unique_ptr<TDesktop>(Desktop), Clock);
        QObject::connect(Life, &TWindowLife::BalloonRequested,
                         [this](const QString &title, const QString &text) { Balloons << QStringList{title, text}; });
    }
    ~TLife()
    {
        Window.reset();
        AppConfig = nullptr;
    }

    QRect Frame() const { return Window->frameGeometry(); }
    // Polls the hot corners every 50 ms from now until Ms later.
    void PollCorners(int ms)
    {
        for (int t = 0; t <= ms; t += 50) {
            Life->HotCornerTimerTimer();
            Clock.Advance(50);
        }
    }

    QTemporaryDir Dir;
    std::unique_ptr<TAppConfigMgr> Config;
    TManualClock Clock;
    TLifePages Pages;
    std::unique_ptr<QMainWindow> Window;
    TFakeHotKeys *Keys = nullptr;
    TFakeDesktop *Desktop = nullptr;
    TWindowLife *Life = nullptr;
    int &Focused = Pages.Focused;
    int &Saves = Pages.Saves;
    bool &FailSave = Pages.FailSave;
    QList<QStringList> Balloons;
};

} // namespace

// The window's comings and goings over a fake desktop: placement on changed
// monitor layouts, the hotkey and tray rules, hot corners with a hand-moved
// clock, and the window options.
class TestWindowLife : public QObject {
    Q_OBJECT
private slots:
    void placement_data();
    void placement();
    void maximisedComesBackMaximised();
    void saveWindowBounds();
    void showAndHide();
    void failedSaveOnHideIsShown();
    void showOrHide_data();
    void showOrHide();
    void trayToggleWaitsForModalDialog();
    void minimisingHides();
    void hotKey_data();
    void hotKey();
    void hotKeyPressToggles();
    void takenHotKeyReportedOnce();
    void hintsWithoutTrayAsNotifications();
    void hintsInABoxWithoutNotifications();
    void hotKeysOffAroundSettings();
    void hotCornerTimer_data();
    void hotCornerTimer();
    void hotCorner_data();
    void hotCorner();
    void hotCornersFollowMotion();
    void hotCornerBlockedWhileStill();
    void hotCornersBehindBarriers();
    void hotCornersPolledWithoutMotion();
    void moveToBottomRight();
    void snapToEdges();
    void stayOnTop();
    void waylandCompositorDecides();
    void desktopOwnedHotKey();
    void transparency_data();
    void transparency();
};

void TestWindowLife::placement_data()
{
    QTest::addColumn<TMonitorList>("monitors");
    QTest::addColumn<TRect>("winBounds");
    QTest::addColumn<TRect>("monitorBounds");
    QTest::addColumn<TRect>("frame");
    const TRect none;
    QTest::newRow("nothing saved: bottom-right, H / 2.1 high")
        << TMonitorList{Left1080} << none << none << R(1149, 526, 1920, 1040);
    QTest::newRow("same work area: as saved")
        << TMonitorList{Left1080} << R(100, 100, 900, 600) << Left1080.WorkArea << R(100, 100, 900, 600);
    QTest::newRow("smaller work area: scaled")
        << TMonitorList{Small720} << R(960, 520, 1440, 780) << Left1080.WorkArea << R(640, 340, 960, 510);
    QTest::newRow("resting on the bottom: stays there")
        << TMonitorList{Small720} << R(960, 520, 1440, 960) << Left1080.WorkArea << R(640, 340, 960, 680);
    QTest::newRow("second monitor still there")
        << TMonitorList{Left1080, Right1024} << R(2000, 100, 2600, 500) << Right1024.WorkArea
        << R(2000, 100, 2600, 500);
    QTest::newRow("second monitor gone: carried to the first")
        << TMonitorList{Left1080} << R(2000, 100, 2600, 500) << Right1024.WorkArea << R(120, 102, 1020, 508);
    QTest::newRow("partly off the work area: moved into view")
        << TMonitorList{Left1080} << R(1800, 900, 2200, 1200) << Left1080.WorkArea << R(1520, 740, 1920, 1040);
    QTest::newRow("hand-edited bounds without a work area")
        << TMonitorList{Left1080} << R(-300, 50, 100, 350) << none << R(0, 50, 400, 350);
    QTest::newRow("larger than the work area: shrunk into its corner")
        << TMonitorList{Small720} << R(0, 0, 3000, 2000) << Small720.WorkArea << Small720.WorkArea;
    QTest::newRow("hand-edited oversize without a work area: shrunk")
        << TMonitorList{Small720} << R(200, 100, 3200, 2100) << none << Small720.WorkArea;
    QTest::newRow("too wide after carrying over: narrowed")
        << TMonitorList{Small720} << R(-400, 300, 2300, 700) << Left1080.WorkArea << R(0, 196, 1280, 458);
}

void TestWindowLife::placement()
{
    QFETCH(TMonitorList, monitors);
    QFETCH(TRect, winBounds);
    QFETCH(TRect, monitorBounds);
    QFETCH(TRect, frame);
    TLife l([&](TAppConfigMgr &c) {
        c.SetWinBounds(winBounds);
        c.SetMonitorBounds(monitorBounds);
    });
    l.Desktop->MonitorList = monitors;
    l.Life->PlaceWindow();
    QCOMPARE(l.Frame(), frame.ToQRect());
    // Showing a hidden window places it the same way.
    l.Window->move(5, 5);
    l.Life->ShowMainForm();
    QCOMPARE(l.Frame(), frame.ToQRect());
    QCOMPARE(TRect::FromQRect(l.Frame()), l.Config->WinBounds());
}

void TestWindowLife::maximisedComesBackMaximised()
{
    TLife l([](TAppConfigMgr &c) {
        c.SetWinBounds(R(100, 100, 900, 600));
        c.SetMonitorBounds(Left1080.WorkArea);
        c.SetWinMaximized(true);
    });
    l.Life->ShowMainForm();
    QVERIFY(l.Window->isMaximized());
    // Maximised, the last normal bounds are kept.
    l.Life->SaveWindowBounds();
    QVERIFY(l.Config->WinMaximized());
    QCOMPARE(l.Config->WinBounds(), R(100, 100, 900, 600));
    l.Window->showNormal();
    l.Life->SaveWindowBounds();
    QVERIFY(!l.Config->WinMaximized());
}

void TestWindowLife::saveWindowBounds()
{
    TLife l;
    l.Desktop->MonitorList = {Left1080, Right1024};
    l.Window->show();
    l.Window->move(2000, 100);
    l.Life->SaveWindowBounds();
    QCOMPARE(l.Config->WinBounds(), TRect::FromQRect(l.Frame()));
    QCOMPARE(l.Config->WinBounds().Left, 2000);
    QCOMPARE(l.Config->MonitorBounds(), Right1024.WorkArea);
    // Mostly on the left monitor: its work area.
    l.Window->move(1600, 100);
    l.Life->SaveWindowBounds();
    QCOMPARE(l.Config->MonitorBounds(), Left1080.WorkArea);
    // Minimised: nothing at all.
    l.Config->SetWinBounds(R(1, 2, 3, 4));
    l.Config->SetMonitorBounds(R(5, 6, 7, 8));
    l.Window->setWindowState(Qt::WindowMinimized);
    l.Life->SaveWindowBounds();
    QCOMPARE(l.Config->WinBounds(), R(1, 2, 3, 4));
    QCOMPARE(l.Config->MonitorBounds(), R(5, 6, 7, 8));
}

void TestWindowLife::showAndHide()
{
    TLife l;
    l.Life->ShowMainForm();
    QVERIFY(l.Window->isVisible());
    QVERIFY(l.Window->isEnabled());
    QCOMPARE(l.Focused, 1);
    QCOMPARE(l.Config->WinBounds(), TRect::FromQRect(l.Frame()));

    l.Life->HideMainForm();
    QVERIFY(!l.Window->isVisible());
    QVERIFY(!l.Window->isEnabled());
    QCOMPARE(l.Saves, 1);
    // The hint comes with the first hide only.
    QCOMPARE(l.Balloons, (QList<QStringList>{{QStringLiteral("提示"), NoTrayHint}}));
    QVERIFY(!l.Config->PromptMinToTray());

    l.Life->ShowMainForm();
    QVERIFY(l.Window->isEnabled());
    l.Life->HideMainForm();
    QCOMPARE(l.Saves, 2);
    QCOMPARE(l.Balloons.size(), 1);
}

void TestWindowLife::failedSaveOnHideIsShown()
{
    TLife l;
    l.Life->ShowMainForm();
    l.FailSave = true;
    QString shown;
    bool enabled = false;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<TMessageForm *>(QApplication::activeModalWidget());
        if (!box)
            return;
        shown = box->MsgLabel->text();
        // The main window is disabled by now; the box must not be.
        enabled = box->isEnabled();
        box->reject();
    });
    l.Life->HideMainForm();
    QCOMPARE(shown, QStringLiteral("自动保存失败：磁盘已满"));
    QVERIFY(enabled);
    QVERIFY(!l.Window->isVisible());
}

void TestWindowLife::showOrHide_data()
{
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("inFront");
    QTest::addColumn<bool>("modal");
    QTest::addColumn<bool>("shownAfter");
    QTest::newRow("shown and in front: hides") << true << true << false << false;
    QTest::newRow("shown behind another program: comes to the front") << true << false << false << true;
    QTest::newRow("hidden: shows") << false << false << false << true;
    QTest::newRow("modal dialog open: nothing (shown)") << true << true << true << true;
    QTest::newRow("modal dialog open: nothing (hidden)") << false << false << true << false;
}

void TestWindowLife::showOrHide()
{
    QFETCH(bool, shown);
    QFETCH(bool, inFront);
    QFETCH(bool, modal);
    QFETCH(bool, shownAfter);
    TLife l;
    if (shown)
        l.Life->ShowMainForm();
    const int focused = l.Focused;
    l.Desktop->InFront = inFront;
    l.Desktop->Modal = modal;
    l.Life->ShowOrHideMainForm();
    QCOMPARE(l.Window->isVisible(), shownAfter);
    // Shown by the hotkey means brought up with the editor focused.
    QCOMPARE(l.Focused > focused, shownAfter && !modal);
}

void TestWindowLife::trayToggleWaitsForModalDialog()
{
    TLife l;
    l.Desktop->InFront = false;  // the tray has the focus when clicked
    l.Life->ToggleMainForm();
    QVERIFY(l.Window->isVisible());
    l.Life->ToggleMainForm();
    QVERIFY(!l.Window->isVisible());
    l.Desktop->Modal = true;
    l.Life->ToggleMainForm();
    QVERIFY(!l.Window->isVisible());
}

void TestWindowLife::minimisingHides()
{
    TLife l;
    l.Life->ShowMainForm();
    l.Window->showMinimized();
    QTRY_VERIFY(!l.Window->isVisible());
    QCOMPARE(l.Saves, 1);
    // Shown again, it is restored, not minimised.
    l.Life->ShowMainForm();
    QVERIFY(l.Window->isVisible());
    QVERIFY(!l.Window->isMinimized());
}

void TestWindowLife::hotKey_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<bool>("supported");
    QTest::addColumn<bool>("registered");
    QTest::addColumn<QString>("balloon");
    QTest::newRow("default Alt+Z") << int(vkZ) << int(moAlt) << false << true << true << "";
    QTest::newRow("Ctrl+Win+F12") << int(vkF12) << int(moControl | moWin) << false << true << true << "";
    QTest::newRow("held by another program")
        << int(vkZ) << int(moAlt) << true << true << false << "全局热键 Alt+Z 已被其他程序占用，请在设置中更换。";
    QTest::newRow("no key chosen") << int(vkNone) << int(moAlt) << false << true << false << "";
    QTest::newRow("hand-edited ordinal past the last key") << 103 << int(moAlt) << false << true << false << "";
    QTest::newRow("ordinal 255") << 255 << int(moAlt) << false << true << false << "";
    QTest::newRow("desktop without global hotkeys")
        << int(vkZ) << int(moAlt) << false << false << false
        << "当前桌面不支持全局热键，可为 “jotterly /toggle” 设置系统快捷键。";
}

void TestWindowLife::hotKey()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, taken);
    QFETCH(bool, supported);
    QFETCH(bool, registered);
    QFETCH(QString, balloon);
    TLife l(
        [&](TAppConfigMgr &c) {
            c.SetHotKeyBase(TVirtualKey(key));
            c.SetHotKeyModifiers(THotKeyModifiers(modifiers));
        },
        supported);
    if (taken)
        l.Keys->Taken << TFakeHotKeys::TKey{TVirtualKey(key), THotKeyModifiers(modifiers)};
    l.Life->ApplyHotKey();
    const THotKeys &items = l.Life->SysHotKey()->HotKeys();
    QCOMPARE(items.Count(), 1);
    QCOMPARE(items[0]->Registered(), registered);
    if (registered)
        QCOMPARE(l.Keys->Held.value(0), (TFakeHotKeys::TKey{TVirtualKey(key), THotKeyModifiers(modifiers)}));
    else if (l.Keys)
        QVERIFY(l.Keys->Held.isEmpty());
    QCOMPARE(l.Balloons.size(), balloon.isEmpty() ? 0 : 1);
    if (!balloon.isEmpty())
        QCOMPARE(l.Balloons[0].at(1), balloon);
}

void TestWindowLife::hotKeyPressToggles()
{
    TLife l;
    l.Life->ApplyHotKey();
    l.Keys->Press(0);
    QVERIFY(l.Window->isVisible());
    l.Keys->Press(0);
    QVERIFY(!l.Window->isVisible());
}

void TestWindowLife::takenHotKeyReportedOnce()
{
    TLife l;
    l.Keys->Taken << TFakeHotKeys::TKey{vkZ, moAlt};
    l.Life->ApplyHotKey();
    l.Life->ApplyHotKey();
    QCOMPARE(l.Balloons.size(), 1);
    // Another taken key is worth another word; a free one works.
    l.Keys->Taken << TFakeHotKeys::TKey{vkQ, moAlt};
    l.Config->SetHotKeyBase(vkQ);
    l.Life->ApplyHotKey();
    QCOMPARE(l.Balloons.size(), 2);
    QVERIFY(l.Balloons[1].at(1).contains(QStringLiteral("Alt+Q")));
    l.Config->SetHotKeyBase(vkW);
    l.Life->ApplyHotKey();
    QVERIFY(l.Life->SysHotKey()->HotKeys()[0]->Registered());
    QCOMPARE(l.Balloons.size(), 2);
    // A key chosen after "none" works again.
    l.Config->SetHotKeyBase(vkNone);
    l.Life->ApplyHotKey();
    QVERIFY(l.Keys->Held.isEmpty());
    l.Config->SetHotKeyBase(vkE);
    l.Life->ApplyHotKey();
    QCOMPARE(l.Keys->Held.value(0), (TFakeHotKeys::TKey{vkE, moAlt}));
}

void TestWindowLife::hintsWithoutTrayAsNotifications()
{
    if (!TNotificationBus::Available())
        QSKIP("needs dbus-daemon and python3-dbus");
    TNotificationBus bus;
    bus.Start();
    bus.StartServer();
    TDesktopNotifier notifier(bus.Connect(QStringLiteral("hints")));
    {
        // No tray here: the hints go to the desktop's notification list.
        TLife l;
        QVERIFY(!l.Life->TrayIcon());
        l.Life->SetNotifier(&notifier);
        l.Life->ShowMainForm();
        l.Life->HideMainForm();
        QTRY_COMPARE(bus.Notified().size(), 1);
        QCOMPARE(bus.Notified().at(0)["summary"].toString(), QStringLiteral("提示"));
        QCOMPARE(bus.Notified().at(0)["body"].toString(), NoTrayHint);
        // The window is back: the hint on how to get it back goes.
        l.Life->ShowMainForm();
        QTRY_COMPARE(bus.Closed(), QList<uint>{uint(bus.Notified().at(0)["id"].toInt())});

        l.Keys->Taken << TFakeHotKeys::TKey{vkZ, moAlt};
        l.Life->ApplyHotKey();
        QTRY_COMPARE(bus.Notified().size(), 2);
        QVERIFY(bus.Notified().at(1)["body"].toString().contains(QStringLiteral("Alt+Z")));
        QCOMPARE(l.Balloons.size(), 2);
    }
    bus.Stop();
    QDBusConnection::disconnectFromBus(QStringLiteral("hints"));
}

void TestWindowLife::hintsInABoxWithoutNotifications()
{
    // Neither a tray nor a notification service: each hint in a box of its
    // own, which keeps nothing waiting.
    const auto boxes = [] {
        QStringList texts;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<TMessageForm *>(w); box && box->isVisible() && !box->isModal())
                texts << box->MsgLabel->text();
        return texts;
    };
    // Boxes the tests before left open are no concern here.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<TMessageForm *>(w))
            w->close();
    QDBusConnection nowhere = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                            QStringLiteral("nowhere"));
    TDesktopNotifier notifier(nowhere);
    {
        TLife l;
        l.Life->SetNotifier(&notifier);
        l.Life->ShowMainForm();
        l.Life->HideMainForm();
        QCOMPARE(boxes(), QStringList{NoTrayHint});
        l.Keys->Owned = true;
        l.Keys->Lose();
        l.Life->ApplyHotKey();
        QCOMPARE(boxes().size(), 2);
        QCOMPARE(boxes().filter(QStringLiteral("jotterly /toggle")).size(), 1);
        // Once per run.
        l.Life->ApplyHotKey();
        QCOMPARE(boxes().size(), 2);
    }
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<TMessageForm *>(w))
            w->close();
    QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
}

void TestWindowLife::hotKeysOffAroundSettings()
{
    TLife l;
    l.Life->ApplyHotKey();
    l.Life->SetHotKeysEnabled(false);
    QVERIFY(l.Keys->Held.isEmpty());
    l.Life->SetHotKeysEnabled(true);
    QCOMPARE(l.Keys->Held.value(0), (TFakeHotKeys::TKey{vkZ, moAlt}));
}

void TestWindowLife::hotCornerTimer_data()
{
    QTest::addColumn<bool>("autoShow");
    QTest::addColumn<bool>("autoHide");
    QTest::addColumn<int>("positions");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("reportsMotion");
    QTest::newRow("off by default") << false << false << 0 << false << true;
    QTest::newRow("show, a corner") << true << false << int(hcpTopLeft) << true << true;
    QTest::newRow("hide, a corner") << false << true << int(hcpBottomRight) << true << true;
    QTest::newRow("both, no corner") << true << true << 0 << false << true;
    QTest::newRow("corners, neither action") << false << false << 15 << false << true;
    QTest::newRow("polled: show, a corner") << true << false << int(hcpTopLeft) << true << false;
    QTest::newRow("polled: corners, neither action") << false << false << 15 << false << false;
}

void TestWindowLife::hotCornerTimer()
{
    QFETCH(bool, autoShow);
    QFETCH(bool, autoHide);
    QFETCH(int, positions);
    QFETCH(bool, active);
    QFETCH(bool, reportsMotion);
    TLife l([&](TAppConfigMgr &c) {
        c.SetHotCornerAutoShow(autoShow);
        c.SetHotCornerAutoHide(autoHide);
        c.SetHotCornerPositions(THotCornerPositions(positions));
    });
    l.Desktop->ReportsMotion = reportsMotion;
    l.Life->UpdateHotCornerTimer();
    QCOMPARE(l.Life->HotCornersWatched(), active);
    QCOMPARE(l.Life->HotCornersPolled(), active && !reportsMotion);
    // The pointer's moves are listened to only while hot corners are on.
    QCOMPARE(bool(l.Desktop->Motion), active && reportsMotion);
    // One first look either way: the pointer may rest in a corner already.
    QCOMPARE(l.Life->HotCornerNextCheck(), active ? 50 : -1);
    // Applying the same settings again changes nothing.
    l.Life->UpdateHotCornerTimer();
    QCOMPARE(l.Life->HotCornersWatched(), active);
    if (active) {
        // Once looked, a still pointer in no corner is left alone...
        l.Life->HotCornerTimerTimer();
        QCOMPARE(l.Life->HotCornerNextCheck(), reportsMotion ? -1 : 50);
        // ...until other corners are chosen: it may rest in one of them.
        l.Config->SetHotCornerPositions(hcpTopLeft | hcpBottomRight);
        l.Life->UpdateHotCornerTimer();
        QCOMPARE(l.Life->HotCornerNextCheck(), 50);
    }
    // Turned off again by the settings: nothing listens, nothing is due.
    l.Config->SetHotCornerPositions(0);
    l.Life->UpdateHotCornerTimer();
    QVERIFY(!l.Life->HotCornersWatched());
    QVERIFY(!l.Desktop->Motion);
    QCOMPARE(l.Life->HotCornerNextCheck(), -1);
}

void TestWindowLife::hotCorner_data()
{
    QTest::addColumn<bool>("autoShow");
    QTest::addColumn<bool>("autoHide");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("inFront");
    QTest::addColumn<bool>("shownAfter");
    QTest::newRow("shows a hidden window") << true << false << false << false << true;
    QTest::newRow("hides the window in front") << false << true << true << true << false;
    QTest::newRow("hide only: a hidden window stays hidden") << false << true << false << false << false;
    QTest::newRow("show only: the window in front stays") << true << false << true << true << true;
    QTest::newRow("both: a window behind comes up") << true << true << true << false << true;
}

void TestWindowLife::hotCorner()
{
    QFETCH(bool, autoShow);
    QFETCH(bool, autoHide);
    QFETCH(bool, shown);
    QFETCH(bool, inFront);
    QFETCH(bool, shownAfter);
    TLife l([&](TAppConfigMgr &c) {
        c.SetHotCornerAutoShow(autoShow);
        c.SetHotCornerAutoHide(autoHide);
        c.SetHotCornerPositions(hcpBottomRight);
    });
    if (shown)
        l.Life->ShowMainForm();
    l.Desktop->InFront = inFront;
    l.Desktop->Pointer = QPoint(1915, 1075);
    l.PollCorners(100);
    QCOMPARE(l.Window->isVisible(), shown);
    l.PollCorners(50);
    QCOMPARE(l.Window->isVisible(), shownAfter);
}

// Where the desktop tells of the pointer's moves, the corners are looked at
// only after a move and at the end of a dwell: a still pointer costs
// nothing, and the corners behave as with polling.
void TestWindowLife::hotCornersFollowMotion()
{
    TLife l([](TAppConfigMgr &c) {
        c.SetHotCornerAutoShow(true);
        c.SetHotCornerAutoHide(true);
        c.SetHotCornerPositions(hcpBottomRight);
    });
    const QPoint corner(1915, 1075);
    const QPoint middle(900, 500);
    l.Life->UpdateHotCornerTimer();
    l.Life->HotCornerTimerTimer();
    QCOMPARE(l.Life->HotCornerNextCheck(), -1);  // still, in no corner

    // A move gives a look within 50 ms; the pointer found in the corner
    // is looked at again when the dwell ends.
    l.Desktop->MovePointer(corner);
    QCOMPARE(l.Life->HotCornerNextCheck(), 50);
    l.Life->HotCornerTimerTimer();
    QCOMPARE(l.Life->HotCornerNextCheck(), 150);
    // Moves within the corner keep the dwell going.
    l.Clock.Advance(100);
    l.Desktop->MovePointer(corner + QPoint(1, 1));
    QCOMPARE(l.Life->HotCornerNextCheck(), 50);
    l.Life->HotCornerTimerTimer();
    QCOMPARE(l.Life->HotCornerNextCheck(), 50);
    l.Clock.Advance(49);
    l.Life->HotCornerTimerTimer();
    QVERIFY(!l.Window->isVisible());
    QCOMPARE(l.Life->HotCornerNextCheck(), 1);
    l.Clock.Advance(1);
    l.Life->HotCornerTimerTimer();
    QVERIFY(l.Window->isVisible());
    // Resting there after the firing: nothing more is due.
    QCOMPARE(l.Life->HotCornerNextCheck(), -1);

    // Out and back in 100 ms after the firing: the re-trigger guard holds
    // it until 800 ms after the firing; then it hides the window in front.
    l.Clock.Advance(50);
    l.Desktop->MovePointer(middle);
    l.Life->HotCornerTimerTimer();
    QCOMPARE(l.Life->HotCornerNextCheck(), -1);
    l.Clock.Advance(50);
    l.Desktop->MovePointer(corner);
    l.Life->HotCornerTimerTimer();
    QCOMPARE(l.Life->HotCornerNextCheck(), 700);
    l.Clock.Advance(699);
    l.Life->HotCornerTimerTimer();
    QVERIFY(l.Window->isVisible());
    l.Clock.Advance(1);
    l.Life->HotCornerTimerTimer();
    QVERIFY(!l.Window->isVisible());
    QCOMPARE(l.Life->HotCornerNextCheck(), -1);
}

// With pointer barriers at the corners, only pressing against a corner is
// heard while the pointer moves elsewhere; once in a corner every move is
// followed until it leaves, and the rest and the re-trigger guard hold as
// with every move heard. The barriers go to the outer corners of the
// enabled positions and follow the settings.
void TestWindowLife::hotCornersBehindBarriers()
{
    TLife l([](TAppConfigMgr &c) {
        c.SetHotCornerAutoShow(true);
        c.SetHotCornerAutoHide(true);
        c.SetHotCornerPositions(hcpTopRight | hcpBottomRight);
    });
    // Two monitors side by side: the left one's right corners are inner.
    l.Desktop->MonitorList = {{TRect{0, 0, 1920, 1080}, TRect{0, 0, 1920, 1040}, 96},
                              {TRect{1920, 0, 3840, 1080}, TRect{1920, 0, 3840, 1080}, 96}};
    l.Desktop->Fenced = true;
    l.Life->UpdateHotCornerTimer();
    QVERIFY(l.Desktop->Motion);
    const THotCornerAreas outer{{TRect{3832, 0, 3840, 8}, hcpTopRight}, {TRect{3832, 1072, 3840, 1080}, hcpBottomRight}};
    QCOMPARE(l.Desktop->Motion->Corners, outer);
    l.Life->HotCornerTimerTimer();
    QCOMPARE(l.Life->HotCornerNextCheck(), -1);
    QVERIFY(!l.Desktop->Motion->Following);

    // Moving about, even through the inner corners, is not heard.
    for (const QPoint &p : {QPoint(900, 500), QPoint(1918, 2), QPoint(1922, 1078), QPoint(3000, 600)}) {
        l.Desktop->MovePointer(p);
        QCOMPARE(l.Life->HotCornerNextCheck(), -1);
    }

    // Pressing against the top right corner: a look, then every move until
    // the rest ends and the corner fires.
    const QPoint corner(3839, 0);
    l.Desktop->PressAgainstCorner(corner);
    QCOMPARE(l.Life->HotCornerNextCheck(), 50);
    l.Life->HotCornerTimerTimer();
    QVERIFY(l.Desktop->Motion->Following);
    QCOMPARE(l.Life->HotCornerNextCheck(), 150);
    l.Clock.Advance(100);
    l.Desktop->MovePointer(corner + QPoint(-3, 3));
    QCOMPARE(l.Life->HotCornerNextCheck(), 50);
    l.Clock.Advance(50);
    l.Life->HotCornerTimerTimer();
    QVERIFY(l.Window->isVisible());
    QCOMPARE(l.Life->HotCornerNextCheck(), -1);
    // Resting there after the firing: still followed, since the leaving
    // must be seen for the corner to be armed again.
    QVERIFY(l.Desktop->Motion->Following);

    // Leaving: no longer followed. Pressing again 100 ms after the firing
    // waits for the re-trigger guard, then hides the window in front.
    l.Clock.Advance(50);
    l.Desktop->MovePointer(QPoint(3000, 600));
    l.Life->HotCornerTimerTimer();
    QVERIFY(!l.Desktop->Motion->Following);
    QCOMPARE(l.Life->HotCornerNextCheck(), -1);
    l.Clock.Advance(50);
    l.Desktop->PressAgainstCorner(QPoint(3839, 1079));
    l.Life->HotCornerTimerTimer();
    QCOMPARE(l.Life->HotCornerNextCheck(), 700);
    l.Clock.Advance(700);
    l.Life->HotCornerTimerTimer();
    QVERIFY(!l.Window->isVisible());

    // A press that has left the corner by the time of the look fires
    // nothing and follows nothing.
    l.Desktop->MovePointer(QPoint(3000, 600));
    l.Life->HotCornerTimerTimer();
    l.Clock.Advance(1000);
    l.Desktop->PressAgainstCorner(corner);
    l.Desktop->Pointer = QPoint(3700, 30);
    l.Life->HotCornerTimerTimer();
    QVERIFY(!l.Desktop->Motion->Following);
    QCOMPARE(l.Life->HotCornerNextCheck(), -1);
    QVERIFY(!l.Window->isVisible());

    // Other corners chosen: the barriers move.
    l.Config->SetHotCornerPositions(hcpTopLeft);
    l.Life->UpdateHotCornerTimer();
    QCOMPARE(l.Desktop->Motion->Corners, (THotCornerAreas{{TRect{0, 0, 8, 8}, hcpTopLeft}}));
}

// What keeps a corner from firing (a drag, a dialog, a full-screen program)
// may end without a move of the pointer: it is looked at now and then.
void TestWindowLife::hotCornerBlockedWhileStill()
{
    TLife l([](TAppConfigMgr &c) {
        c.SetHotCornerAutoShow(true);
        c.SetHotCornerPositions(hcpTopLeft);
    });
    l.Life->UpdateHotCornerTimer();
    l.Desktop->ButtonDown = true;
    l.Desktop->MovePointer(QPoint(2, 2));
    l.Life->HotCornerTimerTimer();
    QCOMPARE(l.Life->HotCornerNextCheck(), 250);
    l.Clock.Advance(250);
    l.Life->HotCornerTimerTimer();
    QCOMPARE(l.Life->HotCornerNextCheck(), 250);
    // The button comes up with the pointer still: the dwell starts then.
    l.Desktop->ButtonDown = false;
    l.Clock.Advance(250);
    l.Life->HotCornerTimerTimer();
    QCOMPARE(l.Life->HotCornerNextCheck(), 150);
    l.Clock.Advance(150);
    l.Life->HotCornerTimerTimer();
    QVERIFY(l.Window->isVisible());
}

// A desktop that does not tell of moves has the pointer polled every 50 ms,
// with the same dwell.
void TestWindowLife::hotCornersPolledWithoutMotion()
{
    TLife l([](TAppConfigMgr &c) {
        c.SetHotCornerAutoShow(true);
        c.SetHotCornerPositions(hcpTopLeft);
    });
    l.Desktop->ReportsMotion = false;
    l.Life->UpdateHotCornerTimer();
    QVERIFY(l.Life->HotCornersPolled());
    l.Life->HotCornerTimerTimer();
    QCOMPARE(l.Life->HotCornerNextCheck(), 50);  // polled while still
    l.Desktop->Pointer = QPoint(2, 2);
    l.PollCorners(100);
    QVERIFY(!l.Window->isVisible());
    l.PollCorners(50);
    QVERIFY(l.Window->isVisible());
    QCOMPARE(l.Life->HotCornerNextCheck(), 50);
}

void TestWindowLife::moveToBottomRight()
{
    TLife l;
    l.Desktop->MonitorList = {Left1080, Right1024};
    l.Life->ShowMainForm();
    l.Window->move(2000, 100);
    const QSize size = l.Frame().size();
    l.Life->MoveToBottomRightAction()->trigger();
    QCOMPARE(l.Frame(), QRect(QPoint(3200 - size.width(), 1024 - size.height()), size));
    QCOMPARE(l.Config->WinBounds(), TRect::FromQRect(l.Frame()));
    QCOMPARE(l.Config->MonitorBounds(), Right1024.WorkArea);
}

void TestWindowLife::snapToEdges()
{
    TLife l([](TAppConfigMgr &c) { c.SetScreenSnap(true); });
    l.Life->ApplyScreenSnap();
    l.Life->ShowMainForm();
    l.Window->move(7, 300);
    QTRY_COMPARE(l.Frame().topLeft(), QPoint(0, 300));
    l.Window->move(600, 1040 - l.Frame().height() - 9);
    QTRY_COMPARE(l.Frame().bottom() + 1, 1040);
    QCOMPARE(l.Config->WinBounds(), TRect::FromQRect(l.Frame()));
}

void TestWindowLife::stayOnTop()
{
    TLife l([](TAppConfigMgr &c) { c.SetStayOnTop(true); });
    l.Life->ApplyStayOnTop();
    QVERIFY(l.Life->StayOnTopAction()->isChecked());
    QVERIFY(l.Window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    l.Life->ShowMainForm();
    const QRect before = l.Frame();
    l.Life->StayOnTopAction()->trigger();
    QVERIFY(!l.Config->StayOnTop());
    QVERIFY(!l.Window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(l.Window->isVisible());
    QCOMPARE(l.Frame(), before);
}

void TestWindowLife::transparency_data()
{
    QTest::addColumn<bool>("transparent");
    QTest::addColumn<int>("opacity");
    QTest::addColumn<int>("alpha");
    QTest::newRow("off") << false << 30 << 255;
    QTest::newRow("60 %") << true << 60 << 153;
    QTest::newRow("10 % behaves as 20 %") << true << 10 << 51;
}

void TestWindowLife::transparency()
{
    QFETCH(bool, transparent);
    QFETCH(int, opacity);
    QFETCH(int, alpha);
    TLife l([&](TAppConfigMgr &c) {
        c.SetWindowTransparent(transparent);
        c.SetWindowOpacity(opacity);
    });
    l.Life->ApplyTransparency();
    QCOMPARE(qRound(l.Window->windowOpacity() * 255), alpha);
}

QTEST_MAIN(TestWindowLife)
#include "tst_WindowLife.moc"

void TestWindowLife::waylandCompositorDecides()
{
    TLife l(
        [](TAppConfigMgr &c) {
            c.SetHotCornerAutoShow(true);
            c.SetHotCornerAutoHide(true);
            c.SetHotCornerPositions(hcpTopLeft | hcpTopRight | hcpBottomLeft | hcpBottomRight);
            c.SetWinBounds(R(100, 100, 700, 500));
            c.SetMonitorBounds(Left1080.WorkArea);
        },
        true,
        [](TFakeDesktop &d) {
            d.PointerEverywhere = false;
            d.PlacesWindows = false;
            d.MonitorList = {Left1080};
        });
    // Kept on top or moved only by the compositor: the commands say why.
    QVERIFY(!l.Life->StayOnTopAction()->isEnabled());
    QVERIFY(!l.Life->StayOnTopAction()->toolTip().isEmpty());
    QVERIFY(!l.Life->MoveToBottomRightAction()->isEnabled());

    // Hot corners stay off, whatever the pointer seems to do.
    l.Life->UpdateHotCornerTimer();
    QVERIFY(!l.Life->HotCornersWatched());
    QVERIFY(!l.Life->HotCornersNote().isEmpty());
    QCOMPARE(l.Life->HotCornerNextCheck(), -1);
    QVERIFY(!l.Desktop->Motion);
    l.Life->ShowMainForm();

    // The size is the program's, the place the compositor's: the place
    // remembered from an X11 session stays for the next one.
    QCOMPARE(l.Window->size(), QSize(600, 400));
    l.Window->resize(500, 300);
    l.Life->SaveWindowBounds();
    QCOMPARE(l.Config->WinBounds().Left, 100);
    QCOMPARE(l.Config->WinBounds().Top, 100);
    QCOMPARE(l.Config->WinBounds().Width(), l.Frame().width());
    QCOMPARE(l.Config->WinBounds().Height(), l.Frame().height());
    QCOMPARE(l.Config->MonitorBounds(), Left1080.WorkArea);
}

void TestWindowLife::desktopOwnedHotKey()
{
    TLife l;
    l.Keys->Owned = true;
    l.Life->ApplyHotKey();
    QVERIFY(l.Life->SysHotKey()->HotKeys()[0]->Registered());
    // Bound or not, the desktop's choice is told where the key is set.
    QVERIFY(l.Life->HotKeyNote().contains(QStringLiteral("桌面没有")));
    l.Keys->Bind(QStringLiteral("CTRL+ALT+j"));
    QVERIFY(l.Life->HotKeyNote().contains(QStringLiteral("CTRL+ALT+j")));
    // The settings window leaves the desktop's binding alone.
    l.Life->SetHotKeysEnabled(false);
    QCOMPARE(l.Keys->Held.size(), 1);
    l.Life->SetHotKeysEnabled(true);
    QVERIFY(l.Balloons.isEmpty());

    // A desktop without the shortcuts after all: said once, and in the
    // settings window.
    l.Keys->Lose();
    l.Life->ApplyHotKey();
    QCOMPARE(l.Balloons.size(), 1);
    QVERIFY(l.Balloons[0].at(1).contains(QStringLiteral("jotterly /toggle")));
    QCOMPARE(l.Life->HotKeyNote(), l.Balloons[0].at(1));

    // Where the program binds the keys itself, there is nothing to tell.
    TLife x11;
    x11.Life->ApplyHotKey();
    QCOMPARE(x11.Life->HotKeyNote(), QString());
}
