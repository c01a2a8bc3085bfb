#include "DisplaySession.h"

#include <QGuiApplication>

namespace {

bool WaylandSessionVariables()
{
    // XDG_SESSION_TYPE names what the login manager started; a compositor
    // nested in an X11 session sets WAYLAND_DISPLAY for its own clients
    // only, so an explicit "x11" wins over it.
    const QByteArray type = qgetenv("XDG_SESSION_TYPE");
    if (type == "wayland")
        return true;
    if (type == "x11")
        return false;
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

TDisplaySession DisplaySession()
{
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")))
        return TDisplaySession::Wayland;
    if (platform == QLatin1String("xcb"))
        return WaylandSessionVariables() ? TDisplaySession::XWayland : TDisplaySession::X11;
    return TDisplaySession::Other;
}

bool OnWaylandDesktop()
{
    const TDisplaySession session = DisplaySession();
    return session == TDisplaySession::Wayland || session == TDisplaySession::XWayland
           || (session == TDisplaySession::Other && WaylandSessionVariables());
}

bool CompositorPlacesWindows()
{
    return DisplaySession() == TDisplaySession::Wayland;
}
