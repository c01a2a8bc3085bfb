/*
 * Runs jotterly-cli's eval and calc commands through RunCli and checks standard output, standard
 * error and exit status exactly, after decoding the output bytes as UTF-8. eval prints one result
 * per expression, taken from its arguments or, without any, from the lines of standard input. calc
 * writes each line back as a page would, with its answer appended, and leaves a line it cannot
 * compute unchanged. Each data function feeds the slot of the same name through QFETCH. Status 1
 * marks an expression that failed, and status 2 a --locale given with no name.
 */
#include "cli/CliRun.h"

#include <QtTest>

class TestCliExpr : public QObject {
    Q_OBJECT
private slots:
    void eval_data();
    void eval();
    void evalFromStandardInput();
    void evalLocale();
    void calc_data();
    void calc();
    void calcFromStandardInput();
    void missingLocaleName();
};

void TestCliExpr::eval_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<int>("status");
    // Thousands separators in the input carry over to the result, so 19,360+16,452 prints 35,812,
    // and a text result is printed quoted.
    QTest::newRow("results one per line")
        << QStringList{"eval", "87.00-85.96", "19,360+16,452", "'a'+'b'"} << "1.04\n35,812\n'ab'\n" << "" << 0;
    // A failure is reported on standard error, in one form for every kind,
    // and standard output keeps only the results.
    QTest::newRow("expression error") << QStringList{"eval", "1+1", "1/0", "2*3"} << "2\n6\n"
                                      << "error: 表达式错误: 除数不能为零。\n" << 1;
    QTest::newRow("syntax error names the token")
        << QStringList{"eval", "(1+2"} << "" << "error: 表达式错误: 此处 \"'(1+2'\" 应为 ')'。\n" << 1;
    // The C++ literal gives the expression 'a\b'; the result shows the backslash doubled and CR
    // and LF as \r and \n, so one result never spans two output lines.
    QTest::newRow("line breaks and backslashes escaped")
        << QStringList{"eval", "'a\\b' + crlf() + CHAR(10)"} << "'a\\\\b\\r\\n\\n'\n" << "" << 0;
    // An overflow in EXP is reported without the expression-error prefix the other failing rows
    // carry.
    QTest::newRow("platform failure") << QStringList{"eval", "EXP(1000)"} << "" << "error: 浮点运算溢出。\n" << 1;
    QTest::newRow("leading minus is an expression") << QStringList{"eval", "-5*2"} << "-10\n" << "" << 0;
    // -2^2 giving -4 shows power binding tighter than the leading minus; 100*15% takes 15 per cent
    // of 100, while 7%-3 gives 1, a remainder; ×, ÷, full-width parentheses and full-width digits
    // are accepted.
    QTest::newRow("power, per cent and typed forms")
        << QStringList{"eval", "2^10", "-2^2", "100*15%", "7%-3", "12.5×2", "3÷4", "（2+3）*4", "１２＋３４"}
        << "1024\n-4\n15\n1\n25\n0.75\n20\n46\n" << "" << 0;
}

void TestCliExpr::eval()
{
    QFETCH(QStringList, args);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(int, status);
    const TCliRun r = RunCli(args);
    QCOMPARE(QString::fromUtf8(r.Out), out);
    QCOMPARE(QString::fromUtf8(r.Err), err);
    QCOMPARE(r.Status, status);
}

// The CR LF line still evaluates to 3, 10/3 shows 15 significant digits, and the failing third
// line leaves the earlier results on standard output.
void TestCliExpr::evalFromStandardInput()
{
    const TCliRun r = RunCli({"eval"}, "1+2\r\n10/3\n文本\n");
    QCOMPARE(QString::fromUtf8(r.Out), QStringLiteral("3\n3.33333333333333\n"));
    QCOMPARE(QString::fromUtf8(r.Err), QStringLiteral("error: 表达式错误: 表达式中出现不正确的字符 '文'。\n"));
    QCOMPARE(r.Status, 1);
}

// Only the output is compared: the locale picks FORMAT's decimal comma and the currency sign of
// %m.
void TestCliExpr::evalLocale()
{
    const TCliRun de = RunCli({"eval", "--locale", "de_DE", "FORMAT('%.2f', 10/3)"});
    QCOMPARE(QString::fromUtf8(de.Out), QStringLiteral("'3,33'\n"));
    const TCliRun zh = RunCli({"eval", "--locale", "zh_CN", "FORMAT('%m', 5.0)"});
    QCOMPARE(QString::fromUtf8(zh.Out), QStringLiteral("'¥5.00'\n"));
}

// Text around an expression is a label and ignored, so "3 apples + 4 pears" gives 7; a line that
// already has a result after its equals sign, or a name=value, comes back unchanged, and an equals
// sign inside a string does not count.
void TestCliExpr::calc_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("out");
    QTest::newRow("plain") << "1+2" << "1+2 = 3";
    QTest::newRow("space kept single") << "1+2 " << "1+2 = 3";
    QTest::newRow("trailing equals") << "1+2=" << "1+2= 3";
    QTest::newRow("spaced equals") << "1+2 =" << "1+2 = 3";
    // Only the part after the last equals sign is computed: 3+4 gives 7, not 1+2+3+4, and it is
    // appended with no space.
    QTest::newRow("continued") << "1+2=3+4" << "1+2=3+4=7";
    QTest::newRow("already computed") << "1+2 = 3" << "1+2 = 3";
    QTest::newRow("thousands") << "19,360+16,452" << "19,360+16,452 = 35,812";
    QTest::newRow("text") << "'abc'+'def'" << "'abc'+'def' = 'abcdef'";
    QTest::newRow("words") << "文本 123+456=" << "文本 123+456= 579";
    QTest::newRow("repeating") << "10/3" << "10/3 = 3.33333333333333";
    // For failing rows this column holds the expected standard error message, not the output;
    // calc() tells them apart by the "error: " prefix.
    QTest::newRow("division by zero") << "1/0" << "error: 表达式错误: 除数不能为零。";
    QTest::newRow("continued division by zero") << "1+2=1/0" << "error: 表达式错误: 除数不能为零。";
    QTest::newRow("division by zero among words") << "价格 10/0 元" << "error: 表达式错误: 除数不能为零。";
    QTest::newRow("literal out of range after a word") << "x 1E5000" << "error: 表达式错误: 十进制指数超出范围。";
    QTest::newRow("part among words") << "买菜 12.5+3*2 元" << "买菜 12.5+3*2 元 = 18.5";
    QTest::newRow("times sign among words") << "鸡蛋 12.5×2" << "鸡蛋 12.5×2 = 25";
    QTest::newRow("division sign among words") << "电费 3÷4" << "电费 3÷4 = 0.75";
    QTest::newRow("per cent among words") << "打折 100*15%" << "打折 100*15% = 15";
    QTest::newRow("full-width parentheses") << "（2+3）*4" << "（2+3）*4 = 20";
    QTest::newRow("power") << "2^10" << "2^10 = 1024";
    QTest::newRow("result after words left alone") << "文本 123+456= 579" << "文本 123+456= 579";
    QTest::newRow("labelled result left alone") << "sum 1+2 = 3" << "sum 1+2 = 3";
    QTest::newRow("value after name left alone") << "x=5" << "x=5";
    QTest::newRow("blank left alone") << "   " << "   ";
    QTest::newRow("equals in a format") << "FORMAT('%d + %d = %d', 1, 2, 3)" << "FORMAT('%d + %d = %d', 1, 2, 3) = '1 + 2 = 3'";
    QTest::newRow("equals in a string") << "LEN('a=b')" << "LEN('a=b') = 3";
    QTest::newRow("labels between numbers") << "3 apples + 4 pears" << "3 apples + 4 pears = 7";
    QTest::newRow("Chinese labels") << "苹果3个+梨4个" << "苹果3个+梨4个 = 7";
}

// Each row runs with the line as one argument and no standard input.
void TestCliExpr::calc()
{
    QFETCH(QString, line);
    QFETCH(QString, out);
    const TCliRun r = RunCli({"calc", line});
    // A line that fails stays as it was, as in the page, and its message
    // goes to standard error.
    const bool failed = out.startsWith(QLatin1String("error: "));
    QCOMPARE(QString::fromUtf8(r.Out), (failed ? line : out) + QLatin1Char('\n'));
    QCOMPARE(QString::fromUtf8(r.Err), failed ? out + QLatin1Char('\n') : QString());
    QCOMPARE(r.Status, failed ? 1 : 0);
}

// Of three lines only the middle one fails: it is echoed unchanged with its message on standard
// error, and the run ends with status 1 although the other two lines succeeded.
void TestCliExpr::calcFromStandardInput()
{
    const TCliRun r = RunCli({"calc", "--locale", "zh_CN"}, "1+2\nhello\n2*3=\n");
    QCOMPARE(QString::fromUtf8(r.Out), QStringLiteral("1+2 = 3\nhello\n2*3= 6\n"));
    QCOMPARE(QString::fromUtf8(r.Err), QStringLiteral("error: 表达式错误: 此处 'hello' 有语法错误。\n"));
    QCOMPARE(r.Status, 1);
}

// Only the status and that some message appeared are checked, not the message's wording.
void TestCliExpr::missingLocaleName()
{
    const TCliRun r = RunCli({"eval", "--locale"});
    QCOMPARE(r.Status, 2);
    QVERIFY(!r.Err.isEmpty());
}

QTEST_GUILESS_MAIN(TestCliExpr)
#include "tst_CliExpr.moc"
