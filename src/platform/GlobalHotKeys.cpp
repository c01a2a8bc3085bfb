#include "GlobalHotKeys.h"

#include "x11/X11GlobalHotKeys.h"

#include <QGuiApplication>

std::unique_ptr<TGlobalHotKeys> CreateGlobalHotKeys()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return CreateX11GlobalHotKeys();
    return nullptr;
}
