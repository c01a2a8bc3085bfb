#include "X11PointerMotion.h"

#include "platform/PointerMotion.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QVector>
#include <QtGui/qguiapplication_platform.h>

#include <cstring>

// X11 headers last: their macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xfixes.h>

namespace {

// Moves read together: after telling of some, the connection is left
// unread this long, so that a moving pointer wakes the program some twenty
// times a second rather than at the mouse's rate.
constexpr int CoalesceMs = 50;
// How far past the corner, outside the desktop, its barriers reach.
constexpr int Overshoot = 4096;

// Barrier ends are 16-bit coordinates.
int Coordinate(int v)
{
    return qBound(-32768, v, 32767);
}

class TX11PointerMotion : public TPointerMotion {
public:
    TX11PointerMotion(Display *display, int opcode, bool barriers)
        : FDisplay(display), FOpcode(opcode), FBarriers(barriers), FRoot(DefaultRootWindow(display))
    {
        FNotifier = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, this);
        connect(FNotifier, &QSocketNotifier::activated, this, &TX11PointerMotion::ReadEvents);
        FResume = new QTimer(this);
        FResume->setSingleShot(true);
        FResume->setInterval(CoalesceMs);
        connect(FResume, &QTimer::timeout, this, [this] {
            FNotifier->setEnabled(true);
            ReadEvents();
        });
        SelectEvents();
    }
    ~TX11PointerMotion() override
    {
        delete FNotifier;
        RemoveBarriers();
        XCloseDisplay(FDisplay);
    }

    void WatchCorners(const THotCornerAreas &areas) override
    {
        if (!FBarriers)
            return;
        RemoveBarriers();
        // The server counts device pixels; the program works in Qt's.
        const QScreen *screen = QGuiApplication::primaryScreen();
        const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
        const auto px = [ratio](int v) { return int(qRound(v * ratio)); };
        for (const THotCornerArea &area : areas) {
            const int left = px(area.Square.Left);
            const int top = px(area.Square.Top);
            const int right = px(area.Square.Right);
            const int bottom = px(area.Square.Bottom);
            const bool onLeft = area.Corner == hcpTopLeft || area.Corner == hcpBottomLeft;
            const bool onTop = area.Corner == hcpTopLeft || area.Corner == hcpTopRight;
            // Each barrier lies on an outer edge along the corner's side and
            // holds only moves out of the desktop, which the edge holds
            // anyway: the pointer is never stopped where it could go. A
            // barrier on the right or bottom edge lies just past the last
            // pixel, where a move out of the desktop meets it. Beyond the
            // corner each goes on outside the desktop, so that a fast move
            // whose one step leaves the desktop past the corner (and is put
            // back into the corner by the edges) meets one too.
            const int x = onLeft ? left : right;
            const int y = onTop ? top : bottom;
            const int y1 = onTop ? Coordinate(top - Overshoot) : top;
            const int y2 = onTop ? bottom : Coordinate(bottom + Overshoot);
            const int x1 = onLeft ? Coordinate(left - Overshoot) : left;
            const int x2 = onLeft ? right : Coordinate(right + Overshoot);
            FBarrierIds.append(XFixesCreatePointerBarrier(FDisplay, FRoot, x, y1, x, y2,
                                                          onLeft ? BarrierPositiveX : BarrierNegativeX, 0, nullptr));
            FBarrierIds.append(XFixesCreatePointerBarrier(FDisplay, FRoot, x1, y, x2, y,
                                                          onTop ? BarrierPositiveY : BarrierNegativeY, 0, nullptr));
        }
        SelectEvents();
    }

    void FollowMoves(bool on) override
    {
        if (on == FFollowing)
            return;
        FFollowing = on;
        SelectEvents();
    }

private:
    // Raw motion while there are no barriers to listen to, or while every
    // move is followed; barrier events while there are barriers, with raw
    // motion of the devices that barriers do not hold.
    void SelectEvents()
    {
        const bool fenced = !FBarrierIds.isEmpty();
        QVector<XIEventMask> masks;
        QVector<QByteArray> bits;
        const auto add = [&](int device, std::initializer_list<int> events) {
            QByteArray b(XIMaskLen(XI_LASTEVENT), '\0');
            for (int e : events)
                XISetMask(reinterpret_cast<unsigned char *>(b.data()), e);
            bits.append(b);
            masks.append({device, int(b.size()), nullptr});
        };
        if (!fenced)
            add(XIAllMasterDevices, {XI_RawMotion});
        else if (FFollowing)
            add(XIAllMasterDevices, {XI_RawMotion, XI_BarrierHit, XI_BarrierLeave});
        else
            add(XIAllMasterDevices, {XI_BarrierHit, XI_BarrierLeave});
        // Devices come and go.
        add(XIAllDevices, fenced ? std::initializer_list<int>{XI_HierarchyChanged} : std::initializer_list<int>{});
        // Each device selected before is selected anew, if only to clear it.
        const QVector<int> unfenced = fenced && !FFollowing ? UnfencedDevices() : QVector<int>();
        for (int device : qAsConst(FSelectedDevices))
            if (!unfenced.contains(device))
                add(device, {});
        for (int device : unfenced)
            add(device, {XI_RawMotion});
        FSelectedDevices = unfenced;
        for (int i = 0; i < masks.size(); ++i)
            masks[i].mask = reinterpret_cast<unsigned char *>(bits[i].data());
        XISelectEvents(FDisplay, FRoot, masks.data(), int(masks.size()));
        XFlush(FDisplay);
    }

    // The pointer devices whose moves barriers do not hold: the server's
    // test devices, through which remote desktops and input sharing move
    // the pointer, and devices that place it absolutely (tablets, touch
    // screens). Their raw motion is heard everywhere, as without barriers.
    QVector<int> UnfencedDevices()
    {
        QVector<int> devices;
        int count = 0;
        XIDeviceInfo *info = XIQueryDevice(FDisplay, XIAllDevices, &count);
        for (int i = 0; i < count; ++i) {
            const XIDeviceInfo &device = info[i];
            if (device.use != XISlavePointer)
                continue;
            bool unfenced = device.name && std::strstr(device.name, "XTEST") != nullptr;
            for (int c = 0; c < device.num_classes && !unfenced; ++c) {
                const XIAnyClassInfo *any = device.classes[c];
                if (any->type == XIValuatorClass) {
                    const auto *valuator = reinterpret_cast<const XIValuatorClassInfo *>(any);
                    unfenced = valuator->number == 0 && valuator->mode == XIModeAbsolute;
                }
            }
            if (unfenced)
                devices.append(device.deviceid);
        }
        XIFreeDeviceInfo(info);
        return devices;
    }

    void RemoveBarriers()
    {
        for (PointerBarrier barrier : qAsConst(FBarrierIds))
            XFixesDestroyPointerBarrier(FDisplay, barrier);
        FBarrierIds.clear();
        XFlush(FDisplay);
    }

    void ReadEvents()
    {
        // The library may have read several events off the socket at once;
        // all of them are taken here, as the socket says nothing of those.
        bool moved = false;
        while (XPending(FDisplay) > 0) {
            XEvent event;
            XNextEvent(FDisplay, &event);
            if (event.type != GenericEvent || event.xcookie.extension != FOpcode)
                continue;
            switch (event.xcookie.evtype) {
            case XI_HierarchyChanged:
                SelectEvents();
                break;
            case XI_RawMotion:
            case XI_BarrierHit:
            case XI_BarrierLeave:
                moved = true;
                break;
            default:
                break;
            }
        }
        if (!moved)
            return;
        FNotifier->setEnabled(false);
        FResume->start();
        emit Moved();
    }

    Display *FDisplay;
    int FOpcode;
    bool FBarriers;
    Window FRoot;
    bool FFollowing = false;
    QVector<PointerBarrier> FBarrierIds;
    // Slave devices whose raw motion is selected on their own.
    QVector<int> FSelectedDevices;
    QSocketNotifier *FNotifier = nullptr;
    QTimer *FResume = nullptr;
};

// The display the application is connected to, by name.
QByteArray DisplayName()
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->display())
        return QByteArray(DisplayString(x11->display()));
    return QByteArray();
}

// Pointer barriers and their events: XFixes 5 and X Input 2.3.
bool HasBarriers(Display *display, int inputMajor, int inputMinor)
{
    int eventBase = 0;
    int errorBase = 0;
    int major = 5;
    int minor = 0;
    return (inputMajor > 2 || (inputMajor == 2 && inputMinor >= 3))
           && XFixesQueryExtension(display, &eventBase, &errorBase) && XFixesQueryVersion(display, &major, &minor)
           && major >= 5;
}

} // namespace

std::unique_ptr<TPointerMotion> CreateX11PointerMotion(bool barriers)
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
    // holds the pointer grabbed (a menu open, a window being dragged); 2.3
    // has barrier events.
    int major = 2;
    int minor = 3;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &firstEvent, &firstError)
        || XIQueryVersion(display, &major, &minor) != Success || major < 2) {
        XCloseDisplay(display);
        return nullptr;
    }
    return std::make_unique<TX11PointerMotion>(display, opcode, barriers && HasBarriers(display, major, minor));
}
