/*
 * Turns global hotkeys into passive key grabs on the X root window and reports their presses
 * through a Qt native event filter. RegisterHotKey maps a virtual key to every keycode that
 * produces its keysym. It grabs each keycode under the four Caps Lock and Num Lock variants of the
 * modifier mask, using checked requests, and records the grab under the caller's id in FGrabs.
 * nativeEventFilter looks up key events on the root window in FGrabs, drops auto-repeat using
 * FDownKey, FReleasedKey and FReleaseTime, and emits HotKeyPressed once per physical press.
 */
#include "X11GlobalHotKeys.h"

#include "X11KeySyms.h"
#include "platform/GlobalHotKeys.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QVector>
#include <QtGui/qguiapplication_platform.h>

// X11 headers last: their macros clash with Qt's names.
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace {

// Only these four bits are compared with a grab's mask, so lock bits in an event's state are
// dropped. Example: Shift|Lock|Mod2 = 0x13 masks to 0x01, which matches a grab registered for
// Shift alone.
constexpr uint16_t RelevantModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// Alt becomes Mod1 and Win becomes Mod4. No flags give 0, which is a grab with no modifiers.
uint16_t X11Modifiers(THotKeyModifiers modifiers)
{
    uint16_t mask = 0;
    if (modifiers & moShift)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & moControl)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & moAlt)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & moWin)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

// The grabs live on the server, so the destructor must release every entry of FGrabs before the
// key-symbol table is freed.
class TX11GlobalHotKeys : public TGlobalHotKeys, public QAbstractNativeEventFilter {
public:
    TX11GlobalHotKeys(xcb_connection_t *connection, xcb_window_t root);
    ~TX11GlobalHotKeys() override;

    bool RegisterHotKey(int id, TVirtualKey key, THotKeyModifiers modifiers) override;
    void UnregisterHotKey(int id) override;
    bool HasKey(TVirtualKey key) override { return !KeyCodesOf(X11KeySym(key)).isEmpty(); }
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    // One registered combination: every keycode carrying the key's keysym plus the X modifier
    // mask. The server holds one grab per keycode per lock variant.
    struct TGrab {
        QVector<xcb_keycode_t> KeyCodes;
        uint16_t Modifiers = 0;
    };

    QVector<xcb_keycode_t> KeyCodesOf(quint32 keySym);
    uint16_t NumLockMask();
    // The grabs of one combination: the four states of Caps Lock and Num
    // Lock, since the server matches modifiers exactly.
    QVector<uint16_t> LockVariants(uint16_t modifiers);
    void Ungrab(const TGrab &grab);
    int GrabOf(xcb_keycode_t keyCode, uint16_t state) const;

    xcb_connection_t *FConnection;
    xcb_window_t FRoot;
    xcb_key_symbols_t *FKeySymbols;
    // Keyed by the caller's id; RegisterHotKey drops any earlier entry for the same id before
    // inserting.
    QHash<int, TGrab> FGrabs;
    // Auto-repeat: a key held down sends release and press pairs with one
    // time stamp (or presses alone); only the first press counts.
    xcb_keycode_t FDownKey = 0;
    xcb_keycode_t FReleasedKey = 0;
    xcb_timestamp_t FReleaseTime = 0;
};

// The key-symbol table is where KeyCodesOf looks keysyms up. The filter is installed at once, so
// grabbed keys are seen as soon as a grab exists.
TX11GlobalHotKeys::TX11GlobalHotKeys(xcb_connection_t *connection, xcb_window_t root)
    : FConnection(connection), FRoot(root), FKeySymbols(xcb_key_symbols_alloc(connection))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

// Ungrab reaches the key-symbol table through LockVariants and NumLockMask, so the table is freed
// last. The flush sends the unchecked ungrabs before the connection is left to Qt.
TX11GlobalHotKeys::~TX11GlobalHotKeys()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    for (const TGrab &grab : qAsConst(FGrabs))
        Ungrab(grab);
    xcb_flush(FConnection);
    if (FKeySymbols)
        xcb_key_symbols_free(FKeySymbols);
}

// Returns the distinct keycodes that carry keySym. The xcb list ends at XCB_NO_SYMBOL and belongs
// to the caller, hence the free. A keycode may appear more than once, so repeats are skipped. The
// result is empty for keysym 0, for a missing table, or for a keysym no key carries; HasKey and
// RegisterHotKey read that as no such key.
QVector<xcb_keycode_t> TX11GlobalHotKeys::KeyCodesOf(quint32 keySym)
{
    QVector<xcb_keycode_t> codes;
    if (!FKeySymbols || keySym == 0)
        return codes;
    xcb_keycode_t *list = xcb_key_symbols_get_keycode(FKeySymbols, keySym);
    if (!list)
        return codes;
    for (xcb_keycode_t *code = list; *code != XCB_NO_SYMBOL; ++code)
        if (!codes.contains(*code))
            codes << *code;
    std::free(list);
    return codes;
}

// The modifier mapping lists keycodes_per_modifier keycodes for each of Shift, Lock, Control and
// Mod1 to Mod5, in that order. The first row holding a Num Lock keycode gives the bit. Example:
// with 2 per modifier, a Num Lock keycode at index 9 lies in row 4, giving 1<<4, which is Mod2.
// Each call is a round trip to the server.
uint16_t TX11GlobalHotKeys::NumLockMask()
{
    const QVector<xcb_keycode_t> numLockCodes = KeyCodesOf(X11KeySym(vkNumlock));
    xcb_get_modifier_mapping_reply_t *reply =
        xcb_get_modifier_mapping_reply(FConnection, xcb_get_modifier_mapping(FConnection), nullptr);
    if (!reply)
        return XCB_MOD_MASK_2;
    uint16_t mask = 0;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply);
    const int perModifier = reply->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8 && mask == 0; ++modifier)
        for (int i = 0; i < perModifier; ++i)
            if (numLockCodes.contains(codes[modifier * perModifier + i]))
                mask = uint16_t(1u << modifier);
    std::free(reply);
    return mask ? mask : uint16_t(XCB_MOD_MASK_2);
}

QVector<uint16_t> TX11GlobalHotKeys::LockVariants(uint16_t modifiers)
{
    const uint16_t numLock = NumLockMask();
    return {modifiers, uint16_t(modifiers | XCB_MOD_MASK_LOCK), uint16_t(modifiers | numLock),
            uint16_t(modifiers | XCB_MOD_MASK_LOCK | numLock)};
}

// A key on two keycodes with Ctrl makes 2 x 4 = 8 grab requests, and all of them must succeed.
// Otherwise nothing is recorded and false is returned.
bool TX11GlobalHotKeys::RegisterHotKey(int id, TVirtualKey key, THotKeyModifiers modifiers)
{
    UnregisterHotKey(id);
    TGrab grab;
    grab.KeyCodes = KeyCodesOf(X11KeySym(key));
    grab.Modifiers = X11Modifiers(modifiers);
    if (grab.KeyCodes.isEmpty())
        return false;
    // Checked requests: a grab another client holds fails with BadAccess,
    // which a plain request would only report asynchronously.
    QVector<xcb_void_cookie_t> cookies;
    // All requests go out before any reply is awaited, so checking them costs about one round trip
    // instead of one per grab.
    for (xcb_keycode_t code : qAsConst(grab.KeyCodes))
        for (uint16_t mods : LockVariants(grab.Modifiers))
            cookies << xcb_grab_key_checked(FConnection, 0, FRoot, mods, code, XCB_GRAB_MODE_ASYNC,
                                            XCB_GRAB_MODE_ASYNC);
    bool refused = false;
    for (const xcb_void_cookie_t &cookie : qAsConst(cookies)) {
        // Every cookie is checked, not only those up to the first refusal, so no error reply is
        // left unclaimed.
        if (xcb_generic_error_t *error = xcb_request_check(FConnection, cookie)) {
            refused = true;
            std::free(error);
        }
    }
    if (refused) {
        // Whatever part was granted goes back, so the key stays whole for
        // the program that holds it.
        Ungrab(grab);
        xcb_flush(FConnection);
        return false;
    }
    FGrabs.insert(id, grab);
    return true;
}

// Forgets id and releases its server grabs. An unknown id does nothing, which lets RegisterHotKey
// call this unconditionally.
void TX11GlobalHotKeys::UnregisterHotKey(int id)
{
    const auto it = FGrabs.constFind(id);
    if (it == FGrabs.constEnd())
        return;
    // Copied before the erase, because the iterator's value is gone afterwards.
    const TGrab grab = it.value();
    FGrabs.erase(it);
    // Two ids never share a combination (the second grab is refused), but
    // keep what another id still holds.
    for (const TGrab &other : qAsConst(FGrabs))
        if (other.Modifiers == grab.Modifiers && other.KeyCodes == grab.KeyCodes)
            return;
    Ungrab(grab);
    xcb_flush(FConnection);
}

// Sends unchecked ungrabs for every keycode and lock variant, and the caller flushes. Releasing a
// variant this client was refused has no effect on the server.
void TX11GlobalHotKeys::Ungrab(const TGrab &grab)
{
    for (xcb_keycode_t code : grab.KeyCodes)
        for (uint16_t mods : LockVariants(grab.Modifiers))
            xcb_ungrab_key(FConnection, code, FRoot, mods);
}

// Returns the id whose mask equals the event's four relevant modifiers and whose keycodes include
// keyCode, or -1 when no grab matches.
int TX11GlobalHotKeys::GrabOf(xcb_keycode_t keyCode, uint16_t state) const
{
    const uint16_t modifiers = state & RelevantModifiers;
    for (auto it = FGrabs.constBegin(); it != FGrabs.constEnd(); ++it)
        if (it->Modifiers == modifiers && it->KeyCodes.contains(keyCode))
            return it.key();
    return -1;
}

bool TX11GlobalHotKeys::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    // The high bit marks an event another client sent; masking it lets such events be handled like
    // the server's own.
    const uint8_t type = event->response_type & 0x7F;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);
    // Grabs on the root window report their keys with the root as event window, so events for
    // other windows are left to Qt.
    if (key->event != FRoot)
        return false;
    const int id = GrabOf(key->detail, key->state);
    // A release of a grabbed key is consumed so that widgets never see half of a hotkey. A release
    // of the held key is recorded so that a press with the same time stamp can be recognised as
    // repeat.
    if (type == XCB_KEY_RELEASE) {
        if (key->detail == FDownKey) {
            FDownKey = 0;
            FReleasedKey = key->detail;
            FReleaseTime = key->time;
        }
        return id >= 0;
    }
    if (id < 0)
        return false;
    // Example: holding keycode 38 sends press t=100, release t=150, press t=150. The second press
    // matches FReleasedKey and FReleaseTime, so only the first emits. A real press later carries a
    // new time stamp, and FDownKey was cleared by the release.
    const bool repeat = key->detail == FDownKey || (key->detail == FReleasedKey && key->time == FReleaseTime);
    FDownKey = key->detail;
    if (!repeat)
        emit HotKeyPressed(id);
    return true;
}

} // namespace

// Uses Qt's own X connection and the first screen's root window. Returns null outside a Qt GUI
// application on X11, or when the setup lists no screen.
std::unique_ptr<TGlobalHotKeys> CreateX11GlobalHotKeys()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return nullptr;
    const xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (it.rem <= 0)
        return nullptr;
    return std::make_unique<TX11GlobalHotKeys>(connection, it.data->root);
}
