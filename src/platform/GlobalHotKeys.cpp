#include "GlobalHotKeys.h"

#include "DisplaySession.h"
#include "portal/PortalGlobalHotKeys.h"
#include "x11/X11GlobalHotKeys.h"

#include <QDBusConnection>

std::unique_ptr<TGlobalHotKeys> CreateGlobalHotKeys()
{
    if (OnWaylandDesktop()) {
        // Without a session bus there is no portal to ask: no hotkeys. A
        // portal that turns out to lack the shortcuts reports it later.
        if (!QDBusConnection::sessionBus().isConnected())
            return nullptr;
        return std::make_unique<TPortalGlobalHotKeys>();
    }
    if (DisplaySession() == TDisplaySession::X11)
        return CreateX11GlobalHotKeys();
    return nullptr;
}

std::unique_ptr<TGlobalHotKeys> CreateDesktopShortcuts()
{
    if (!OnWaylandDesktop() || !QDBusConnection::sessionBus().isConnected())
        return nullptr;
    return std::make_unique<TPortalGlobalHotKeys>();
}
