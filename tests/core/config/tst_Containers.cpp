/*
 * Checks the sorted map TMap, the property list TPropertyList, and the comma-text helpers that
 * turn a string list into one line and back. Each map is built with a comparison function, and the
 * tests read its order back through Count and GetItems. TPropertyList behaves like a map whose
 * names compare with ASCII-only case folding, and PropString and SetPropString carry it through
 * comma text. The data-driven cases pair a _data slot that adds rows with a slot that reads them
 * through QFETCH.
 */
#include "config/CommaText.h"
#include "config/ContainerError.h"
#include "config/Map.h"
#include "config/PropertyList.h"

#include <QtTest>

class TestContainers : public QObject {
    Q_OBJECT
private slots:
    void mapKeepsKeysSorted();
    void mapAddRefusesPresentKey();
    void mapInsertionPoint_data();
    void mapInsertionPoint();
    void mapGetValueLeavesOutValueWhenMissing();
    void mapGetItemsOutOfRangeFails();
    void mapThreadSafeLocksReentrantly();
    void propertyListIgnoresAsciiCase();
    void propertyListNameOrder();
    void propertyListRefusesNameWithEquals();
    void commaTextWrite_data();
    void commaTextWrite();
    void commaTextRead_data();
    void commaTextRead();
    void commaTextRoundTrip_data();
    void commaTextRoundTrip();
    void propStringRoundTrip();
    void propStringFirstOccurrenceWins();
};

namespace {

// QString::compare is ordinal and case-sensitive, and it returns a negative, zero or positive int,
// which is the comparator shape TMap is built with.
int compareStrings(const QString &a, const QString &b)
{
    return QString::compare(a, b);
}

// Reads keys by index, so the list shows the map's internal order rather than the order of
// insertion.
QStringList keysOf(TMap<QString, int> &map)
{
    QStringList keys;
    for (int i = 0; i < map.Count(); ++i)
        keys << map.GetItems(i).Key;
    return keys;
}

} // namespace

// Each value is its insertion index, which ties every key back to its input slot. For example, "m"
// goes in first with value 0, and in the sorted order a,b,c,m,n,q,x,z its IndexOf must be 3.
void TestContainers::mapKeepsKeysSorted()
{
    TMap<QString, int> map(compareStrings);
    const QStringList input{"m", "c", "x", "a", "q", "b", "z", "n"};
    for (int i = 0; i < input.size(); ++i)
        QVERIFY(map.Add(input.at(i), i));
    QStringList sorted = input;
    sorted.sort();
    QCOMPARE(keysOf(map), sorted);
    for (int i = 0; i < input.size(); ++i) {
        int value = -1;
        QVERIFY(map.GetValue(input.at(i), value));
        QCOMPARE(value, i);
        QCOMPARE(map.IndexOf(input.at(i)), sorted.indexOf(input.at(i)));
    }
    QCOMPARE(map.IndexOf("absent"), -1);
}

void TestContainers::mapAddRefusesPresentKey()
{
    TMap<QString, int> map(compareStrings);
    QVERIFY(map.Add("k", 1));
    // Add refuses a duplicate and returns false, and the first value (1) stays in place.
    QVERIFY(!map.Add("k", 2));
    int v = 0;
    QVERIFY(map.GetValue("k", v));
    QCOMPARE(v, 1);
    // SetValues overwrites an existing key instead of refusing it, and it adds no entry, so Count
    // stays 1.
    map.SetValues("k", 3);
    QVERIFY(map.GetValue("k", v));
    QCOMPARE(v, 3);
    QCOMPARE(map.Count(), 1);
    map.Clear();
    QCOMPARE(map.Count(), 0);
}

void TestContainers::mapInsertionPoint_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("point");
    QTest::newRow("empty map inserts at 0") << QStringList{} << "a" << 0;
    QTest::newRow("before the only key") << QStringList{"m"} << "a" << 0;
    QTest::newRow("after the only key") << QStringList{"m"} << "z" << 1;
    QTest::newRow("between two") << QStringList{"a", "c"} << "b" << 1;
    QTest::newRow("after the last") << QStringList{"a", "b", "c"} << "d" << 3;
    // A present key yields its own index rather than the slot after it: "b" in a,b,c gives 1.
    QTest::newRow("present key gives its position") << QStringList{"a", "b", "c"} << "b" << 1;
}

void TestContainers::mapInsertionPoint()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, key);
    QFETCH(int, point);
    TMap<QString, int> map(compareStrings);
    for (const QString &k : keys)
        map.Add(k, 0);
    QCOMPARE(map.InsertionPoint(key), point);
}

void TestContainers::mapGetValueLeavesOutValueWhenMissing()
{
    TMap<QString, int> map(compareStrings);
    int value = 42;
    // On a miss, the out-parameter must keep its prior value of 42.
    QVERIFY(!map.GetValue("x", value));
    QCOMPARE(value, 42);
}

void TestContainers::mapGetItemsOutOfRangeFails()
{
    TMap<QString, int> map(compareStrings);
    map.Add("a", 1);
    // Index 1 equals Count and is already out of range, just like -1.
    QVERIFY_THROWS_EXCEPTION(EContainerError, map.GetItems(1));
    QVERIFY_THROWS_EXCEPTION(EContainerError, map.GetItems(-1));
}

void TestContainers::mapThreadSafeLocksReentrantly()
{
    TMap<QString, int> map(compareStrings);
    QVERIFY(!map.ThreadSafe());
    map.SetThreadSafe(true);
    QVERIFY(map.ThreadSafe());
    map.Lock();
    QVERIFY(map.Add("a", 1));  // takes the lock again on the same thread
    map.Unlock();
    // A failing operation releases its lock as well.
    QVERIFY_THROWS_EXCEPTION(EContainerError, map.GetItems(5));
    std::atomic<bool> added{false};
    // If the throwing GetItems had left the lock held, this Add on another thread would block and
    // the 5-second wait would fail.
    QThread *other = QThread::create([&] { added = map.Add("b", 2); });
    other->start();
    QVERIFY(other->wait(5000));
    delete other;
    QVERIFY(added);
    map.SetThreadSafe(false);
    QVERIFY(!map.ThreadSafe());
}

// The first spelling is kept as the key. A later Add with different case replaces the value
// instead of adding an entry, which differs from TMap::Add.
void TestContainers::propertyListIgnoresAsciiCase()
{
    TPropertyList list;
    list.Add("FontName", "A");
    list.SetValues("FONTNAME", "B");
    list.Add("fontname", "C");
    QCOMPARE(list.Count(), 1);
    QCOMPARE(list.GetItems(0).Key, QString("FontName"));
    QString value;
    QVERIFY(list.GetValue("fOnTnAmE", value));
    QCOMPARE(value, QString("C"));
    // Only ASCII letters fold: these are different names.
    list.Add("É", "1");
    // É and é differ only outside ASCII, so each becomes its own entry and Count rises to 3.
    list.Add("é", "2");
    QCOMPARE(list.Count(), 3);
}

// "ab" precedes "a_" because the folded b sorts below '_'. "A" and "ab" tie on their first folded
// letter, and the shorter name comes first.
void TestContainers::propertyListNameOrder()
{
    TPropertyList list;
    for (const char *name : {"b", "A", "c", "ab", "a_", "中文", "Z"})
        list.Add(QString::fromUtf8(name), QString());
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
        names << list.GetItems(i).Key;
    // '_' (0x5F) sorts after the folded letters, Chinese after everything.
    QCOMPARE(names, (QStringList{"A", "ab", "a_", "b", "c", "Z", QString::fromUtf8("中文")}));
}

void TestContainers::propertyListRefusesNameWithEquals()
{
    TPropertyList list;
    list.Add("x", "1");
    try {
        list.SetValues("a=b", "v");
        QFAIL("no error raised");
    } catch (const EContainerError &e) {
        // The error message quotes the offending name, and the list is left unchanged.
        QCOMPARE(e.Message(), QString("Invalid name in property list (a=b)"));
    }
    QCOMPARE(list.Count(), 1);
    // A value may hold "=".
    list.SetValues("x", "a=b");
    QString v;
    QVERIFY(list.GetValue("x", v));
    QCOMPARE(v, QString("a=b"));
}

// The writer quotes an item that holds a blank, a comma, a quote or a control character, and it
// doubles any inner quotes. Non-ASCII text stays bare.
void TestContainers::commaTextWrite_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty list") << QStringList{} << "";
    // A lone empty item is written as two quotes, because bare empty text reads back as an empty
    // list (see the "empty text" read row).
    QTest::newRow("one empty item") << QStringList{""} << "\"\"";
    QTest::newRow("plain items") << QStringList{"a", "b"} << "a,b";
    QTest::newRow("space quotes") << QStringList{"a b", "c"} << "\"a b\",c";
    QTest::newRow("comma quotes") << QStringList{"a,b"} << "\"a,b\"";
    QTest::newRow("quote doubled") << QStringList{"say \"hi\""} << "\"say \"\"hi\"\"\"";
    QTest::newRow("control char quotes") << QStringList{"a\tb"} << "\"a\tb\"";
    QTest::newRow("empty item between") << QStringList{"a", "", "b"} << "a,,b";
    QTest::newRow("chinese unquoted") << QStringList{QString::fromUtf8("剪贴板")} << QString::fromUtf8("剪贴板");
}

void TestContainers::commaTextWrite()
{
    QFETCH(QStringList, items);
    QFETCH(QString, text);
    QCOMPARE(ListToCommaText(items), text);
}

// The reader skips blanks before an item, ends an unquoted item at a blank or comma, and lets an
// unterminated quote take the rest of the text.
void TestContainers::commaTextRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("empty text") << "" << QStringList{};
    QTest::newRow("blanks only") << "  \t " << QStringList{};
    QTest::newRow("leading blanks skipped") << "   a,b" << QStringList{"a", "b"};
    // For an unquoted item, a blank works as a separator, so "a b" yields two items.
    QTest::newRow("unquoted stops at blank") << "a b" << QStringList{"a", "b"};
    QTest::newRow("trailing comma adds empty item") << "a," << QStringList{"a", ""};
    QTest::newRow("empty between commas") << "a,,b" << QStringList{"a", "", "b"};
    QTest::newRow("blanks after comma skipped") << "a,   b" << QStringList{"a", "b"};
    QTest::newRow("quoted keeps line breaks") << "\"x\r\ny\",z" << QStringList{"x\r\ny", "z"};
    QTest::newRow("doubled quote") << "\"a\"\"b\"" << QStringList{"a\"b"};
    QTest::newRow("unterminated quote takes the rest") << "\"abc, d" << QStringList{"abc, d"};
    QTest::newRow("two quotes are one empty item") << "\"\"" << QStringList{""};
}

void TestContainers::commaTextRead()
{
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    QCOMPARE(CommaTextToList(text), items);
}

// These items need quoting to survive: leading and trailing blanks, commas, quotes, line breaks,
// tabs and empty items.
void TestContainers::commaTextRoundTrip_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::newRow("awkward characters")
        << QStringList{"a,b", " lead", "trail ", "q\"q", "line\r\nbreak", "", "tab\t"};
    QTest::newRow("two empty items") << QStringList{"", ""};
    QTest::newRow("leading empty item") << QStringList{"", "a"};
    // The full-width comma "，" is not the ASCII comma, so it must not split the item.
    QTest::newRow("chinese and symbols") << QStringList{QString::fromUtf8("中文，标点"), "=;[]"};
}

void TestContainers::commaTextRoundTrip()
{
    QFETCH(QStringList, items);
    QCOMPARE(CommaTextToList(ListToCommaText(items)), items);
}

void TestContainers::propStringRoundTrip()
{
    TPropertyList list;
    // An empty name with an empty value still renders as a single "=".
    list.Add("", "");
    QCOMPARE(list.PropString(), QString("="));

    TPropertyList source;
    source.Add("comma", "a,b");
    source.Add("space", "a b");
    source.Add("quote", "\"q\"");
    source.Add("break", "1\r\n2");
    source.Add("eq", "x=y");
    TPropertyList copy;
    copy.SetPropString(source.PropString());
    QCOMPARE(copy.Count(), source.Count());
    for (int i = 0; i < source.Count(); ++i) {
        const auto pair = source.GetItems(i);
        QString value;
        QVERIFY2(copy.GetValue(pair.Key, value), qPrintable(pair.Key));
        QCOMPARE(value, pair.Value);
    }
}

// SetPropString replaces the whole content, so "old" disappears. "A=2" is dropped because it
// matches "a" and the first occurrence wins. "b" with no '=' gets an empty value. The text splits
// only at the first '=', so c holds "3=4". That leaves three entries.
void TestContainers::propStringFirstOccurrenceWins()
{
    TPropertyList list;
    list.Add("old", "gone");
    list.SetPropString("a=1,A=2,b,c=3=4");
    QCOMPARE(list.Count(), 3);
    QString v;
    QVERIFY(!list.GetValue("old", v));
    QVERIFY(list.GetValue("a", v));
    QCOMPARE(v, QString("1"));
    QVERIFY(list.GetValue("b", v));
    QCOMPARE(v, QString());
    QVERIFY(list.GetValue("c", v));
    QCOMPARE(v, QString("3=4"));
}

// Runs the tests without a GUI. The moc include supplies the meta-object for a Q_OBJECT class
// declared in a .cpp file.
QTEST_GUILESS_MAIN(TestContainers)
#include "tst_Containers.moc"
