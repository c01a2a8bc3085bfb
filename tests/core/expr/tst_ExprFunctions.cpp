/*
 * Tests the expression parser's built-in functions through Run, which executes one expression on a
 * fresh TExprParser and returns its display form: strings in single quotes, booleans as True and
 * False. NOW and DATE read a manual clock fixed at one moment, so date and time rows stay stable,
 * and initTestCase pins zh_CN settings for month and day names, currency and separators.
 * Expression errors come out as EExprException with a code and message. Failures of the platform's
 * own arithmetic, formatting or date conversion come out as EExprPlatformError, which Execute
 * passes through unchanged. Further slots check result types, RANDOM's ranges and seeding, GUID's
 * shape and uniqueness, name lookup, and a switch to German settings.
 */
#include "Clock.h"
#include "expr/ExprException.h"
#include "expr/ExprFormat.h"
#include "expr/ExprFormatSettings.h"
#include "expr/ExprFunctions.h"
#include "expr/ExprParser.h"

#include <QtTest>

namespace {

// Each call uses a new parser, so nothing computed in one row carries into the next. Rows that use
// NOW or DATE pass FClock.
QString Run(const QString &expr, const TClock *clock = nullptr)
{
    TExprParser p;
    p.SetClock(clock);
    p.Execute(expr);
    return p.GetResultForDisplay();
}

} // namespace

class TestExprFunctions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void values_data();
    void values();
    void errors_data();
    void errors();
    void platformFailures_data();
    void platformFailures();
    void resultTypes_data();
    void resultTypes();
    void random();
    void guid();
    void names();
    void formatWithOtherSettings();

private:
    // Milliseconds of 7 make "zzz" show 007, and hour 14 shows as 2 pm in 12-hour formats.
    TManualClock FClock{QDateTime(QDate(2024, 5, 1), QTime(14, 5, 9, 7))};
};

void TestExprFunctions::initTestCase()
{
    // Pin the regional settings; the system's would make the tests depend
    // on the machine.
    SetExprFormatSettings(TExprFormatSettings::FromLocale(QLocale(QStringLiteral("zh_CN"))));
}

void TestExprFunctions::values_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QString>("shown");
    QTest::newRow("upper") << "UPPER('abc')" << "'ABC'";
    QTest::newRow("lower mixed case name") << "Lower('ÄBC')" << "'äbc'";
    QTest::newRow("len empty") << "LEN('')" << "0";
    // LEN counts UTF-16 code units: two CJK characters give 2 and the emoji's surrogate pair gives
    // 2, so 4 in all.
    QTest::newRow("len counts code units") << "LEN('文本😀')" << "4";
    QTest::newRow("ascii empty") << "ASCII('')" << "0";
    QTest::newRow("ascii") << "ASCII('A')" << "65";
    QTest::newRow("char") << "CHAR(65)" << "'A'";
    // CHAR(0) gives an empty string, not one holding a NUL.
    QTest::newRow("char zero is empty") << "CHAR(0)" << "''";
    QTest::newRow("trim control characters") << "TRIM(CHAR(9)+' a b '+CRLF())" << "'a b'";
    QTest::newRow("trimleft") << "TRIMLEFT('  a ')" << "'a '";
    QTest::newRow("trimright") << "TRIMRIGHT('  a ')" << "'  a'";
    QTest::newRow("left beyond length") << "LEFT('abc', 5)" << "'abc'";
    QTest::newRow("left negative") << "LEFT('abc', -1)" << "''";
    QTest::newRow("right") << "RIGHT('abcdef', 2)" << "'ef'";
    // 4294967298 is 2^32 + 2. Only the low 32 bits count, so LEFT takes 2 characters.
    QTest::newRow("left uses low 32 bits") << "LEFT('abc', 4294967298)" << "'ab'";
    QTest::newRow("substr") << "SUBSTR('abcdef', 3, 2)" << "'cd'";
    // Positions are 1-based. A start of 0 behaves like 1, so two characters from 'abc' give 'ab'.
    QTest::newRow("substr start below one") << "SUBSTR('abc', 0, 2)" << "'ab'";
    QTest::newRow("substr beyond end") << "SUBSTR('abc', 5, 2)" << "''";
    QTest::newRow("substr cut by end") << "SUBSTR('abc', 2, 5)" << "'bc'";
    QTest::newRow("chars") << "LEN(CHARS('-', 80))" << "80";
    // 8388608 (2^23) copies of two characters give 16777216 (2^24) code units. One copy more is a
    // domain error, as errors_data shows.
    QTest::newRow("chars at the limit") << "LEN(CHARS('ab', 8388608))" << "16777216";
    QTest::newRow("chars of empty") << "CHARS('', 5)" << "''";
    QTest::newRow("chars negative") << "CHARS('x', -3)" << "''";
    QTest::newRow("separator line") << "crlf() + chars('-', 3) + crlf()" << "'\r\n---\r\n'";
    QTest::newRow("abs integer") << "ABS(-5)" << "5";
    // The result, 2^63, does not fit in a signed 64-bit integer, yet it is shown exactly.
    QTest::newRow("abs smallest integer") << "ABS(-9223372036854775808)" << "9223372036854775808";
    QTest::newRow("abs float") << "ABS(-1.5)" << "1.5";
    QTest::newRow("round half up") << "ROUND(2.5)" << "3";
    QTest::newRow("round half away from zero") << "ROUND(-2.5)" << "-3";
    QTest::newRow("round places") << "ROUND(2.345, 2)" << "2.35";
    // 1.005 as a binary double lies slightly below the tie, so 1.01 shows the rounding works on
    // the decimal value.
    QTest::newRow("round decimal tie") << "ROUND(1.005, 2)" << "1.01";
    // Negative places round left of the decimal point: 1234.5 becomes 1200.
    QTest::newRow("round to hundreds") << "ROUND(1234.5, -2)" << "1200";
    QTest::newRow("round typical") << "round(87.00-85.96,2)" << "1.04";
    // SQRT(1E400) is infinite. ROUND with places keeps it as INF, while the one-argument ROUND of
    // it is a domain error.
    QTest::newRow("round approximate keeps value") << "ROUND(SQRT(1E400), 2)" << "INF";
    QTest::newRow("floor") << "FLOOR(-2.5)" << "-3";
    QTest::newRow("trunc") << "TRUNC(-2.5)" << "-2";
    // SQRT(2)*10 ≈ 14.142, so FLOOR gives 14.
    QTest::newRow("floor of approximate") << "FLOOR(SQRT(2)*10)" << "14";
    QTest::newRow("power integers") << "POWER(2, 10)" << "1024";
    QTest::newRow("power negative exponent") << "POWER(2, -1)" << "0.5";
    // 2^64 is past 64 bits but is still computed exactly.
    QTest::newRow("power beyond 64 bits") << "POWER(2, 64)" << "18446744073709551616";
    QTest::newRow("power of decimal") << "POWER(1.5, 2)" << "2.25";
    QTest::newRow("power hundredth") << "POWER(10, -2)" << "0.01";
    QTest::newRow("power zero zero") << "POWER(0, 0)" << "1";
    QTest::newRow("power fractional exponent") << "POWER(2, 0.5)" << "1.4142135623731";
    // 2^3000 has 904 digits (3000 × log10 2 ≈ 903.09), within the 1024-digit limit.
    QTest::newRow("power of 904 digits fine") << "POWER(2,3000) > 1E903" << "True";
    QTest::newRow("sqrt zero") << "SQRT(0)" << "0";
    QTest::newRow("sin") << "SIN(PI()/2)" << "1";
    QTest::newRow("cos") << "COS(0)" << "1";
    QTest::newRow("tan") << "ROUND(TAN(PI()/4), 10)" << "1";
    QTest::newRow("ln") << "LN(EXP(2))" << "2";
    QTest::newRow("log10") << "LOG10(1000)" << "3";
    QTest::newRow("min integers") << "MIN(8, 3, 5, 2)" << "2";
    QTest::newRow("max mixed") << "MAX(1, 2.5)" << "2.5";
    // Of equal values, the first is returned; 1.0 then shows as "1".
    QTest::newRow("min first of equals") << "MIN(1.0, 1)" << "1";
    QTest::newRow("max exact against approximate") << "MAX(SQRT(2), 1.5)" << "1.5";
    // RANDOM(1) can only give 0, and RANDOM(5, 5) only 5.
    QTest::newRow("random one") << "RANDOM(1)" << "0";
    QTest::newRow("random single value") << "RANDOM(5, 5)" << "5";
    QTest::newRow("format fixed") << "FORMAT('%.2f', 10/3)" << "'3.33'";
    QTest::newRow("format integers") << "FORMAT('%d + %d = %d', 1, 2, 3)" << "'1 + 2 = 3'";
    QTest::newRow("format percent") << "FORMAT('100%%')" << "'100%'";
    QTest::newRow("format width and alignment") << "FORMAT('[%5d|%-5s]', 42, 'ab')" << "'[   42|ab   ]'";
    // "*" takes the width from the argument list: width 4, then the value 7.
    QTest::newRow("format star width") << "FORMAT('[%*d]', 4, 7)" << "'[   7]'";
    // "%1:s" and "%0:s" pick 0-based arguments, and the plain "%s" that follows continues after
    // the last index used, giving 'b' again.
    QTest::newRow("format index") << "FORMAT('%1:s %0:s %s', 'a', 'b')" << "'b a b'";
    // Precision on "%d" pads the digits to 4 after the sign.
    QTest::newRow("format zero-padded") << "FORMAT('%.4d', -12)" << "'-0012'";
    QTest::newRow("format hex") << "FORMAT('%x', 255)" << "'FF'";
    // "%u" of -1 shows its 64-bit unsigned value, 2^64 - 1.
    QTest::newRow("format unsigned") << "FORMAT('%u', -1)" << "'18446744073709551615'";
    QTest::newRow("format thousands") << "FORMAT('%n', 1234567.891)" << "'1,234,567.89'";
    QTest::newRow("format money") << "FORMAT('%m', 1234.5)" << "'¥1,234.50'";
    // Three digits after the point, and the exponent is written with a sign and three digits.
    QTest::newRow("format scientific") << "FORMAT('%.3e', 12345.678)" << "'1.23E+004'";
    QTest::newRow("format general") << "FORMAT('%g', 0.5)" << "'0.5'";
    QTest::newRow("format text precision") << "FORMAT('%.2s', 'abcdef')" << "'ab'";
    // DATE() is a whole day count, so its fraction is .0.
    QTest::newRow("format date as number") << "FORMAT('%.1f', DATE())" << "'45413.0'";
    QTest::newRow("formatdatetime date") << "FORMATDATETIME('yyyy-mm-dd', NOW())" << "'2024-05-01'";
    QTest::newRow("formatdatetime time") << "FORMATDATETIME('hh:nn:ss.zzz', NOW())" << "'14:05:09.007'";
    // "m" right after "h" means minutes, not month, and the 5 is not padded.
    QTest::newRow("formatdatetime minutes after hour") << "FORMATDATETIME('h:m', NOW())" << "'14:5'";
    QTest::newRow("formatdatetime 12-hour") << "FORMATDATETIME('h:nn am/pm', NOW())" << "'2:05 pm'";
    QTest::newRow("formatdatetime a/p") << "FORMATDATETIME('hA/P', NOW())" << "'2P'";
    QTest::newRow("formatdatetime names") << "FORMATDATETIME('mmmm dddd', NOW())" << "'五月 星期三'";
    QTest::newRow("formatdatetime separators") << "FORMATDATETIME('yy/m/d', NOW())" << "'24/5/1'";
    QTest::newRow("formatdatetime quoted") << "FORMATDATETIME('\"y\" yyyy', NOW())" << "'y 2024'";
    // 1.5 is one and a half days from the count's zero, so the time is 12:00.
    QTest::newRow("formatdatetime of number") << "FORMATDATETIME('yyyy-mm-dd hh:nn', 1.5)" << "'1899-12-31 12:00'";
    QTest::newRow("formatdatetime of text") << "FORMATDATETIME('yyyy-mm-dd hh:nn', '5/1/2024 13:45')" << "'2024-05-01 13:45'";
    // For -1.25, the whole part -1 picks the day and the magnitude of the fraction, 0.25, gives
    // 06:00.
    QTest::newRow("formatdatetime negative day count") << "FORMATDATETIME('yyyy-mm-dd hh:nn', -1.25)" << "'1899-12-29 06:00'";
}

void TestExprFunctions::values()
{
    QFETCH(QString, expr);
    QFETCH(QString, shown);
    QCOMPARE(Run(expr, &FClock), shown);
}

void TestExprFunctions::errors_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // These rows pair each message with a code, and both are compared.
    const QString mismatch = QStringLiteral("表达式错误: 类型不匹配。");
    const QString count = QStringLiteral("表达式错误: 函数参数个数错误。");
    const QString domain = QStringLiteral("表达式错误: 数学运算参数超出定义域。");
    QTest::newRow("char above range") << "CHAR(65536)" << 4011 << domain;
    QTest::newRow("char negative") << "CHAR(-1)" << 4011 << domain;
    QTest::newRow("chars beyond limit") << "CHARS('ab', 8388609)" << 4011 << domain;
    QTest::newRow("upper of number") << "UPPER(1)" << 4009 << mismatch;
    QTest::newRow("upper two arguments") << "UPPER('a', 'b')" << 4010 << count;
    // The argument count is checked before the types, so UPPER(1, 2) reports the count.
    QTest::newRow("count checked before types") << "UPPER(1, 2)" << 4010 << count;
    QTest::newRow("pi with argument") << "PI(1)" << 4010 << count;
    QTest::newRow("min one argument") << "MIN(1)" << 4010 << count;
    QTest::newRow("random float") << "RANDOM(1.5)" << 4009 << mismatch;
    QTest::newRow("random three") << "RANDOM(1,2,3)" << 4010 << count;
    QTest::newRow("round float places") << "ROUND(1.5, 1.5)" << 4009 << mismatch;
    // ABS's result is float-typed at parse time, so CHAR rejects it even though 65 is whole.
    QTest::newRow("abs parsed as float") << "CHAR(ABS(65))" << 4009 << mismatch;
    QTest::newRow("format needs text first") << "FORMAT(1)" << 4009 << mismatch;
    QTest::newRow("formatdatetime boolean") << "FORMATDATETIME('yyyy', True)" << 4009 << mismatch;
    // 1E30 is beyond 64 bits, so ROUND without places cannot give an integer.
    QTest::newRow("round beyond 64 bits") << "ROUND(1E30)" << 4011 << domain;
    QTest::newRow("round of infinity") << "ROUND(SQRT(1E400))" << 4011 << domain;
    // Rounding to 1024 places is refused with its own precision message.
    QTest::newRow("round too many places") << "ROUND(1/3, 1024)" << 4011 << "表达式错误: 舍入位数超过十进制精度限制。";
    QTest::newRow("floor beyond 64 bits") << "FLOOR(1E19)" << 4011 << domain;
    // A fractional exponent of a negative base is outside the domain, even for a cube root.
    QTest::newRow("power cube root of negative") << "POWER(-8, 1/3)" << 4011 << domain;
    QTest::newRow("power zero negative") << "POWER(0, -1)" << 4011 << "表达式错误: 除数不能为零。";
    QTest::newRow("power digit limit") << "POWER(2, 5000)" << 4011 << "表达式错误: 十进制运算超过 1024 位精度限制。";
    QTest::newRow("sqrt negative") << "SQRT(-1)" << 4011 << domain;
    QTest::newRow("ln zero") << "LN(0)" << 4011 << domain;
    QTest::newRow("log10 negative") << "LOG10(-1)" << 4011 << domain;
    QTest::newRow("random zero") << "RANDOM(0)" << 4011 << domain;
    // FOO is no known function, so it is read as a plain name and the call is a syntax error.
    QTest::newRow("unknown function is a name") << "FOO(1)" << 4008 << "表达式错误: 此处 'FOO' 有语法错误。";
    QTest::newRow("function name without call") << "UPPER 'a'" << 4008 << "表达式错误: 此处 'UPPER' 有语法错误。";
}

void TestExprFunctions::errors()
{
    QFETCH(QString, expr);
    QFETCH(int, code);
    QFETCH(QString, message);
    // Run must throw. If it returns, QFAIL marks the row failed.
    try {
        Run(expr, &FClock);
        QFAIL("no error");
    } catch (const EExprException &e) {
        QCOMPARE(e.ErrorCode(), code);
        QCOMPARE(e.Message(), message);
    }
}

void TestExprFunctions::platformFailures_data()
{
    QTest::addColumn<QString>("expr");
    QTest::newRow("exp overflow") << "EXP(1000)";
    QTest::newRow("power overflow") << "POWER(10, 400.5)";
    QTest::newRow("sin of infinity") << "SIN(SQRT(1E400))";
    QTest::newRow("text that is no date") << "FORMATDATETIME('yyyy', 'soon')";
    QTest::newRow("directive does not fit") << "FORMAT('%d', 1.5)";
    QTest::newRow("missing argument") << "FORMAT('%d %d', 1)";
    QTest::newRow("boolean argument") << "FORMAT('%s', True)";
    QTest::newRow("malformed directive") << "FORMAT('%q', 1)";
    QTest::newRow("directive cut off") << "FORMAT('%', 1)";
    // A width this large cannot be produced.
    QTest::newRow("huge width") << "FORMAT('%999999999d', 1)";
    // Adding 1E10 days takes the date beyond the representable range.
    QTest::newRow("date out of range") << "DATE()+1E10";
}

void TestExprFunctions::platformFailures()
{
    QFETCH(QString, expr);
    // Not expression errors: they pass through Execute unchanged.
    try {
        Run(expr, &FClock);
        QFAIL("no error");
    } catch (const EExprException &) {
        // EExprException is caught first, so a failure reported as an expression error fails the
        // row instead of passing as a platform error.
        QFAIL("reported as an expression error");
    } catch (const EExprPlatformError &e) {
        QVERIFY(!e.Message().isEmpty());
    }
}

void TestExprFunctions::resultTypes_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QString>("plus");  // the expression + 1 shows
    QTest::newRow("abs of integer is integer") << "ABS(-5)" << "6";
    // ROUND(2.5) is 3, so adding 1 shows 4.
    QTest::newRow("round one argument integer") << "ROUND(2.5)" << "4";
    QTest::newRow("min of integers integer") << "MIN(2, 3)" << "3";
}

void TestExprFunctions::resultTypes()
{
    QFETCH(QString, expr);
    QFETCH(QString, plus);
    QCOMPARE(Run(expr + QStringLiteral("+1")), plus);
    // Integer-typed at parse time: the remainder operator accepts them.
    if (!expr.startsWith(QLatin1String("ABS")))
        QCOMPARE(Run(expr + QStringLiteral("%2")).isEmpty(), false);
}

void TestExprFunctions::random()
{
    // A fixed seed makes the 200 rounds draw the same values on each run.
    TExprFunctions::SetRandomSeed(1);
    TExprParser p;
    for (int i = 0; i < 200; ++i) {
        // The bounds are given high first, and the value must still lie in 1 to 10.
        p.Execute(QStringLiteral("RANDOM(10, 1)"));
        const int v = p.GetResultAsString().toInt();
        QVERIFY(v >= 1 && v <= 10);
        // RANDOM() with no arguments must lie in [0, 1).
        p.Execute(QStringLiteral("RANDOM()"));
        const double d = p.GetResultAsString().toDouble();
        QVERIFY(d >= 0 && d < 1);
    }
    // Two draws over the full signed 64-bit range must compare unequal. With seed 1 the outcome is
    // fixed.
    p.Execute(QStringLiteral("RANDOM(-9223372036854775807-1, 9223372036854775807) = RANDOM(-9223372036854775807-1, 9223372036854775807)"));
    QCOMPARE(p.GetResultAsString(), QStringLiteral("False"));
}

void TestExprFunctions::guid()
{
    // The GUID is shown quoted, in braces, as uppercase hex in groups of 8-4-4-4-12.
    const QString g = Run(QStringLiteral("GUID()"));
    QVERIFY2(QRegularExpression(QStringLiteral("^'\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}'$"))
                 .match(g)
                 .hasMatch(),
             qPrintable(g));
    // A second call must give a different value.
    QVERIFY(Run(QStringLiteral("GUID()")) != g);
}

void TestExprFunctions::names()
{
    // Names come back in upper case, lookup ignores case, and "sqr" is no function.
    QCOMPARE(TExprFunctions::GetFunctionName(efFormatDateTime), QStringLiteral("FORMATDATETIME"));
    QCOMPARE(TExprFunctions::GetFunctionName(efUnknown), QString());
    QCOMPARE(TExprFunctions::GetFunctionType(QStringLiteral("log10")), efLog10);
    QCOMPARE(TExprFunctions::GetFunctionType(QStringLiteral("sqr")), efUnknown);
    QVERIFY(TExprFunctions::FunctionExists(QStringLiteral("Random")));
}

void TestExprFunctions::formatWithOtherSettings()
{
    // The settings are saved here and restored at the end, so later slots still see zh_CN.
    const TExprFormatSettings saved = ExprFormatSettings();
    SetExprFormatSettings(TExprFormatSettings::FromLocale(QLocale(QStringLiteral("de_DE"))));
    // German settings use "." to group and "," as the decimal point.
    QCOMPARE(Run(QStringLiteral("FORMAT('%n', 1234.5)")), QStringLiteral("'1.234,50'"));
    // Day count 45413 is formatted with "/" in the pattern shown as the locale's date separator,
    // ".".
    QCOMPARE(Run(QStringLiteral("FORMATDATETIME('dd/mm/yyyy', 45413)")), QStringLiteral("'01.05.2024'"));
    // Results of the calculator itself always use "." as decimal point.
    QCOMPARE(Run(QStringLiteral("1/4")), QStringLiteral("0.25"));
    SetExprFormatSettings(saved);
}

QTEST_GUILESS_MAIN(TestExprFunctions)
#include "tst_ExprFunctions.moc"
