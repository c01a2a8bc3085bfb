/*
 * Uses the X11 pointer motion only when Qt runs on the xcb platform; elsewhere returns null.
 */
#include "PointerMotion.h"

#include "x11/X11PointerMotion.h"

#include <QGuiApplication>

std::unique_ptr<TPointerMotion> CreatePointerMotion()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return CreateX11PointerMotion();
    return nullptr;
}
