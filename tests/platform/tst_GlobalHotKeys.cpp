#include "platform/GlobalHotKeys.h"

#include <QSignalSpy>
#include <QtTest>

// X11 headers last: their macros clash with Qt's names.
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace {

// Another X client on the same display, holding keys of its own.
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

void XdoTool(const QStringList &args)
{
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), args), 0);
}

} // namespace

// The global hotkeys of an X desktop, pressed through the X server as a
// user's keys are.
class TestGlobalHotKeys : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pressReachesTheProgram();
    void locksDoNotMatter();
    void heldKeyFiresOnce();
    void keyHeldByAnotherClientIsRefused();
    void unregisterGivesTheKeyBack();
};

void TestGlobalHotKeys::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (run through scripts/test.sh)");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed");
}

void TestGlobalHotKeys::pressReachesTheProgram()
{
    auto keys = CreateGlobalHotKeys();
    QVERIFY(keys);
    QSignalSpy pressed(keys.get(), &TGlobalHotKeys::HotKeyPressed);
    QVERIFY(keys->RegisterHotKey(3, vkZ, moAlt));
    QVERIFY(keys->RegisterHotKey(4, vkF9, moControl | moShift));
    XdoTool({"key", "alt+z"});
    QTRY_COMPARE(pressed.count(), 1);
    QCOMPARE(pressed.at(0).at(0).toInt(), 3);
    XdoTool({"key", "ctrl+shift+F9"});
    QTRY_COMPARE(pressed.count(), 2);
    QCOMPARE(pressed.at(1).at(0).toInt(), 4);
    // Other modifiers are another combination.
    XdoTool({"key", "ctrl+alt+z"});
    XdoTool({"key", "alt+z"});
    QTRY_COMPARE(pressed.count(), 3);
    QCOMPARE(pressed.at(2).at(0).toInt(), 3);
}

void TestGlobalHotKeys::locksDoNotMatter()
{
    auto keys = CreateGlobalHotKeys();
    QSignalSpy pressed(keys.get(), &TGlobalHotKeys::HotKeyPressed);
    QVERIFY(keys->RegisterHotKey(0, vkZ, moAlt));
    XdoTool({"key", "Caps_Lock"});
    XdoTool({"key", "alt+z"});
    XdoTool({"key", "Caps_Lock"});
    QTRY_COMPARE(pressed.count(), 1);
    XdoTool({"key", "Num_Lock"});
    XdoTool({"key", "alt+z"});
    XdoTool({"key", "Num_Lock"});
    QTRY_COMPARE(pressed.count(), 2);
}

void TestGlobalHotKeys::heldKeyFiresOnce()
{
    auto keys = CreateGlobalHotKeys();
    QSignalSpy pressed(keys.get(), &TGlobalHotKeys::HotKeyPressed);
    QVERIFY(keys->RegisterHotKey(0, vkZ, moAlt));
    // What a repeating key sends: presses without releases in between.
    XdoTool({"keydown", "alt", "keydown", "z", "keydown", "z", "keydown", "z", "keyup", "z", "keyup", "alt"});
    XdoTool({"key", "alt+z"});
    QTRY_COMPARE(pressed.count(), 2);
    QTest::qWait(100);
    QCOMPARE(pressed.count(), 2);
}

void TestGlobalHotKeys::keyHeldByAnotherClientIsRefused()
{
    TOtherClient other;
    QVERIFY(other.Grab('q', XCB_MOD_MASK_1 | XCB_MOD_MASK_CONTROL));
    auto keys = CreateGlobalHotKeys();
    QVERIFY(!keys->RegisterHotKey(0, vkQ, moAlt | moControl));
    // The part that was granted went back: the other client could take it.
    TOtherClient third;
    QVERIFY(third.Grab('q', XCB_MOD_MASK_1 | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_LOCK));
    // Other combinations are free.
    QVERIFY(keys->RegisterHotKey(0, vkQ, moAlt | moShift));
}

void TestGlobalHotKeys::unregisterGivesTheKeyBack()
{
    auto keys = CreateGlobalHotKeys();
    QVERIFY(keys->RegisterHotKey(7, vkF11, moWin));
    {
        TOtherClient other;
        QVERIFY(!other.Grab(0xffc8 /* F11 */, XCB_MOD_MASK_4));
    }
    keys->UnregisterHotKey(7);
    keys->UnregisterHotKey(7);  // twice is harmless
    {
        TOtherClient other;
        QVERIFY(other.Grab(0xffc8, XCB_MOD_MASK_4));
    }
    // Ending the object gives its keys back too.
    QVERIFY(keys->RegisterHotKey(1, vkF10, moWin));
    keys.reset();
    TOtherClient other;
    QVERIFY(other.Grab(0xffc7 /* F10 */, XCB_MOD_MASK_4));
}

QTEST_MAIN(TestGlobalHotKeys)
#include "tst_GlobalHotKeys.moc"
