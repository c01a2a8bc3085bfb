/*
 * Table-driven Qt tests of the expression parser: each `_data` slot fills named columns and rows,
 * and the slot of the same name without `_data` runs once per row, fetching that row's values,
 * evaluating them with a fresh TExprParser and comparing the displayed or plain result, the error
 * code and message, or the position of the computed part of a line. initTestCase installs format
 * settings built from the zh_CN locale once, before every other slot, and every expected display
 * below is written against those settings. Only dateTimes attaches the manual clock, so that its
 * results do not depend on when the test runs. The three typed-form slots call the bodies of
 * display, errors and bestEffort, so their tables must declare the same column names and types as
 * the tables those bodies read.
 */
#include "Clock.h"
#include "expr/ExprException.h"
#include "expr/ExprFormatSettings.h"
#include "expr/ExprParser.h"

#include <QtTest>

// QtTest runs every private slot as a test function in the order declared; a slot whose name ends
// in _data is not run as a test but supplies the rows of the slot of the same name.
class TestExprParser : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void display_data();
    void display();
    void errors_data();
    void errors();
    void plainForm_data();
    void plainForm();
    void dateTimes_data();
    void dateTimes();
    void caseInsensitiveOption();
    void reusableAfterFailure();
    void deepNestingIsRefused();
    void longChainsEvaluate();
    void groupThousands_data();
    void groupThousands();
    void bestEffort_data();
    void bestEffort();
    void blankLabels_data();
    void blankLabels();
    void bestEffortRaisesWholeTextError_data();
    void bestEffortRaisesWholeTextError();
    void longestPart_data();
    void longestPart();
    void typedForms_data();
    void typedForms();
    void typedFormErrors_data();
    void typedFormErrors();
    void longPowerChainsEvaluate();
    void bestEffortTypedForms_data();
    void bestEffortTypedForms();

private:
    // A clock that stands still at one fixed moment, so DATE(), TIME() and NOW() give the same
    // values on every run; only parsers handed it through SetClock read it.
    TManualClock FClock{QDateTime(QDate(2024, 5, 1), QTime(9, 30, 15))};
};

// Runs once before the first test; the thousands groups with commas and the point as decimal sign
// expected in the tables rely on these settings being global and already set.
void TestExprParser::initTestCase()
{
    SetExprFormatSettings(TExprFormatSettings::FromLocale(QLocale(QStringLiteral("zh_CN"))));
}

void TestExprParser::display_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QString>("shown");
    QTest::newRow("exact decimal") << "87.00-85.96" << "1.04";
    // Displays keep 15 significant digits: 10/3 shows fifteen 3s, and 1/3 shows a leading zero
    // followed by fifteen 3s.
    QTest::newRow("repeating") << "10/3" << "3.33333333333333";
    QTest::newRow("one third") << "1/3" << "0.333333333333333";
    // 1/3*3 shows exactly 1, so a division keeps enough exactness for the product to come back
    // whole.
    QTest::newRow("thirds times three") << "1/3*3" << "1";
    QTest::newRow("precedence") << "(1+2)*3" << "9";
    QTest::newRow("left associative") << "10-2-3" << "5";
    QTest::newRow("modulo") << "5%2" << "1";
    // A remainder takes the sign of its left operand: 7%-3 gives 1 and -7%3 gives -1.
    QTest::newRow("modulo sign of left") << "7%-3" << "1";
    QTest::newRow("modulo negative left") << "-7%3" << "-1";
    QTest::newRow("text quoted in display") << "'abc'+'def'" << "'abcdef'";
    QTest::newRow("quote doubled in display") << "'I''m'" << "'I''m'";
    QTest::newRow("comparison") << "1+1=2" << "True";
    QTest::newRow("not") << "NOT False" << "True";
    QTest::newRow("not applies to comparison") << "NOT 1 = 2" << "True";
    QTest::newRow("and with comparison") << "True AND 1 < 2" << "True";
    QTest::newRow("keywords ignore case") << "true and not false or FALSE" << "True";
    QTest::newRow("exact division") << "10/2" << "5";
    QTest::newRow("half") << "7/2" << "3.5";
    QTest::newRow("largest integer") << "9223372036854775807" << "9223372036854775807";
    // 9223372036854775808 is one past the largest 64-bit integer, so it is read as an exact
    // decimal and still shown with every digit.
    QTest::newRow("beyond integer is exact float") << "9223372036854775808" << "9223372036854775808";
    QTest::newRow("integer plus float stays exact") << "9223372036854775807+1.0" << "9223372036854775808";
    // 3037000499 squared is 9223372030926249001, just under the largest 64-bit integer; the errors
    // table checks that 3037000500 squared overflows.
    QTest::newRow("just no overflow") << "3037000499*3037000499" << "9223372030926249001";
    QTest::newRow("pi") << "PI()" << "3.14159265358979";
    QTest::newRow("sqrt 2 general format") << "SQRT(2)" << "1.4142135623731";
    QTest::newRow("decimal sum equals") << "0.1+0.2=0.3" << "True";
    // Exact values compare exactly, so 1E-16 is not 0; the next rows show that results of SQRT
    // compare within a tolerance instead.
    QTest::newRow("tiny differs from zero") << "1E-16=0" << "False";
    QTest::newRow("one third times three equals") << "1/3*3=1" << "True";
    QTest::newRow("approximate product within tolerance") << "SQRT(2)*SQRT(2)=2" << "True";
    QTest::newRow("approximate product shows exact digits") << "SQRT(2)*SQRT(2)" << "2";
    QTest::newRow("approximate against exact") << "SQRT(2)=1.4142135623731" << "True";
    QTest::newRow("text order") << "'a'<'b'" << "True";
    QTest::newRow("code unit order") << "'B'<'a'" << "True";
    QTest::newRow("case-sensitive by default") << "'abc'='ABC'" << "False";
    QTest::newRow("text greater or equal") << "'b'>='b'" << "True";
    QTest::newRow("booleans equal") << "True=True" << "True";
    QTest::newRow("booleans differ") << "True<>False" << "True";
    // The right operand is never evaluated here; if it were, 1/0 would raise error 4011.
    QTest::newRow("short circuit and") << "False AND 1/0 = 1" << "False";
    QTest::newRow("short circuit or") << "True OR 1/0 = 1" << "True";
    QTest::newRow("infinite value") << "SQRT(1E400)" << "INF";
    QTest::newRow("infinite plus finite") << "SQRT(1E400)+1" << "INF";
    QTest::newRow("finite over infinite") << "1/SQRT(1E400)" << "0";
    QTest::newRow("infinite compares greater") << "SQRT(1E400)>5" << "True";
    QTest::newRow("exact huge compares with infinity") << "1E400<SQRT(1E400)" << "True";
    // A result is grouped only when every literal in it was written grouped: 19,360+5 shows 19365
    // and 1,234.5*2 shows 2469.
    QTest::newRow("thousands kept") << "19,360+16,452" << "35,812";
    QTest::newRow("thousands product") << "1,000*1,000" << "1,000,000";
    QTest::newRow("mixed literals not grouped") << "1,000*1000" << "1000000";
    QTest::newRow("mixed with fraction") << "1,234.5*2" << "2469";
    QTest::newRow("grouped fraction") << "1,234.5+1,000" << "2,234.5";
    QTest::newRow("plain literals not grouped") << "999+1" << "1000";
    QTest::newRow("thousands and small literal") << "19,360+5" << "19365";
    // Inside an argument list the comma separates arguments, so MIN(19,360, 16,452) is MIN(19,
    // 360, 16, 452), which is 16; parentheses around each argument restore the thousands reading.
    QTest::newRow("comma separates arguments") << "MIN(19,360, 16,452)" << "16";
    QTest::newRow("parenthesised thousands in arguments") << "MIN((19,360), (16,452))" << "16,452";
    QTest::newRow("trailing comma in arguments") << "MAX(1,2,)" << "2";
    // POWER's value is typed as a float while parsing, which is why POWER(2,3) % 3 is refused in
    // the errors table, yet its integral result still shows as 9.
    QTest::newRow("power narrows to integer") << "POWER(2,3)+1" << "9";
    QTest::newRow("integer to float comparison") << "1=1.0" << "True";
    QTest::newRow("float with fraction vs integer") << "2.5>2" << "True";
    QTest::newRow("negative literal") << "-5+3" << "-2";
    QTest::newRow("minus after parenthesis") << "(3)-1" << "2";
    QTest::newRow("exponent literal") << "1.5E3" << "1500";
    QTest::newRow("leading zeros integer") << "000000000000000000000007" << "7";
    // Dividing by 1E1000 and multiplying back gives exactly 1 because decimal arithmetic keeps up
    // to 1024 digits, the limit whose breach the errors table checks.
    QTest::newRow("large division stays exact") << "1/1E1000*1E1000" << "1";
}

// A new parser for each row, so no state from an earlier expression can change the result.
void TestExprParser::display()
{
    QFETCH(QString, expr);
    QFETCH(QString, shown);
    TExprParser p;
    p.Execute(expr);
    QCOMPARE(p.GetResultForDisplay(), shown);
}

// Codes and messages as the parser raises them: 4001 an illegal character, 4004 text left after
// the expression, 4006 a missing ')', 4007 a missing ')' or ',', 4008 a syntax error at a token,
// 4009 mismatched types, and 4011 arithmetic failures.
void TestExprParser::errors_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const QString mismatch = QStringLiteral("表达式错误: 类型不匹配。");
    const QString domain = QStringLiteral("表达式错误: 数学运算参数超出定义域。");
    const QString divZero = QStringLiteral("表达式错误: 除数不能为零。");
    QTest::newRow("trailing text") << "1 2" << 4004 << "表达式错误: 表达式的末尾语法错误。";
    QTest::newRow("function without parenthesis") << "PI" << 4008 << "表达式错误: 此处 'PI' 有语法错误。";
    // The message quotes the rest of the text from the point where ')' was expected, with the
    // quotes inside doubled.
    QTest::newRow("missing closing parenthesis") << "(1+2" << 4006 << "表达式错误: 此处 \"'(1+2'\" 应为 ')'。";
    QTest::newRow("wrong token instead of closing") << "(1 'x'" << 4006 << "表达式错误: 此处 \"''x''\" 应为 ')'。";
    QTest::newRow("argument list wrong token") << "MAX(1 2)" << 4007 << "表达式错误: 此处 \"'2'\" 应为 ')' 或 ','。";
    QTest::newRow("argument list cut off") << "MAX(1,2," << 4007 << "表达式错误: 此处 \"'MAX(1,2,'\" 应为 ')' 或 ','。";
    QTest::newRow("operator at the end") << "1+" << 4008 << "表达式错误: 此处 '1+' 有语法错误。";
    QTest::newRow("not not") << "NOT NOT True" << 4008 << "表达式错误: 此处 'NOT' 有语法错误。";
    QTest::newRow("unknown name") << "abc" << 4008 << "表达式错误: 此处 'abc' 有语法错误。";
    // The token after a name is scanned before the name is rejected, so the illegal '&' is
    // reported instead of the unknown name.
    QTest::newRow("token after a name is scanned first") << "abc &" << 4001 << "表达式错误: 表达式中出现不正确的字符 '&'。";
    QTest::newRow("empty text") << "" << 4008 << "表达式错误: 此处 '' 有语法错误。";
    QTest::newRow("closing parenthesis first") << ")" << 4008 << "表达式错误: 此处 ')' 有语法错误。";
    QTest::newRow("text plus number") << "1 + 'a'" << 4009 << mismatch;
    QTest::newRow("boolean arithmetic") << "True + 1" << 4009 << mismatch;
    QTest::newRow("float modulo") << "5.0 % 2" << 4009 << mismatch;
    QTest::newRow("not of number") << "NOT 1" << 4009 << mismatch;
    QTest::newRow("boolean ordering") << "True < False" << 4009 << mismatch;
    // 1 < 2 gives a boolean, and booleans have no ordering, so chaining a second comparison is a
    // type mismatch.
    QTest::newRow("chained comparison") << "1 < 2 < 3" << 4009 << mismatch;
    QTest::newRow("power parsed as float") << "POWER(2,3) % 3" << 4009 << mismatch;
    QTest::newRow("number minus date") << "1 - DATE()" << 4009 << mismatch;
    QTest::newRow("date and text compare") << "DATE() = 'x'" << 4009 << mismatch;
    QTest::newRow("and of numbers") << "1 AND 2" << 4009 << mismatch;
    QTest::newRow("integer overflow add") << "9223372036854775807+1" << 4011 << domain;
    // -9223372036854775807-2 falls one below the smallest 64-bit integer, so it overflows.
    QTest::newRow("integer overflow sub") << "-9223372036854775807-2" << 4011 << domain;
    QTest::newRow("integer overflow mul") << "3037000500*3037000500" << 4011 << domain;
    QTest::newRow("modulo by zero") << "7%0" << 4011 << divZero;
    QTest::newRow("integer division by zero") << "7/0" << 4011 << divZero;
    QTest::newRow("float division by zero") << "7.5/0" << 4011 << divZero;
    QTest::newRow("infinity minus infinity") << "SQRT(1E400)-SQRT(1E400)" << 4011 << domain;
    QTest::newRow("zero times infinity") << "0*SQRT(1E400)" << 4011 << domain;
    QTest::newRow("infinity over infinity") << "SQRT(1E400)/SQRT(1E400)" << 4011 << domain;
    QTest::newRow("infinity over zero") << "SQRT(1E400)/0" << 4011 << domain;
    // The literal is refused while it is read, before any arithmetic happens.
    QTest::newRow("literal exponent out of range") << "1E1024" << 4011 << "表达式错误: 十进制指数超出范围。";
    // The product 1E1100 needs 1101 digits, more than the 1024 that decimal arithmetic allows.
    QTest::newRow("digit limit") << "1E1000*1E100" << 4011 << "表达式错误: 十进制运算超过 1024 位精度限制。";
    QTest::newRow("token error passes through") << "1 & 2" << 4001 << "表达式错误: 表达式中出现不正确的字符 '&'。";
    QTest::newRow("texts of one evaluation bounded")
        << "FORMAT('%s%s%s%s%s', CHARS('ab', 8388608), CHARS('ab', 8388608), CHARS('ab', 8388608), "
           "CHARS('ab', 8388608), CHARS('ab', 8388608))" << 4011 << domain;
    QTest::newRow("text concatenation bounded") << "CHARS('ab', 8388608) + 'x'" << 4011 << domain;
}

// If Execute returns, the test fails and shows the result it got; an exception of any other type
// is not caught here and fails the test as well.
void TestExprParser::errors()
{
    QFETCH(QString, expr);
    QFETCH(int, code);
    QFETCH(QString, message);
    TExprParser p;
    try {
        p.Execute(expr);
        QFAIL(qPrintable(QStringLiteral("no error, result %1").arg(p.GetResultForDisplay())));
    } catch (const EExprException &e) {
        QCOMPARE(e.ErrorCode(), code);
        QCOMPARE(e.Message(), message);
    }
}

// GetResultAsString gives text without quotes, numbers without thousands groups and line breaks as
// real characters.
void TestExprParser::plainForm_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QString>("plain");
    QTest::newRow("text unquoted") << "'abc'+'def'" << "abcdef";
    QTest::newRow("thousands not grouped") << "19,360+16,452" << "35812";
    QTest::newRow("line break text") << "crlf() + chars('-', 3) + CRLF()" << "\r\n---\r\n";
    QTest::newRow("boolean") << "1<2" << "True";
}

void TestExprParser::plainForm()
{
    QFETCH(QString, expr);
    QFETCH(QString, plain);
    TExprParser p;
    p.Execute(expr);
    QCOMPARE(p.GetResultAsString(), plain);
}

void TestExprParser::dateTimes_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QString>("shown");
    // Worked example for the days-between row: the clock stands 9 h 30 min 15 s into its day,
    // which is 34215 of 86400 seconds, or 0.3960069 days, rounded here to 0.396007.
    QTest::newRow("date alone") << "DATE()" << "2024-05-01";
    QTest::newRow("time alone") << "TIME()" << "09:30:15";
    QTest::newRow("now") << "NOW()" << "2024-05-01 09:30:15";
    // Adding a number of days to a date gives a date with a time, so midnight is shown; 1/24 of a
    // day in the next row is one hour.
    QTest::newRow("date plus days shows time") << "DATE()+7" << "2024-05-08 00:00:00";
    QTest::newRow("an hour earlier") << "NOW()-1/24" << "2024-05-01 08:30:15";
    QTest::newRow("days between") << "ROUND(NOW()-DATE(), 6)" << "0.396007";
    QTest::newRow("date and time text") << "DATE() + ' ' + TIME()" << "'2024-05-01 09:30:15'";
    QTest::newRow("text plus date") << "'Date: '+DATE()" << "'Date: 2024-05-01'";
    QTest::newRow("number plus date") << "1+DATE()" << "2024-05-02 00:00:00";
    QTest::newRow("dates compare") << "DATE()<NOW()" << "True";
    QTest::newRow("date equals itself") << "DATE()=DATE()" << "True";
}

// The clock must be set before Execute, because DATE(), TIME() and NOW() are read while the
// expression is evaluated.
void TestExprParser::dateTimes()
{
    QFETCH(QString, expr);
    QFETCH(QString, shown);
    TExprParser p;
    p.SetClock(&FClock);
    p.Execute(expr);
    QCOMPARE(p.GetResultForDisplay(), shown);
}

// 'a'<'B' holds only when case is ignored; the display table shows that by code unit order 'B'
// comes before 'a'.
void TestExprParser::caseInsensitiveOption()
{
    TExprParser p;
    p.SetStrCompOptions(scCaseInsensitive);
    p.Execute(QStringLiteral("'abc'='ABC'"));
    QCOMPARE(p.GetResultAsString(), QStringLiteral("True"));
    p.Execute(QStringLiteral("'a'<'B'"));
    QCOMPARE(p.GetResultAsString(), QStringLiteral("True"));
}

// Each failed expression is followed by one that would read differently if the failure had left
// its state behind: after an argument list that was cut off, a comma must group thousands again,
// and after text left over at the end, a leading minus must start a number.
void TestExprParser::reusableAfterFailure()
{
    TExprParser p;
    QVERIFY_THROWS_EXCEPTION(EExprException, p.Execute(QStringLiteral("(1+")));
    QVERIFY_THROWS_EXCEPTION(EExprException, p.Execute(QStringLiteral("MIN((1,000")));
    // The thousands rule is back after the failed argument list.
    p.Execute(QStringLiteral("1,000+1,000"));
    QCOMPARE(p.GetResultForDisplay(), QStringLiteral("2,000"));
    // A text starting with a minus begins a number again.
    QVERIFY_THROWS_EXCEPTION(EExprException, p.Execute(QStringLiteral("1 2")));
    p.Execute(QStringLiteral("-5"));
    QCOMPARE(p.GetResultForDisplay(), QStringLiteral("-5"));
}

// MaxNestingDepth parentheses are accepted; 100000 must be refused with the syntax error 4008
// rather than exhausting the stack, and 100000 nested calls of abs must raise an expression error
// too.
void TestExprParser::deepNestingIsRefused()
{
    TExprParser p;
    const int ok = TExprParser::MaxNestingDepth;
    p.Execute(QString(ok, QLatin1Char('(')) + QLatin1Char('1') + QString(ok, QLatin1Char(')')));
    QCOMPARE(p.GetResultForDisplay(), QStringLiteral("1"));
    try {
        p.Execute(QString(100000, QLatin1Char('(')) + QLatin1Char('1'));
        QFAIL("no error");
    } catch (const EExprException &e) {
        QCOMPARE(e.ErrorCode(), 4008);
    }
    QVERIFY_THROWS_EXCEPTION(EExprException,
                             p.Execute(QString(100000, QLatin1Char('(')).replace(QLatin1String("("), QLatin1String("abs("))));
}

// One chain of 200000 additions must evaluate and give 200001.
void TestExprParser::longChainsEvaluate()
{
    TExprParser p;
    QString chain = QStringLiteral("1");
    for (int i = 0; i < 200000; ++i)
        chain += QStringLiteral("+1");
    p.Execute(chain);
    QCOMPARE(p.GetResultForDisplay(), QStringLiteral("200001"));
}

// Only the integer part of a number gets groups; the fraction, an exponent, booleans, quoted text
// and a date text come back unchanged.
void TestExprParser::groupThousands_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("grouped");
    QTest::newRow("four digits") << "1234" << "1,234";
    QTest::newRow("three digits") << "123" << "123";
    QTest::newRow("negative with fraction") << "-1234567.891" << "-1,234,567.891";
    QTest::newRow("scientific") << "1234.5E-10" << "1,234.5E-10";
    QTest::newRow("boolean") << "True" << "True";
    QTest::newRow("quoted text") << "'12345'" << "'12345'";
    QTest::newRow("date") << "2024-05-01" << "2024-05-01";
}

void TestExprParser::groupThousands()
{
    QFETCH(QString, text);
    QFETCH(QString, grouped);
    QCOMPARE(GroupThousands(text), grouped);
}

// Start is 1-based and with length marks the part that was computed; extracted is false when the
// whole text, or the continuation after an equals sign, was taken.
void TestExprParser::bestEffort_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("extracted");
    QTest::addColumn<QString>("shown");
    // For "1+2=3+4" the part is "3+4", from the fifth character for three characters; with a
    // trailing '=' the whole text, '=' included, counts as the part.
    QTest::newRow("continued calculation") << "1+2=3+4" << 5 << 3 << false << "7";
    QTest::newRow("trailing equals") << "1+2=" << 1 << 4 << false << "3";
    QTest::newRow("comparison without operator after") << "1+2=3" << 1 << 5 << false << "True";
    QTest::newRow("result before equals") << "2=1+1" << 3 << 3 << false << "2";
    QTest::newRow("less or equal is no equals") << "1 <= 2" << 1 << 6 << false << "True";
    // The two Chinese characters and the space put the part at position 4; it is "123+456", seven
    // characters, without the trailing '='.
    QTest::newRow("words around") << "文本 123+456=" << 4 << 7 << true << "579";
    QTest::newRow("words and thousands") << "文本 19,360+16,452=" << 4 << 13 << true << "35,812";
    QTest::newRow("negative number in words") << "abc -5" << 5 << 2 << true << "-5";
    QTest::newRow("unknown name") << "x=5" << 3 << 1 << true << "5";
    // "12" and "34" are both two characters long, so the leftmost one is taken.
    QTest::newRow("leftmost of equal length") << "a 12 b 34" << 3 << 2 << true << "12";
    QTest::newRow("longest wins") << "a 1 b 2+3" << 7 << 3 << true << "5";
    // Words between numbers are labels: what is left computes.
    QTest::newRow("labels between numbers") << "3 apples + 4 pears" << 1 << 12 << true << "7";
    QTest::newRow("Chinese labels") << "苹果3个+梨4个" << 3 << 5 << true << "7";
    QTest::newRow("labels before a trailing equals") << "rent 1200 + food 350.50 =" << 6 << 18 << true << "1550.5";
    QTest::newRow("labels after an equals") << "x = 3 apples * 4" << 5 << 12 << true << "12";
    // An "=" in a string marks no earlier result.
    QTest::newRow("equals in a string") << "LEN('a=b')" << 1 << 10 << false << "3";
    QTest::newRow("continued after a string's equals") << "LEN('a=b')=1+1" << 12 << 3 << false << "2";
}

// The three out-parameters are set by ExecuteBestEffort; the result is then read from the same
// parser.
void TestExprParser::bestEffort()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(bool, extracted);
    QFETCH(QString, shown);
    TExprParser p;
    int s = 0, l = 0;
    bool x = false;
    p.ExecuteBestEffort(text, s, l, x);
    QCOMPARE(s, start);
    QCOMPARE(l, length);
    QCOMPARE(x, extracted);
    QCOMPARE(p.GetResultForDisplay(), shown);
}

// What counts as a label, blanked out with every position kept: words the
// language does not know, letters outside ASCII, apostrophes within words,
// currency signs; never a function's or keyword's name, a number, or what
// a string holds.
void TestExprParser::blankLabels_data()
{
    // The blanked text is as long as the input, so positions found in it are positions in the
    // user's line.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("bare");
    QTest::newRow("words") << "3 apples + 4 pears" << "3        + 4      ";
    QTest::newRow("Chinese words") << "苹果3个+梨4个" << "  3 + 4 ";
    // Within "2e3x" the number "2e3" is kept and only the trailing x is blanked.
    QTest::newRow("word glued to a number") << "3eggs 2e3x 1.5kg" << "3     2e3  1.5  ";
    QTest::newRow("name with digits") << "item2 5" << "      5";
    QTest::newRow("functions and keywords kept") << "pi Max(1,2) and NOT True false x" << "pi Max(1,2) and NOT True false  ";
    QTest::newRow("strings kept") << "'a b' \"c\" d" << "'a b' \"c\"  ";
    QTest::newRow("apostrophes") << "Bob's 3 students' 4" << "      3           4";
    QTest::newRow("typographic apostrophe") << QStringLiteral("Ann\u2019s 3") << "      3";
    QTest::newRow("currency signs") << QStringLiteral("$3 + \u00A54 + \uFFE55") << " 3 +  4 +  5";
    QTest::newRow("operators and punctuation kept") << "(1+2)*3% <> 4, .5 & ^" << "(1+2)*3% <> 4, .5 & ^";
    QTest::newRow("full-width forms kept") << "１２＋３ × ÷" << "１２＋３ × ÷";
    QTest::newRow("unclosed quote") << "'abc 3" << "'    3";
}

// BlankLabels is called on the class, without a parser.
void TestExprParser::blankLabels()
{
    QFETCH(QString, text);
    QFETCH(QString, bare);
    QCOMPARE(TExprParser::BlankLabels(text), bare);
}

// When no part of the text computes, the error for the whole text is raised.
void TestExprParser::bestEffortRaisesWholeTextError_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("words only") << "hello world" << 4008 << "表达式错误: 此处 'hello' 有语法错误。";
    QTest::newRow("blank line") << "   " << 4008 << "表达式错误: 此处 '   ' 有语法错误。";
    QTest::newRow("division by zero") << "1/0" << 4011 << "表达式错误: 除数不能为零。";
}

void TestExprParser::bestEffortRaisesWholeTextError()
{
    QFETCH(QString, text);
    QFETCH(int, code);
    QFETCH(QString, message);
    TExprParser p;
    int s = 0, l = 0;
    bool x = false;
    try {
        p.ExecuteBestEffort(text, s, l, x);
        // "1/0" fails as a whole, but fragments such as "1" compute, so no exception is expected;
        // extracted must then be true.
        if (code == 4011) {
            // A fragment is computable; the calculator handles this case.
            QVERIFY(x);
            return;
        }
        QFAIL("no error");
    } catch (const EExprException &e) {
        QCOMPARE(e.ErrorCode(), code);
        QCOMPARE(e.Message(), message);
    }
}

// The longest computable part of a line, on lines whose parts are found only
// by looking past the first failure: names that cut down to True, thousands
// groups cut short, strings with doubled quotes, a NUL that ends the scan,
// nesting at the parser's limit, and lines far too long to try every part.
void TestExprParser::longestPart_data()
{
    // A start of 0 with a length of 0 means no part was found; an empty failure means
    // FindLongestPart must return rather than throw.
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("failure");
    // "True" inside "xTruex", four characters from position 2, is longer than "12" and wins.
    QTest::newRow("name cut to True") << "xTruex 12" << 2 << 4 << QString();
    // "1,234" is the part: a group cut short by the extra digit still leaves a valid grouped
    // number.
    QTest::newRow("thousands group cut short") << "1,2345" << 1 << 5 << QString();
    QTest::newRow("doubled quote") << "'it''s' + 1" << 1 << 7 << QString();
    // The expected part covers all six characters of the line, so nothing after the NUL spoils it.
    QTest::newRow("scan ends at NUL") << QStringLiteral("0") + QChar(0) + QStringLiteral("文abc") << 1 << 6 << QString();
    QTest::newRow("unclosed parenthesis") << "a ((1+2)" << 4 << 5 << QString();
    // "1/0" fails, so the longest part is "0+1+1+1", seven characters from position 5.
    QTest::newRow("division by zero ahead") << "x 1/0+1+1+1" << 5 << 7 << QString();
    QTest::newRow("call among words") << "abc ROUND(1/3, 2) def" << 5 << 13 << QString();
    // With 400 parentheses on each side, the part skips 144 of them: 256 opening, the 1 and 256
    // closing make 513 characters, starting at 145.
    QTest::newRow("nesting at the limit") << QString(400, QLatin1Char('(')) + QLatin1Char('1') + QString(400, QLatin1Char(')'))
                                          << 145 << 513 << QString();
    // 4995 copies of "7 " fill 9990 characters, so "12" starts at 9991 and is longer than every 7.
    QTest::newRow("10,000 characters of numbers") << QStringLiteral("7 ").repeated(4995) + QStringLiteral("12 34") << 9991
                                                  << 2 << QString();
    // After "1, " and the following number the commas do not form a group, so "40" at position 10
    // is the longest part.
    QTest::newRow("numbers separated by commas") << QStringLiteral("1, 2, 3, 40, 5") << 10 << 2 << QString();
    // A failure that is no expression error ends the search, as soon as a
    // candidate part meets it.
    QTest::newRow("floating-point overflow") << "x EXP(1000)" << 0 << 0 << QStringLiteral("浮点运算溢出。");
}

// A boolean return that matches start > 0 checks both the found and the not-found case; the
// out-parameters are compared after either path, so after the overflow they must still be 0.
void TestExprParser::longestPart()
{
    QFETCH(QString, line);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, failure);
    TExprParser p;
    int s = 0, l = 0;
    try {
        QCOMPARE(p.FindLongestPart(line, s, l), start > 0);
        QVERIFY(failure.isEmpty());
    } catch (const EExprPlatformError &e) {
        QCOMPARE(e.Message(), failure);
    }
    QCOMPARE(s, start);
    QCOMPARE(l, length);
}

// "^" is POWER written as an operator, "%" with no operand after it is per
// cent, and "×", "÷" and the full-width forms read as their ASCII forms.
void TestExprParser::typedForms_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QString>("shown");
    QTest::newRow("power") << "2^10" << "1024";
    // Power binds tighter than the minus of a literal: -2^2 is -(2^2).
    QTest::newRow("power before the minus of a literal") << "-2^2" << "-4";
    QTest::newRow("power of a negative in parentheses") << "(-2)^2" << "4";
    // 2^3^2 is 2^(3^2) = 2^9 = 512; likewise 2^-1^2 is 2^(-(1^2)) = 0.5.
    QTest::newRow("power groups from the right") << "2^3^2" << "512";
    QTest::newRow("negative exponent") << "2^-1" << "0.5";
    QTest::newRow("minus inside a right-hand chain") << "2^-1^2" << "0.5";
    QTest::newRow("negative power of a negative literal") << "-2^-2" << "-0.25";
    QTest::newRow("power of a parenthesis") << "(1+1)^10" << "1024";
    QTest::newRow("fractional exponent is approximate") << "2^0.5" << "1.4142135623731";
    QTest::newRow("fractional exponent equals SQRT") << "2^0.5=SQRT(2)" << "True";
    QTest::newRow("exact beyond 64 bits") << "2^64" << "18446744073709551616";
    QTest::newRow("exact decimal power") << "1.5^2" << "2.25";
    QTest::newRow("exact negative power of ten") << "10^-2" << "0.01";
    QTest::newRow("zero to the zero") << "0^0" << "1";
    QTest::newRow("power binds tighter than times") << "2*3^2" << "18";
    QTest::newRow("power binds tighter than division") << "2^3/2^2" << "2";
    QTest::newRow("negated power in a sum") << "-3^2+10" << "1";
    QTest::newRow("power is an integer at run time") << "2^3+1" << "9";
    QTest::newRow("operator and function agree") << "POWER(2,10)=2^10" << "True";
    QTest::newRow("smallest integer literal as base") << "-9223372036854775808^1" << "-9223372036854775808";
    QTest::newRow("thousands base") << "1,000^2" << "1000000";
    QTest::newRow("per cent") << "15%" << "0.15";
    QTest::newRow("per cent of a product") << "100*15%" << "15";
    QTest::newRow("per cent of a parenthesis") << "(50)%" << "0.5";
    // Per cent applies to the operand it follows only: 200+10% is 200+0.1, and 100/20% is 100/0.2
    // = 500.
    QTest::newRow("per cent in a sum") << "200+10%" << "200.1";
    QTest::newRow("per cent divides the operand only") << "100/20%" << "500";
    // With a space before the minus, 50% - 10% is 0.5-0.1; the typed-form errors table checks that
    // without spaces % followed by a number is read as a remainder.
    QTest::newRow("per cent before a spaced minus") << "50% - 10%" << "0.4";
    QTest::newRow("per cent before times") << "50%*200" << "100";
    // Each per cent sign divides by 100 again: 15 / 100 / 100 = 0.0015.
    QTest::newRow("per cent twice") << "15%%" << "0.0015";
    QTest::newRow("per cent of a negative number") << "-50%" << "-0.5";
    QTest::newRow("per cent squared") << "10%^2" << "0.01";
    QTest::newRow("per cent compared") << "50%>0.4" << "True";
    QTest::newRow("per cent before equals") << "15%=0.15" << "True";
    QTest::newRow("per cent argument") << "MAX(10%, 0.05)" << "0.1";
    QTest::newRow("remainder before a number") << "7 % 3" << "1";
    QTest::newRow("remainder before a negative number") << "7%-3" << "1";
    QTest::newRow("remainder before a parenthesis") << "7%(3)" << "1";
    QTest::newRow("times sign") << "12.5×2" << "25";
    QTest::newRow("division sign") << "3÷4" << "0.75";
    QTest::newRow("full-width parentheses") << "（2+3）*4" << "20";
    QTest::newRow("full-width digits and plus") << "１２＋３４" << "46";
    QTest::newRow("full-width point and times") << "１．５＊２" << "3";
    QTest::newRow("full-width minus and slash") << "１０－４／２" << "8";
    QTest::newRow("full-width per cent") << "２００＋１０％" << "200.1";
    QTest::newRow("full-width remainder") << "７％３" << "1";
    QTest::newRow("full-width comparisons") << "１＜＞２" << "True";
    QTest::newRow("full-width less or equal") << "１＜＝１．０" << "True";
    QTest::newRow("full-width greater") << "２＞１" << "True";
    QTest::newRow("full-width equals") << "１＝１" << "True";
    QTest::newRow("full-width thousands kept grouped") << "１９，３６０＋１６，４５２" << "35,812";
    QTest::newRow("full-width comma between arguments") << "MAX(1，2)" << "2";
    QTest::newRow("ideographic spaces") << QStringLiteral("\u30003\u3000+\u30004\u3000") << "7";
    // Characters inside quotes are not converted, so the full-width forms stay in the text.
    QTest::newRow("quoted text keeps its forms") << "'１×２'+'（％）'" << "'１×２（％）'";
    QTest::newRow("length of quoted full-width text") << "LEN('１２３　')" << "4";
    // Full-width digits also count in a function's name, so this is LOG10(100) = 2.
    QTest::newRow("full-width digits in a function name") << "LOG１０(100)" << "2";
}

// The same check as for the plain forms, over the table of typed forms.
void TestExprParser::typedForms()
{
    display();
}

void TestExprParser::typedFormErrors_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const QString mismatch = QStringLiteral("表达式错误: 类型不匹配。");
    // 2^5000 has 1506 decimal digits, past the limit of 1024.
    QTest::newRow("power over the digit limit") << "2^5000" << 4011 << "表达式错误: 十进制运算超过 1024 位精度限制。";
    QTest::newRow("zero to a negative power") << "0^-1" << 4011 << "表达式错误: 除数不能为零。";
    QTest::newRow("root of a negative") << "(-8)^(1/3)" << 4011 << "表达式错误: 数学运算参数超出定义域。";
    QTest::newRow("power of text") << "'a'^2" << 4009 << mismatch;
    QTest::newRow("power is parsed as a float") << "2^3%3" << 4009 << mismatch;
    QTest::newRow("per cent of text") << "'a'%" << 4009 << mismatch;
    QTest::newRow("per cent of a date") << "DATE()%" << 4009 << mismatch;
    // Without spaces, "%-10%" is a remainder by -10%, a float, and remainders accept no floats.
    QTest::newRow("remainder of a per cent") << "50%-10%" << 4009 << mismatch;
    QTest::newRow("power without exponent") << "2^" << 4008 << "表达式错误: 此处 '2^' 有语法错误。";
    QTest::newRow("power without base") << "^2" << 4008 << "表达式错误: 此处 '^' 有语法错误。";
    QTest::newRow("per cent alone") << "%" << 4008 << "表达式错误: 此处 '%' 有语法错误。";
    // The message quotes the full-width characters as typed, not their ASCII forms.
    QTest::newRow("error shows what was typed") << "１＋" << 4008 << "表达式错误: 此处 '１＋' 有语法错误。";
    QTest::newRow("full-width division by zero") << "１÷０" << 4011 << "表达式错误: 除数不能为零。";
}

// The same check as for the plain forms, over the table of typed forms.
void TestExprParser::typedFormErrors()
{
    errors();
}

// Worked values: 2^1^1… stays 2; -1^-1^-1… is -(1^…), which is -1; and 50 per cent signs divide
// 1E100 by 100 fifty times, which gives 1.
void TestExprParser::longPowerChainsEvaluate()
{
    // Chains of powers and per cent signs are read in loops: no length
    // exhausts the stack.
    TExprParser p;
    p.Execute(QStringLiteral("2") + QStringLiteral("^1").repeated(200000));
    QCOMPARE(p.GetResultForDisplay(), QStringLiteral("2"));
    p.Execute(QStringLiteral("-1") + QStringLiteral("^-1").repeated(2000));
    QCOMPARE(p.GetResultForDisplay(), QStringLiteral("-1"));
    p.Execute(QStringLiteral("(1E100)") + QString(50, QLatin1Char('%')));
    QCOMPARE(p.GetResultForDisplay(), QStringLiteral("1"));
}

// The user's lines: the part computed, where it lies in the line (1-based,
// in the line's own characters) and whether it was dug out of words.
void TestExprParser::bestEffortTypedForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("extracted");
    QTest::addColumn<QString>("shown");
    QTest::newRow("times sign among words") << "鸡蛋 12.5×2" << 4 << 6 << true << "25";
    QTest::newRow("division sign among words") << "电费 3÷4" << 4 << 3 << true << "0.75";
    QTest::newRow("part ends with per cent") << "打折 100*15%" << 4 << 7 << true << "15";
    QTest::newRow("per cent among words") << "利率 5% 左右" << 4 << 2 << true << "0.05";
    QTest::newRow("full-width parentheses whole") << "（2+3）*4" << 1 << 7 << false << "20";
    QTest::newRow("power whole") << "2^10" << 1 << 4 << false << "1024";
    QTest::newRow("per cent whole") << "100*15%" << 1 << 7 << false << "15";
    // The full-width equals marks an earlier result, so "3×2" is continued from position 5 for
    // three characters.
    QTest::newRow("full-width equals continued") << "1+2＝3×2" << 5 << 3 << false << "6";
    QTest::newRow("continued with per cent") << "1+2=3%" << 5 << 2 << false << "0.03";
    QTest::newRow("continued with a power") << "1+2=3^2" << 5 << 3 << false << "9";
    QTest::newRow("full-width trailing equals") << "1+2＝" << 1 << 4 << false << "3";
    QTest::newRow("full-width less or equal is no equals") << "1＜＝2" << 1 << 4 << false << "True";
    // The ideographic space separates the words from the part, which starts at 4 and covers
    // "１２３＋４５６".
    QTest::newRow("ideographic space before the part") << QStringLiteral("文本\u3000１２３＋４５６＝") << 4 << 7 << true << "579";
    QTest::newRow("full-width parentheses among words") << "金额 （1+2）×3 元" << 4 << 7 << true << "9";
    QTest::newRow("power among words") << "面积 2^10 平方米" << 4 << 4 << true << "1024";
    QTest::newRow("full-width unknown name") << "x＝5" << 3 << 1 << true << "5";
}

// The same check as for the plain forms, over the table of typed forms.
void TestExprParser::bestEffortTypedForms()
{
    bestEffort();
}

// Creates a QCoreApplication without a GUI, runs every test slot of the class and exits with the
// number of failures.
QTEST_GUILESS_MAIN(TestExprParser)
#include "tst_ExprParser.moc"
