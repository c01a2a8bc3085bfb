#include "X11PointerMotion.h"

#include "platform/PointerMotion.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QtGui/qguiapplication_platform.h>

// X11 headers last: their macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace {

class TX11PointerMotion : public TPointerMotion {
public:
    TX11PointerMotion(Display *display, int opcode) : FDisplay(display), FOpcode(opcode)
    {
        FNotifier = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, this);
        connect(FNotifier, &QSocketNotifier::activated, this, &TX11PointerMotion::ReadEvents);
    }
    ~TX11PointerMotion() override
    {
        delete FNotifier;
        XCloseDisplay(FDisplay);
    }

private:
    void ReadEvents()
    {
        // The library may have read several events off the socket at once;
        // all of them are taken here, as the socket says nothing of those.
        bool moved = false;
        while (XPending(FDisplay) > 0) {
            XEvent event;
            XNextEvent(FDisplay, &event);
            if (event.type == GenericEvent && event.xcookie.extension == FOpcode
                && (event.xcookie.evtype == XI_RawMotion || event.xcookie.evtype == XI_Motion))
                moved = true;
        }
        if (moved)
            emit Moved();
    }

    Display *FDisplay;
    int FOpcode;
    QSocketNotifier *FNotifier = nullptr;
};

// The display the application is connected to, by name.
QByteArray DisplayName()
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->display())
        return QByteArray(DisplayString(x11->display()));
    return QByteArray();
}

} // namespace

std::unique_ptr<TPointerMotion> CreateX11PointerMotion()
{
    const QByteArray name = DisplayName();
    // A connection of its own: its events wake the program only while the
    // pointer moves, and never mix with the toolkit's.
    Display *display = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!display)
        return nullptr;
    int opcode = 0;
    int firstEvent = 0;
    int firstError = 0;
    // Version 2.1 and later deliver raw events even while another client
    // holds the pointer grabbed (a menu open, a window being dragged).
    int major = 2;
    int minor = 2;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &firstEvent, &firstError)
        || XIQueryVersion(display, &major, &minor) != Success || major < 2) {
        XCloseDisplay(display);
        return nullptr;
    }
    // Raw motion comes from the devices themselves, wherever the pointer
    // is. A pointer warped by a program makes none; its move is seen only
    // where it reaches the bare root window (no other window takes it).
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawMotion);
    XISetMask(bits, XI_Motion);
    XIEventMask mask;
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof bits;
    mask.mask = bits;
    for (int screen = 0; screen < ScreenCount(display); ++screen)
        XISelectEvents(display, RootWindow(display, screen), &mask, 1);
    XFlush(display);
    return std::make_unique<TX11PointerMotion>(display, opcode);
}
