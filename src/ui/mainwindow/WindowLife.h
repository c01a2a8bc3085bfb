#pragma once

#include "Clock.h"
#include "HotCornerDetector.h"
#include "WindowPlacement.h"

#include <QMargins>
#include <QObject>
#include <QSystemTrayIcon>

#include <memory>
#include <optional>

class QAction;
class QMainWindow;
class QMenu;
class QTimer;
class TDesktopNotifier;
class TGlobalHotKeys;
class TPadWindow;
class TPointerMotion;
class TSysHotKey;

// The desktop as the window's life sees it: monitors, the pointer, the
// window in front. Tests hand in one of their own.
class TDesktop : public THotCornerSources {
public:
    // The window is the one in front, with the keyboard.
    virtual bool IsForegroundWindow(const QWidget *window) = 0;
    // Tells of the pointer's moves until it is freed; null when the desktop
    // cannot (the pointer is polled then).
    virtual std::unique_ptr<TPointerMotion> WatchPointerMotion() = 0;
    // The pointer can be seen wherever it is. A Wayland desktop shows it to
    // a program only over its own windows: hot corners mean nothing there.
    virtual bool PointerSeenEverywhere() { return true; }
    // The program places its windows and may keep them on top. A Wayland
    // compositor places native windows itself and tells nobody where.
    virtual bool ProgramPlacesWindows() { return true; }
};

// How the main window comes and goes: the tray icon and its menu, the
// global hotkey, the hot corners, showing and hiding, where the window is
// placed and remembered, stay-on-top, transparency and snapping to the
// screen's edges. The main window owns it and calls it; it reaches the pages
// through pages (to focus the active editor when the window shows, and to
// save them when it hides) and follows changed settings.
class TWindowLife : public QObject {
    Q_OBJECT
public:
    // The desktop's own hotkeys and monitors unless given.
    TWindowLife(QMainWindow *window, TPadWindow &pages);
    TWindowLife(QMainWindow *window, TPadWindow &pages, std::unique_ptr<TGlobalHotKeys> hotKeys,
                std::unique_ptr<TDesktop> desktop, const TClock &clock = TClock::System());
    ~TWindowLife() override;

    // Commands of the window's life, added to the window.
    QAction *StayOnTopAction() const { return FStayOnTopAction; }
    QAction *MoveToBottomRightAction() const { return FMoveToBottomRightAction; }
    // The tray icon with its menu: show/hide, a separator, the given
    // commands and a separator when there are any, then ExitAction.
    void CreateTrayIcon(const QList<QAction *> &commands, QAction *exitAction);
    QSystemTrayIcon *TrayIcon() const { return FTrayIcon; }
    QMenu *TrayMenu() const { return FTrayMenu.get(); }
    TSysHotKey *SysHotKey() const { return FSysHotKey; }

    bool IsShown() const;
    // Restores, places a window that was hidden, shows, brings it to the
    // front and focuses the editor.
    void ShowMainForm();
    // Hides and disables the window, writes the pages and, the very first
    // time, says in a balloon how to get the window back.
    void HideMainForm();
    // The tray's toggle: hides a shown window, shows a hidden one.
    void ToggleMainForm();
    // The hotkey's toggle: hides the window only when it is shown and in
    // front, shows it otherwise. Nothing happens while a modal dialog is
    // open.
    void ShowOrHideMainForm();

    // Remembers the window's bounds and its monitor's work area in the
    // settings (a minimised window changes nothing).
    void SaveWindowBounds();
    // Puts the window where it was last, carried over to the monitors of
    // now, or in the default place.
    void PlaceWindow();
    void MoveToBottomRight();

    // Settings applied to the window.
    void ApplyHotKey();
    void ApplyScreenSnap();
    void ApplyTransparency();
    // The stay-on-top check and the window's band from the settings.
    void ApplyStayOnTop();
    // Hot corners on or off as the settings say: while on, the pointer's
    // moves are followed (or, where the desktop does not tell of them, the
    // pointer is polled every 50 ms).
    void UpdateHotCornerTimer();
    // Off while the settings window is open, so the keys can be chosen.
    // Keys the desktop owns stay: the desktop binds them, not this window.
    void SetHotKeysEnabled(bool enabled);
    // What the desktop did with the show/hide hotkey, for the settings
    // window: empty where the program binds the key itself and it works.
    QString HotKeyNote() const;
    // Why hot corners do nothing on this desktop; empty where they work.
    QString HotCornersNote() const;
    // Where the one-time hints go when there is no tray; the desktop's own
    // notification service unless set.
    void SetNotifier(TDesktopNotifier *notifier) { FNotifier = notifier; }

    // Hot corners are on, followed by the pointer's moves or polled.
    bool HotCornersWatched() const { return FHotCornersOn; }
    bool HotCornersPolled() const { return FHotCornersOn && !FPointerMotion; }
    // The wait before the next look at the hot corners, as it was set; -1
    // when none is set and only a move of the pointer brings one.
    int HotCornerNextCheck() const;
    // One look at the hot corners: fires one, and says when to look again.
    void HotCornerTimerTimer();

signals:
    // A balloon is due (shown in the tray, or where there is none in the
    // desktop's notification list).
    void BalloonRequested(const QString &title, const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateActions();
    void UpdateTrayMenuCaption();
    void ShowBalloon(const QString &title, const QString &text, QSystemTrayIcon::MessageIcon icon);
    void ShowBalloonWhenDocked(const QString &title, const QString &text, QSystemTrayIcon::MessageIcon icon,
                               int triesLeft);
    // Closes the tray hint, or keeps it from showing when it still waits
    // for the tray.
    void CloseTrayHint();
    void ReportHotKeyState();
    // Says once per run that no global hotkey can work here, and how to
    // summon the window instead.
    void ReportNoGlobalHotKeys();
    bool ModalDialogOpen() const;
    TRect FrameBounds() const;
    QMargins FrameMargins() const;
    void SetFrameBounds(const TRect &bounds);
    // Once the window manager has told the frame's size: the bounds asked
    // for before, with the frame counted. True when it was applied.
    bool ApplyPendingFrame();
    int MonitorOfWindow(const TMonitorList &monitors) const;
    void SnapTimerTimer();
    void PointerMoved();
    void ScheduleHotCornerCheck();
    // Tells the pointer motion where the enabled corners now are.
    void FenceHotCorners();

    QMainWindow *FWindow;
    TPadWindow &FPages;
    std::unique_ptr<TDesktop> FDesktop;
    const TClock &FClock;
    TSysHotKey *FSysHotKey = nullptr;
    THotCornerDetector FHotCornerDetector;
    bool FHotCornersOn = false;
    // Null while hot corners are off, or where the pointer is polled.
    std::unique_ptr<TPointerMotion> FPointerMotion;
    QTimer *FHotCornerTimer = nullptr;
    QTimer *FSnapTimer = nullptr;
    bool FScreenSnap = false;
    // Moves made by the program itself are no user's moves to snap.
    bool FPlacing = false;
    // The frame the program last asked for while the window manager had
    // not yet told the frame's size; applied again once it has.
    std::optional<TRect> FPendingFrame;
    QMargins FKnownFrameMargins;
    // The hotkey a balloon was shown for; it is not shown twice.
    std::optional<std::pair<int, int>> FReportedHotKey;
    bool FUnsupportedReported = false;
    // The tray hint is asked for and not yet shown.
    bool FTrayHintPending = false;
    // The tray hint in the desktop's notification list, where there is no
    // tray; 0 when none shows.
    uint FTrayHintNotification = 0;
    TDesktopNotifier *FNotifier = nullptr;

    QAction *FStayOnTopAction = nullptr;
    QAction *FMoveToBottomRightAction = nullptr;
    QSystemTrayIcon *FTrayIcon = nullptr;
    // No parent: a hidden main window is disabled, and the menu must work.
    std::unique_ptr<QMenu> FTrayMenu;
    QAction *FTrayShowHideAction = nullptr;
};

// The desktop of the running session, through Qt's screens and the
// platform's window services; Window is the program's main window.
std::unique_ptr<TDesktop> CreateDesktop(const QWidget *window);
