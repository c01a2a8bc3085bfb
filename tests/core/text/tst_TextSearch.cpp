/*
 * Tests the text search helpers with Qt Test's data-driven slots: each *_data slot fills named
 * columns with rows, and its partner slot fetches one row at a time and compares the helper's
 * result. Options are given as letter strings and turned into flags by Options. Every position
 * these helpers return is 1-based, with 0 meaning no match. The last test checks TCaselessPattern
 * against MatchPos and LastMatchBefore on upper-cased copies, using random texts from a fixed seed
 * so that any failure repeats.
 */
#include <QtTest>

#include "text/CaselessPattern.h"
#include "text/TextSearch.h"

#include <QRandomGenerator>

namespace {

// Options written as letters: D down, C match case, W whole word.
TStringSearchOptions Options(const QString &letters)
{
    // Starts with no flags, so an empty string means searching up, ignoring case and not requiring
    // whole words, as the "up" rows rely on.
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
    void caselessPattern_data();
    void caselessPattern();
    void caselessPatternAgreesWithUpperCaseCopies();
};

void TestTextSearch::searchText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("position");  // 1-based, 0: none

    // "xab" is rejected because x joins it, and the next "ab" starts at index 4, which is reported
    // as 5.
    QTest::newRow("whole word skips ab inside xab") << "xab ab" << 0 << 0 << "DW" << "ab" << 5;
    QTest::newRow("without whole word the first ab") << "xab ab" << 0 << 0 << "D" << "ab" << 2;
    // An underscore counts as a separator here, so "ab" in "ab_c" is a whole word at 1.
    QTest::newRow("underscore separates words") << "ab_c" << 0 << 0 << "DW" << "ab" << 1;
    QTest::newRow("a letter before is part of the word") << "ab_c" << 0 << 0 << "DW" << "b" << 0;
    QTest::newRow("a digit after is part of the word") << "ab1 ab" << 0 << 0 << "DW" << "ab" << 5;
    QTest::newRow("Chinese characters separate words") << "中ab文" << 0 << 0 << "DW" << "ab" << 2;
    // The row expects the dotless i (U+0131) to count as a separator before "d", so d is found at
    // index 1, reported as 2.
    QTest::newRow("dotless i separates though its upper case is I") << "\u0131d" << 0 << 0 << "DW" << "d" << 2;

    // A down search starts after the selection: 0+2=2, and "ab" at index 2 is reported as 3.
    QTest::newRow("down starts after the selection") << "abab" << 0 << 2 << "D" << "ab" << 3;
    QTest::newRow("down from the last match finds nothing") << "abab" << 2 << 2 << "D" << "ab" << 0;
    // From the caret at 1, "bc" ends exactly at the end of the text and is still accepted.
    QTest::newRow("down, the last candidate just fits") << "abc" << 1 << 0 << "D" << "bc" << 2;
    QTest::newRow("up at the start of the text") << "abc" << 0 << 0 << "" << "abc" << 0;
    // An up search from 4 finds the last "ab", at index 2, reported as 3.
    QTest::newRow("up from the end") << "abab" << 4 << 0 << "" << "ab" << 3;
    // Searching up with the selection 2..4, a match must end by selStart 2, so only index 0
    // (reported 1) qualifies.
    QTest::newRow("up ends where the selection starts") << "abab" << 2 << 2 << "" << "ab" << 1;
    // The "ab" at index 2 would end at 4, past the caret at 3, so the search falls back to 1.
    QTest::newRow("up, a match may not cross the caret") << "abab" << 3 << 0 << "" << "ab" << 1;
    QTest::newRow("up, whole word skips nearer joined match") << "ab xab" << 6 << 0 << "W" << "ab" << 1;

    QTest::newRow("case ignored by default") << "ABC abc" << 0 << 0 << "D" << "abc" << 1;
    QTest::newRow("match case") << "ABC abc" << 0 << 0 << "DC" << "abc" << 5;
    QTest::newRow("Greek upper case") << "x ΑΒΓ" << 0 << 0 << "D" << "αβγ" << 3;
    // Upper-casing keeps ß as it is, so "STRASSE" is not a match, and "straße" at index 8 gives 9.
    QTest::newRow("sharp s is not SS") << "STRASSE straße" << 0 << 0 << "D" << "STRAßE" << 9;

    QTest::newRow("surrogate pair, first") << "a" + Grin + "b" + Grin << 0 << 0 << "D" << Grin << 2;
    // Positions count UTF-16 units: with the first Grin selected (1..3), the next one is at index
    // 4, reported as 5.
    QTest::newRow("surrogate pair, after the selected one") << "a" + Grin + "b" + Grin << 1 << 2 << "D" << Grin << 5;
    QTest::newRow("surrogate pair, up from the end") << "a" + Grin + "b" + Grin << 6 << 0 << "" << Grin << 5;
    QTest::newRow("surrogate pairs separate words") << Grin + "ab" + Grin << 0 << 0 << "DW" << "ab" << 3;
    QTest::newRow("surrogate pair upper case") << "x" + DeseretSmallLongI << 0 << 0 << "D" << DeseretCapitalLongI << 2;
    // With match case the capital pattern does not equal the small letter, so nothing is found.
    QTest::newRow("surrogate pair, match case") << "x" + DeseretSmallLongI << 0 << 0 << "DC" << DeseretCapitalLongI
                                                << 0;

    QTest::newRow("empty pattern") << "abc" << 0 << 0 << "D" << "" << 0;
    QTest::newRow("empty text") << "" << 0 << 0 << "D" << "a" << 0;
    QTest::newRow("pattern longer than text") << "ab" << 0 << 0 << "D" << "abc" << 0;
    // A selection starting past the end of the text yields 0.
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

    // Replaced text is not scanned again: each of the three a's becomes aa, giving six.
    QTest::newRow("inserted text is not searched again") << "aaa" << "a" << "aa" << "" << "aaaaaa";
    // Matches are taken left to right without overlap: aa, aa, then a leftover a gives "bba".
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
    // Each row runs with and without soDown, so replacement must give the same result in either
    // direction.
    QCOMPARE(ReplaceText(text, pattern, replacement, Options(options) | soDown), result);
}

void TestTextSearch::upperCaseKeepsPositions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("upper");
    QTest::newRow("ASCII") << "abc XYZ 09_" << "ABC XYZ 09_";
    QTest::newRow("Latin with marks") << "éàü" << "ÉÀÜ";
    // UpperCaseText keeps ß rather than expanding it to SS, so the length is preserved.
    QTest::newRow("sharp s keeps its length") << "straße" << "STRAßE";
    QTest::newRow("title case digraph") << "ǆ" << "Ǆ";
    QTest::newRow("Chinese and kana unchanged") << "中文かな" << "中文かな";
    QTest::newRow("full-width Latin") << "ａｂｃ" << "ＡＢＣ";
    QTest::newRow("circled Latin") << "ⓐ" << "Ⓐ";
    // The surrogate pair is upper-cased as one code point, and its two units are replaced by the
    // capital's two units.
    QTest::newRow("surrogate pair mapped as one character") << "a" + DeseretSmallLongI << "A" + DeseretCapitalLongI;
    QTest::newRow("emoji unchanged") << Grin << Grin;
    // Unpaired surrogates pass through unchanged, while the letter between them is still mapped.
    QTest::newRow("lone surrogates unchanged") << QString(QChar(0xD800)) + "a" + QChar(0xDC00)
                                               << QString(QChar(0xD800)) + "A" + QChar(0xDC00);
}

void TestTextSearch::upperCaseKeepsPositions()
{
    QFETCH(QString, text);
    QFETCH(QString, upper);
    const QString result = UpperCaseText(text);
    QCOMPARE(result, upper);
    // The equal length lets positions found in the upper-cased copy be used in the original text.
    QCOMPARE(result.size(), text.size());
}

void TestTextSearch::searchTextActive_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("active");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("one blank") << " " << false;
    // The rows expect a field made only of blanks and control characters to be inactive.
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
    // From 1, "BC" is next at 2. With limit 1, no match starts before it, so previous is 0.
    QTest::newRow("from the start") << "ABCABC" << "BC" << 1 << 2 << 0;
    // MatchPos accepts a match at its start position, but LastMatchBefore needs a start strictly
    // before the limit, so limit 2 gives 0.
    QTest::newRow("at the position itself") << "ABCABC" << "BC" << 2 << 2 << 0;
    QTest::newRow("between matches") << "ABCABC" << "BC" << 3 << 5 << 2;
    QTest::newRow("after the last match") << "ABCABC" << "BC" << 6 << 0 << 5;
    QTest::newRow("past the end") << "ABCABC" << "BC" << 99 << 0 << 5;
    // Overlapping starts count: "AA" occurs at 1, 2 and 3, and limit 4 gives 3.
    QTest::newRow("overlapping occurrences count") << "AAAA" << "AA" << 4 << 0 << 3;
    // With limit 3, the match at 3 is excluded for LastMatchBefore but found by MatchPos from 3.
    QTest::newRow("overlapping, limit inside") << "AAAA" << "AA" << 3 << 3 << 2;
    QTest::newRow("nothing before position 1") << "AAAA" << "AA" << 1 << 1 << 0;
    // The pattern is not trimmed, so the leading blank must match.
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

// The search bar's matcher over the text as written finds what MatchPos and
// LastMatchBefore find in both sides' upper-cased copies.
void TestTextSearch::caselessPattern_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("position");  // from for MatchPos, limit for LastMatchBefore
    QTest::addColumn<int>("next");
    QTest::addColumn<int>("previous");
    // Lower-case text "abcabc" upper-cases to hold "BC" at 2 and 5: from 3 gives 5, and limit 3
    // gives 2.
    QTest::newRow("lower case text") << "abcabc" << "BC" << 3 << 5 << 2;
    QTest::newRow("lower case pattern") << "ABCABC" << "bc" << 1 << 2 << 0;
    QTest::newRow("overlapping occurrences count") << "aAaA" << "aa" << 4 << 0 << 3;
    QTest::newRow("Greek") << "x αβγ" << "ΑΒΓ" << 1 << 3 << 0;
    QTest::newRow("sharp s is not SS") << "STRASSE straße" << "STRAßE" << 1 << 9 << 0;
    // The dotless i upper-cases to I, so "id" matches.
    QTest::newRow("dotless i matches I") << "\u0131d" << "id" << 1 << 1 << 0;
    QTest::newRow("long s matches S") << "\u017F" << "s" << 1 << 1 << 0;
    // The Kelvin sign keeps its own upper case, which differs from K, so "k" does not match.
    QTest::newRow("Kelvin sign is not K") << "\u212A" << "k" << 1 << 0 << 0;
    // The micro sign and mu both upper-case to capital mu.
    QTest::newRow("micro sign matches mu") << "\u00B5" << "\u03BC" << 1 << 1 << 0;
    QTest::newRow("dotted capital I is not i") << "\u0130" << "i" << 1 << 0 << 0;
    // Title case ǅ and small ǆ both upper-case to Ǆ.
    QTest::newRow("title case digraph") << "x\u01C5" << "\u01C6" << 1 << 2 << 0;
    QTest::newRow("full-width Latin") << "ａｂｃ" << "ＡＢＣ" << 1 << 1 << 0;
    QTest::newRow("Chinese as is") << "中文测试中文" << "中文" << 2 << 5 << 1;
    QTest::newRow("surrogate pair upper case") << "x" + DeseretSmallLongI + "y" << DeseretCapitalLongI << 1 << 2 << 0;
    // Both pairs upper-case to the capital, so matches start at 1 and 3, and the limit 9 past the
    // end gives 3.
    QTest::newRow("surrogate pair, backwards") << DeseretCapitalLongI + DeseretSmallLongI << DeseretSmallLongI << 9
                                               << 0 << 3;
    // A low surrogate alone upper-cases to itself and differs from the low half of the capital
    // pair in the upper-cased text.
    QTest::newRow("low half alone is not the pair's upper half")
        << "x" + DeseretSmallLongI << QString(DeseretSmallLongI.at(1)) << 1 << 0 << 0;
    // The high half of Grin alone matches Grin's first unit at 1.
    QTest::newRow("high half alone in the pattern") << Grin + "a" << QString(Grin.at(0)) << 1 << 1 << 0;
    // The lone surrogates stay unchanged, so "A" plus the lone high half matches at 2.
    QTest::newRow("lone surrogates") << QString(QChar(0xDC00)) + "a" + QChar(0xD800) << "A" + QString(QChar(0xD800))
                                     << 1 << 2 << 0;
    QTest::newRow("blank pattern matched as typed") << "a b" << " B" << 1 << 2 << 0;
    QTest::newRow("line breaks") << "a\r\nb" << "A\r\nB" << 1 << 1 << 0;
    QTest::newRow("empty pattern") << "abc" << "" << 1 << 0 << 0;
    QTest::newRow("pattern longer than text") << "ab" << "abc" << 1 << 0 << 0;
    QTest::newRow("past the end") << "abcabc" << "bc" << 99 << 0 << 5;
    QTest::newRow("long text, match at its end") << QString(40, u'q') + "Fox" << "fOX" << 1 << 41 << 0;
    // The limit 44 is one past the 43-unit text, so "Fox" at 1 is still found.
    QTest::newRow("long text, backwards from its end") << "Fox" + QString(40, u'q') << "fox" << 44 << 0 << 1;
}

void TestTextSearch::caselessPattern()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(int, position);
    QFETCH(int, next);
    QFETCH(int, previous);
    const TCaselessPattern caseless(pattern);
    // The pattern's stored upper case must equal UpperCaseText, which the reference comparison
    // below relies on.
    QCOMPARE(caseless.Upper(), UpperCaseText(pattern));
    QCOMPARE(caseless.MatchPos(text, position), next);
    QCOMPARE(caseless.LastMatchBefore(text, position), previous);
    // The reference: both sides upper-cased first.
    QCOMPARE(MatchPos(UpperCaseText(text), UpperCaseText(pattern), position), next);
    QCOMPARE(LastMatchBefore(UpperCaseText(text), UpperCaseText(pattern), position), previous);
}

// Runs 3000 random rounds and compares both searches at every position from 0 to two past the end
// of the text.
void TestTextSearch::caselessPatternAgreesWithUpperCaseCopies()
{
    // Characters whose upper case is easy to get wrong: letters that map to
    // ASCII, ones that stay as they are, title case, halves of surrogate
    // pairs in and out of pairs, line breaks and Chinese.
    const QString alphabet = QStringLiteral("aAbBsSiIkK \r\n中文ß\u0131\u0130\u017F\u212A\u00B5\u03BC\u039C\u01C4\u01C5"
                                            "\u01C6\u0390\uFB00ｆＦ")
                             + DeseretSmallLongI + DeseretCapitalLongI + Grin;
    // A fixed seed makes each run replay the same texts, so a failure can be reproduced.
    QRandomGenerator random(20261213);
    const auto randomText = [&](int length) {
        QString s;
        for (int i = 0; i < length; ++i)
            s += alphabet.at(random.bounded(int(alphabet.size())));
        return s;
    };
    for (int round = 0; round < 3000; ++round) {
        // Lengths range from 0 to 59, so empty text occurs.
        const QString text = randomText(random.bounded(60));
        QString pattern;
        // Every third round, or when the text is empty, the pattern is random and usually absent.
        // Otherwise it is cut from the text and so likely to match.
        if (round % 3 == 0 || text.isEmpty()) {
            pattern = randomText(1 + random.bounded(3));
        } else {
            // A piece of the text with its case changed here and there.
            const int start = random.bounded(int(text.size()));
            // mid stops at the end of the text, so near the end the piece is shorter than asked.
            pattern = text.mid(start, 1 + random.bounded(4));
            for (QChar &c : pattern)
                if (random.bounded(2))
                    c = c.isUpper() ? c.toLower() : c.toUpper();
        }
        const TCaselessPattern caseless(pattern);
        const QString upperText = UpperCaseText(text);
        const QString upperPattern = UpperCaseText(pattern);
        for (int position = 0; position <= text.size() + 2; ++position) {
            // The hex UTF-8 dumps make a failing row printable even when it holds control
            // characters.
            const QByteArray where = QStringLiteral("text %1, pattern %2, position %3")
                                         .arg(QString::fromLatin1(text.toUtf8().toHex()),
                                              QString::fromLatin1(pattern.toUtf8().toHex()))
                                         .arg(position)
                                         .toUtf8();
            QVERIFY2(caseless.MatchPos(text, position) == MatchPos(upperText, upperPattern, position), where);
            QVERIFY2(caseless.LastMatchBefore(text, position) == LastMatchBefore(upperText, upperPattern, position),
                     where);
        }
    }
}

QTEST_GUILESS_MAIN(TestTextSearch)
#include "tst_TextSearch.moc"
