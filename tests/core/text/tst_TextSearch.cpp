#include <QtTest>

#include "text/TextSearch.h"

namespace {

// Options written as letters: D down, C match case, W whole word.
TStringSearchOptions Options(const QString &letters)
{
    TStringSearchOptions options;
    if (letters.contains(u'D'))
        options |= soDown;
    if (letters.contains(u'C'))
        options |= soMatchCase;
    if (letters.contains(u'W'))
        options |= soWholeWord;
    return options;
}

// Characters outside the Basic Multilingual Plane, two code units each.
const QString Grin = QString::fromUcs4(U"\U0001F600");
const QString DeseretSmallLongI = QString::fromUcs4(U"\U00010428");
const QString DeseretCapitalLongI = QString::fromUcs4(U"\U00010400");

} // namespace

class TestTextSearch : public QObject {
    Q_OBJECT
private slots:
    void searchText_data();
    void searchText();
    void replaceText_data();
    void replaceText();
    void upperCaseKeepsPositions_data();
    void upperCaseKeepsPositions();
    void searchTextActive_data();
    void searchTextActive();
    void matchPositions_data();
    void matchPositions();
};

void TestTextSearch::searchText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("position");  // 1-based, 0: none

    QTest::newRow("whole word skips ab inside xab") << "xab ab" << 0 << 0 << "DW" << "ab" << 5;
    QTest::newRow("without whole word the first ab") << "xab ab" << 0 << 0 << "D" << "ab" << 2;
    QTest::newRow("underscore separates words") << "ab_c" << 0 << 0 << "DW" << "ab" << 1;
    QTest::newRow("a letter before is part of the word") << "ab_c" << 0 << 0 << "DW" << "b" << 0;
    QTest::newRow("a digit after is part of the word") << "ab1 ab" << 0 << 0 << "DW" << "ab" << 5;
    QTest::newRow("Chinese characters separate words") << "中ab文" << 0 << 0 << "DW" << "ab" << 2;
    QTest::newRow("dotless i separates though its upper case is I") << "\u0131d" << 0 << 0 << "DW" << "d" << 2;

    QTest::newRow("down starts after the selection") << "abab" << 0 << 2 << "D" << "ab" << 3;
    QTest::newRow("down from the last match finds nothing") << "abab" << 2 << 2 << "D" << "ab" << 0;
    QTest::newRow("down, the last candidate just fits") << "abc" << 1 << 0 << "D" << "bc" << 2;
    QTest::newRow("up at the start of the text") << "abc" << 0 << 0 << "" << "abc" << 0;
    QTest::newRow("up from the end") << "abab" << 4 << 0 << "" << "ab" << 3;
    QTest::newRow("up ends where the selection starts") << "abab" << 2 << 2 << "" << "ab" << 1;
    QTest::newRow("up, a match may not cross the caret") << "abab" << 3 << 0 << "" << "ab" << 1;
    QTest::newRow("up, whole word skips nearer joined match") << "ab xab" << 6 << 0 << "W" << "ab" << 1;

    QTest::newRow("case ignored by default") << "ABC abc" << 0 << 0 << "D" << "abc" << 1;
    QTest::newRow("match case") << "ABC abc" << 0 << 0 << "DC" << "abc" << 5;
    QTest::newRow("Greek upper case") << "x ΑΒΓ" << 0 << 0 << "D" << "αβγ" << 3;
    QTest::newRow("sharp s is not SS") << "STRASSE straße" << 0 << 0 << "D" << "STRAßE" << 9;

    QTest::newRow("surrogate pair, first") << "a" + Grin + "b" + Grin << 0 << 0 << "D" << Grin << 2;
    QTest::newRow("surrogate pair, after the selected one") << "a" + Grin + "b" + Grin << 1 << 2 << "D" << Grin << 5;
    QTest::newRow("surrogate pair, up from the end") << "a" + Grin + "b" + Grin << 6 << 0 << "" << Grin << 5;
    QTest::newRow("surrogate pairs separate words") << Grin + "ab" + Grin << 0 << 0 << "DW" << "ab" << 3;
    QTest::newRow("surrogate pair upper case") << "x" + DeseretSmallLongI << 0 << 0 << "D" << DeseretCapitalLongI << 2;
    QTest::newRow("surrogate pair, match case") << "x" + DeseretSmallLongI << 0 << 0 << "DC" << DeseretCapitalLongI
                                                << 0;

    QTest::newRow("empty pattern") << "abc" << 0 << 0 << "D" << "" << 0;
    QTest::newRow("empty text") << "" << 0 << 0 << "D" << "a" << 0;
    QTest::newRow("pattern longer than text") << "ab" << 0 << 0 << "D" << "abc" << 0;
    QTest::newRow("selection beyond the text") << "abc" << 3 << 1 << "D" << "a" << 0;
}

void TestTextSearch::searchText()
{
    QFETCH(QString, text);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, options);
    QFETCH(QString, pattern);
    QFETCH(int, position);
    QCOMPARE(SearchText(text, selStart, selLength, Options(options), pattern), position);
}

void TestTextSearch::replaceText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("result");

    QTest::newRow("inserted text is not searched again") << "aaa" << "a" << "aa" << "" << "aaaaaa";
    QTest::newRow("matches do not overlap") << "aaaaa" << "aa" << "b" << "" << "bba";
    QTest::newRow("no occurrence") << "abc" << "x" << "y" << "" << "abc";
    QTest::newRow("case ignored") << "Ab ab AB" << "ab" << "x" << "" << "x x x";
    QTest::newRow("match case") << "Ab ab AB" << "ab" << "x" << "C" << "Ab x AB";
    QTest::newRow("whole word") << "xab ab ab_c 中ab文" << "ab" << "Z" << "W" << "xab Z Z_c 中Z文";
    QTest::newRow("direction plays no part") << "a-a" << "a" << "b" << "" << "b-b";
    QTest::newRow("empty replacement deletes") << "a, b, c" << ", " << "" << "" << "abc";
    QTest::newRow("empty pattern") << "abc" << "" << "x" << "" << "abc";
    QTest::newRow("line breaks in pattern and replacement") << "a\r\nb\r\nc" << "\r\n" << " " << "" << "a b c";
    QTest::newRow("surrogate pairs") << Grin + "x" + Grin << Grin << ":)" << "" << ":)x:)";
    QTest::newRow("upper case of a surrogate pair") << DeseretSmallLongI + DeseretCapitalLongI << DeseretCapitalLongI
                                                    << "I" << "" << "II";
}

void TestTextSearch::replaceText()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QString, replacement);
    QFETCH(QString, options);
    QFETCH(QString, result);
    QCOMPARE(ReplaceText(text, pattern, replacement, Options(options)), result);
    QCOMPARE(ReplaceText(text, pattern, replacement, Options(options) | soDown), result);
}

void TestTextSearch::upperCaseKeepsPositions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("upper");
    QTest::newRow("ASCII") << "abc XYZ 09_" << "ABC XYZ 09_";
    QTest::newRow("Latin with marks") << "éàü" << "ÉÀÜ";
    QTest::newRow("sharp s keeps its length") << "straße" << "STRAßE";
    QTest::newRow("title case digraph") << "ǆ" << "Ǆ";
    QTest::newRow("Chinese and kana unchanged") << "中文かな" << "中文かな";
    QTest::newRow("full-width Latin") << "ａｂｃ" << "ＡＢＣ";
    QTest::newRow("circled Latin") << "ⓐ" << "Ⓐ";
    QTest::newRow("surrogate pair mapped as one character") << "a" + DeseretSmallLongI << "A" + DeseretCapitalLongI;
    QTest::newRow("emoji unchanged") << Grin << Grin;
    QTest::newRow("lone surrogates unchanged") << QString(QChar(0xD800)) + "a" + QChar(0xDC00)
                                               << QString(QChar(0xD800)) + "A" + QChar(0xDC00);
}

void TestTextSearch::upperCaseKeepsPositions()
{
    QFETCH(QString, text);
    QFETCH(QString, upper);
    const QString result = UpperCaseText(text);
    QCOMPARE(result, upper);
    QCOMPARE(result.size(), text.size());
}

void TestTextSearch::searchTextActive_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("active");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("one blank") << " " << false;
    QTest::newRow("blanks and control characters") << " \t\r\n\x01" << false;
    QTest::newRow("blank before a letter") << " x" << true;
    QTest::newRow("Chinese") << "中" << true;
}

void TestTextSearch::searchTextActive()
{
    QFETCH(QString, field);
    QFETCH(bool, active);
    QCOMPARE(IsSearchTextActive(field), active);
}

void TestTextSearch::matchPositions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("position");  // from for MatchPos, limit for LastMatchBefore
    QTest::addColumn<int>("next");
    QTest::addColumn<int>("previous");
    QTest::newRow("from the start") << "ABCABC" << "BC" << 1 << 2 << 0;
    QTest::newRow("at the position itself") << "ABCABC" << "BC" << 2 << 2 << 0;
    QTest::newRow("between matches") << "ABCABC" << "BC" << 3 << 5 << 2;
    QTest::newRow("after the last match") << "ABCABC" << "BC" << 6 << 0 << 5;
    QTest::newRow("past the end") << "ABCABC" << "BC" << 99 << 0 << 5;
    QTest::newRow("overlapping occurrences count") << "AAAA" << "AA" << 4 << 0 << 3;
    QTest::newRow("overlapping, limit inside") << "AAAA" << "AA" << 3 << 3 << 2;
    QTest::newRow("nothing before position 1") << "AAAA" << "AA" << 1 << 1 << 0;
    QTest::newRow("blank pattern matched as typed") << "A B" << " B" << 1 << 2 << 0;
    QTest::newRow("empty pattern") << "ABC" << "" << 1 << 0 << 0;
    QTest::newRow("pattern longer than text") << "AB" << "ABC" << 1 << 0 << 0;
}

void TestTextSearch::matchPositions()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(int, position);
    QFETCH(int, next);
    QFETCH(int, previous);
    QCOMPARE(MatchPos(text, pattern, position), next);
    QCOMPARE(LastMatchBefore(text, pattern, position), previous);
}

QTEST_GUILESS_MAIN(TestTextSearch)
#include "tst_TextSearch.moc"
