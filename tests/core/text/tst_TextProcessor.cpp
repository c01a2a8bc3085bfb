/*
 * Checks the text commands run on a whole QString through ProcessText, together with the line
 * helpers they build on. DetectLineBreak picks the break style for output, while SplitLines and
 * JoinLines take text apart and put it back together. Rows give a command index, sometimes a
 * locale, the input and the expected output, grouped as line, character, coding and digest
 * commands. The later tests check three things: large inputs give the same bytes as encoding their
 * whole UTF-8 form at once; ProcessUtf8 on raw bytes agrees with ProcessText for the byte
 * commands; and an index outside the table returns the text unchanged.
 */
#include <QtTest>

#include "text/TextCommand.h"
#include "text/TextProcessor.h"

// Texts are written with explicit escapes so that the line breaks under test
// are visible in the rows.
class TestTextProcessor : public QObject {
    Q_OBJECT
private slots:
    void detectLineBreak_data();
    void detectLineBreak();
    void splitLines_data();
    void splitLines();
    void joinLines();
    void lineCommands_data();
    void lineCommands();
    void lineNumbersWidenWithTheLineCount_data();
    void lineNumbersWidenWithTheLineCount();
    void lineNumbersRoundTrip();
    void characterCommands_data();
    void characterCommands();
    void codingCommands_data();
    void codingCommands();
    void malformedUtf8BecomesReplacementCharacters_data();
    void malformedUtf8BecomesReplacementCharacters();
    void base64WrapsAt76Characters_data();
    void base64WrapsAt76Characters();
    void digests_data();
    void digests();
    void largeTextsGiveTheSameBytesAsOneBuffer_data();
    void largeTextsGiveTheSameBytesAsOneBuffer();
    void indexOutsideTableLeavesTextAlone_data();
    void indexOutsideTableLeavesTextAlone();
};

void TestTextProcessor::detectLineBreak_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lineBreak");
    // Text with no break at all, including empty text, gets CR LF.
    QTest::newRow("no break defaults to CR LF") << "abc" << "\r\n";
    QTest::newRow("empty text defaults to CR LF") << "" << "\r\n";
    QTest::newRow("LF") << "a\nb" << "\n";
    QTest::newRow("CR") << "a\rb" << "\r";
    // One CR LF anywhere is enough to choose CR LF, however many LF breaks there are.
    QTest::newRow("one CR LF wins over many LF") << "a\nb\nc\r\nd\n" << "\r\n";
    // An LF followed by a CR is two breaks, an LF and a lone CR, so LF is chosen.
    QTest::newRow("LF CR is not CR LF") << "a\n\rb" << "\n";
    // Without any CR LF, LF is chosen over a lone CR even when the CR comes first.
    QTest::newRow("LF wins over CR") << "a\rb\nc" << "\n";
}

void TestTextProcessor::detectLineBreak()
{
    QFETCH(QString, text);
    QFETCH(QString, lineBreak);
    QCOMPARE(DetectLineBreak(text), lineBreak);
}

void TestTextProcessor::splitLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    // SplitLines never returns an empty list: empty text gives one empty line.
    QTest::newRow("empty text is one empty line") << "" << QStringList{""};
    QTest::newRow("no break") << "abc" << QStringList{"abc"};
    // A break at the very end closes the last line without starting another, so JoinLines needs
    // its final-break flag to put it back.
    QTest::newRow("final break adds no empty line") << "a\r\nb\r\n" << QStringList{"a", "b"};
    QTest::newRow("only a break is one empty line") << "\r\n" << QStringList{""};
    // Of two final breaks, the first ends "a" and the second ends an empty line; only the very
    // last break is dropped.
    QTest::newRow("two final breaks leave one empty line") << "a\n\n" << QStringList{"a", ""};
    QTest::newRow("mixed breaks") << "a\nb\r\nc\rd" << QStringList{"a", "b", "c", "d"};
    // LF then CR ends "a", then ends an empty line, so they are two breaks and not one.
    QTest::newRow("LF CR is two breaks") << "a\n\rb" << QStringList{"a", "", "b"};
    // CR then CR LF: the lone CR ends "a", and the CR LF ends an empty line.
    QTest::newRow("CR CR LF is two breaks") << "a\r\r\nb" << QStringList{"a", "", "b"};
    QTest::newRow("leading break gives an empty first line") << "\nx" << QStringList{"", "x"};
}

void TestTextProcessor::splitLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(SplitLines(text), lines);
}

void TestTextProcessor::joinLines()
{
    // The third argument adds one break after the last line; empty lines in the middle keep their
    // breaks either way.
    QCOMPARE(JoinLines({"a", "", "b"}, "\r\n", false), QString("a\r\n\r\nb"));
    QCOMPARE(JoinLines({"a", "b"}, "\n", true), QString("a\nb\n"));
    // No lines join to empty text.
    QCOMPARE(JoinLines({}, "\n", false), QString());
}

void TestTextProcessor::lineCommands_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");

    // Runs of spaces and tabs shrink to one space and vanish at line ends, while the CR LF break
    // stays.
    QTest::newRow("collapse: runs become one space, none at the ends")
        << int(tckCollapseSpaces) << "en_US" << " \t a  \t b\t\tc \r\n\td  e\t" << "a b c\r\nd e";
    // U+3000 and U+00A0 are left alone, while the final ASCII space is still dropped.
    QTest::newRow("collapse: other white space is kept")
        << int(tckCollapseSpaces) << "en_US" << QString::fromUtf8("a\u3000\u3000b\u00a0 ") << QString::fromUtf8("a\u3000\u3000b\u00a0");
    // A line of only blanks becomes empty rather than removed, and the final LF stays.
    QTest::newRow("collapse: line of blanks becomes empty")
        << int(tckCollapseSpaces) << "en_US" << "a\n \t \nb\n" << "a\n\nb\n";

    // Spaces, tabs and control characters such as U+0001 are cut from both ends of each line; the
    // spaces inside stay.
    QTest::newRow("trim: control characters go, inner spaces stay")
        << int(tckTrimLines) << "en_US" << QString(" \ta b\x01\r\n  c  ") << "a b\r\nc";
    QTest::newRow("trim: ideographic space is above code 32 and stays")
        << int(tckTrimLines) << "en_US" << QString::fromUtf8("\u3000x\u3000 ") << QString::fromUtf8("\u3000x\u3000");
    // The text holds one CR LF, so CR LF is picked and every break is written that way.
    QTest::newRow("trim: mixed breaks come out as CR LF")
        << int(tckTrimLines) << "en_US" << "a \nb\r\nc\rd" << "a\r\nb\r\nc\r\nd";
    // LF CR is two breaks and no CR LF is present, so both become LF around an empty line.
    QTest::newRow("trim: LF CR keeps the empty line between")
        << int(tckTrimLines) << "en_US" << "a\n\rb" << "a\n\nb";

    // An empty line and a line of two spaces both go.
    QTest::newRow("remove blank: empty and space-only lines go")
        << int(tckRemoveBlankLines) << "en_US" << "a\r\n\r\n  \r\nb" << "a\r\nb";
    // Lines that are not blank keep their own leading and trailing blanks.
    QTest::newRow("remove blank: other lines stay exactly")
        << int(tckRemoveBlankLines) << "en_US" << " a \n\t\n b\n" << " a \n b\n";
    // Both lines are blank, so the result is empty and the final break goes too.
    QTest::newRow("remove blank: nothing left means no final break")
        << int(tckRemoveBlankLines) << "en_US" << " \r\n\t\r\n" << "";
    // With lone CR as the style, "a\r\rb\r" loses its empty line and keeps its final CR.
    QTest::newRow("remove blank: CR style")
        << int(tckRemoveBlankLines) << "en_US" << "a\r\rb\r" << "a\rb\r";

    QTest::newRow("merge blank: run becomes one empty line")
        << int(tckMergeBlankLines) << "en_US" << "a\r\n\r\n  \r\nb" << "a\r\n\r\nb";
    // The lines are "", " ", "a" and "\t" with a final break. The first two merge into one empty
    // line, "\t" becomes one empty line, and the final break is written once after it.
    QTest::newRow("merge blank: runs at both ends, final break kept once")
        << int(tckMergeBlankLines) << "en_US" << "\r\n \r\na\r\n\t\r\n" << "\r\na\r\n\r\n";
    QTest::newRow("merge blank: separate runs stay separate")
        << int(tckMergeBlankLines) << "en_US" << "a\n\n\nb\n \nc" << "a\n\nb\n\nc";

    // The sort is stable: "A" and "a" compare equal and keep their input order.
    QTest::newRow("sort: case ignored, equal lines keep their order")
        << int(tckSortLines) << "en_US" << "b\r\nA\r\na\r\nC" << "A\r\na\r\nb\r\nC";
    QTest::newRow("sort: final break kept once")
        << int(tckSortLines) << "en_US" << "b\na\n" << "a\nb\n";
    // With only lone CRs in the text, the sorted lines are joined by CR.
    QTest::newRow("sort: CR style kept")
        << int(tckSortLines) << "en_US" << "b\ra" << "a\rb";
    // An empty line sorts before any text.
    QTest::newRow("sort: empty line first")
        << int(tckSortLines) << "en_US" << "b\n\na" << "\na\nb";
    // The zh_CN collation puts 啊, 波, 中 in pinyin order, unlike code point order, which would put 中
    // first.
    QTest::newRow("sort: Chinese by pinyin in zh_CN")
        << int(tckSortLines) << "zh_CN" << QString::fromUtf8("中\n啊\n波") << QString::fromUtf8("啊\n波\n中");
    // Even in the C locale the sort ignores case, so A and a stay together before b.
    QTest::newRow("sort: C locale still ignores case")
        << int(tckSortLines) << "C" << "b\nA\na\nC" << "A\na\nb\nC";
    // Full-width ａ sorts right next to its ASCII letter, between A and b.
    QTest::newRow("sort: full-width next to its letter, case ignored")
        << int(tckSortLines) << "en_US" << QString::fromUtf8("b\nａ\nA") << QString::fromUtf8("A\nａ\nb");
    // Numbers sort as text: "10" comes before "9" because "1" comes before "9".
    QTest::newRow("sort: numbers as text")
        << int(tckSortLines) << "en_US" << "10\n9\n1" << "1\n10\n9";

    // The first "x" stays where it was, while "X" and the later "x" go.
    QTest::newRow("dedupe: case ignored, first occurrence kept in place")
        << int(tckRemoveDuplicateLines) << "en_US" << "x\r\nX\r\ny\r\nx" << "x\r\ny";
    QTest::newRow("dedupe: identical and case-variant repeats interleaved")
        << int(tckRemoveDuplicateLines) << "en_US" << "B\nb\nB\na\nb\nA\na" << "B\na";
    // Lines that differ only in their spaces are different: "a b", "a  b" and " a b" all stay.
    QTest::newRow("dedupe: spaces count")
        << int(tckRemoveDuplicateLines) << "en_US" << "a b\na  b\na b\n a b" << "a b\na  b\n a b";
    // The second empty line goes, like any repeat, and the final break is kept.
    QTest::newRow("dedupe: repeated empty lines")
        << int(tckRemoveDuplicateLines) << "en_US" << "a\n\nb\n\n" << "a\n\nb\n";
    // The line of U+0002 counts as a repeat of the line of U+0001, but the empty line does not; it
    // stays and becomes the last line.
    QTest::newRow("dedupe: an empty line is not a line of ignorable characters")
        << int(tckRemoveDuplicateLines) << "en_US" << QString("\x01\n\n\x02") << QString("\x01\n");
    // Only case makes lines equal: É is a new line, é repeats É, and E repeats e.
    QTest::newRow("dedupe: accents are not case")
        << int(tckRemoveDuplicateLines) << "en_US" << QString::fromUtf8("e\nÉ\né\nE") << QString::fromUtf8("e\nÉ");
    // Only letter case makes lines equal: other forms of a character that
    // the language's collation ranks close together are different lines.
    QTest::newRow("dedupe: full-width letter kept in zh_CN")
        << int(tckRemoveDuplicateLines) << "zh_CN" << QString::fromUtf8("a\nＡ\nａ\nA") << QString::fromUtf8("a\nＡ");
    QTest::newRow("dedupe: full-width letter kept in en_US")
        << int(tckRemoveDuplicateLines) << "en_US" << QString::fromUtf8("a\nａ") << QString::fromUtf8("a\nａ");
    // Small and large kana are different lines, as are half-width and full-width katakana in the
    // next row.
    QTest::newRow("dedupe: small kana kept")
        << int(tckRemoveDuplicateLines) << "zh_CN" << QString::fromUtf8("あ\nぁ\nあ") << QString::fromUtf8("あ\nぁ");
    QTest::newRow("dedupe: half-width katakana kept")
        << int(tckRemoveDuplicateLines) << "en_US" << QString::fromUtf8("カ\nｶ") << QString::fromUtf8("カ\nｶ");
    // Full-width letters that differ only in case are still equal, so only the first line stays.
    QTest::newRow("dedupe: full-width case variants still equal")
        << int(tckRemoveDuplicateLines) << "zh_CN" << QString::fromUtf8("ａｂ\nＡＢ\nａＢ") << QString::fromUtf8("ａｂ");
    // Greek case pairs, the accented ί against Ί included, count as equal.
    QTest::newRow("dedupe: Greek case variants equal")
        << int(tckRemoveDuplicateLines) << "en_US" << QString::fromUtf8("Σοφία\nΣΟΦΊΑ") << QString::fromUtf8("Σοφία");
    QTest::newRow("dedupe: C locale still ignores case")
        << int(tckRemoveDuplicateLines) << "C" << "x\nX\ny\nx" << "x\ny";
    QTest::newRow("dedupe: Chinese lines")
        << int(tckRemoveDuplicateLines) << "zh_CN" << QString::fromUtf8("中文\n英文\n中文") << QString::fromUtf8("中文\n英文");

    QTest::newRow("add numbers: one digit for 9 lines")
        << int(tckAddLineNumbers) << "en_US" << "a\nb\nc\nd\ne\nf\ng\nh\ni"
        << "1. a\n2. b\n3. c\n4. d\n5. e\n6. f\n7. g\n8. h\n9. i";
    // Three lines give one-digit numbers; the empty middle line is numbered "2. ", and the final
    // break stays without a number.
    QTest::newRow("add numbers: final break kept, not numbered")
        << int(tckAddLineNumbers) << "en_US" << "a\r\n\r\nb\r\n" << "1. a\r\n2. \r\n3. b\r\n";

    // Leading spaces, the digits and ")" go, and then one space.
    QTest::newRow("remove numbers: spaces, digits and a parenthesis")
        << int(tckRemoveLineNumbers) << "en_US" << "  3) item" << "item";
    QTest::newRow("remove numbers: colon")
        << int(tckRemoveLineNumbers) << "en_US" << "12: x" << "x";
    // A letter before the mark is not a number, so the line stays.
    QTest::newRow("remove numbers: letter is no number")
        << int(tckRemoveLineNumbers) << "en_US" << "a. b" << "a. b";
    // "3." is taken as a number with its mark, leaving "5 m".
    QTest::newRow("remove numbers: decimal number loses its integer part")
        << int(tckRemoveLineNumbers) << "en_US" << "3.5 m" << "5 m";
    // After the mark, one space or tab goes, so "8.  y" keeps one space; the tab before "9." is
    // cut as leading blank.
    QTest::newRow("remove numbers: only one space or tab after the mark")
        << int(tckRemoveLineNumbers) << "en_US" << "7.\tx\n8.  y\n\t9.z" << "x\n y\nz";
    // A number needs its mark: "42" and "42 x" stay, and ".5" has no digits before its mark.
    QTest::newRow("remove numbers: digits without mark stay")
        << int(tckRemoveLineNumbers) << "en_US" << "42\n42 x\n.5" << "42\n42 x\n.5";
    // Full-width digits are not ASCII digits, so the line stays.
    QTest::newRow("remove numbers: full-width digits are not digits")
        << int(tckRemoveLineNumbers) << "en_US" << QString::fromUtf8("１. x") << QString::fromUtf8("１. x");
}

void TestTextProcessor::lineCommands()
{
    QFETCH(int, index);
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QString, result);
    QCOMPARE(ProcessText(text, index, QLocale(locale)), result);
}

void TestTextProcessor::lineNumbersWidenWithTheLineCount_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::newRow("9 lines") << 9 << "1. line1" << "9. line9";
    // The width is the digit count of the number of lines: 10 lines pad every number to two
    // digits.
    QTest::newRow("10 lines") << 10 << "01. line1" << "10. line10";
    QTest::newRow("12 lines") << 12 << "01. line1" << "12. line12";
    QTest::newRow("100 lines") << 100 << "001. line1" << "100. line100";
    QTest::newRow("1000 lines") << 1000 << "0001. line1" << "1000. line1000";
}

void TestTextProcessor::lineNumbersWidenWithTheLineCount()
{
    QFETCH(int, lines);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QStringList text;
    for (int i = 1; i <= lines; ++i)
        text << QStringLiteral("line%1").arg(i);
    // The lines are joined with CR LF and split again, so numbered.size() counts the numbered
    // lines.
    const QStringList numbered = SplitLines(ProcessText(text.join("\r\n"), tckAddLineNumbers));
    QCOMPARE(numbered.size(), lines);
    QCOMPARE(numbered.first(), first);
    QCOMPARE(numbered.last(), last);
}

void TestTextProcessor::lineNumbersRoundTrip()
{
    QStringList lines;
    for (int i = 0; i < 100; ++i)
        lines << QStringLiteral("第%1行 text").arg(i);
    // The trailing CR LF adds no numbered line, so there are 100 lines and three-digit numbers.
    const QString text = lines.join("\r\n") + "\r\n";
    const QString numbered = ProcessText(text, tckAddLineNumbers);
    QVERIFY(numbered.startsWith(QStringLiteral("001. 第0行 text\r\n002. ")));
    QVERIFY(numbered.endsWith(QStringLiteral("\r\n100. 第99行 text\r\n")));
    // Removing the numbers gives back the text exactly, the final CR LF included.
    QCOMPARE(ProcessText(numbered, tckRemoveLineNumbers), text);
}

void TestTextProcessor::characterCommands_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    // Upper case uses the full mapping, so ß becomes the two letters SS; 中 has no case.
    QTest::newRow("upper: Unicode, sharp s becomes SS")
        << int(tckUpperCase) << QString::fromUtf8("straße äö 中") << QString::fromUtf8("STRASSE ÄÖ 中");
    QTest::newRow("lower: Unicode")
        << int(tckLowerCase) << QString::fromUtf8("ÄB Ω\r\nX") << QString::fromUtf8("äb ω\r\nx");
    QTest::newRow("traditional: 电脑") << int(tckToTraditional) << QString::fromUtf8("电脑") << QString::fromUtf8("電腦");
    QTest::newRow("simplified: 電腦") << int(tckToSimplified) << QString::fromUtf8("電腦") << QString::fromUtf8("电脑");
    QTest::newRow("traditional: ASCII and line breaks untouched")
        << int(tckToTraditional) << QString::fromUtf8("a 电脑\r\n软件 b\r\n") << QString::fromUtf8("a 電腦\r\n軟件 b\r\n");
    // The NUL in the middle must not end the conversion early.
    QTest::newRow("traditional: NUL does not cut the text")
        << int(tckToTraditional) << QString::fromUtf8("电").append(QChar(0)).append(QString::fromUtf8("脑"))
        << QString::fromUtf8("電").append(QChar(0)).append(QString::fromUtf8("腦"));
    // An unpaired U+D800 passes through, and its neighbours are still converted.
    QTest::newRow("traditional: lone surrogate kept")
        << int(tckToTraditional) << QString::fromUtf8("电").append(QChar(0xD800)).append(QString::fromUtf8("脑"))
        << QString::fromUtf8("電").append(QChar(0xD800)).append(QString::fromUtf8("腦"));
    // A character outside the BMP, stored as a surrogate pair, passes unchanged and does not
    // disturb what follows.
    QTest::newRow("traditional: character outside the BMP kept")
        << int(tckToTraditional) << QString::fromUtf8("😀电脑") << QString::fromUtf8("😀電腦");
    QTest::newRow("half width: letters and digits")
        << int(tckToHalfWidth) << QString::fromUtf8("ＡＢＣ１２３") << "ABC123";
    // U+3000 becomes an ASCII space, and the full-width parentheses and ! become their ASCII
    // forms.
    QTest::newRow("half width: punctuation and ideographic space, Chinese kept")
        << int(tckToHalfWidth) << QString::fromUtf8("中（ａ）\u3000！") << QString::fromUtf8("中(a) !");
    // The ASCII space becomes U+3000, while CR LF stays as it is.
    QTest::newRow("full width: letters, digits and space")
        << int(tckToFullWidth) << "AB 12\r\n" << QString::fromUtf8("ＡＢ\u3000１２\r\n");
}

void TestTextProcessor::characterCommands()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(QString, result);
    QCOMPARE(ProcessText(text, index), result);
}

void TestTextProcessor::codingCommands_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    // A space becomes %20, not +, and the slash is escaped too.
    QTest::newRow("url encode: space and slash") << int(tckUrlEncode) << "a b/c" << "a%20b%2Fc";
    // Letters, digits and - . _ ~ are kept as they are.
    QTest::newRow("url encode: unreserved kept") << int(tckUrlEncode) << "Az09-._~" << "Az09-._~";
    // CR LF, + and % are all escaped, so decoding, which reads + as a space, gives back the same
    // text.
    QTest::newRow("url encode: CR LF, plus and percent") << int(tckUrlEncode) << "\r\n+%" << "%0D%0A%2B%25";
    // A U+D800 on its own is encoded as the UTF-8 bytes of U+FFFD, the three escapes %EF%BF%BD.
    QTest::newRow("url encode: lone surrogate as U+FFFD")
        << int(tckUrlEncode) << QString(QChar(0xD800)) + "?" << "%EF%BF%BD%3F";
    // One character of three UTF-8 bytes gives three escapes.
    QTest::newRow("url encode: Chinese as three escapes") << int(tckUrlEncode) << QString::fromUtf8("你") << "%E4%BD%A0";
    // Decoding turns + into a space and reads the bytes of the escapes together as UTF-8.
    QTest::newRow("url decode: plus, escape and multi-byte character")
        << int(tckUrlDecode) << "a+b%20c%E4%BD%A0" << QString::fromUtf8("a b c你");
    // Lower-case hex digits decode too.
    QTest::newRow("url decode: lower-case hex") << int(tckUrlDecode) << "%e4%bd%a0" << QString::fromUtf8("你");
    // A % with fewer than two hex digits after it stays as written.
    QTest::newRow("url decode: trailing percent") << int(tckUrlDecode) << "100%" << "100%";
    QTest::newRow("url decode: percent and one hex digit") << int(tckUrlDecode) << "x%4" << "x%4";
    QTest::newRow("url decode: percent and non-hex") << int(tckUrlDecode) << "%zz%2" << "%zz%2";
    // %4G is not an escape and passes as text, while %41 and %42 around it decode.
    QTest::newRow("url decode: bytes around a malformed escape")
        << int(tckUrlDecode) << "%41%4G%42" << "A%4GB";
    // Characters that are not escaped pass through as they are.
    QTest::newRow("url decode: unencoded Chinese passes") << int(tckUrlDecode) << QString::fromUtf8("中%20文")
                                                          << QString::fromUtf8("中 文");
    // Only ASCII hex digits count, so the full-width digits leave the % as text.
    QTest::newRow("url decode: full-width digits are not hex")
        << int(tckUrlDecode) << QString::fromUtf8("%４１") << QString::fromUtf8("%４１");
    QTest::newRow("base64 encode: RFC 4648 vector") << int(tckBase64Encode) << "foobar" << "Zm9vYmFy";
    // Two bytes give three characters and one = pad.
    QTest::newRow("base64 encode: padding") << int(tckBase64Encode) << "fo" << "Zm8=";
    // Encoding works on the UTF-8 bytes of the text.
    QTest::newRow("base64 encode: UTF-8 bytes") << int(tckBase64Encode) << QString::fromUtf8("你好") << "5L2g5aW9";
    QTest::newRow("base64 encode: empty") << int(tckBase64Encode) << "" << "";
    // CR LF and padding are skipped: the six bytes come from "Zm9v" and "YmE=" together.
    QTest::newRow("base64 decode: padding and breaks skipped") << int(tckBase64Decode) << "Zm9v\r\nYmE=\r\n" << "fooba";
    // Characters outside the Base64 alphabet are skipped before decoding.
    QTest::newRow("base64 decode: junk skipped") << int(tckBase64Decode) << "Zm 9v-Ym_F*y!" << "foobar";
    // Input without its = pad still decodes.
    QTest::newRow("base64 decode: missing padding") << int(tckBase64Decode) << "Zm8" << "fo";
    QTest::newRow("base64 decode: UTF-8 result") << int(tckBase64Decode) << "5L2g5aW9" << QString::fromUtf8("你好");
    // Padding alone decodes to nothing.
    QTest::newRow("base64 decode: nothing decodable") << int(tckBase64Decode) << "===" << "";
}

void TestTextProcessor::codingCommands()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(QString, result);
    QCOMPARE(ProcessText(text, index), result);
}

void TestTextProcessor::malformedUtf8BecomesReplacementCharacters_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");
    // 0x80 alone is a continuation byte with no lead, so a replacement character lands between a
    // and b.
    QTest::newRow("url: lone continuation byte") << int(tckUrlDecode) << "a%80b" << "ab";
    // The first two bytes of a three-byte sequence, then x, give replacement characters followed
    // by x.
    QTest::newRow("url: truncated sequence before text") << int(tckUrlDecode) << "%E4%BDx" << "x";
    // The decoded byte is not valid UTF-8, so the result holds only replacement characters.
    QTest::newRow("base64: invalid byte") << int(tckBase64Decode) << "/w==" << "";
}

void TestTextProcessor::malformedUtf8BecomesReplacementCharacters()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(QString, kept);
    const QString result = ProcessText(text, index);
    // At least one U+FFFD must appear, and removing them all leaves exactly the kept text.
    QVERIFY2(result.contains(QChar::ReplacementCharacter), qPrintable(result));
    QString rest = result;
    rest.remove(QChar::ReplacementCharacter);
    QCOMPARE(rest, kept);
}

void TestTextProcessor::base64WrapsAt76Characters_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QList<int>>("lineLengths");
    // 57 bytes are 19 groups of three, and 19 × 4 = 76 characters: one full line with no break
    // after it.
    QTest::newRow("57 bytes fill one line exactly, no break after it") << 57 << QList<int>{76};
    // The 58th byte starts a second line of 4 characters, its padding included.
    QTest::newRow("58 bytes start a second line") << 58 << QList<int>{76, 4};
    // 171 = 3 × 57 bytes fill three lines exactly, with no trailing break.
    QTest::newRow("three full lines") << 171 << QList<int>{76, 76, 76};
    // 3 bytes give 4 characters and no break.
    QTest::newRow("short") << 3 << QList<int>{4};
}

void TestTextProcessor::base64WrapsAt76Characters()
{
    QFETCH(int, bytes);
    QFETCH(QList<int>, lineLengths);
    QString text;
    for (int i = 0; i < bytes; ++i)
        text.append(QChar(u'a' + i % 26));
    const QString encoded = ProcessText(text, tckBase64Encode);
    // Splitting on CR LF gives the line lengths; a wrap written as a bare LF would merge two lines
    // here.
    const QStringList lines = encoded.split(QStringLiteral("\r\n"));
    QList<int> lengths;
    for (const QString &line : lines)
        lengths << int(line.size());
    QCOMPARE(lengths, lineLengths);
    // Either there is no LF at all, or every LF belongs to a CR LF.
    QVERIFY(!encoded.contains(u'\n') || encoded.count(QStringLiteral("\r\n")) == encoded.count(u'\n'));
    // Decoding the wrapped text skips its CR LF breaks and gives back the input.
    QCOMPARE(ProcessText(encoded, tckBase64Decode), text);

    // Mixed Chinese and ASCII text, repeated bytes times, must survive an encode and decode round
    // trip.
    const QString chinese = QString::fromUtf8("中文与ASCII混合，").repeated(bytes);
    QCOMPARE(ProcessText(ProcessText(chinese, tckBase64Encode), tckBase64Decode), chinese);
}

void TestTextProcessor::digests_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("md5");
    QTest::addColumn<QString>("sha1");
    QTest::addColumn<QString>("sha256");
    QTest::newRow("empty (published)") << "" << "d41d8cd98f00b204e9800998ecf8427e"
                                       << "da39a3ee5e6b4b0d3255bfef95601890afd80709"
                                       << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    QTest::newRow("abc (published)") << "abc" << "900150983cd24fb0d6963f7d28e17f72"
                                     << "a9993e364706816aba3e25717850c26c9cd0d89d"
                                     << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    QTest::newRow("quick brown fox (published)")
        << "The quick brown fox jumps over the lazy dog" << "9e107d9d372bb6826bd81d3542a419d6"
        << "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"
        << "d7a8fbb307d7809469ca9abcb0082e4f8d5651e46d3cdb762d02d0bf37c9e592";
    // A lone surrogate is hashed as the UTF-8 bytes of U+FFFD.
    QTest::newRow("lone surrogate hashed as U+FFFD")
        << QString(QChar(0xDC00)) << "9b759040321a408a5c7768b4511287a6"
        << "9bdb77276c1852e1fb067820472812fcf6084024"
        << "83d544ccc223c057d2bf80d3f2a32982c32c3c0db8e2674820da5064783fb097";
    // Digests are taken over the UTF-8 bytes, not the UTF-16 units.
    QTest::newRow("UTF-8 bytes of Chinese") << QString::fromUtf8("你好") << "7eca689f0d3389d9dea66ae112e5cfd7"
                                            << "440ee0853ad1e99f962b63e459ef992d7c211722"
                                            << "670d9743542cae3ea7ebe36af56bd53648b0a1126162e78d81a32934a711302e";
}

void TestTextProcessor::digests()
{
    QFETCH(QString, text);
    QFETCH(QString, md5);
    QFETCH(QString, sha1);
    QFETCH(QString, sha256);
    // Each digest comes back as lower-case hex text.
    QCOMPARE(ProcessText(text, tckMd5), md5);
    QCOMPARE(ProcessText(text, tckSha1), sha1);
    QCOMPARE(ProcessText(text, tckSha256), sha256);
}

// Base64 and the digests read the UTF-8 form in blocks; whatever sits on a
// block boundary must come out as if the whole text had been encoded at once.
void TestTextProcessor::largeTextsGiveTheSameBytesAsOneBuffer_data()
{
    QTest::addColumn<QString>("text");
    const QString emoji = QString::fromUtf8("😀");
    const auto around = [](int at, const QString &piece) {
        // a's up to offset at, then the piece, then 21000 more characters, so the text runs well
        // past the offsets under test.
        return QString(at, u'a') + piece + QString::fromUtf8("中文z").repeated(7000);
    };
    // Offsets 16382, 16383 and 16384 put the pair just before, across and just after the
    // 16384-unit mark.
    for (int at : {16382, 16383, 16384})
        QTest::newRow(qPrintable(QStringLiteral("surrogate pair at %1").arg(at))) << around(at, emoji);
    QTest::newRow("lone high surrogate at a block end") << around(16383, QString(QChar(0xD800)));
    QTest::newRow("lone low surrogate at a block start") << around(16384, QString(QChar(0xDC00)));
    // Each of these characters is three UTF-8 bytes, so block ends that are not multiples of three
    // fall inside characters.
    QTest::newRow("Chinese only, block sizes not multiples of three")
        << QString::fromUtf8("中文，").repeated(30000) + QStringLiteral("x");
    // 32768 ASCII bytes, two blocks by the row name, end exactly on a block end.
    QTest::newRow("exactly two blocks of ASCII") << QString(32768, u'q');
    // A high surrogate at the very end has no next unit to pair with and must still become U+FFFD.
    QTest::newRow("lone high surrogate at the very end") << QString(20000, u'b') + QChar(0xD800);
}

void TestTextProcessor::largeTextsGiveTheSameBytesAsOneBuffer()
{
    QFETCH(QString, text);
    // Lone surrogates are written as U+FFFD, as the stateless encoder does.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    // These bytes, encoded in one go, are the reference every check below compares against.
    const QByteArray utf8 = encoder.encode(text);
    // ProcessText must agree with hashing the whole UTF-8 buffer directly.
    QCOMPARE(ProcessText(text, tckSha256),
             QString::fromLatin1(QCryptographicHash::hash(utf8, QCryptographicHash::Sha256).toHex()));
    QCOMPARE(ProcessText(text, tckMd5),
             QString::fromLatin1(QCryptographicHash::hash(utf8, QCryptographicHash::Md5).toHex()));
    const QString base64 = QString::fromLatin1(utf8.toBase64());
    QStringList lines;
    // The expected Base64 is cut into lines of 76 characters joined by CR LF, with no break after
    // the last line.
    for (qsizetype at = 0; at < base64.size(); at += 76)
        lines << base64.mid(at, 76);
    QCOMPARE(ProcessText(text, tckBase64Encode), lines.join(QStringLiteral("\r\n")));
    // The commands that read only the bytes give the same run on the bytes
    // themselves, however they hand their result over.
    for (int index : {tckUrlEncode, tckBase64Encode, tckMd5, tckSha1, tckSha256}) {
        // Each of these commands reads only bytes, so it can run on UTF-8 input without a QString.
        QVERIFY(IsByteTextCommand(index));
        QByteArray written;
        // ProcessUtf8 hands its result to the callback, possibly in several pieces; they are
        // joined here before the comparison.
        ProcessUtf8(utf8, index, [&written](QByteArrayView piece) { written.append(piece); });
        // The outputs are escapes, Base64 and hex, so they convert to Latin-1 bytes one for one.
        QCOMPARE(written, ProcessText(text, index).toLatin1());
    }
}

void TestTextProcessor::indexOutsideTableLeavesTextAlone_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("negative") << -1;
    // TextCommandCount is one past the last valid index.
    QTest::newRow("one past the last") << TextCommandCount;
    QTest::newRow("far out") << 1000;
}

void TestTextProcessor::indexOutsideTableLeavesTextAlone()
{
    QFETCH(int, index);
    // Mixed breaks and a final CR would change under any line command, so an unchanged result
    // shows that nothing ran.
    const QString text = QString::fromUtf8(" b\r\na \n电脑\r");
    QCOMPARE(ProcessText(text, index), text);
}

QTEST_GUILESS_MAIN(TestTextProcessor)
#include "tst_TextProcessor.moc"
