/*
 * Checks the text command of jotterly-cli: each numbered transformation on sample input, how
 * --locale changes sorting, that every name the help lists runs the same command as its number,
 * and that bad arguments give status 2 with nothing on standard output. Run puts the word text in
 * front of the given arguments and passes the input bytes on standard input.
 */
#include "cli/CliRun.h"

#include <QtTest>

// Drives "jotterly-cli text" the way a script would: text on standard input,
// the result alone on standard output.
class TestCliText : public QObject {
    Q_OBJECT
private slots:
    void everyCommand_data();
    void everyCommand();
    void localeChangesCollation();
    void namesTheHelpLists();
    void badArguments_data();
    void badArguments();

private:
    static TCliRun Run(const QStringList &args, const QByteArray &input)
    {
        return RunCli(QStringList{QStringLiteral("text")} + args, input);
    }
};

// Rows are named by the number the command takes. everyCommand always passes --locale en_US, so
// the sort and case rows do not depend on the machine's locale.
void TestCliText::everyCommand_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    // Only the Latin letters change; the CJK character and the CRLF pass through.
    QTest::newRow("0 upper") << 0 << QByteArray("abc 中\r\n") << QByteArray("ABC 中\r\n");
    QTest::newRow("1 lower") << 1 << QByteArray("ABC") << QByteArray("abc");
    // Runs of whitespace inside a line become one space and the ends are trimmed, yet the line
    // break is kept.
    QTest::newRow("2 collapse") << 2 << QByteArray("  a \t b \n") << QByteArray("a b\n");
    QTest::newRow("3 trim") << 3 << QByteArray(" a \r\n\tb\t") << QByteArray("a\r\nb");
    // Blank lines count even when they hold only spaces: remove drops them all, and merge keeps a
    // single empty line in their place.
    QTest::newRow("4 remove blank") << 4 << QByteArray("a\r\n\r\n  \r\nb") << QByteArray("a\r\nb");
    QTest::newRow("5 merge blank") << 5 << QByteArray("a\r\n\r\n  \r\nb") << QByteArray("a\r\n\r\nb");
    // Under en_US, case is ignored first, so A and a sit together ahead of b, with the upper-case
    // one first.
    QTest::newRow("6 sort") << 6 << QByteArray("b\nA\na\nC\n") << QByteArray("A\na\nb\nC\n");
    // Duplicates are found without regard to case and the first spelling is kept; the last x is
    // dropped, and the output ends without a newline.
    QTest::newRow("7 dedupe") << 7 << QByteArray("x\nX\ny\nx") << QByteArray("x\ny");
    QTest::newRow("8 simplified") << 8 << QByteArray("電腦") << QByteArray("电脑");
    QTest::newRow("9 traditional") << 9 << QByteArray("电脑") << QByteArray("電腦");
    QTest::newRow("10 half width") << 10 << QByteArray("ＡＢＣ１２３") << QByteArray("ABC123");
    QTest::newRow("11 full width") << 11 << QByteArray("ABC123") << QByteArray("ＡＢＣ１２３");
    QTest::newRow("12 add numbers") << 12 << QByteArray("a\nb\n") << QByteArray("1. a\n2. b\n");
    // The leading spaces, the number, its ) or : mark and the space after it are all removed.
    QTest::newRow("13 remove numbers") << 13 << QByteArray("  3) item\n12: x") << QByteArray("item\nx");
    QTest::newRow("14 url encode") << 14 << QByteArray("a b/c") << QByteArray("a%20b%2Fc");
    QTest::newRow("15 url decode") << 15 << QByteArray("a+b%20c%E4%BD%A0") << QByteArray("a b c你");
    QTest::newRow("16 base64 encode") << 16 << QByteArray("foobar") << QByteArray("Zm9vYmFy");
    // The line break inside the Base64 input is skipped before decoding.
    QTest::newRow("17 base64 decode") << 17 << QByteArray("Zm9v\r\nYmFy") << QByteArray("foobar");
    QTest::newRow("18 md5") << 18 << QByteArray("abc") << QByteArray("900150983cd24fb0d6963f7d28e17f72");
    QTest::newRow("19 sha1") << 19 << QByteArray("abc") << QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d");
    QTest::newRow("20 sha256") << 20 << QByteArray("abc")
                               << QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    QTest::newRow("empty input") << 0 << QByteArray() << QByteArray();
    // The two leading bytes are not taken as a UTF-16 byte order mark; each becomes its own
    // identical percent-encoded sequence before the a.
    QTest::newRow("input is UTF-8 even when it looks like UTF-16")
        << 14 << QByteArray("\xff\xfe" "a") << QByteArray("%EF%BF%BD%EF%BF%BDa");
    QTest::newRow("UTF-8 byte order mark is not text") << 14 << QByteArray("\xef\xbb\xbfx") << QByteArray("x");
    // Commands that read only the UTF-8 bytes take valid input as it is;
    // anything else goes through the text as before, so the results agree.
    QTest::newRow("malformed UTF-8 read as replacement characters")
        << 16 << QByteArray("a\xff") << QByteArray("Ye+/vQ==");
    QTest::newRow("encoded surrogate is malformed too")
        << 18 << QByteArray("\xed\xa0\x80") << QByteArray("3eb91feed010d84682979a9a79004710");
    // Only the first byte order mark is removed; the second stays as text and is encoded.
    QTest::newRow("only the first byte order mark is dropped")
        << 16 << QByteArray("\xef\xbb\xbf\xef\xbb\xbf") << QByteArray("77u/");
    // 60 bytes make 80 Base64 characters, so the output breaks with CRLF after the 76th and the
    // last 4 follow on a second line.
    QTest::newRow("Base64 lines of 76 characters")
        << 16 << QByteArray(60, 'x') << QByteArray("eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4\r\neHh4");
}

void TestCliText::everyCommand()
{
    QFETCH(int, index);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    const TCliRun run = Run({QStringLiteral("--locale"), QStringLiteral("en_US"), QString::number(index)}, input);
    QCOMPARE(run.Err, QByteArray());
    QCOMPARE(run.Status, 0);
    QCOMPARE(run.Out, output);
}

void TestCliText::localeChangesCollation()
{
    const QByteArray input("波\n中\n啊\n");
    // Here --locale follows the index, while in everyCommand it comes first, so the option's
    // position does not matter.
    const TCliRun chinese = Run({QStringLiteral("6"), QStringLiteral("--locale"), QStringLiteral("zh_CN")}, input);
    QCOMPARE(chinese.Status, 0);
    QCOMPARE(chinese.Out, QByteArray("啊\n波\n中\n"));
    const TCliRun c = Run({QStringLiteral("--locale"), QStringLiteral("C"), QStringLiteral("6")}, input);
    QCOMPARE(c.Status, 0);
    // Code-unit order: U+4E2D, U+554A, U+6CE2.
    QCOMPARE(c.Out, QByteArray("中\n啊\n波\n"));
}

// Every name --help lists next to a number runs that number's command.
void TestCliText::namesTheHelpLists()
{
    const TCliRun help = RunCli({QStringLiteral("--help")});
    const QString text = QString::fromUtf8(help.Out);
    const int start = text.indexOf(QLatin1String("text commands:"));
    QVERIFY2(start >= 0, qPrintable(text));
    // The list ends at the next line that begins with a non-space character. If there is none, end
    // is -1, the length passed to mid is negative, and mid takes the rest of the text.
    const int end = text.indexOf(QRegularExpression(QStringLiteral("\n\\S")), start);
    const QString list = text.mid(start, end - start);
    // An entry is a number, one space, then a lower-case name that may hold digits and hyphens.
    static const QRegularExpression entry(QStringLiteral("(\\d+) ([a-z0-9-]+)"));
    int expected = 0;
    // Input every command changes: cases, spaces, blank lines, widths, both
    // scripts, a numbered line and Base64.
    const QByteArray input("Zm9v \n\n\n B a 電腦 电脑 ＡＢ CD\n1. x\nb%20\n");
    // expected counts the matches, so the listed numbers must run 0, 1, 2 and so on without gaps.
    for (auto it = entry.globalMatch(list); it.hasNext(); ++expected) {
        const QRegularExpressionMatch m = it.next();
        QCOMPARE(m.captured(1).toInt(), expected);
        const TCliRun byName = Run({QStringLiteral("--locale"), QStringLiteral("en_US"), m.captured(2)}, input);
        const TCliRun byNumber = Run({QStringLiteral("--locale"), QStringLiteral("en_US"), m.captured(1)}, input);
        QVERIFY2(byName.Status == 0, qPrintable(m.captured(2) + QLatin1Char(' ') + QString::fromUtf8(byName.Err)));
        QCOMPARE(byName.Out, byNumber.Out);
    }
    // 21 names cover the numbers 0 to 20, which is why 21 is refused as past the table below.
    QCOMPARE(expected, 21);
}

void TestCliText::badArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no index") << QStringList{};
    QTest::newRow("index past the table") << QStringList{"21"};
    QTest::newRow("negative index") << QStringList{"-1"};
    QTest::newRow("unknown name") << QStringList{"capitalize"};
    QTest::newRow("two indexes") << QStringList{"1", "2"};
    QTest::newRow("locale without name") << QStringList{"1", "--locale"};
    QTest::newRow("unknown locale") << QStringList{"--locale", "xx_nowhere", "6"};
}

void TestCliText::badArguments()
{
    QFETCH(QStringList, args);
    // The input is valid for the sort command, so any failure comes from the arguments alone.
    const TCliRun run = Run(args, QByteArray("b\na\n"));
    QCOMPARE(run.Status, 2);
    QCOMPARE(run.Out, QByteArray());
    QVERIFY(!run.Err.isEmpty());
}

QTEST_GUILESS_MAIN(TestCliText)
#include "tst_CliText.moc"
