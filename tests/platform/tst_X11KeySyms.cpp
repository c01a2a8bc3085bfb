/*
 * Checks how X11KeySym maps each TVirtualKey to an X keysym, comparing results by the name
 * XKeysymToString gives them rather than by raw number. keySym covers chosen keys from a table,
 * where an empty name means the keysym must be 0. everyKeyHasItsOwnKeySym walks every key ordinal,
 * requiring a named keysym not shared with any other key, then checks that letters and function
 * keys run in order.
 */
#include "VirtualKey.h"
#include "platform/x11/X11KeySyms.h"

#include <QtTest>

// X11 headers last: their macros clash with Qt's names.
#include <X11/Xlib.h>

// Lets the data columns and QFETCH carry TVirtualKey values.
Q_DECLARE_METATYPE(TVirtualKey)

// Every hotkey key has the X keysym of the same key, checked by the names
// the X library gives them.
class TestX11KeySyms : public QObject {
    Q_OBJECT
private slots:
    void keySym_data();
    void keySym();
    void everyKeyHasItsOwnKeySym();
};

void TestX11KeySyms::keySym_data()
{
    QTest::addColumn<TVirtualKey>("key");
    QTest::addColumn<QString>("name");
    QTest::newRow("none") << vkNone << "";
    QTest::newRow("cancel") << vkCancel << "Cancel";
    QTest::newRow("back") << vkBack << "BackSpace";
    QTest::newRow("tab") << vkTab << "Tab";
    QTest::newRow("clear") << vkClear << "Clear";
    QTest::newRow("return") << vkReturn << "Return";
    QTest::newRow("pause") << vkPause << "Pause";
    QTest::newRow("caps lock") << vkCapital << "Caps_Lock";
    QTest::newRow("escape") << vkEscape << "Escape";
    QTest::newRow("space") << vkSpace << "space";
    QTest::newRow("page up") << vkPrior << "Prior";
    QTest::newRow("page down") << vkNext << "Next";
    QTest::newRow("end") << vkEnd << "End";
    QTest::newRow("home") << vkHome << "Home";
    QTest::newRow("left") << vkLeft << "Left";
    QTest::newRow("down") << vkDown << "Down";
    QTest::newRow("select") << vkSelect << "Select";
    QTest::newRow("execute") << vkExecute << "Execute";
    QTest::newRow("print screen") << vkSnapshot << "Print";
    QTest::newRow("insert") << vkInsert << "Insert";
    QTest::newRow("delete") << vkDelete << "Delete";
    QTest::newRow("help") << vkHelp << "Help";
    QTest::newRow("digit") << vk7 << "7";
    QTest::newRow("letters as lower case") << vkZ << "z";
    QTest::newRow("keypad digit") << vkNumpad0 << "KP_0";
    QTest::newRow("keypad multiply") << vkMultiply << "KP_Multiply";
    QTest::newRow("keypad add") << vkAdd << "KP_Add";
    QTest::newRow("keypad separator") << vkSeparator << "KP_Separator";
    QTest::newRow("keypad subtract") << vkSubtract << "KP_Subtract";
    QTest::newRow("keypad decimal") << vkDecimal << "KP_Decimal";
    QTest::newRow("keypad divide") << vkDivide << "KP_Divide";
    QTest::newRow("F1") << vkF1 << "F1";
    QTest::newRow("F24") << vkF24 << "F24";
    QTest::newRow("num lock") << vkNumlock << "Num_Lock";
    QTest::newRow("scroll lock") << vkScroll << "Scroll_Lock";
    QTest::newRow("apps is the menu key") << vkApps << "Menu";
    // An ordinal outside the named keys, expected to map to 0 as vkNone does.
    QTest::newRow("ordinal past the last") << TVirtualKey(103) << "";
}

void TestX11KeySyms::keySym()
{
    QFETCH(TVirtualKey, key);
    QFETCH(QString, name);
    const quint32 sym = X11KeySym(key);
    // A zero keysym has no name to compare, so the number itself is checked.
    if (name.isEmpty()) {
        QCOMPARE(sym, 0u);
        return;
    }
    // An unknown keysym makes XKeysymToString return null, which becomes an empty string and fails
    // against any expected name.
    QCOMPARE(QString::fromLatin1(XKeysymToString(sym)), name);
}

void TestX11KeySyms::everyKeyHasItsOwnKeySym()
{
    QSet<quint32> seen;
    // Starts at 1 because ordinal 0 is vkNone, whose keysym is 0 by the table above.
    for (int i = 1; i < VirtualKeyCount; ++i) {
        const quint32 sym = X11KeySym(TVirtualKey(i));
        QVERIFY2(sym != 0 && XKeysymToString(sym), qPrintable(VirtualKeyName(TVirtualKey(i))));
        // The set of keysyms seen so far catches two keys sharing one keysym, and the message
        // names the second of them.
        QVERIFY2(!seen.contains(sym), qPrintable(VirtualKeyName(TVirtualKey(i))));
        seen.insert(sym);
    }
    // Letters and digits run in order, as the keys do.
    for (int i = 0; i < 26; ++i)
        QCOMPARE(X11KeySym(TVirtualKey(vkA + i)), quint32('a' + i));
    // Function keys are checked by name, so i = 23 must give "F24".
    for (int i = 0; i < 24; ++i)
        QCOMPARE(QString::fromLatin1(XKeysymToString(X11KeySym(TVirtualKey(vkF1 + i)))), QStringLiteral("F%1").arg(i + 1));
}

// No application object is made: only keysym lookups run here.
QTEST_APPLESS_MAIN(TestX11KeySyms)
#include "tst_X11KeySyms.moc"
