/*
 * Provides window services over Qt's own xcb connection: raising a window, reading the pointer and
 * its buttons, finding the active window and its outer bounds, and setting the dark title-bar
 * hint. Each query interns its atoms and makes blocking round trips as it goes, and nothing is
 * cached between calls. Server coordinates are device pixels and are divided by the primary
 * screen's device pixel ratio before being returned.
 */
#include "X11WindowServices.h"

#include "platform/WindowServices.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QScreen>
#include <QWidget>
#include <QWindow>

// X11 headers last: their macros clash with Qt's names.
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

class TX11WindowServices : public TWindowServices {
public:
    // The connection stays Qt's; this class never closes it.
    explicit TX11WindowServices(xcb_connection_t *connection) : FConnection(connection) {}

    bool ForceForegroundWindow(QWidget *window, bool stayOnTop) override;
    bool CursorPos(QPoint &pos) override;
    bool MouseButtonDown() override;
    bool IsForegroundWindow(const QWidget *window) override;
    bool ForegroundWindow(WId &window, QRect &bounds) override;
    void SetDarkThemeVariant(QWidget *window, bool dark) override;

private:
    xcb_atom_t Atom(const char *name);
    xcb_window_t Root();
    // The window with the keyboard as the window manager announces it, or
    // as the server has it when no window manager says.
    xcb_window_t ActiveWindow();
    // Where the pointer is and which buttons are down; null when the server
    // does not answer.
    std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> QueryPointer();
    static qreal PixelRatio();

    xcb_connection_t *FConnection;
};

// Interns name, creating the atom if the server lacks it, because only_if_exists is 0. Returns
// XCB_ATOM_NONE when no reply comes.
xcb_atom_t TX11WindowServices::Atom(const char *name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(FConnection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(FConnection, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

// The first screen's root window, or XCB_WINDOW_NONE when the setup lists no screens.
xcb_window_t TX11WindowServices::Root()
{
    const xcb_setup_t *setup = xcb_get_setup(FConnection);
    const xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    if (it.rem <= 0)
        return static_cast<xcb_window_t>(XCB_WINDOW_NONE);
    return it.data->root;
}

bool TX11WindowServices::ForceForegroundWindow(QWidget *window, bool stayOnTop)
{
    // Only a failure of the base class's step fails the call. A missing atom or root later still
    // returns true.
    if (!TWindowServices::ForceForegroundWindow(window, stayOnTop))
        return false;
    // Window managers keep other programs from taking the focus when the
    // request comes from an application; a request marked as coming from a
    // pager (source 2) is the way the desktop's own tools switch windows.
    const xcb_atom_t activeWindow = Atom("_NET_ACTIVE_WINDOW");
    const xcb_window_t root = Root();
    if (activeWindow == XCB_ATOM_NONE || root == XCB_WINDOW_NONE)
        return true;
    // In the _NET_ACTIVE_WINDOW message, data32[0] is the source indication and data32[1] the time
    // stamp. Zeroing the whole struct leaves the requester's active window, data32[2], as none.
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window->winId());
    event.type = activeWindow;
    event.data.data32[0] = 2;
    event.data.data32[1] = XCB_CURRENT_TIME;
    // Sent to the root with the substructure masks, which is where the window manager receives
    // client messages. Propagate is 0.
    xcb_send_event(FConnection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(FConnection);
    return true;
}

qreal TX11WindowServices::PixelRatio()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

xcb_window_t TX11WindowServices::ActiveWindow()
{
    const xcb_window_t root = Root();
    const xcb_atom_t activeWindow = Atom("_NET_ACTIVE_WINDOW");
    if (root != XCB_WINDOW_NONE && activeWindow != XCB_ATOM_NONE) {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            FConnection, xcb_get_property(FConnection, 0, root, activeWindow, XCB_ATOM_WINDOW, 0, 1), nullptr);
        if (reply) {
            // The length counts bytes, and one window id takes 4. An empty property, or one of
            // another type, falls through to the server's input focus.
            const bool announced = reply->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(reply) >= 4;
            const xcb_window_t window =
                announced ? *static_cast<const xcb_window_t *>(xcb_get_property_value(reply)) : xcb_window_t(XCB_WINDOW_NONE);
            std::free(reply);
            if (announced)
                return window;
        }
    }
    xcb_get_input_focus_reply_t *focus =
        xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr);
    if (!focus)
        return XCB_WINDOW_NONE;
    const xcb_window_t window = focus->focus;
    std::free(focus);
    // "None" and "PointerRoot" are no window.
    return window <= 1 ? static_cast<xcb_window_t>(XCB_WINDOW_NONE) : window;
}

// Compares window ids only, so a native child of the active top-level does not count. Hidden
// widgets and widgets without a native window are never foreground.
bool TX11WindowServices::IsForegroundWindow(const QWidget *window)
{
    if (!window || !window->isVisible() || !window->internalWinId())
        return false;
    return ActiveWindow() == static_cast<xcb_window_t>(window->internalWinId());
}

// The origin comes from translating the window's (0,0) to the root, and the size from GetGeometry;
// both are then grown by the frame extents. Example: an 800x600 window at 100,80 with extents 2,
// 2, 30, 2 gives 98,50 and 804x632, which becomes 49,25 and 402x316 at ratio 2.
bool TX11WindowServices::ForegroundWindow(WId &window, QRect &bounds)
{
    const xcb_window_t active = ActiveWindow();
    const xcb_window_t root = Root();
    if (active == XCB_WINDOW_NONE || root == XCB_WINDOW_NONE)
        return false;
    xcb_get_geometry_reply_t *geometry =
        xcb_get_geometry_reply(FConnection, xcb_get_geometry(FConnection, active), nullptr);
    if (!geometry)
        return false;
    xcb_translate_coordinates_reply_t *origin = xcb_translate_coordinates_reply(
        FConnection, xcb_translate_coordinates(FConnection, active, root, 0, 0), nullptr);
    // xcb hands each reply to the caller, so every exit path frees what it holds.
    if (!origin) {
        std::free(geometry);
        return false;
    }
    QRect r(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    std::free(origin);
    std::free(geometry);
    // The frame the window manager draws around it: left, right, top, bottom.
    const xcb_atom_t frameExtents = Atom("_NET_FRAME_EXTENTS");
    if (frameExtents != XCB_ATOM_NONE) {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            FConnection, xcb_get_property(FConnection, 0, active, frameExtents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
        if (reply) {
            if (reply->type == XCB_ATOM_CARDINAL && xcb_get_property_value_length(reply) >= 16) {
                const auto *e = static_cast<const uint32_t *>(xcb_get_property_value(reply));
                r.adjust(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
            }
            std::free(reply);
        }
    }
    const qreal ratio = PixelRatio();
    window = active;
    bounds = QRect(qRound(r.x() / ratio), qRound(r.y() / ratio), qRound(r.width() / ratio),
                   qRound(r.height() / ratio));
    return true;
}

// The unique_ptr frees the reply with std::free, so callers may return early without leaking it.
std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> TX11WindowServices::QueryPointer()
{
    const xcb_window_t root = Root();
    xcb_query_pointer_reply_t *reply = root == XCB_WINDOW_NONE
        ? nullptr
        : xcb_query_pointer_reply(FConnection, xcb_query_pointer(FConnection, root), nullptr);
    return {reply, &std::free};
}

bool TX11WindowServices::MouseButtonDown()
{
    const auto reply = QueryPointer();
    // Only buttons 1 to 3 count, so wheel steps are never taken for a held button.
    return reply && (reply->mask & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3));
}

bool TX11WindowServices::CursorPos(QPoint &pos)
{
    const auto reply = QueryPointer();
    if (!reply)
        return false;
    // The server counts device pixels; the program works in Qt's.
    const qreal ratio = PixelRatio();
    // Example: root position 1001,600 at ratio 2 gives 501,300, since qRound rounds 500.5 up.
    pos = QPoint(qRound(reply->root_x / ratio), qRound(reply->root_y / ratio));
    return true;
}

// GNOME-style window managers draw a dark title bar for a window that
// names the dark variant of its theme in this property.
void TX11WindowServices::SetDarkThemeVariant(QWidget *window, bool dark)
{
    // Only top-level widgets that already have a native window get the property; this method never
    // creates one.
    if (!window || !window->isWindow() || !window->internalWinId())
        return;
    const auto id = static_cast<xcb_window_t>(window->internalWinId());
    const xcb_atom_t property = Atom("_GTK_THEME_VARIANT");
    if (property == XCB_ATOM_NONE)
        return;
    if (dark) {
        // Written as 4 bytes of 8-bit UTF8_STRING, without the terminating zero.
        static const char value[] = "dark";
        xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, id, property, Atom("UTF8_STRING"), 8,
                            static_cast<uint32_t>(std::strlen(value)), value);
    } else {
        // Deleting the property instead of writing a light value leaves the window manager's
        // default.
        xcb_delete_property(FConnection, id, property);
    }
    xcb_flush(FConnection);
}

} // namespace

// Shares Qt's connection instead of opening another one, and returns null without one.
std::unique_ptr<TWindowServices> CreateX11WindowServices()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return nullptr;
    return std::make_unique<TX11WindowServices>(connection);
}
