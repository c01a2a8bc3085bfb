/*
 * Tests the table that maps each TVirtualKey ordinal to a numeric key code and a name, its reverse
 * lookup, the text shown for a hot key, and conversion between Qt key combinations and TShortCut
 * values. Most slots are data-driven pairs: each _data function builds named rows and its partner
 * fetches the columns and compares. everyKeyHasOneCode walks every ordinal instead, which proves
 * the table is one-to-one and round-trips. The shortcut rows encode modifiers as high bits above
 * an 8-bit key code.
 */
#include "VirtualKey.h"

#include <QtTest>

// The enumeration is used as a QTest column type, and QFETCH and addColumn only accept types
// registered as metatypes.
Q_DECLARE_METATYPE(TVirtualKey)

class TestVirtualKey : public QObject {
    Q_OBJECT
private slots:
    void codesAndNames_data();
    void codesAndNames();
    void everyKeyHasOneCode();
    void keyOfCode_data();
    void keyOfCode();
    void hotKeyText_data();
    void hotKeyText();
    void keyCombinations_data();
    void keyCombinations();
};

void TestVirtualKey::codesAndNames_data()
{
    QTest::addColumn<TVirtualKey>("key");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    // Ordinals are contiguous, but the codes jump around. These rows sit at the jumps, for example
    // vkExecute at 0x2B after the unused 0x2A, so a table shifted by one fails at a boundary.
    QTest::newRow("none") << vkNone << 0 << "None";
    QTest::newRow("cancel") << vkCancel << 3 << "Cancel";
    QTest::newRow("back") << vkBack << 8 << "Back";
    QTest::newRow("clear") << vkClear << 0x0C << "Clear";
    QTest::newRow("pause") << vkPause << 0x13 << "Pause";
    QTest::newRow("caps lock") << vkCapital << 0x14 << "Capital";
    QTest::newRow("page up") << vkPrior << 0x21 << "Prior";
    QTest::newRow("execute skips 0x2A") << vkExecute << 0x2B << "Execute";
    QTest::newRow("help") << vkHelp << 0x2F << "Help";
    QTest::newRow("digit 0") << vk0 << 0x30 << "0";
    QTest::newRow("digit 9") << vk9 << 0x39 << "9";
    QTest::newRow("A") << vkA << 0x41 << "A";
    QTest::newRow("Z") << vkZ << 0x5A << "Z";
    QTest::newRow("numpad 0") << vkNumpad0 << 0x60 << "Numpad0";
    QTest::newRow("separator") << vkSeparator << 0x6C << "Separator";
    QTest::newRow("divide") << vkDivide << 0x6F << "Divide";
    QTest::newRow("F1") << vkF1 << 0x70 << "F1";
    QTest::newRow("F24") << vkF24 << 0x87 << "F24";
    QTest::newRow("num lock") << vkNumlock << 0x90 << "Numlock";
    QTest::newRow("scroll lock") << vkScroll << 0x91 << "Scroll";
    // vkApps has the last ordinal, yet its code 0x5D falls between Z (0x5A) and Numpad0 (0x60). A
    // lookup that assumed codes rise with ordinals would miss it.
    QTest::newRow("apps: last, out of numeric order") << vkApps << 0x5D << "Apps";
    // Ordinal 103 equals VirtualKeyCount, one past the last key, and 255 is far past it. Both must
    // give code 0 and an empty name rather than read outside the table.
    QTest::newRow("ordinal past the last") << TVirtualKey(103) << 0 << "";
    QTest::newRow("ordinal 255") << TVirtualKey(255) << 0 << "";
}

void TestVirtualKey::codesAndNames()
{
    QFETCH(TVirtualKey, key);
    QFETCH(int, code);
    QFETCH(QString, name);
    QCOMPARE(int(VirtualKeyCode(key)), code);
    QCOMPARE(VirtualKeyName(key), name);
}

void TestVirtualKey::everyKeyHasOneCode()
{
    // 103 ordinals are vkNone plus 102 real keys. The loop starts at 1 because vkNone's code 0 is
    // no key.
    QCOMPARE(VirtualKeyCount, 103);
    QSet<int> codes;
    for (int i = 1; i < VirtualKeyCount; ++i) {
        const int code = VirtualKeyCode(TVirtualKey(i));
        // Every real key's code must be non-zero and fit in a byte. The failure message names the
        // offending key.
        QVERIFY2(code > 0 && code <= 0xFF, qPrintable(VirtualKeyName(TVirtualKey(i))));
        // A repeated code would make the reverse lookup ambiguous, so the set catches duplicates
        // before the round trip is checked.
        QVERIFY2(!codes.contains(code), qPrintable(VirtualKeyName(TVirtualKey(i))));
        codes.insert(code);
        // Ordinal to code and back must give the same key for every one of the 102 keys.
        QCOMPARE(VirtualKeyOfCode(code), TVirtualKey(i));
    }
}

void TestVirtualKey::keyOfCode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<TVirtualKey>("key");
    QTest::newRow("F4") << 0x73 << vkF4;
    QTest::newRow("apps") << 0x5D << vkApps;
    // No key has code 0x2A (the execute row shows the gap), so the lookup gives vkNone.
    QTest::newRow("a gap in the codes") << 0x2A << vkNone;
    // 0x4000 is the Ctrl bit in a TShortCut. VirtualKeyOfCode takes the whole value without
    // masking it, so Ctrl+F4 finds no key.
    QTest::newRow("Ctrl+F4 carries modifier bits") << (0x73 | 0x4000) << vkNone;
    QTest::newRow("zero") << 0 << vkNone;
}

void TestVirtualKey::keyOfCode()
{
    QFETCH(int, code);
    QFETCH(TVirtualKey, key);
    // The int column is narrowed to quint16, the type VirtualKeyOfCode takes.
    QCOMPARE(VirtualKeyOfCode(quint16(code)), key);
}

void TestVirtualKey::hotKeyText_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<TVirtualKey>("key");
    QTest::addColumn<QString>("text");
    // The text lists modifiers in a fixed order, Ctrl, Alt, Shift, Win, each followed by '+', and
    // ends with the key's name. The order of the flags in the argument does not matter.
    QTest::newRow("the default") << int(moAlt) << vkZ << "Alt+Z";
    QTest::newRow("all four in order") << int(moShift | moControl | moAlt | moWin) << vkF12 << "Ctrl+Alt+Shift+Win+F12";
    QTest::newRow("Win alone") << int(moWin) << vkSpace << "Win+Space";
    QTest::newRow("no modifier") << 0 << vkNumpad5 << "Numpad5";
}

void TestVirtualKey::hotKeyText()
{
    QFETCH(int, modifiers);
    QFETCH(TVirtualKey, key);
    QFETCH(QString, text);
    QCOMPARE(HotKeyText(THotKeyModifiers(modifiers), key), text);
}

void TestVirtualKey::keyCombinations_data()
{
    // The back column is what the computed shortcut converts back to. It differs from the input
    // wherever the shortcut cannot hold part of the combination.
    QTest::addColumn<QKeyCombination>("combination");
    QTest::addColumn<int>("shortCut");
    QTest::addColumn<QKeyCombination>("back");
    // A TShortCut is the key code in the low byte with modifier bits above it: 0x8000 Alt, 0x4000
    // Ctrl, 0x2000 Shift. Alt+Z is therefore 0x5A | 0x8000 = 0x805A.
    QTest::newRow("Alt+Z") << QKeyCombination(Qt::AltModifier, Qt::Key_Z) << (0x5A | 0x8000)
                           << QKeyCombination(Qt::AltModifier, Qt::Key_Z);
    QTest::newRow("Ctrl+Shift+F4") << QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_F4)
                                   << (0x73 | 0x4000 | 0x2000)
                                   << QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_F4);
    // A keypad digit maps to its numpad code, vkNumpad0's 0x60 plus the digit, so 7 gives 0x67.
    // Converting back restores KeypadModifier.
    QTest::newRow("keypad digit") << QKeyCombination(Qt::KeypadModifier, Qt::Key_7) << 0x67
                                  << QKeyCombination(Qt::KeypadModifier, Qt::Key_7);
    QTest::newRow("keypad star") << QKeyCombination(Qt::KeypadModifier, Qt::Key_Asterisk) << 0x6A
                                 << QKeyCombination(Qt::KeypadModifier, Qt::Key_Asterisk);
    // Enter and Home on the keypad share their codes (0x0D, 0x24) with the main keyboard. The
    // shortcut cannot tell them apart, so converting back gives plain Return and Home.
    QTest::newRow("keypad Enter is Return") << QKeyCombination(Qt::KeypadModifier, Qt::Key_Enter) << 0x0D
                                            << QKeyCombination(Qt::Key_Return);
    QTest::newRow("keypad Home is Home") << QKeyCombination(Qt::KeypadModifier, Qt::Key_Home) << 0x24
                                         << QKeyCombination(Qt::Key_Home);
    QTest::newRow("menu key") << QKeyCombination(Qt::Key_Menu) << 0x5D << QKeyCombination(Qt::Key_Menu);
    // TShortCut has no bit for Meta, so the modifier is lost and A comes back alone.
    QTest::newRow("Meta is dropped") << QKeyCombination(Qt::MetaModifier, Qt::Key_A) << 0x41
                                     << QKeyCombination(Qt::Key_A);
    // Star is a key code only on the keypad. Off the keypad, and for letters outside A–Z, there is
    // no code, so the result is 0 and 0 converts back to an empty combination.
    QTest::newRow("star off the keypad is no key") << QKeyCombination(Qt::ShiftModifier, Qt::Key_Asterisk) << 0
                                                   << QKeyCombination();
    QTest::newRow("a letter outside A-Z") << QKeyCombination(Qt::Key_Eacute) << 0 << QKeyCombination();
}

void TestVirtualKey::keyCombinations()
{
    QFETCH(QKeyCombination, combination);
    QFETCH(int, shortCut);
    QFETCH(QKeyCombination, back);
    // The back conversion starts from the expected shortcut, not the computed one, so a failure in
    // one direction cannot hide one in the other.
    QCOMPARE(int(KeyCombinationToShortCut(combination)), shortCut);
    QCOMPARE(ShortCutToKeyCombination(TShortCut(shortCut)), back);
}

// The functions under test need no application object, hence the app-less main.
QTEST_APPLESS_MAIN(TestVirtualKey)
#include "tst_VirtualKey.moc"
