#pragma once

// Tools of tests on a real X server: another X client that holds keys of its
// own, and xdotool, which presses keys and moves the pointer as a user does.
// Include it after the Qt headers: the X11 headers' macros clash with Qt's
// names.

#include <QProcess>
#include <QtTest>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

// Another X client on the same display, holding key combinations for itself.
class TOtherClient {
public:
    TOtherClient() : FConnection(xcb_connect(nullptr, nullptr))
    {
        FRoot = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data->root;
        FSymbols = xcb_key_symbols_alloc(FConnection);
    }
    ~TOtherClient()
    {
        xcb_key_symbols_free(FSymbols);
        xcb_disconnect(FConnection);
    }
    TOtherClient(const TOtherClient &) = delete;
    TOtherClient &operator=(const TOtherClient &) = delete;

    // True when the server granted the grab of the key with these
    // modifiers (no lock variants).
    bool Grab(xcb_keysym_t sym, uint16_t modifiers)
    {
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(FSymbols, sym);
        if (!codes)
            return false;
        const xcb_keycode_t code = codes[0];
        std::free(codes);
        xcb_generic_error_t *error = xcb_request_check(
            FConnection,
            xcb_grab_key_checked(FConnection, 0, FRoot, modifiers, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return !error;
    }

private:
    xcb_connection_t *FConnection;
    xcb_window_t FRoot;
    xcb_key_symbols_t *FSymbols;
};

inline void XdoTool(const QStringList &args)
{
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), args), 0);
}
