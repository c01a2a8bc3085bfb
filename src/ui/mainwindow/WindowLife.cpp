#include "WindowLife.h"

#include "AppIcon.h"
#include "Exception.h"
#include "PadWindow.h"
#include "VirtualKey.h"
#include "config/AppConfigMgr.h"
#include "controls/PadMemo.h"
#include "controls/SysHotKey.h"
#include "forms/MessageForm.h"
#include "platform/DesktopNotifier.h"
#include "platform/GlobalHotKeys.h"
#include "platform/DisplaySession.h"
#include "platform/PointerMotion.h"
#include "platform/WindowServices.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {

bool InNormalState(const QWidget *window)
{
    return !(window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

const char *const HintTitle = QT_TRANSLATE_NOOP("TWindowLife", "提示");
const char *const TrayHintText = QT_TRANSLATE_NOOP("TWindowLife", "点击此处图标即可再次打开 Jotterly 窗口。");
// Said instead where there is no tray icon to click.
const char *const NoTrayHintText =
    QT_TRANSLATE_NOOP("TWindowLife", "Jotterly 仍在运行。从应用程序菜单再次启动 Jotterly 即可打开窗口。");
const char *const HotKeyTakenText = QT_TRANSLATE_NOOP("TWindowLife", "全局热键 %1 已被其他程序占用，请在设置中更换。");
const char *const NoGlobalHotKeysText =
    QT_TRANSLATE_NOOP("TWindowLife", "当前桌面不支持全局热键，可为 “jotterly /toggle” 设置系统快捷键。");
const char *const ToggleDescription = QT_TRANSLATE_NOOP("TWindowLife", "显示或隐藏 Jotterly 窗口");
const char *const NoStayOnTopText = QT_TRANSLATE_NOOP("TWindowLife", "Wayland 桌面不允许程序将窗口保持在最顶层。");
const char *const NoPlacingText = QT_TRANSLATE_NOOP("TWindowLife", "Wayland 桌面自行决定窗口的位置。");
const char *const NoHotCornersText =
    QT_TRANSLATE_NOOP("TWindowLife", "Wayland 桌面只在程序自己的窗口上方告知鼠标位置，触发角在此不起作用。");
const char *const HotKeyBoundText =
    QT_TRANSLATE_NOOP("TWindowLife", "桌面已将此功能绑定到 %1。可在桌面的键盘快捷键设置中更改。");
const char *const HotKeyUnboundText =
    QT_TRANSLATE_NOOP("TWindowLife", "桌面没有为此功能绑定按键。可在桌面的键盘快捷键设置中绑定。");
// The platform shows a balloon for at least this long whatever it is asked.
constexpr int BalloonMs = 10000;
constexpr int BalloonDockWaitMs = 5000;
constexpr int BalloonDockPollMs = 100;
constexpr int HotCornerIntervalMs = 50;
// A move has ended when the window has stood still this long with no mouse
// button down.
constexpr int SnapSettleMs = 150;
constexpr int SnapDistance = 10;

class TSessionDesktop : public TDesktop {
public:
    explicit TSessionDesktop(const QWidget *window) : FWindow(window) {}

    bool CursorPos(QPoint &pos) override { return WindowServices().CursorPos(pos); }
    TMonitorList Monitors() override
    {
        TMonitorList list;
        for (const QScreen *screen : QGuiApplication::screens())
            list.append({TRect::FromQRect(screen->geometry()), TRect::FromQRect(screen->availableGeometry()),
                         qRound(screen->logicalDotsPerInch())});
        return list;
    }
    bool ModalDialogOpen() override { return QApplication::activeModalWidget() != nullptr; }
    bool MouseButtonDown() override { return WindowServices().MouseButtonDown(); }
    bool ForeignForegroundBounds(TRect &bounds) override
    {
        WId window = 0;
        QRect r;
        if (!WindowServices().ForegroundWindow(window, r))
            return false;
        if (FWindow->internalWinId() && window == FWindow->internalWinId())
            return false;
        bounds = TRect::FromQRect(r);
        return true;
    }
    bool IsForegroundWindow(const QWidget *window) override { return WindowServices().IsForegroundWindow(window); }
    std::unique_ptr<TPointerMotion> WatchPointerMotion() override { return CreatePointerMotion(); }
    bool PointerSeenEverywhere() override { return !OnWaylandDesktop(); }
    bool ProgramPlacesWindows() override { return !CompositorPlacesWindows(); }

private:
    const QWidget *FWindow;
};

// Qt draws the balloon itself when the desktop has no notification
// service, and closes it when asked to show an empty one. A desktop
// notification is its server's to close (an empty message there would be a
// blank notification), so only Qt's own balloon is closed.
bool QtBalloonShows(const QString &text)
{
    for (const QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QBalloonTip") && w->isVisible())
            for (const QLabel *label : w->findChildren<QLabel *>())
                if (label->text() == text)
                    return true;
    return false;
}

} // namespace

std::unique_ptr<TDesktop> CreateDesktop(const QWidget *window)
{
    return std::make_unique<TSessionDesktop>(window);
}

TWindowLife::TWindowLife(QMainWindow *window, TPadWindow &pages)
    : TWindowLife(window, pages, CreateGlobalHotKeys(), CreateDesktop(window))
{
}

TWindowLife::TWindowLife(QMainWindow *window, TPadWindow &pages, std::unique_ptr<TGlobalHotKeys> hotKeys,
                         std::unique_ptr<TDesktop> desktop, const TClock &clock)
    : QObject(window),
      FWindow(window),
      FPages(pages),
      FDesktop(std::move(desktop)),
      FClock(clock),
      FSysHotKey(new TSysHotKey(window, std::move(hotKeys))),
      FHotCornerDetector(*FDesktop, FClock)
{
    connect(FSysHotKey, &TSysHotKey::HotKeyEvent, this, &TWindowLife::ShowOrHideMainForm);
    // Where the desktop owns the keys, it lists this one by name.
    FSysHotKey->DescribeHotKey(0, QStringLiteral("toggle-window"), tr(ToggleDescription));
    connect(FSysHotKey, &TSysHotKey::AvailabilityChanged, this, &TWindowLife::ReportHotKeyState);

    FHotCornerTimer = new QTimer(this);
    FHotCornerTimer->setSingleShot(true);
    // The dwell is counted from the look that found the pointer in the
    // corner: a timer that came early would only ask for another look.
    FHotCornerTimer->setTimerType(Qt::PreciseTimer);
    connect(FHotCornerTimer, &QTimer::timeout, this, &TWindowLife::HotCornerTimerTimer);
    connect(&pages, &TPadWindow::SettingsChanged, this, [this] {
        ApplyHotKey();
        ApplyScreenSnap();
        ApplyTransparency();
        UpdateHotCornerTimer();
    });

    FSnapTimer = new QTimer(this);
    FSnapTimer->setSingleShot(true);
    FSnapTimer->setInterval(SnapSettleMs);
    connect(FSnapTimer, &QTimer::timeout, this, &TWindowLife::SnapTimerTimer);

    CreateActions();
    FWindow->installEventFilter(this);
}

TWindowLife::~TWindowLife()
{
    if (FTrayMenu && FTrayIcon)
        FTrayIcon->setContextMenu(nullptr);
}

void TWindowLife::CreateActions()
{
    FStayOnTopAction = new QAction(tr("窗口保持在最顶层(&T)"), FWindow);
    FStayOnTopAction->setObjectName(QStringLiteral("StayOnTopAction"));
    FStayOnTopAction->setShortcut(Qt::Key_F6);
    FStayOnTopAction->setCheckable(true);
    if (!FDesktop->ProgramPlacesWindows()) {
        FStayOnTopAction->setEnabled(false);
        FStayOnTopAction->setToolTip(tr(NoStayOnTopText));
    }
    connect(FStayOnTopAction, &QAction::triggered, this, [this](bool checked) {
        SetWindowStayOnTop(FWindow, checked);
        if (AppConfig)
            AppConfig->SetStayOnTop(checked);
    });
    FWindow->addAction(FStayOnTopAction);

    FMoveToBottomRightAction = new QAction(tr("移动窗口至右下方"), FWindow);
    FMoveToBottomRightAction->setObjectName(QStringLiteral("MoveToBottomRightAction"));
    FMoveToBottomRightAction->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Right));
    connect(FMoveToBottomRightAction, &QAction::triggered, this, &TWindowLife::MoveToBottomRight);
    if (!FDesktop->ProgramPlacesWindows()) {
        FMoveToBottomRightAction->setEnabled(false);
        FMoveToBottomRightAction->setToolTip(tr(NoPlacingText));
    }
    FWindow->addAction(FMoveToBottomRightAction);
}

// ---- Tray -------------------------------------------------------------------

void TWindowLife::CreateTrayIcon(const QList<QAction *> &commands, QAction *exitAction)
{
    FTrayMenu = std::make_unique<QMenu>();
    FTrayShowHideAction = FTrayMenu->addAction(tr("显示主窗口(&S)"));
    FTrayShowHideAction->setObjectName(QStringLiteral("TrayShowHideItem"));
    connect(FTrayShowHideAction, &QAction::triggered, this, &TWindowLife::ToggleMainForm);
    FTrayMenu->addSeparator();
    if (!commands.isEmpty()) {
        FTrayMenu->addActions(commands);
        FTrayMenu->addSeparator();
    }
    if (exitAction)
        FTrayMenu->addAction(exitAction);
    connect(FTrayMenu.get(), &QMenu::aboutToShow, this, &TWindowLife::UpdateTrayMenuCaption);

    FTrayIcon = new QSystemTrayIcon(AppIcon(), this);
    FTrayIcon->setToolTip(QStringLiteral("Jotterly"));
    FTrayIcon->setContextMenu(FTrayMenu.get());
    connect(FTrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A double-click toggles once more: its first press already did.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            ToggleMainForm();
    });
    FTrayIcon->show();
    UpdateTrayMenuCaption();
}

void TWindowLife::UpdateTrayMenuCaption()
{
    if (FTrayShowHideAction)
        FTrayShowHideAction->setText(IsShown() ? tr("隐藏主窗口(&S)") : tr("显示主窗口(&S)"));
}

void TWindowLife::ShowBalloon(const QString &title, const QString &text, QSystemTrayIcon::MessageIcon icon)
{
    emit BalloonRequested(title, text);
    if (!FTrayIcon || !QSystemTrayIcon::isSystemTrayAvailable()) {
        // No tray to point at: the desktop's notification list, where it
        // has one.
        const uint id = ShowDesktopHint(title, text, FNotifier ? *FNotifier : DesktopNotifier());
        if (text == tr(NoTrayHintText)) {
            FTrayHintPending = false;
            FTrayHintNotification = id;
        }
        // Nor a notification list: a box of its own, which waits for
        // nothing (it may come while the program starts or hides).
        if (id == 0) {
            auto *box = new TMessageForm(nullptr, text, mtInformation, {mbOK}, 0);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setModal(false);
            box->show();
        }
        return;
    }
    ShowBalloonWhenDocked(title, text, icon, BalloonDockWaitMs / BalloonDockPollMs);
}

void TWindowLife::ShowBalloonWhenDocked(const QString &title, const QString &text, QSystemTrayIcon::MessageIcon icon,
                                        int triesLeft)
{
    // At start-up the icon is not in the tray yet (it stands at the screen's
    // origin until the tray takes it), and a balloon points at the icon: it
    // waits for its place for a while.
    const QRect place = FTrayIcon->geometry();
    const bool docked = place.isValid() && place.topLeft() != QPoint(0, 0);
    if (!docked && triesLeft > 0) {
        QTimer::singleShot(BalloonDockPollMs, this,
                           [this, title, text, icon, triesLeft] { ShowBalloonWhenDocked(title, text, icon, triesLeft - 1); });
        return;
    }
    // The tray hint asked for before the window came back is no longer
    // worth showing.
    if (text == tr(TrayHintText)) {
        if (!FTrayHintPending)
            return;
        FTrayHintPending = false;
    }
    FTrayIcon->showMessage(title, text, icon, BalloonMs);
}

void TWindowLife::CloseTrayHint()
{
    FTrayHintPending = false;
    if (FTrayHintNotification) {
        (FNotifier ? *FNotifier : DesktopNotifier()).Close(FTrayHintNotification);
        FTrayHintNotification = 0;
    }
    if (FTrayIcon && QtBalloonShows(tr(TrayHintText)))
        FTrayIcon->showMessage(QString(), QString());
}

// ---- Showing and hiding ---------------------------------------------------------

bool TWindowLife::IsShown() const
{
    return FWindow->isVisible();
}

bool TWindowLife::ModalDialogOpen() const
{
    return FDesktop->ModalDialogOpen();
}

void TWindowLife::ShowMainForm()
{
    const bool wasVisible = FWindow->isVisible();
    if (FWindow->isMinimized())
        FWindow->setWindowState(FWindow->windowState() & ~Qt::WindowMinimized);
    FWindow->setEnabled(true);
    if (!wasVisible)
        PlaceWindow();
    // A Wayland compositor lets no program raise its own window without a
    // token from the user's action; a window mapped anew is put in front.
    if (wasVisible && !FDesktop->ProgramPlacesWindows() && !FDesktop->IsForegroundWindow(FWindow))
        FWindow->hide();
    FWindow->show();
    ForceForegroundWindow(FWindow, FStayOnTopAction->isChecked());
    // Shown again right after hiding, the window system may still count the
    // window as focused from before and report no change when it gets the
    // focus back; the widgets would then never learn they are active (and
    // their shortcuts would not work).
    if (FWindow->windowHandle() && QGuiApplication::focusWindow() == FWindow->windowHandle()
        && QApplication::activeWindow() != FWindow)
        QApplication::setActiveWindow(FWindow);
    if (TPadMemo *memo = FPages.ActiveMemo())
        memo->setFocus();
    SaveWindowBounds();
    UpdateTrayMenuCaption();
    // The hint says how to get the window back: it is back.
    CloseTrayHint();
}

void TWindowLife::HideMainForm()
{
    SaveWindowBounds();
    FWindow->hide();
    FWindow->setEnabled(false);
    UpdateTrayMenuCaption();
    try {
        FPages.SavePages();
    } catch (const EJotterlyException &e) {
        // The window is hidden and disabled: the box stands on its own.
        ShowMsgBox(nullptr, tr("自动保存失败：") + e.Message(), mtError, {mbOK});
    }
    if (AppConfig && AppConfig->PromptMinToTray()) {
        FTrayHintPending = true;
        // Without a tray the window comes back through a new start of the
        // program (it hands over to this copy): that is what is said then.
        const bool tray = FTrayIcon && QSystemTrayIcon::isSystemTrayAvailable();
        ShowBalloon(tr(HintTitle), tr(tray ? TrayHintText : NoTrayHintText), QSystemTrayIcon::Information);
        AppConfig->SetPromptMinToTray(false);
    }
}

void TWindowLife::ToggleMainForm()
{
    if (ModalDialogOpen())
        return;
    if (IsShown())
        HideMainForm();
    else
        ShowMainForm();
}

void TWindowLife::ShowOrHideMainForm()
{
    if (ModalDialogOpen())
        return;
    if (IsShown() && FDesktop->IsForegroundWindow(FWindow))
        HideMainForm();
    else
        ShowMainForm();
}

// ---- Placement --------------------------------------------------------------------

TRect TWindowLife::FrameBounds() const
{
    return TRect::FromQRect(FWindow->frameGeometry());
}

QMargins TWindowLife::FrameMargins() const
{
    const QWindow *handle = FWindow->windowHandle();
    const QMargins margins = handle && FWindow->isVisible() ? handle->frameMargins() : QMargins();
    return margins.isNull() ? FKnownFrameMargins : margins;
}

void TWindowLife::SetFrameBounds(const TRect &bounds)
{
    const QMargins m = FrameMargins();
    FPlacing = true;
    FWindow->move(bounds.Left, bounds.Top);
    FWindow->resize(bounds.Width() - m.left() - m.right(), bounds.Height() - m.top() - m.bottom());
    FPlacing = false;
    // Until the window manager has framed the window its frame is a guess;
    // the same bounds are asked for again once it is known.
    if (m.isNull())
        FPendingFrame = bounds;
    else
        FPendingFrame.reset();
}

int TWindowLife::MonitorOfWindow(const TMonitorList &monitors) const
{
    return MonitorOfRect(monitors, FrameBounds());
}

void TWindowLife::SaveWindowBounds()
{
    if (!AppConfig || FWindow->isMinimized())
        return;
    if (FWindow->isMaximized() || FWindow->isFullScreen()) {
        AppConfig->SetWinMaximized(true);
    } else {
        AppConfig->SetWinMaximized(false);
        if (!FDesktop->ProgramPlacesWindows()) {
            // The compositor tells no position: the size alone is kept, at
            // the place remembered from a desktop that told it.
            TRect bounds = AppConfig->WinBounds();
            const TRect frame = FrameBounds();
            bounds.Right = bounds.Left + frame.Width();
            bounds.Bottom = bounds.Top + frame.Height();
            AppConfig->SetWinBounds(bounds);
            return;
        }
        AppConfig->SetWinBounds(FrameBounds());
    }
    if (!FDesktop->ProgramPlacesWindows())
        return;
    const TMonitorList monitors = FDesktop->Monitors();
    const int monitor = MonitorOfWindow(monitors);
    if (monitor >= 0)
        AppConfig->SetMonitorBounds(monitors[monitor].WorkArea);
}

void TWindowLife::PlaceWindow()
{
    const TMonitorList monitors = FDesktop->Monitors();
    if (monitors.isEmpty() || !AppConfig)
        return;
    const TRect winBounds = AppConfig->WinBounds();
    if (!FDesktop->ProgramPlacesWindows()) {
        // The compositor chooses the place; the size is the program's.
        if (!IsRectEmpty(winBounds)) {
            const QMargins m = FrameMargins();
            FWindow->resize(winBounds.Width() - m.left() - m.right(), winBounds.Height() - m.top() - m.bottom());
        }
        if (AppConfig->WinMaximized())
            FWindow->setWindowState(FWindow->windowState() | Qt::WindowMaximized);
        return;
    }
    const TRect monitorBounds = AppConfig->MonitorBounds();
    const int chosen = ChooseMonitor(monitors, monitorBounds, winBounds, MonitorOfWindow(monitors));
    const TMonitorInfo &monitor = monitors[chosen];
    if (FWindow->isMaximized())
        FWindow->setWindowState(FWindow->windowState() & ~Qt::WindowMaximized);
    const TRect defaultBounds = DefaultWindowBounds(monitor);
    TRect bounds = defaultBounds;
    if (!IsRectEmpty(winBounds))
        bounds = FitRectOnWorkArea(MapRect(monitorBounds, monitor.WorkArea, winBounds, defaultBounds),
                                   monitor.WorkArea);
    SetFrameBounds(bounds);
    if (AppConfig->WinMaximized())
        FWindow->setWindowState(FWindow->windowState() | Qt::WindowMaximized);
}

void TWindowLife::MoveToBottomRight()
{
    const TMonitorList monitors = FDesktop->Monitors();
    const int monitor = MonitorOfWindow(monitors);
    if (monitor < 0)
        return;
    SetFrameBounds(BottomRightOnWorkArea(FrameBounds(), monitors[monitor].WorkArea));
    SaveWindowBounds();
}

void TWindowLife::SnapTimerTimer()
{
    if (!FScreenSnap || !FWindow->isVisible() || !InNormalState(FWindow))
        return;
    // Still being dragged: wait for the button to come up.
    if (FDesktop->MouseButtonDown()) {
        FSnapTimer->start();
        return;
    }
    const TMonitorList monitors = FDesktop->Monitors();
    const int monitor = MonitorOfWindow(monitors);
    if (monitor < 0)
        return;
    const TRect bounds = FrameBounds();
    const TRect snapped = SnapToWorkArea(bounds, monitors[monitor].WorkArea, SnapDistance);
    if (snapped != bounds) {
        FPlacing = true;
        FWindow->move(snapped.Left, snapped.Top);
        FPlacing = false;
        SaveWindowBounds();
    }
}

bool TWindowLife::ApplyPendingFrame()
{
    const QMargins margins = FWindow->windowHandle() ? FWindow->windowHandle()->frameMargins() : QMargins();
    if (margins.isNull() || !FWindow->isVisible())
        return false;
    FKnownFrameMargins = margins;
    if (!FPendingFrame || FPlacing)
        return false;
    const TRect pending = *FPendingFrame;
    FPendingFrame.reset();
    if (InNormalState(FWindow)) {
        SetFrameBounds(pending);
        SaveWindowBounds();
    }
    return true;
}

bool TWindowLife::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != FWindow)
        return false;
    switch (event->type()) {
    case QEvent::Hide:
        UpdateTrayMenuCaption();
        break;
    case QEvent::Show:
        UpdateTrayMenuCaption();
        ApplyPendingFrame();
        break;
    case QEvent::WindowStateChange:
        // Minimising puts the window in the tray (not under an open dialog,
        // which would be left without its window).
        if (FWindow->isMinimized() && FWindow->isVisible())
            QMetaObject::invokeMethod(this, [this] {
                if (FWindow->isMinimized() && FWindow->isVisible() && !ModalDialogOpen())
                    HideMainForm();
            }, Qt::QueuedConnection);
        break;
    case QEvent::Move:
    case QEvent::Resize: {
        if (!FWindow->isVisible())
            break;
        if (ApplyPendingFrame())
            break;
        if (FPlacing || !InNormalState(FWindow))
            break;
        SaveWindowBounds();
        if (event->type() == QEvent::Move && FScreenSnap)
            FSnapTimer->start();
        break;
    }
    default:
        break;
    }
    return false;
}

// ---- Settings -------------------------------------------------------------------

void TWindowLife::ApplyHotKey()
{
    if (!AppConfig)
        return;
    THotKeys &keys = FSysHotKey->HotKeys();
    while (keys.Count() > 1)
        keys.Delete(keys.Count() - 1);
    THotKeyItem *item = keys.Count() > 0 ? keys[0] : keys.Add();
    item->SetModifiers(AppConfig->HotKeyModifiers());
    item->SetVirtualKey(AppConfig->HotKeyBase());
    // A key chosen after "none" is meant to work.
    if (item->VirtualKey() != vkNone)
        item->SetEnabled(true);
    ReportHotKeyState();
}

void TWindowLife::ReportHotKeyState()
{
    const THotKeyItem *item = FSysHotKey->HotKeys()[0];
    if (!item || item->VirtualKey() == vkNone || !IsVirtualKeyOrdinal(item->VirtualKey()) || !item->Enabled())
        return;
    // A desktop that owns the keys may find out late that it has none.
    if (!FSysHotKey->Supported() || FSysHotKey->Unavailable()) {
        ReportNoGlobalHotKeys();
        return;
    }
    if (item->Registered()) {
        FReportedHotKey.reset();
        return;
    }
    // A key this keyboard lacks is nobody's: nothing to tell.
    if (!FSysHotKey->HasKey(item->VirtualKey()))
        return;
    const std::pair<int, int> combination{item->VirtualKey(), item->Modifiers()};
    if (FReportedHotKey == combination)
        return;
    FReportedHotKey = combination;
    ShowBalloon(tr(HintTitle), tr(HotKeyTakenText).arg(HotKeyText(item->Modifiers(), item->VirtualKey())),
                QSystemTrayIcon::Warning);
}

void TWindowLife::ReportNoGlobalHotKeys()
{
    if (FUnsupportedReported)
        return;
    FUnsupportedReported = true;
    ShowBalloon(tr(HintTitle), tr(NoGlobalHotKeysText), QSystemTrayIcon::Information);
}

QString TWindowLife::HotKeyNote() const
{
    const THotKeyItem *item = FSysHotKey->HotKeys()[0];
    if (!item || item->VirtualKey() == vkNone)
        return {};
    if (!FSysHotKey->Supported() || FSysHotKey->Unavailable())
        return tr(NoGlobalHotKeysText);
    if (!FSysHotKey->DesktopOwned())
        return {};
    const QString bound = FSysHotKey->BoundTrigger(0);
    return bound.isEmpty() ? tr(HotKeyUnboundText) : tr(HotKeyBoundText).arg(bound);
}

QString TWindowLife::HotCornersNote() const
{
    return FDesktop->PointerSeenEverywhere() ? QString() : tr(NoHotCornersText);
}

void TWindowLife::SetHotKeysEnabled(bool enabled)
{
    // Taking the desktop's binding back and asking for it again would only
    // make the desktop ask the user again.
    if (FSysHotKey->DesktopOwned())
        return;
    if (enabled)
        FSysHotKey->SetAllEnabled();
    else
        FSysHotKey->SetAllDisabled();
}

void TWindowLife::ApplyScreenSnap()
{
    FScreenSnap = AppConfig && AppConfig->ScreenSnap();
    if (!FScreenSnap)
        FSnapTimer->stop();
}

void TWindowLife::ApplyTransparency()
{
    const int alpha = AppConfig ? TransparencyAlpha(AppConfig->WindowTransparent(), AppConfig->WindowOpacity()) : 255;
    FWindow->setWindowOpacity(alpha / 255.0);
}

void TWindowLife::ApplyStayOnTop()
{
    FStayOnTopAction->setChecked(AppConfig && AppConfig->StayOnTop());
    SetWindowStayOnTop(FWindow, FStayOnTopAction->isChecked());
}

// ---- Hot corners --------------------------------------------------------------

void TWindowLife::UpdateHotCornerTimer()
{
    // Where the pointer is seen only over the program's own windows, a
    // corner would fire only when a window of its own lies there.
    const bool on = AppConfig && FDesktop->PointerSeenEverywhere()
                    && (AppConfig->HotCornerAutoShow() || AppConfig->HotCornerAutoHide())
                    && AppConfig->HotCornerPositions() != 0;
    if (!on) {
        FHotCornersOn = false;
        FPointerMotion.reset();
        FHotCornerTimer->stop();
        return;
    }
    if (!FHotCornersOn) {
        FHotCornersOn = true;
        FPointerMotion = FDesktop->WatchPointerMotion();
        if (FPointerMotion) {
            connect(FPointerMotion.get(), &TPointerMotion::Moved, this, &TWindowLife::PointerMoved);
            // The corners move with the monitors.
            const auto watchScreen = [this](QScreen *screen) {
                connect(screen, &QScreen::geometryChanged, FPointerMotion.get(), [this] { FenceHotCorners(); });
            };
            for (QScreen *screen : QGuiApplication::screens())
                watchScreen(screen);
            connect(qGuiApp, &QGuiApplication::screenAdded, FPointerMotion.get(), [this, watchScreen](QScreen *s) {
                watchScreen(s);
                FenceHotCorners();
            });
            connect(qGuiApp, &QGuiApplication::screenRemoved, FPointerMotion.get(), [this] { FenceHotCorners(); });
        }
    }
    FenceHotCorners();
    // A first look with the corners now chosen: the pointer may rest in one
    // already.
    if (!FHotCornerTimer->isActive())
        FHotCornerTimer->start(HotCornerIntervalMs);
}

int TWindowLife::HotCornerNextCheck() const
{
    return FHotCornerTimer->isActive() ? FHotCornerTimer->interval() : -1;
}

void TWindowLife::FenceHotCorners()
{
    if (FPointerMotion && AppConfig)
        FPointerMotion->WatchCorners(HotCornerAreas(FDesktop->Monitors(), AppConfig->HotCornerPositions()));
}

void TWindowLife::PointerMoved()
{
    // A burst of moves gives one look at most every 50 ms, as polling did;
    // a look further off (the end of a dwell) comes sooner, since the move
    // may have left the corner.
    if (!FHotCornerTimer->isActive() || FHotCornerTimer->remainingTime() > HotCornerIntervalMs)
        FHotCornerTimer->start(HotCornerIntervalMs);
}

void TWindowLife::ScheduleHotCornerCheck()
{
    if (!FHotCornersOn)
        return;
    if (!FPointerMotion) {
        FHotCornerTimer->start(HotCornerIntervalMs);
        return;
    }
    // Every move counts while the pointer is in a corner (its leaving arms
    // the corner again); elsewhere only pressing against a corner does.
    FPointerMotion->FollowMoves(FHotCornerDetector.InCorner());
    // With the pointer still, the next look is needed only when a dwell or
    // the re-trigger guard ends, or something blocking a corner may have
    // gone; otherwise the next move brings it.
    const qint64 wait = FHotCornerDetector.NextPollIn();
    if (wait < 0)
        FHotCornerTimer->stop();
    else
        FHotCornerTimer->start(int(qMax<qint64>(wait, 1)));
}

void TWindowLife::HotCornerTimerTimer()
{
    const bool fired = AppConfig && FHotCornerDetector.Poll(AppConfig->HotCornerPositions());
    ScheduleHotCornerCheck();
    if (!fired)
        return;
    if (IsShown() && FWindow->isEnabled() && FDesktop->IsForegroundWindow(FWindow)) {
        if (AppConfig->HotCornerAutoHide())
            HideMainForm();
    } else if (AppConfig->HotCornerAutoShow()) {
        ShowMainForm();
    }
}
