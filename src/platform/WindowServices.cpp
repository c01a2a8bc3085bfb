/*
 * Offers window services built on Qt alone, and picks an X11 implementation at run time when the
 * application runs on xcb and one can be made. The free functions forward to one process-wide
 * instance made on the first call, which must come after the QApplication exists, since the
 * platform name is read then. ForceForegroundWindow uses SetWindowStayOnTop to change the
 * stay-on-top hint in place before raising and activating.
 */
#include "WindowServices.h"

#include "x11/X11WindowServices.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

bool TWindowServices::ForceForegroundWindow(QWidget *window, bool stayOnTop)
{
    if (!window || !window->isWindow() || !window->isVisible())
        return false;
    // Clearing only the minimized bit keeps a maximized or full-screen state, and WindowActive
    // asks for the focus as the window comes back.
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    SetWindowStayOnTop(window, stayOnTop);
    window->raise();
    window->activateWindow();
    return true;
}

bool TWindowServices::CursorPos(QPoint &pos)
{
    pos = QCursor::pos();
    return true;
}

bool TWindowServices::MouseButtonDown()
{
    // Only these three buttons count; any further button held alone gives false.
    return QGuiApplication::mouseButtons() & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton);
}

bool TWindowServices::IsForegroundWindow(const QWidget *window)
{
    return window && window->isVisible() && QApplication::activeWindow() == window;
}

bool TWindowServices::ForegroundWindow(WId &window, QRect &bounds)
{
    const QWidget *active = QApplication::activeWindow();
    if (!active)
        return false;
    window = active->winId();
    bounds = active->frameGeometry();
    return true;
}

void TWindowServices::SetDarkThemeVariant(QWidget *window, bool dark)
{
    Q_UNUSED(window);
    Q_UNUSED(dark);
}

std::unique_ptr<TWindowServices> CreateWindowServices()
{
    // When no X11 implementation can be made, the Qt-only base below is used.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        if (auto x11 = CreateX11WindowServices())
            return x11;
    return std::make_unique<TWindowServices>();
}

TWindowServices &WindowServices()
{
    // A function-local static is made once, on the first call, and lives until the program exits.
    static std::unique_ptr<TWindowServices> services = CreateWindowServices();
    return *services;
}

void SetWindowStayOnTop(QWidget *window, bool onTop)
{
    if (!window)
        return;
    Qt::WindowFlags flags = window->windowFlags();
    // When the hint already matches, nothing is touched at all.
    if (flags.testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
    // setWindowFlags would hide and re-create the window; telling the
    // window system directly keeps its place, size and visibility.
    window->overrideWindowFlags(flags);
    // windowHandle is null until the native window exists; then only the widget's flags change,
    // and they take effect when it is created.
    if (QWindow *handle = window->windowHandle())
        handle->setFlags(flags);
}

bool ForceForegroundWindow(QWidget *window, bool stayOnTop)
{
    return WindowServices().ForceForegroundWindow(window, stayOnTop);
}

void HideTaskbarButton()
{
    WindowServices().HideTaskbarButton();
}

void SetWindowDarkThemeVariant(QWidget *window, bool dark)
{
    WindowServices().SetDarkThemeVariant(window, dark);
}

QPoint GetCursorPos()
{
    QPoint pos;
    // Falls back to (0, 0) as the header promises.
    if (!WindowServices().CursorPos(pos))
        return QPoint(0, 0);
    return pos;
}
