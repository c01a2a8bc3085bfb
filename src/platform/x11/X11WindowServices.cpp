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

namespace {

class TX11WindowServices : public TWindowServices {
public:
    explicit TX11WindowServices(xcb_connection_t *connection) : FConnection(connection) {}

    bool ForceForegroundWindow(QWidget *window, bool stayOnTop) override;
    bool CursorPos(QPoint &pos) override;

private:
    xcb_atom_t Atom(const char *name);
    xcb_window_t Root();

    xcb_connection_t *FConnection;
};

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
    if (!TWindowServices::ForceForegroundWindow(window, stayOnTop))
        return false;
    // Window managers keep other programs from taking the focus when the
    // request comes from an application; a request marked as coming from a
    // pager (source 2) is the way the desktop's own tools switch windows.
    const xcb_atom_t activeWindow = Atom("_NET_ACTIVE_WINDOW");
    const xcb_window_t root = Root();
    if (activeWindow == XCB_ATOM_NONE || root == XCB_WINDOW_NONE)
        return true;
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window->winId());
    event.type = activeWindow;
    event.data.data32[0] = 2;
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(FConnection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(FConnection);
    return true;
}

bool TX11WindowServices::CursorPos(QPoint &pos)
{
    const xcb_window_t root = Root();
    if (root == XCB_WINDOW_NONE)
        return false;
    xcb_query_pointer_reply_t *reply =
        xcb_query_pointer_reply(FConnection, xcb_query_pointer(FConnection, root), nullptr);
    if (!reply)
        return false;
    // The server counts device pixels; the program works in Qt's.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    pos = QPoint(qRound(reply->root_x / ratio), qRound(reply->root_y / ratio));
    std::free(reply);
    return true;
}

} // namespace

std::unique_ptr<TWindowServices> CreateX11WindowServices()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return nullptr;
    return std::make_unique<TX11WindowServices>(connection);
}
