#include "controls/SysHotKey.h"
#include "mainwindow/WindowLife.h"
#include "platform/WindowServices.h"
#include "ui/MainWindowProgram.h"

#include <QSignalSpy>
#include <QSystemTrayIcon>

#include "common/TestSetup.h"
#include "common/XDesktopTools.h"

namespace {

// The window manager and the X server answer in their own time; on a busy
// machine that can take a while, so waits are generous (they end as soon as
// the condition holds).
constexpr int DesktopTimeout = 20000;

// The main window as the program makes it, over a temporary program
// directory, on the test command's X server with its window manager and
// tray; each test shows it itself.
struct TDesktopProgram : TMainWindowProgram {
    explicit TDesktopProgram(const TSettings &settings = {}) : TMainWindowProgram(settings, false) {}

    bool InFront() const { return WindowServices().IsForegroundWindow(Form.get()); }
    THotKeyItem *HotKey() const { return Form->findChild<TSysHotKey *>()->HotKeys()[0]; }
};

QString XProp(WId window, const QString &property)
{
    QProcess p;
    p.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), property});
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The texts of the balloons Qt shows by the tray icon.
QStringList VisibleBalloonTexts()
{
    QStringList texts;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QBalloonTip") && w->isVisible())
            for (const QLabel *label : w->findChildren<QLabel *>())
                texts << label->text();
    return texts;
}

// Clicks the tray icon with the left button, as a user does.
void ClickTrayIcon(QSystemTrayIcon *icon)
{
    QTRY_VERIFY_WITH_TIMEOUT(icon->geometry().isValid(), DesktopTimeout);
    const QPoint c = icon->geometry().center();
    XdoTool({"mousemove", QString::number(c.x()), QString::number(c.y()), "click", "1"});
}

// The window the X server sends the keys to.
WId KeyboardFocus()
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
    p.waitForFinished(5000);
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed().toULongLong();
}

// The window is shown, in front, and has the keyboard for the user and
// for Qt alike.
bool ShownInFront(const TDesktopProgram &p)
{
    return p.Form->isVisible() && p.InFront() && p.Form->isActiveWindow() && KeyboardFocus() == p.Form->winId();
}

} // namespace

// The window's comings and goings on a real X desktop: openbox as window
// manager and trayer as tray, as the test command starts them, driven with
// xdotool like a user's keyboard and mouse.
class TestWindowLifeDesktop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void hotKeyTogglesTheWindow();
    void hotKeyHeldByAnotherProgram();
    void trayIconClickToggles();
    void modalDialogBlocksHotKey();
    void firstHideShowsTheTrayHint();
    void trayHintClosesWhenShownAgain();
    void minimisingHidesToTheTray();
    void stayOnTopFollowsF6();
    void transparencyReachesTheWindowSystem();
    void defaultPlaceIsTheWorkAreaCorner();
    void oversizedWindowFitsTheWorkArea();
    void snapsToTheWorkAreaEdge();
    void commandKeysNeverType();
    void hotCornerShowsTheWindow();
};

void TestWindowLifeDesktop::initTestCase()
{
    JOTTERLY_REQUIRE_X_SETUP(QGuiApplication::platformName() == QLatin1String("xcb"), "an X server");
    JOTTERLY_REQUIRE_X_SETUP(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(), "xdotool");
    JOTTERLY_REQUIRE_X_SETUP(QSystemTrayIcon::isSystemTrayAvailable(), "a tray host");
    QStandardPaths::setTestModeEnabled(true);
}

void TestWindowLifeDesktop::cleanup()
{
    XdoTool({"mousemove", "640", "400"});
}

void TestWindowLifeDesktop::hotKeyTogglesTheWindow()
{
    TDesktopProgram p;
    QVERIFY(p.HotKey()->Registered());
    p.Form->ShowMainForm();
    QTRY_VERIFY_WITH_TIMEOUT(ShownInFront(p), DesktopTimeout);

    XdoTool({"key", "alt+z"});
    QTRY_VERIFY_WITH_TIMEOUT(!p.Form->isVisible(), DesktopTimeout);
    XdoTool({"key", "alt+z"});
    QTRY_VERIFY_WITH_TIMEOUT(ShownInFront(p), DesktopTimeout);
    QVERIFY(p.Form->Pages().ActiveMemo()->hasFocus());
    // Its keys work at once: Esc hides it again.
    XdoTool({"key", "Escape"});
    QTRY_VERIFY_WITH_TIMEOUT(!p.Form->isVisible(), DesktopTimeout);
    XdoTool({"key", "alt+z"});
    QTRY_VERIFY_WITH_TIMEOUT(ShownInFront(p), DesktopTimeout);

    // Behind another window the hotkey brings it to the front instead.
    QWidget other;
    other.setWindowTitle(QStringLiteral("other"));
    other.resize(300, 200);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    // The window manager may refuse an activation that comes right after
    // the hotkey's (it guards the window the user just brought up): asked
    // again until the other window is the one in front. The look has no
    // side effect when it holds, since the wait looks once more at the end.
    const auto otherInFront = [&] {
        if (WindowServices().IsForegroundWindow(&other) && !p.InFront())
            return true;
        ForceForegroundWindow(&other, false);
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(otherInFront(), DesktopTimeout);
    XdoTool({"key", "alt+z"});
    QTRY_VERIFY_WITH_TIMEOUT(ShownInFront(p), DesktopTimeout);
}

void TestWindowLifeDesktop::hotKeyHeldByAnotherProgram()
{
    TOtherClient other;
    QVERIFY(other.Grab('z', XCB_MOD_MASK_1));
    TDesktopProgram p;
    p.Form->ShowMainForm();
    QVERIFY(p.HotKey()->Enabled());
    QVERIFY(!p.HotKey()->Registered());
    QTRY_VERIFY_WITH_TIMEOUT(VisibleBalloonTexts().contains(QStringLiteral("全局热键 Alt+Z 已被其他程序占用，请在设置中更换。")), DesktopTimeout);
    // The program stays usable from the tray.
    ClickTrayIcon(p.Form->TrayIcon());
    QTRY_VERIFY_WITH_TIMEOUT(!p.Form->isVisible(), DesktopTimeout);
}

void TestWindowLifeDesktop::trayIconClickToggles()
{
    TDesktopProgram p([](TAppConfigMgr &c) { c.SetPromptMinToTray(false); });
    p.Form->ShowMainForm();
    QTRY_VERIFY_WITH_TIMEOUT(ShownInFront(p), DesktopTimeout);
    ClickTrayIcon(p.Form->TrayIcon());
    QTRY_VERIFY_WITH_TIMEOUT(!p.Form->isVisible(), DesktopTimeout);
    ClickTrayIcon(p.Form->TrayIcon());
    QTRY_VERIFY_WITH_TIMEOUT(ShownInFront(p), DesktopTimeout);
    // The menu item says what it will do.
    QMenu *menu = p.Form->TrayIcon()->contextMenu();
    emit menu->aboutToShow();
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("隐藏主窗口(&S)"));
    menu->actions().first()->trigger();
    QVERIFY(!p.Form->isVisible());
    emit menu->aboutToShow();
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("显示主窗口(&S)"));
}

void TestWindowLifeDesktop::modalDialogBlocksHotKey()
{
    TDesktopProgram p;
    p.Form->ShowMainForm();
    QTRY_VERIFY_WITH_TIMEOUT(ShownInFront(p), DesktopTimeout);
    QSignalSpy hotKeys(p.Form->findChild<TSysHotKey *>(), &TSysHotKey::HotKeyEvent);
    bool stayedShown = false;
    QTimer::singleShot(0, [&] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return;
        XdoTool({"key", "alt+z"});
        // The key has arrived once the component has told about it.
        for (int i = 0; i < 100 && hotKeys.isEmpty(); ++i)
            QTest::qWait(50);
        stayedShown = p.Form->isVisible();
        box->close();
    });
    ShowMsgBox(p.Form.get(), QStringLiteral("模态"), mtInformation, {mbOK});
    QCOMPARE(hotKeys.count(), 1);
    QVERIFY(stayedShown);
    QVERIFY(p.Form->isVisible());
}

void TestWindowLifeDesktop::firstHideShowsTheTrayHint()
{
    TDesktopProgram p;
    p.Form->ShowMainForm();
    QTRY_VERIFY_WITH_TIMEOUT(ShownInFront(p), DesktopTimeout);
    QTest::keyClick(p.Form->Pages().ActiveMemo(), Qt::Key_Escape);
    QVERIFY(!p.Form->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(VisibleBalloonTexts().contains(QStringLiteral("点击此处图标即可再次打开 Jotterly 窗口。")), DesktopTimeout);
    QVERIFY(!AppConfig->PromptMinToTray());
}

void TestWindowLifeDesktop::trayHintClosesWhenShownAgain()
{
    TDesktopProgram p;
    p.Form->ShowMainForm();
    QTRY_VERIFY_WITH_TIMEOUT(ShownInFront(p), DesktopTimeout);
    XdoTool({"key", "Escape"});
    QTRY_VERIFY_WITH_TIMEOUT(VisibleBalloonTexts().contains(QStringLiteral("点击此处图标即可再次打开 Jotterly 窗口。")), DesktopTimeout);
    // Back by the hotkey (a click on the tray icon closes a balloon
    // anyway), the hint has nothing more to say: it goes with the window's
    // return, not seconds later on its own.
    XdoTool({"key", "alt+z"});
    QTRY_VERIFY_WITH_TIMEOUT(p.Form->isVisible(), DesktopTimeout);
    QVERIFY(VisibleBalloonTexts().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(ShownInFront(p), DesktopTimeout);
}

void TestWindowLifeDesktop::minimisingHidesToTheTray()
{
    TDesktopProgram p([](TAppConfigMgr &c) { c.SetPromptMinToTray(false); });
    p.Form->ShowMainForm();
    QTRY_VERIFY_WITH_TIMEOUT(ShownInFront(p), DesktopTimeout);
    XdoTool({"windowminimize", QString::number(p.Form->winId())});
    QTRY_VERIFY_WITH_TIMEOUT(!p.Form->isVisible(), DesktopTimeout);
    ClickTrayIcon(p.Form->TrayIcon());
    QTRY_VERIFY_WITH_TIMEOUT(ShownInFront(p), DesktopTimeout);
    QVERIFY(!p.Form->isMinimized());
}

void TestWindowLifeDesktop::stayOnTopFollowsF6()
{
    TDesktopProgram p;
    p.Form->ShowMainForm();
    QTRY_VERIFY_WITH_TIMEOUT(ShownInFront(p), DesktopTimeout);
    const WId id = p.Form->winId();
    QVERIFY(!XProp(id, "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"));
    const QRect before = p.Form->frameGeometry();
    XdoTool({"key", "F6"});
    QTRY_VERIFY_WITH_TIMEOUT(XProp(id, "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"), DesktopTimeout);
    QVERIFY(AppConfig->StayOnTop());
    QVERIFY(p.Action("StayOnTopAction")->isChecked());
    QCOMPARE(p.Form->winId(), id);
    QCOMPARE(p.Form->frameGeometry(), before);
    XdoTool({"key", "F6"});
    QTRY_VERIFY_WITH_TIMEOUT(!XProp(id, "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"), DesktopTimeout);
    QVERIFY(!AppConfig->StayOnTop());
}

void TestWindowLifeDesktop::transparencyReachesTheWindowSystem()
{
    TDesktopProgram p([](TAppConfigMgr &c) {
        c.SetWindowTransparent(true);
        c.SetWindowOpacity(50);
    });
    p.Form->ShowMainForm();
    QTRY_VERIFY_WITH_TIMEOUT(ShownInFront(p), DesktopTimeout);
    // 128 of 255, as the window system's 32-bit opacity.
    QTRY_VERIFY_WITH_TIMEOUT(XProp(p.Form->winId(), "_NET_WM_WINDOW_OPACITY")
                    .contains(QString::number(quint32(128.0 / 255 * 0xffffffffu))), DesktopTimeout);
}

void TestWindowLifeDesktop::defaultPlaceIsTheWorkAreaCorner()
{
    TDesktopProgram p;
    p.Form->ShowMainForm();
    QTRY_VERIFY_WITH_TIMEOUT(ShownInFront(p), DesktopTimeout);
    const QRect work = p.Form->screen()->availableGeometry();
    const int h = p.Form->screen()->geometry().height() * 10 / 21;
    const int w = h * 3 / 2;
    // The frame the window manager draws sits in the corner, not the
    // window inside it.
    QTRY_COMPARE(p.Form->frameGeometry(), QRect(work.right() + 1 - w, work.bottom() + 1 - h, w, h));
    QVERIFY(p.Form->frameGeometry() != p.Form->geometry());
    QCOMPARE(AppConfig->WinBounds(), TRect::FromQRect(p.Form->frameGeometry()));
    QCOMPARE(AppConfig->MonitorBounds(), TRect::FromQRect(work));
}

void TestWindowLifeDesktop::oversizedWindowFitsTheWorkArea()
{
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // Left at 3000 x 2000 last time (or so written into the settings by hand).
    const TRect oversize{work.left(), work.top(), work.left() + 3000, work.top() + 2000};
    TDesktopProgram p([&](TAppConfigMgr &c) {
        c.SetWinBounds(oversize);
        c.SetMonitorBounds(TRect::FromQRect(work));
        c.SetPromptMinToTray(false);
    });
    // The frame with its title bar and its edges is on the screen, as large
    // as the work area. Right after a map Qt may not know the frame yet and
    // report the window alone, which lies inside the work area as well.
    const auto fitsTheWorkArea = [&] {
        const QRect frame = p.Form->frameGeometry();
        return work.contains(frame) && frame.width() >= work.width() - 16 && frame.height() >= work.height() - 48;
    };
    p.Form->ShowMainForm();
    QTRY_VERIFY_WITH_TIMEOUT(ShownInFront(p), DesktopTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(fitsTheWorkArea(), DesktopTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(AppConfig->WinBounds(), TRect::FromQRect(work), DesktopTimeout);

    // Every show fits it again.
    p.Form->HideMainForm();
    AppConfig->SetWinBounds(oversize);
    XdoTool({"key", "alt+z"});
    QTRY_VERIFY_WITH_TIMEOUT(ShownInFront(p), DesktopTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(fitsTheWorkArea(), DesktopTimeout);
}

void TestWindowLifeDesktop::snapsToTheWorkAreaEdge()
{
    TDesktopProgram p([](TAppConfigMgr &c) { c.SetScreenSnap(true); });
    p.Form->ShowMainForm();
    QTRY_VERIFY_WITH_TIMEOUT(ShownInFront(p), DesktopTimeout);
    const QRect work = p.Form->screen()->availableGeometry();
    p.Form->move(work.left() + 8, work.top() + 150);
    QTRY_COMPARE(p.Form->frameGeometry().topLeft(), QPoint(work.left(), work.top() + 150));
    p.Form->move(work.left() + 200, work.top() + 7);
    QTRY_COMPARE(p.Form->frameGeometry().topLeft(), QPoint(work.left() + 200, work.top()));
    QTRY_COMPARE(AppConfig->WinBounds(), TRect::FromQRect(p.Form->frameGeometry()));

    // Dragged by its title bar: it snaps once the button is let go.
    const QRect frame = p.Form->frameGeometry();
    const QPoint grab(frame.center().x(), frame.top() + (p.Form->geometry().top() - frame.top()) / 2);
    const int dx = work.left() + 300 - frame.left();
    const int dy = work.bottom() + 1 - 6 - frame.bottom() - 1;  // 6 px above the bottom edge
    XdoTool({"mousemove", QString::number(grab.x()), QString::number(grab.y()), "mousedown", "1"});
    for (int step = 1; step <= 4; ++step)
        XdoTool({"mousemove", QString::number(grab.x() + dx * step / 4), QString::number(grab.y() + dy * step / 4)});
    XdoTool({"mouseup", "1"});
    QTRY_COMPARE(p.Form->frameGeometry().left(), work.left() + 300);
    QTRY_COMPARE(p.Form->frameGeometry().bottom(), work.bottom());
}

// Keys pressed on the keyboard with Alt or Super held that no menu or
// command takes type nothing; the same letters alone do.
void TestWindowLifeDesktop::commandKeysNeverType()
{
    // The hotkey elsewhere, so Alt+Z reaches the window as any other key.
    TDesktopProgram p([](TAppConfigMgr &c) { c.SetHotKeyBase(vkF12); });
    p.Form->ShowMainForm();
    QTRY_VERIFY_WITH_TIMEOUT(ShownInFront(p), DesktopTimeout);
    XdoTool({"key", "alt+z", "alt+q", "super+q", "alt+shift+q", "a", "b"});
    QTRY_COMPARE_WITH_TIMEOUT(p.Form->Pages().ActiveMemo()->Text(), QStringLiteral("ab"), DesktopTimeout);
    // Nothing else came in late.
    QTest::qWait(200);
    QCOMPARE(p.Form->Pages().ActiveMemo()->Text(), QStringLiteral("ab"));
}

// Pushing the pointer into an enabled corner as a mouse does (one fast
// move past it) shows the hidden window. The test server has pointer
// barriers; xdotool moves the pointer through the server's test device,
// which they do not hold and whose moves are followed.
void TestWindowLifeDesktop::hotCornerShowsTheWindow()
{
    XdoTool({"mousemove", "400", "300"});
    TDesktopProgram p([](TAppConfigMgr &c) {
        c.SetHotCornerAutoShow(true);
        c.SetHotCornerAutoHide(false);
        c.SetHotCornerPositions(hcpTopLeft);
    });
    const TWindowLife *life = p.Form->findChild<TWindowLife *>();
    QVERIFY(life);
    // The first look has found the pointer in no corner: only a move brings
    // the next one.
    QTRY_COMPARE_WITH_TIMEOUT(life->HotCornerNextCheck(), -1, DesktopTimeout);
    QVERIFY(!p.Form->isVisible());
    XdoTool({"mousemove_relative", "--", "20", "20"});
    XdoTool({"mousemove_relative", "--", "-3000", "-3000"});
    QTRY_VERIFY_WITH_TIMEOUT(p.Form->isVisible(), DesktopTimeout);
}

QTEST_MAIN(TestWindowLifeDesktop)
#include "tst_WindowLifeDesktop.moc"
