#include "platform/GlobalHotKeys.h"

#include <QSignalSpy>
#include <QtTest>

#include "common/TestSetup.h"
#include "common/XDesktopTools.h"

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
    JOTTERLY_REQUIRE_X_SETUP(QGuiApplication::platformName() == QLatin1String("xcb"), "an X server");
    JOTTERLY_REQUIRE_X_SETUP(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(), "xdotool");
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
    QVERIFY(keys->RegisterHotKey(1, vkX, moAlt));
    // What a repeating key sends: presses without releases in between.
    XdoTool({"keydown", "alt", "keydown", "z", "keydown", "z", "keydown", "z", "keyup", "z", "keyup", "alt"});
    XdoTool({"key", "alt+z"});
    // The X server sends key events in order: once the press of another
    // hotkey sent after them has arrived, every press of the held key has.
    XdoTool({"key", "alt+x"});
    QTRY_VERIFY(!pressed.isEmpty() && pressed.last().at(0).toInt() == 1);
    QList<int> ids;
    for (const QList<QVariant> &press : pressed)
        ids << press.at(0).toInt();
    QCOMPARE(ids, (QList<int>{0, 0, 1}));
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
