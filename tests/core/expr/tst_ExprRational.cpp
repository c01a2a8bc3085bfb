/*
 * Tests the exact decimal rational type, its conversions to and from text and doubles, and the
 * unsigned digit-string primitives under it. Values are mostly built from decimal text, either
 * through RationalFromText or through the R helper for ASCII literals. Each test then checks one
 * of two things: the display string from Shown, or the message of a thrown EExprNumberError as
 * caught by NumberError. Most checks come in _data/test slot pairs, where QtTest runs the test
 * slot once per row. The random checks use fixed seeds, so every run sees the same numbers.
 */
#include "expr/ExprRational.h"

#include <QtTest>

#include <cmath>
#include <functional>
#include <random>
#include <cstring>
#include <limits>

namespace {

// These strings are compared for equality with the messages the library throws, so they must match
// its text character for character.
const QString DigitLimit = QStringLiteral("十进制运算超过 1024 位精度限制。");
const QString ExponentRange = QStringLiteral("十进制指数超出范围。");
const QString InvalidDigits = QStringLiteral("无效的十进制数字。");

// QString::fromLatin1 is enough here because every literal passed in is plain ASCII.
TExprRational R(const char *text) { return RationalFromText(QString::fromLatin1(text)); }
// Precision 15 with exact set: finite decimals such as 1/1024 are shown in full, while repeating
// ones are rounded to 15 significant digits.
QString Shown(const TExprRational &x) { return RationalToText(x, 15, true); }

// Returns the message of an EExprNumberError thrown by f, or an empty string if f returns
// normally; so an empty expected message means "no error". Any other exception type escapes and
// fails the test.
QString NumberError(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EExprNumberError &e) {
        return e.Message();
    }
    return QString();
}

} // namespace

class TestExprRational : public QObject {
    Q_OBJECT
private slots:
    void fromTextShown_data();
    void fromTextShown();
    void fromTextErrors_data();
    void fromTextErrors();
    void normalisation();
    void arithmetic_data();
    void arithmetic();
    void digitLimits();
    void round_data();
    void round();
    void toInt64();
    void power_data();
    void power();
    void toDouble();
    void fromDouble();
    void roundTripDoubles();
    void toText_data();
    void toText();
    void nearlyEqual();
    void compareFloatInt64_data();
    void compareFloatInt64();
    void digitPrimitives();
    void longDivisionAddBack_data();
    void longDivisionAddBack();
    void powersOfTwo();
};

void TestExprRational::fromTextShown_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("trailing zeros reduce") << "1.500" << "1.5";
    QTest::newRow("negative zero is zero") << "-0" << "0";
    QTest::newRow("negative zero with fraction") << "-0.000" << "0";
    QTest::newRow("plus sign") << "+5" << "5";
    QTest::newRow("lower-case exponent") << "2.5e-3" << "0.0025";
    QTest::newRow("dot at the end") << "5." << "5";
    QTest::newRow("leading zeros") << "007.50" << "7.5";
    // The three trailing zeros move into the exponent: 1000E-1025 becomes 1E-1022, so text with an
    // exponent past the limit is still accepted when its digits bring it back in range.
    QTest::newRow("zeros move into exponent") << "1000E-1025" << "1E-1022";
    // 1E1023 is the largest accepted power; the error rows show that 1E1024 is rejected.
    QTest::newRow("largest exponent") << "1E1023" << "1E1023";
    // Twenty-four digits are more than the precision of 15, but the value is an exact decimal and
    // is shown in full, switching to scientific form because it is so long.
    QTest::newRow("exact 24 digits") << "123456789012345678901234" << "1.23456789012345678901234E23";
}

void TestExprRational::fromTextShown()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(Shown(RationalFromText(text)), shown);
}

void TestExprRational::fromTextErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("exponent too large after moving") << "1E1024" << ExponentRange;
    QTest::newRow("exponent text out of range") << "1E2048" << ExponentRange;
    // A fractional or empty exponent reports the exponent-range message, not the invalid-digits
    // one.
    QTest::newRow("exponent not an integer") << "1E2.5" << ExponentRange;
    QTest::newRow("empty exponent") << "1E" << ExponentRange;
    QTest::newRow("letters") << "12a" << InvalidDigits;
    QTest::newRow("no digits") << "." << InvalidDigits;
    QTest::newRow("too long text") << QString(2066, QLatin1Char('1')) << DigitLimit;
    // One digit past the 1024-digit limit.
    QTest::newRow("1025 digits") << QString(1025, QLatin1Char('9')) << DigitLimit;
}

void TestExprRational::fromTextErrors()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    QCOMPARE(NumberError([&] { RationalFromText(text); }), message);
}

void TestExprRational::normalisation()
{
    // 0006/12 is trimmed and reduced to 1/2, and the negative flag survives because the value is
    // nonzero.
    const TExprRational half = MakeRational("0006", "12", true);
    QCOMPARE(half.FNumerator, std::string("1"));
    QCOMPARE(half.FDenominator, std::string("2"));
    QVERIFY(half.FNegative);
    const TExprRational zero = MakeRational("0", "7", true);
    // Zero is stored as 0/1 with no sign whatever it was built from, so zeros compare equal field
    // by field.
    QCOMPARE(zero, (TExprRational{"0", "1", false}));
    // A denominator made only of zeros counts as zero and is rejected.
    QCOMPARE(NumberError([] { MakeRational("1", "000", false); }), QStringLiteral("除数不能为零。"));
    // 0.1 + 0.2 is exactly 0.3, and 1/3 * 3 exactly 1.
    QCOMPARE(RationalAdd(R("0.1"), R("0.2")), R("0.3"));
    QCOMPARE(RationalMul(RationalDiv(R("1"), R("3")), R("3")), R("1"));
}

void TestExprRational::arithmetic_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<char>("op");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("shown");
    QTest::newRow("decimal subtraction") << "87.00" << '-' << "85.96" << "1.04";
    QTest::newRow("sign change") << "1.5" << '-' << "2" << "-0.5";
    QTest::newRow("different signs") << "-3" << '+' << "1" << "-2";
    QTest::newRow("equal denominators") << "0.25" << '+' << "0.5" << "0.75";
    QTest::newRow("product sign") << "-2.5" << '*' << "-4" << "10";
    // 1/7 = 0.142857142857142857…; the 16th significant digit is 8, so the 15th digit, 2, rounds
    // up to 3.
    QTest::newRow("quotient") << "1" << '/' << "7" << "0.142857142857143";
    // An exact zero sum is shown as "0" with no minus sign.
    QTest::newRow("sum to zero") << "-0.1" << '+' << "0.1" << "0";
}

void TestExprRational::arithmetic()
{
    QFETCH(QString, a);
    QFETCH(char, op);
    QFETCH(QString, b);
    QFETCH(QString, shown);
    const TExprRational x = RationalFromText(a), y = RationalFromText(b);
    TExprRational r;
    switch (op) {
    case '+': r = RationalAdd(x, y); break;
    case '-': r = RationalSub(x, y); break;
    case '*': r = RationalMul(x, y); break;
    default: r = RationalDiv(x, y); break;
    }
    QCOMPARE(Shown(r), shown);
}

void TestExprRational::digitLimits()
{
    // 10^1023 has a 1024-digit numerator, exactly at the limit.
    const TExprRational big = RationalFromText(QLatin1Char('1') + QString(1023, QLatin1Char('0')));
    // Times 10 it needs 1025 digits, one too many.
    QCOMPARE(NumberError([&] { RationalMul(big, R("10")); }), DigitLimit);
    // 1/10^1023 has a 1024-digit denominator and still fits, while 0.1/10^1023 = 1/10^1024 needs
    // 1025 digits and fails.
    QCOMPARE(NumberError([&] { RationalDiv(R("1"), big); }), QString());
    QCOMPARE(NumberError([&] { RationalDiv(R("0.1"), big); }), DigitLimit);
    QCOMPARE(NumberError([&] { RationalDiv(R("1"), R("0")); }), QStringLiteral("除数不能为零。"));
    // Products of 1024-digit parts reach 2048 working digits and reduce.
    const TExprRational third = RationalDiv(big, R("3"));
    QCOMPARE(RationalMul(third, R("3")), big);
}

void TestExprRational::round_data()
{
    QTest::addColumn<QString>("x");
    QTest::addColumn<qint64>("places");
    QTest::addColumn<QString>("shown");
    // As an exact decimal, 1.005 is a true tie at two places, so it rounds up to 1.01.
    QTest::newRow("decimal half up") << "1.005" << qint64(2) << "1.01";
    QTest::newRow("negative half away") << "-2.5" << qint64(0) << "-3";
    QTest::newRow("positive half away") << "2.5" << qint64(0) << "3";
    // Negative places round to the left of the decimal point: 1234.5 to hundreds is 1200.
    QTest::newRow("to hundreds") << "1234.5" << qint64(-2) << "1200";
    // A finite decimal with fewer places than requested comes back unchanged, even for a place
    // count far past the precision limit. Contrast the toInt64 test, where 1/3 at 1024 places
    // throws.
    QTest::newRow("finite decimal untouched by huge places") << "0.5" << qint64(5000) << "0.5";
    QTest::newRow("far left gives zero") << "123" << qint64(-1024) << "0";
    QTest::newRow("below half") << "2.344" << qint64(2) << "2.34";
    // Only the first dropped digit counts: 4 rounds down whatever follows, giving 1.00, shown as
    // 1.
    QTest::newRow("4 then 9s stays below half") << "1.00499999999" << qint64(2) << "1";
    // -1250 is a tie at hundreds and goes away from zero, to -1300.
    QTest::newRow("negative tie to hundreds") << "-1250" << qint64(-2) << "-1300";
}

void TestExprRational::round()
{
    QFETCH(QString, x);
    QFETCH(qint64, places);
    QFETCH(QString, shown);
    QCOMPARE(Shown(RationalRound(RationalFromText(x), places)), shown);
}

void TestExprRational::toInt64()
{
    qint64 v = 0;
    // With the rounding flag false, -2.5 truncates toward zero to -2; with it true, it rounds half
    // away from zero to -3.
    QVERIFY(RationalToInt64(R("-2.5"), false, v));
    QCOMPARE(v, qint64(-2));
    QVERIFY(RationalToInt64(R("-2.5"), true, v));
    QCOMPARE(v, qint64(-3));
    // 2^63 is one past the qint64 maximum, so the call returns false; -2^63 fits exactly.
    QVERIFY(!RationalToInt64(R("9223372036854775808"), false, v));
    QVERIFY(RationalToInt64(R("-9223372036854775808"), false, v));
    QCOMPARE(v, std::numeric_limits<qint64>::min());
    QCOMPARE(NumberError([] { RationalRound(RationalDiv(R("1"), R("3")), 1024); }),
             QStringLiteral("舍入位数超过十进制精度限制。"));
}

void TestExprRational::power_data()
{
    QTest::addColumn<QString>("x");
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("shown");
    QTest::newRow("zero exponent") << "2" << qint64(0) << "1";
    QTest::newRow("odd negative") << "-2" << qint64(3) << "-8";
    QTest::newRow("negative exponent") << "0.5" << qint64(-3) << "8";
    // 1 raised to the largest qint64 exponent must give 1, not a digit-limit error.
    QTest::newRow("ones never overflow") << "1" << std::numeric_limits<qint64>::max() << "1";
    // The smallest qint64 is even, so (-1)^n is 1. Its negation does not fit in qint64.
    QTest::newRow("minus one, smallest exponent") << "-1" << std::numeric_limits<qint64>::min() << "1";
}

void TestExprRational::power()
{
    QFETCH(QString, x);
    QFETCH(qint64, n);
    QFETCH(QString, shown);
    QCOMPARE(Shown(RationalPower(RationalFromText(x), n)), shown);
}

void TestExprRational::toDouble()
{
    // Conversion is correctly rounded: 1/3 gives the same double as the division 1.0/3.0.
    QCOMPARE(RationalToDouble(RationalDiv(R("1"), R("3"))), 1.0 / 3.0);
    QCOMPARE(RationalToDouble(R("0.1")), 0.1);
    QVERIFY(std::isinf(RationalToDouble(R("1E400"))));
    // 1E-400 underflows to zero, and the negative case keeps its sign bit.
    QCOMPARE(RationalToDouble(R("1E-400")), 0.0);
    QCOMPARE(RationalToDouble(R("-1E-400")), 0.0);
    QVERIFY(std::signbit(RationalToDouble(R("-1E-400"))));
    // The smallest subnormal and the largest finite double convert exactly.
    QCOMPARE(RationalToDouble(R("4.9406564584124654E-324")), std::numeric_limits<double>::denorm_min());
    QCOMPARE(RationalToDouble(R("1.7976931348623157E308")), std::numeric_limits<double>::max());
    // 2^53 + 1 lies halfway between two doubles: the even one wins.
    QCOMPARE(RationalToDouble(R("9007199254740993")), 9007199254740992.0);
    // 2^53 + 3 is also a tie; here the even neighbour is the one above, 2^53 + 4.
    QCOMPARE(RationalToDouble(R("9007199254740995")), 9007199254740996.0);
    // This value lies past the rounding midpoint above the largest double, so it becomes infinity.
    QVERIFY(std::isinf(RationalToDouble(R("1.797693134862316E308"))));
}

void TestExprRational::fromDouble()
{
    const TExprRational tenth = RationalFromDouble(0.1);
    // The double nearest 0.1 is exactly 3602879701896397 / 2^55, so the denominator is the table's
    // power of two with index 55.
    QCOMPARE(tenth.FNumerator, std::string("3602879701896397"));
    QCOMPARE(tenth.FDenominator, PowersOfTwo()[55]);
    QCOMPARE(RationalFromDouble(-0.0), R("0"));
    // -1536 = -3·2^9 is an integer, so it comes out equal to the text value, with denominator 1.
    QCOMPARE(RationalFromDouble(-1536.0), R("-1536"));
    QCOMPARE(NumberError([] { RationalFromDouble(std::numeric_limits<double>::infinity()); }),
             QStringLiteral("非有限数不能转换为精确分数。"));
    QCOMPARE(NumberError([] { RationalFromDouble(std::nan("")); }),
             QStringLiteral("非有限数不能转换为精确分数。"));
}

void TestExprRational::roundTripDoubles()
{
    // Every double converts to its exact value and back to itself.
    std::mt19937_64 rng(42);
    for (int i = 0; i < 3000; ++i) {
        // Random 64-bit patterns, reinterpreted as doubles through memcpy, cover subnormals and
        // the whole exponent range.
        uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // Infinities and NaNs are skipped because RationalFromDouble throws for them.
        if (!std::isfinite(d))
            continue;
        const double back = RationalToDouble(RationalFromDouble(d));
        // The failure message prints d with 17 significant digits, which is enough to identify the
        // double.
        QVERIFY2(back == d || (d == 0 && back == 0), qPrintable(QString::number(d, 'g', 17)));
    }
}

void TestExprRational::toText_data()
{
    QTest::addColumn<QString>("x");
    QTest::addColumn<int>("precision");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<QString>("shown");
    QTest::newRow("repeating rounds up") << "2/3" << 15 << true << "0.666666666666667";
    QTest::newRow("finite decimal in full") << "1/1024" << 15 << true << "0.0009765625";
    // 1E20 is still written in fixed form, while 1E21 switches to scientific; at the small end
    // 1E-15 stays fixed and 1E-16 goes scientific.
    QTest::newRow("fixed up to 20 digits") << "1E20" << 15 << true << "100000000000000000000";
    QTest::newRow("scientific from 21 digits") << "1E21" << 15 << true << "1E21";
    QTest::newRow("fixed down to 1E-15") << "1E-15" << 15 << true << "0.000000000000001";
    QTest::newRow("scientific below") << "1E-16" << 15 << true << "1E-16";
    // With exact false, sixteen nines are rounded to 15 significant digits, and the carry runs all
    // the way up to 1.
    QTest::newRow("rounding carries a digit") << "0.9999999999999999" << 15 << false << "1";
    QTest::newRow("approximate finite decimal rounded") << "1.23456789012345678" << 15 << false
                                                         << "1.23456789012346";
    // A small repeating value keeps 15 significant digits in scientific form, rather than being
    // cut off by a count of decimal places.
    QTest::newRow("small repeating keeps 15 significant") << "1E-20/3" << 15 << true
                                                           << "3.33333333333333E-21";
    QTest::newRow("negative scientific") << "-2.25E100" << 15 << true << "-2.25E100";
    QTest::newRow("precision 1") << "2/3" << 1 << true << "0.7";
    // The first dropped digit alone decides: 5 rounds the magnitude up.
    QTest::newRow("first dropped digit 5 rounds up") << "1/22" << 15 << true << "0.0454545454545455";
    QTest::newRow("negative: 5 rounds away from zero") << "-1/22" << 15 << true << "-0.0454545454545455";
    QTest::newRow("5 then zeros rounds up") << "0.1250000" << 2 << false << "0.13";
    QTest::newRow("negative 5 then zeros") << "-0.25" << 1 << false << "-0.3";
    // The 15 significant digits are 123456789012345, the next digit is 5, so they round to …346,
    // and zeros fill the remaining integer places.
    QTest::newRow("integer digits: 5 then zeros") << "12345678901234550000" << 15 << false
                                                  << "12345678901234600000";
    QTest::newRow("5 carries through nines") << "0.9999999999999995" << 15 << false << "1";
    // The first dropped digit is 4, so 0.12499999 keeps 0.12 even though the nines follow.
    QTest::newRow("4 then 9s rounds down") << "0.12499999" << 2 << false << "0.12";
    QTest::newRow("negative 4 then 9s") << "-1.2345678901234549999" << 15 << false << "-1.23456789012345";
}

void TestExprRational::toText()
{
    QFETCH(QString, x);
    QFETCH(int, precision);
    QFETCH(bool, exact);
    QFETCH(QString, shown);
    TExprRational value;
    // RationalFromText does not take fractions, so rows written with a slash are built as a
    // quotient of two parsed values.
    const int slash = x.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        value = RationalDiv(RationalFromText(x.left(slash)), RationalFromText(x.mid(slash + 1)));
    else
        value = RationalFromText(x);
    QCOMPARE(RationalToText(value, precision, exact), shown);
    // For rows built from plain text, precision 0 must be rejected for a nonzero value; a zero
    // value would be expected to print with no error.
    if (slash < 0)
        QCOMPARE(NumberError([&] { RationalToText(value, 0, exact); }),
                 value.FNumerator == "0" ? QString() : QStringLiteral("无效的输出精度。"));
}

void TestExprRational::nearlyEqual()
{
    // The tolerance absorbs 0.1+0.2 against 0.3 and treats 1e-13 as zero, but a relative
    // difference of 1e-10 counts as unequal.
    QVERIFY(FloatNearlyEqual(0.1 + 0.2, 0.3));
    QVERIFY(FloatNearlyEqual(1e-13, 0));
    QVERIFY(!FloatNearlyEqual(1, 1 + 1e-10));
    // NaN is never nearly equal, not even to itself. Infinity equals only infinity.
    QVERIFY(!FloatNearlyEqual(std::nan(""), std::nan("")));
    QVERIFY(FloatNearlyEqual(HUGE_VAL, HUGE_VAL));
    QVERIFY(!FloatNearlyEqual(HUGE_VAL, 1e308));
    // FloatGreater applies the same tolerance, so 0.3 is not greater than 0.1+0.2.
    QVERIFY(!FloatGreater(0.3, 0.1 + 0.2));
    QVERIFY(FloatGreater(2, 1));
    // The rational form keeps the same thresholds: a difference of 1e-16 counts as equal and 1e-11
    // does not. 1E-11 and -1E-11 differ by 2E-11, which is too much.
    QVERIFY(RationalNearlyEqual(R("1"), R("1.0000000000000001")));
    QVERIFY(!RationalNearlyEqual(R("1"), R("1.00000000001")));
    QVERIFY(RationalNearlyEqual(R("1E-13"), R("0")));
    QVERIFY(!RationalNearlyEqual(R("1E-11"), R("-1E-11")));
}

void TestExprRational::compareFloatInt64_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<qint64>("n");
    QTest::addColumn<int>("result");
    // The result is -1 when x is above n, 0 when they are equal within tolerance, 1 when x is
    // below n, and 2 for NaN.
    QTest::newRow("NaN unordered") << std::nan("") << qint64(0) << 2;
    QTest::newRow("above the range") << 9223372036854775808.0 << std::numeric_limits<qint64>::max() << -1;
    QTest::newRow("below the range") << -1e19 << std::numeric_limits<qint64>::min() << 1;
    // -2^63 is exactly representable as a double, so it equals the qint64 minimum.
    QTest::newRow("smallest equals") << -9223372036854775808.0 << std::numeric_limits<qint64>::min() << 0;
    QTest::newRow("smallest vs other") << -9223372036854775808.0 << qint64(0) << 1;
    QTest::newRow("fraction within tolerance") << 3.0000000000001 << qint64(3) << 0;
    QTest::newRow("fraction above") << 2.5 << qint64(2) << -1;
    QTest::newRow("fraction below") << 2.5 << qint64(3) << 1;
    // The comparison is exact: 2^53 is below 2^53 + 1, which has no double of its own, so
    // converting n to double would wrongly report them equal.
    QTest::newRow("integral exact") << 9007199254740992.0 << qint64(9007199254740993) << 1;
}

void TestExprRational::compareFloatInt64()
{
    QFETCH(double, x);
    QFETCH(qint64, n);
    QFETCH(int, result);
    QCOMPARE(CompareFloatInt64(x, n), result);
}

void TestExprRational::digitPrimitives()
{
    std::string q, r;
    // The check rebuilds the dividend as q·b + r.
    DigitsDivMod("123456789012345678901234567890", "987654321987", q, r);
    QCOMPARE(DigitsAdd(DigitsMul(q, "987654321987"), r), std::string("123456789012345678901234567890"));
    QCOMPARE(DigitsTrim("000"), std::string("0"));
    QCOMPARE(DigitsCompare("99", "100"), -1);
    QCOMPARE(DigitsSub("1000000000", "1"), std::string("999999999"));
    // DigitsDivSmall truncates: 1001 / 5 gives 200.
    QCOMPARE(DigitsDivSmall("1001", 5), std::string("200"));
    QCOMPARE(NumberError([&] { DigitsDivMod("1", "0", q, r); }),
             QStringLiteral("除数不能为零。"));
    // 10^2064 has 2065 digits, the longest result allowed; one more power of ten throws.
    QCOMPARE(NumberError([] { DigitsPowerOfTen(2065); }), DigitLimit);
    QCOMPARE(DigitsPowerOfTen(2064).size(), size_t(2065));
    // Random long divisions check quotient * divisor + remainder.
    std::mt19937 rng(7);
    for (int i = 0; i < 200; ++i) {
        // Every generated number has a nonzero leading digit, so it is already trimmed and
        // compares directly with the computed results.
        auto digits = [&](int n) {
            std::string s(1, char('1' + rng() % 9));
            for (int k = 1; k < n; ++k)
                s += char('0' + rng() % 10);
            return s;
        };
        // Dividends go up to 400 digits and divisors up to 200, so quotients span many limbs, and
        // a divisor larger than the dividend gives a zero quotient.
        const std::string a = digits(1 + int(rng() % 400)), b = digits(1 + int(rng() % 200));
        DigitsDivMod(a, b, q, r);
        QVERIFY(DigitsCompare(r, b) < 0);
        QCOMPARE(DigitsAdd(DigitsMul(q, b), r), a);
    }
}

// Rows whose estimated quotient digit is one too large even after the
// two-limb correction, so that the long division has to add the divisor back
// (random digits get there about twice in 10^9 quotient digits). The divisors
// are (B/2)*B^2 + B - 1 for the limb base B = 10^9 and multiples of it: their
// second limb is 0, so the correction never lowers the estimate, and their
// low limb makes it too large.
void TestExprRational::longDivisionAddBack_data()
{
    QTest::addColumn<QString>("dividend");
    QTest::addColumn<QString>("divisor");
    QTest::addColumn<QString>("quotient");
    QTest::addColumn<QString>("remainder");
    // The dividend is 3d - 1 for the divisor d, so the true quotient is 2 and the remainder is d -
    // 1.
    QTest::newRow("estimate 3, quotient 2")
        << "1500000000000000002999999996" << "500000000000000000999999999" << "2" << "500000000000000000999999998";
    // Here the dividend is 2d - 1: the quotient is 1 and the remainder is again d - 1.
    QTest::newRow("estimate 2, quotient 1")
        << "1000000000000000001999999997" << "500000000000000000999999999" << "1" << "500000000000000000999999998";
    QTest::newRow("added back in two of three digits")
        << "500000000000000000500000000499999999000000003999999996" << "500000000000000000999999999"
        << "999999999999999999000000002" << "500000000000000000999999998";
    QTest::newRow("twice the divisor, normalised")
        << "500000001000000000000000001999999996000000003999999997" << "1000000000000000001999999998"
        << "500000000999999999000000000" << "1000000000000000001999999997";
    QTest::newRow("three times the divisor")
        << "978414486000000001714103488043171027514549036485450963" << "1500000000000000002999999997"
        << "652276323999999999838183011" << "1500000000000000002999999996";
    QTest::newRow("B-1 times the divisor, four limbs")
        << "250000000249999999988258948511741049976517898046964205976517896"
        << "499999999500000000999999998000000001" << "500000000999999999976517896"
        << "499999999500000000999999998000000000";
}

void TestExprRational::longDivisionAddBack()
{
    QFETCH(QString, dividend);
    QFETCH(QString, divisor);
    QFETCH(QString, quotient);
    QFETCH(QString, remainder);
    std::string q, r;
    // toStdString keeps the ASCII digits byte for byte.
    DigitsDivMod(dividend.toStdString(), divisor.toStdString(), q, r);
    QCOMPARE(QString::fromStdString(q), quotient);
    QCOMPARE(QString::fromStdString(r), remainder);
}

void TestExprRational::powersOfTwo()
{
    const auto &p = PowersOfTwo();
    // The table holds 2^0 through 2^1074. 2^1074 is the denominator of the smallest subnormal and
    // has 324 digits.
    QCOMPARE(p.size(), size_t(1075));
    QCOMPARE(p[0], std::string("1"));
    QCOMPARE(p[10], std::string("1024"));
    QCOMPARE(p[1074].size(), size_t(324));
    // Adding an entry to itself gives the next one, which checks the top of the table against its
    // neighbour.
    QCOMPARE(DigitsAdd(p[1073], p[1073]), p[1074]);
}

QTEST_GUILESS_MAIN(TestExprRational)
#include "tst_ExprRational.moc"
