#pragma once

#include <QPoint>
#include <QRect>
#include <QtGui/qwindowdefs.h>
#include <memory>

class QWidget;

// Window-manager services the program needs beyond what Qt offers on every
// platform. One implementation per windowing system, picked at run time.
class TWindowServices {
public:
    virtual ~TWindowServices() = default;

    // Restores, raises and activates the window even when another program
    // holds the focus. False for a missing or hidden window.
    virtual bool ForceForegroundWindow(QWidget *window, bool stayOnTop);
    // Keeps the application's own helper windows off the taskbar.
    virtual void HideTaskbarButton() {}
    // The pointer in screen coordinates; false when it cannot be read.
    virtual bool CursorPos(QPoint &pos);
    // The left, right or middle mouse button is down, wherever the pointer is.
    virtual bool MouseButtonDown();
    // The window is the one the desktop has in front and gives the keyboard.
    virtual bool IsForegroundWindow(const QWidget *window);
    // The window in front, of any program, and its bounds with the frame;
    // false when none can be told.
    virtual bool ForegroundWindow(WId &window, QRect &bounds);
    // Tells the window manager whether the window's contents are dark, so
    // title bars drawn to match can follow. Nothing where frames ignore it.
    virtual void SetDarkThemeVariant(QWidget *window, bool dark);
};

// The implementation for the windowing system the application runs on.
std::unique_ptr<TWindowServices> CreateWindowServices();
// The process-wide instance, created on first use (after QApplication).
TWindowServices &WindowServices();

// Puts the window in the stay-on-top band or takes it out, without moving,
// resizing or hiding it.
void SetWindowStayOnTop(QWidget *window, bool onTop);
bool ForceForegroundWindow(QWidget *window, bool stayOnTop);
void HideTaskbarButton();
void SetWindowDarkThemeVariant(QWidget *window, bool dark);
// The pointer in screen coordinates, (0, 0) when it cannot be read.
QPoint GetCursorPos();
