/*
 * Implements exact rational arithmetic for expression values, along with conversions between those
 * values and text, doubles and 64-bit integers. A TExprRational keeps its numerator and
 * denominator as decimal digit strings plus a sign flag. Each operation loads the strings into
 * base-10^9 limbs with Load, computes on them, and writes back through Normalize or Store.
 * Normalize divides out the gcd and applies two limits: MaxWorkingDigits on intermediate products
 * and MaxDecimalDigits on the stored parts. Every failure is thrown as EExprNumberError through
 * Fail. The double conversions share one table of powers of two, and the float helpers at the end
 * compare doubles with a fixed tolerance.
 */
#include "ExprRational.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <QCoreApplication>

namespace ExprNumberMessages {
// Each text is marked for translation extraction in the "Expression" context and is translated
// only when Fail throws it.
const QString DigitLimit = QStringLiteral(QT_TRANSLATE_NOOP("Expression", "十进制运算超过 1024 位精度限制。"));
const QString ExponentRange = QStringLiteral(QT_TRANSLATE_NOOP("Expression", "十进制指数超出范围。"));
const QString InvalidDigits = QStringLiteral(QT_TRANSLATE_NOOP("Expression", "无效的十进制数字。"));
const QString NotFinite = QStringLiteral(QT_TRANSLATE_NOOP("Expression", "非有限数不能转换为精确分数。"));
const QString RoundPlaces = QStringLiteral(QT_TRANSLATE_NOOP("Expression", "舍入位数超过十进制精度限制。"));
const QString OutputPrecision = QStringLiteral(QT_TRANSLATE_NOOP("Expression", "无效的输出精度。"));
const QString DivisionByZero = QStringLiteral(QT_TRANSLATE_NOOP("Expression", "除数不能为零。"));
} // namespace ExprNumberMessages

using namespace ExprNumberMessages;

namespace {

// The digit strings are the values' contract; the arithmetic itself runs on
// little-endian limbs of nine decimal digits, so that conversion from and to
// digit strings stays linear and long division and Euclid's algorithm work
// a limb at a time instead of a digit at a time.
using Limbs = std::vector<uint32_t>;
// A limb holds 0..Base-1. Two limbs plus a carry sum to at most 1999999999, which fits uint32_t. A
// limb product plus a limb and a carry stays below 2^64.
constexpr uint32_t Base = 1000000000u;
// Pow10Small[i] is 10^i for i from 0 to 9, so index 9 equals Base.
constexpr uint32_t Pow10Small[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                                     1000000000};

// Looks up the message in the "Expression" context using its UTF-8 source text, then throws; it
// never returns.
[[noreturn]] void Fail(const QString &message)
{
    throw EExprNumberError(QCoreApplication::translate("Expression", message.toUtf8().constData()));
}

// The canonical form has no high zero limbs, and zero is the empty vector. Cmp, IsOne and
// DigitCount rely on this.
void Trim(Limbs &a)
{
    while (!a.empty() && a.back() == 0)
        a.pop_back();
}

bool IsOne(const Limbs &a) { return a.size() == 1 && a[0] == 1; }

// Zero counts as one digit. Example: limbs {5, 12} hold 12000000005, so the result is 9 + 2 = 11.
int DigitCount(const Limbs &a)
{
    if (a.empty())
        return 1;
    int top = 0;
    for (uint32_t v = a.back(); v; v /= 10)
        ++top;
    return int(a.size() - 1) * 9 + top;
}

// Expects only the characters '0' to '9'. Cuts nine-digit chunks from the right, so "1234567890"
// becomes limbs {234567890, 1}.
Limbs FromDigits(const std::string &s)
{
    Limbs r;
    r.reserve(s.size() / 9 + 1);
    int end = int(s.size());
    while (end > 0) {
        const int begin = std::max(0, end - 9);
        uint32_t v = 0;
        for (int i = begin; i < end; ++i)
            v = v * 10 + uint32_t(s[i] - '0');
        r.push_back(v);
        end = begin;
    }
    Trim(r);
    return r;
}

// The top limb is printed without padding. Every lower limb is padded to exactly nine digits, so
// {5, 12} prints as "12000000005".
std::string ToDigits(const Limbs &a)
{
    if (a.empty())
        return "0";
    std::string s = std::to_string(a.back());
    s.reserve(a.size() * 9);
    char buf[10];
    for (size_t i = a.size() - 1; i-- > 0;) {
        uint32_t v = a[i];
        for (int k = 8; k >= 0; --k) {
            buf[k] = char('0' + v % 10);
            v /= 10;
        }
        s.append(buf, 9);
    }
    return s;
}

Limbs FromU64(uint64_t v)
{
    Limbs r;
    while (v) {
        r.push_back(uint32_t(v % Base));
        v /= Base;
    }
    return r;
}

// Value of a at most two-limb-plus number; callers check the size first.
bool ToU64(const Limbs &a, uint64_t &v)
{
    if (a.size() > 3)
        return false;
    // At most three limbs are accepted, which is below 10^27 and fits the 128-bit accumulator, so
    // the range check can come after accumulating.
    unsigned __int128 acc = 0;
    for (size_t i = a.size(); i-- > 0;)
        acc = acc * Base + a[i];
    if (acc > std::numeric_limits<uint64_t>::max())
        return false;
    v = uint64_t(acc);
    return true;
}

// Compares sizes first, which gives numeric order only for trimmed operands.
int Cmp(const Limbs &a, const Limbs &b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

Limbs Add(const Limbs &a, const Limbs &b)
{
    const Limbs &l = a.size() >= b.size() ? a : b;
    const Limbs &s = a.size() >= b.size() ? b : a;
    // The result has one spare limb for a final carry; Trim drops it when unused.
    Limbs r(l.size() + 1);
    uint32_t carry = 0;
    for (size_t i = 0; i < l.size(); ++i) {
        uint32_t v = l[i] + (i < s.size() ? s[i] : 0) + carry;
        carry = v >= Base;
        r[i] = carry ? v - Base : v;
    }
    r[l.size()] = carry;
    Trim(r);
    return r;
}

// a - b for a >= b.
Limbs Sub(const Limbs &a, const Limbs &b)
{
    // The caller must ensure a >= b, so the final borrow is zero. The result is trimmed.
    Limbs r(a.size());
    int64_t borrow = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        int64_t v = int64_t(a[i]) - (i < b.size() ? b[i] : 0) - borrow;
        borrow = v < 0;
        r[i] = uint32_t(borrow ? v + Base : v);
    }
    Trim(r);
    return r;
}

Limbs Mul(const Limbs &a, const Limbs &b)
{
    if (a.empty() || b.empty())
        return {};
    // Schoolbook multiplication. Zero rows of a are skipped. Each partial cur is at most (Base-1)
    // + (Base-1)^2 + carry, which fits uint64_t.
    Limbs r(a.size() + b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        uint64_t carry = 0;
        const uint64_t ai = a[i];
        if (ai == 0)
            continue;
        for (size_t j = 0; j < b.size(); ++j) {
            const uint64_t cur = r[i + j] + ai * b[j] + carry;
            r[i + j] = uint32_t(cur % Base);
            carry = cur / Base;
        }
        // Pushes the row's remaining carry into the higher limbs of r.
        size_t k = i + b.size();
        while (carry) {
            const uint64_t cur = r[k] + carry;
            r[k] = uint32_t(cur % Base);
            carry = cur / Base;
            ++k;
        }
    }
    Trim(r);
    return r;
}

Limbs MulSmall(const Limbs &a, uint32_t m)
{
    if (a.empty() || m == 0)
        return {};
    // m must be below 2^32; a nonzero m may need one extra limb.
    Limbs r(a.size() + 1);
    uint64_t carry = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const uint64_t cur = uint64_t(a[i]) * m + carry;
        r[i] = uint32_t(cur % Base);
        carry = cur / Base;
    }
    r[a.size()] = uint32_t(carry);
    Trim(r);
    return r;
}

// Divides from the top limb down. Because r < d, r * Base + a[i] < d * Base fits uint64_t. d must
// be nonzero.
Limbs DivSmall(const Limbs &a, uint32_t d, uint32_t &rem)
{
    Limbs q(a.size());
    uint64_t r = 0;
    for (size_t i = a.size(); i-- > 0;) {
        const uint64_t cur = r * Base + a[i];
        q[i] = uint32_t(cur / d);
        r = cur % d;
    }
    Trim(q);
    rem = uint32_t(r);
    return q;
}

// Gives the same remainder as DivSmall without building the quotient. It is used to test
// divisibility.
uint32_t ModSmall(const Limbs &a, uint32_t d)
{
    uint64_t r = 0;
    for (size_t i = a.size(); i-- > 0;)
        r = (r * Base + a[i]) % d;
    return uint32_t(r);
}

// Long division (Knuth's algorithm D in base 10^9).
void DivMod(const Limbs &u, const Limbs &v, Limbs &q, Limbs &r)
{
    if (v.empty())
        Fail(DivisionByZero);
    // When u < v, the quotient is zero and the remainder is u itself.
    if (Cmp(u, v) < 0) {
        q.clear();
        r = u;
        return;
    }
    // A one-limb divisor takes the short division path, which the general loop below cannot handle
    // because it reads vn[n - 2].
    if (v.size() == 1) {
        uint32_t rem;
        q = DivSmall(u, v[0], rem);
        r = rem ? Limbs{rem} : Limbs{};
        return;
    }
    // Scaling both operands by d lifts the divisor's top limb to at least Base / 2. That keeps
    // each quotient estimate at most two too large. The remainder is scaled back down by d at the
    // end.
    const uint32_t d = Base / (v.back() + 1);
    Limbs un = MulSmall(u, d);
    Limbs vn = MulSmall(v, d);
    const size_t n = vn.size();
    // un needs one limb above u's length for the first estimate; MulSmall may already have trimmed
    // it away.
    un.resize(u.size() + 1, 0);
    const size_t m = u.size() - n;
    q.assign(m + 1, 0);
    const uint64_t vTop = vn[n - 1];
    const uint64_t vNext = vn[n - 2];
    for (size_t j = m + 1; j-- > 0;) {
        // Each quotient limb is estimated from the top two limbs of the current remainder window.
        const uint64_t num = uint64_t(un[j + n]) * Base + un[j + n - 1];
        uint64_t qhat = num / vTop;
        uint64_t rhat = num % vTop;
        // Lowers qhat while the second divisor limb shows it is too large. The check stops once
        // rhat reaches Base, because the test could then overflow and cannot fail.
        while (qhat >= Base || qhat * vNext > rhat * Base + un[j + n - 2]) {
            --qhat;
            rhat += vTop;
            if (rhat >= Base)
                break;
        }
        // Subtracts qhat * vn from the window un[j .. j + n].
        int64_t borrow = 0;
        uint64_t carry = 0;
        for (size_t i = 0; i < n; ++i) {
            const uint64_t p = qhat * vn[i] + carry;
            carry = p / Base;
            int64_t t = int64_t(un[i + j]) - int64_t(p % Base) - borrow;
            borrow = t < 0;
            un[i + j] = uint32_t(borrow ? t + Base : t);
        }
        int64_t t = int64_t(un[j + n]) - int64_t(carry) - borrow;
        // A negative top limb means qhat was still one too large. The window wraps, and adding vn
        // back once corrects both the window and qhat.
        if (t < 0) {
            un[j + n] = uint32_t(t + Base);
            --qhat;
            uint32_t c = 0;
            for (size_t i = 0; i < n; ++i) {
                uint32_t s = un[i + j] + vn[i] + c;
                c = s >= Base;
                un[i + j] = c ? s - Base : s;
            }
            un[j + n] = uint32_t((uint64_t(un[j + n]) + c) % Base);
        } else {
            un[j + n] = uint32_t(t);
        }
        q[j] = uint32_t(qhat);
    }
    Trim(q);
    // The remainder is the low n limbs of un, still multiplied by d.
    un.resize(n);
    Trim(un);
    uint32_t rem;
    r = DivSmall(un, d, rem);
}

// 10^n as limbs. Example: n = 11 gives {0, 100}, that is 100 * 10^9.
Limbs Pow10(int n)
{
    Limbs r(size_t(n / 9) + 1, 0);
    r.back() = Pow10Small[n % 9];
    return r;
}

// Appends k zero digits.
Limbs ShiftDecimal(const Limbs &a, int k)
{
    if (a.empty() || k == 0)
        return a;
    // Example: k = 11 multiplies by 10^2 and then inserts one zero limb for the remaining 10^9.
    Limbs r = k % 9 ? MulSmall(a, Pow10Small[k % 9]) : a;
    r.insert(r.begin(), size_t(k / 9), 0);
    return r;
}

uint64_t GcdU64(uint64_t a, uint64_t b)
{
    while (b) {
        const uint64_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

Limbs Gcd(Limbs a, Limbs b)
{
    Limbs q, r;
    while (!b.empty()) {
        uint64_t x, y;
        // Once both values fit two limbs (below 10^18), Euclid finishes in 64-bit arithmetic.
        if (a.size() <= 2 && b.size() <= 2 && ToU64(a, x) && ToU64(b, y))
            return FromU64(GcdU64(x, y));
        DivMod(a, b, q, r);
        a.swap(b);
        b.swap(r);
    }
    return a;
}

// The size test fails early when even the smallest value with this many limbs has too many digits.
// Otherwise the exact digit count decides.
void CheckLimit(const Limbs &a, int limit)
{
    if (a.size() * 9 > size_t(limit) + 8 || DigitCount(a) > limit)
        Fail(DigitLimit);
}

// Product with the working-digit checks before and after.
Limbs CheckedMul(const Limbs &a, const Limbs &b)
{
    if (a.empty() || b.empty())
        return {};
    // The product has at least DigitCount(a) + DigitCount(b) - 1 digits, so a product that is
    // certainly too long is rejected before it is computed.
    CheckDigitLimit(qint64(DigitCount(a)) + DigitCount(b) - 1, MaxWorkingDigits);
    Limbs r = Mul(a, b);
    CheckLimit(r, MaxWorkingDigits);
    return r;
}

Limbs CheckedAdd(const Limbs &a, const Limbs &b)
{
    Limbs r = Add(a, b);
    CheckLimit(r, MaxWorkingDigits);
    return r;
}

// The limb form of a TExprRational, with the sign kept apart from the magnitude.
struct TWork {
    Limbs Num, Den;
    bool Negative = false;
};

TWork Load(const TExprRational &x)
{
    return {FromDigits(x.FNumerator), FromDigits(x.FDenominator), x.FNegative};
}

// Zero is stored with a clear sign flag, so no negative zero reaches the digit strings.
TExprRational Store(const Limbs &num, const Limbs &den, bool negative)
{
    TExprRational r;
    r.FNumerator = ToDigits(num);
    r.FDenominator = ToDigits(den);
    r.FNegative = negative && !num.empty();
    return r;
}

// Normalisation. `coprime` skips Euclid when the caller knows the parts have
// no common factor; the limit checks are the same either way.
TExprRational Normalize(Limbs num, Limbs den, bool negative, bool coprime = false)
{
    // A zero denominator reaches here from division by zero, for example through RationalDiv.
    if (den.empty())
        Fail(DivisionByZero);
    // Unreduced parts may use the larger working limit; the stored limit is applied only after
    // reduction at the checks below.
    CheckLimit(num, MaxWorkingDigits);
    CheckLimit(den, MaxWorkingDigits);
    // Zero is always stored as 0/1.
    if (num.empty()) {
        den = {1};
    } else if (!IsOne(den) && !coprime) {
        const Limbs g = Gcd(num, den);
        if (!IsOne(g)) {
            Limbs q, r;
            DivMod(num, g, q, r);
            num.swap(q);
            DivMod(den, g, q, r);
            den.swap(q);
        }
    }
    CheckLimit(num, MaxDecimalDigits);
    CheckLimit(den, MaxDecimalDigits);
    return Store(num, den, negative);
}

struct TPowerTable {
    std::vector<std::string> Digits;
    std::vector<Limbs> Values;
};

// Built once on first use: 2^0 to 2^1074, as limbs and as digit strings. 2^1074 is the denominator
// of the smallest subnormal double, so both double conversions stay within the table.
const TPowerTable &PowerTable()
{
    static const TPowerTable table = [] {
        TPowerTable t;
        t.Digits.reserve(1075);
        t.Values.reserve(1075);
        Limbs v{1};
        for (int i = 0; i <= 1074; ++i) {
            t.Values.push_back(v);
            t.Digits.push_back(ToDigits(v));
            v = Add(v, v);
        }
        return t;
    }();
    return table;
}

const Limbs &Pow2(int i) { return PowerTable().Values[size_t(i)]; }

// Compares |x| = num/den with 2^s.
int CompareWithPow2(const TWork &x, int s)
{
    // Cross-multiplies to avoid division. s must lie within -1074..1074.
    if (s >= 0)
        return Cmp(x.Num, Mul(x.Den, Pow2(s)));
    return Cmp(Mul(x.Num, Pow2(-s)), x.Den);
}

} // namespace

// Digit strings of 2^0 to 2^1074, with the index as the exponent.
const std::vector<std::string> &PowersOfTwo()
{
    return PowerTable().Digits;
}

// A string of only zeros, or an empty string, becomes "0".
std::string DigitsTrim(const std::string &a)
{
    const size_t p = a.find_first_not_of('0');
    if (p == std::string::npos)
        return "0";
    return a.substr(p);
}

// Gives numeric order only for operands without leading zeros.
int DigitsCompare(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string DigitsAdd(const std::string &a, const std::string &b)
{
    return ToDigits(CheckedAdd(FromDigits(a), FromDigits(b)));
}

// Requires a >= b, as Sub does.
std::string DigitsSub(const std::string &a, const std::string &b)
{
    return ToDigits(Sub(FromDigits(a), FromDigits(b)));
}

std::string DigitsMul(const std::string &a, const std::string &b)
{
    return ToDigits(CheckedMul(FromDigits(a), FromDigits(b)));
}

void DigitsDivMod(const std::string &a, const std::string &b, std::string &quotient, std::string &remainder)
{
    Limbs q, r;
    DivMod(FromDigits(a), FromDigits(b), q, r);
    quotient = ToDigits(q);
    remainder = ToDigits(r);
}

// Truncating division by a positive k below 2^32; the remainder is discarded.
std::string DigitsDivSmall(const std::string &a, int k)
{
    uint32_t rem;
    return ToDigits(DivSmall(FromDigits(a), uint32_t(k), rem));
}

// Fails before building a digit string longer than the working limit.
std::string DigitsPowerOfTen(qint64 n)
{
    CheckDigitLimit(n + 1, MaxWorkingDigits);
    return "1" + std::string(size_t(n), '0');
}

void CheckDigitLimit(qint64 length, int limit)
{
    if (length > limit)
        Fail(DigitLimit);
}

// Reduces the fraction and applies the limits. A zero denominator fails with DivisionByZero.
TExprRational MakeRational(const std::string &numerator, const std::string &denominator, bool negative)
{
    return Normalize(FromDigits(numerator), FromDigits(denominator), negative);
}

// Accepts an optional sign, decimal digits with at most one point, and an optional E exponent, in
// either letter case. Example: "0.0250" gives digits "0250" with e = -4. Leading zeros drop to
// give "250", and the trailing zero trim gives "25" with e = -3. The value is 25/1000, stored as
// 1/40.
TExprRational RationalFromText(const QString &text)
{
    // Bounds the parse cost by the text length.
    CheckDigitLimit(text.size(), MaxWorkingDigits);
    QString t = text.toUpper();
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.at(0) == QLatin1Char('-');
        t.remove(0, 1);
    }
    int e = 0;
    const int ePos = t.indexOf(QLatin1Char('E'));
    if (ePos >= 0) {
        const QString expText = t.mid(ePos + 1);
        int i = 0;
        if (i < expText.size() && (expText[i] == QLatin1Char('+') || expText[i] == QLatin1Char('-')))
            ++i;
        if (i >= expText.size())
            Fail(ExponentRange);
        qint64 value = 0;
        for (; i < expText.size(); ++i) {
            const QChar c = expText[i];
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                Fail(ExponentRange);
            // Clamping keeps a very long exponent from overflowing; the range check just below
            // rejects it anyway.
            value = std::min<qint64>(value * 10 + (c.unicode() - '0'), 1000000);
        }
        if (expText.startsWith(QLatin1Char('-')))
            value = -value;
        if (value < -2047 || value > 2047)
            Fail(ExponentRange);
        e = int(value);
        t.truncate(ePos);
    }
    const int dot = t.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        // Each digit after the point lowers the exponent by one, so "1.50E2" becomes digits "150"
        // with e = 0.
        e -= int(t.size() - dot - 1);
        t.remove(dot, 1);
    }
    std::string digits;
    digits.reserve(size_t(t.size()));
    for (const QChar c : std::as_const(t)) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            Fail(InvalidDigits);
        digits.push_back(char(c.unicode()));
    }
    const size_t first = digits.find_first_not_of('0');
    // A text with no digits, such as "E5" or ".", fails here.
    if (digits.empty())
        Fail(InvalidDigits);
    // Any zero, "-0" included, is stored as an unsigned 0/1.
    if (first == std::string::npos)
        return Store({}, {1}, false);
    digits.erase(0, first);
    // Moves trailing zeros into the exponent, which shrinks the power of ten before the range
    // test.
    while (e < 0 && digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
        ++e;
    }
    // The exponent range is checked only after the point and the trailing zeros have been folded
    // in.
    if (e < -1023 || e > 1023)
        Fail(ExponentRange);
    if (e < 0) {
        CheckDigitLimit(qint64(-e) + 1, MaxWorkingDigits);
        return Normalize(FromDigits(digits), Pow10(-e), negative);
    }
    CheckDigitLimit(qint64(digits.size()) + e, MaxWorkingDigits);
    return Normalize(ShiftDecimal(FromDigits(digits), e), {1}, negative);
}

// Unsigned negation gives the magnitude 2^63 for the smallest qint64 without overflow.
TExprRational RationalFromInt64(qint64 value)
{
    const uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    return Store(FromU64(magnitude), {1}, value < 0);
}

// Splits the IEEE 754 binary64 bits into sign, biased exponent and 52-bit fraction. The value is
// exactly m * 2^k. Example: 0.75 has exponent field 1022 and m = 3 * 2^51 with k = -53. Stripping
// 51 factors of two leaves 3 * 2^-2 = 3/4.
TExprRational RationalFromDouble(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = bits >> 63;
    const int expField = int((bits >> 52) & 0x7FF);
    uint64_t m = bits & ((uint64_t(1) << 52) - 1);
    if (expField == 0x7FF)
        Fail(NotFinite);
    // Both +0.0 and -0.0 become an unsigned zero.
    if (expField == 0 && m == 0)
        return Store({}, {1}, false);
    if (expField != 0)
        m |= uint64_t(1) << 52;
    // Subnormals have no implicit bit and a fixed exponent of -1074. Normal numbers add bit 52 and
    // subtract the bias 1023 + 52.
    int k = expField == 0 ? -1074 : expField - 1075;
    // Factors of two common to m and 2^-k cancel at once; this is the
    // reduction Euclid would find.
    while (k < 0 && (m & 1) == 0) {
        m >>= 1;
        ++k;
    }
    if (k < 0)
        return Store(FromU64(m), Pow2(-k), negative);
    return Store(Mul(FromU64(m), Pow2(k)), {1}, negative);
}

// Rounds to nearest with ties to even. Example: 3/4 has decimal exponent -1, and s starts at
// floor(-3.32) = -4. It climbs to -1, since 2^-1 <= 0.75 < 2^0. Then shift = 53, and 3 * 2^53 / 4
// = 1.5 * 2^52 with no remainder. The bits are exponent field 1022 and fraction 2^51.
double RationalToDouble(const TExprRational &x)
{
    if (!RationalIsSet(x) || RationalIsZero(x))
        return 0.0;
    const double signedInf = x.FNegative ? -HUGE_VAL : HUGE_VAL;
    const int d = RationalDecimalExponent(x);
    // A decimal exponent above 308 means |x| >= 10^309, which exceeds the largest double.
    if (d > 308)
        return signedInf;
    // Below 10^-324 the value is under half the smallest subnormal, so it rounds to a signed zero.
    if (d < -324)
        return x.FNegative ? -0.0 : 0.0;
    const TWork w = Load(x);
    // floor(d * log2 10) estimates s. The two loops then set it so that 2^s <= |x| < 2^(s+1),
    // within -1074..1024.
    int s = int(std::floor(d * 3.3219280948873626));
    s = std::max(s, -1074);
    while (s < 1024 && CompareWithPow2(w, s + 1) >= 0)
        ++s;
    while (s >= -1073 && CompareWithPow2(w, s) < 0)
        --s;
    if (s >= 1024)
        return signedInf;
    // Below 2^-1022 the scale is held at the subnormal exponent, so the quotient has fewer than 53
    // bits.
    const int e = std::max(s, -1022);
    const int shift = 52 - e;
    Limbs num = w.Num, den = w.Den;
    if (shift >= 0)
        num = Mul(num, Pow2(shift));
    else
        den = Mul(den, Pow2(-shift));
    Limbs q, r;
    // The quotient is the 53-bit (or shorter) significand, truncated. Comparing 2r with den
    // decides rounding up, with ties going to an even significand.
    DivMod(num, den, q, r);
    uint64_t qv = 0;
    ToU64(q, qv);
    const int c = Cmp(Add(r, r), den);
    if (c > 0 || (c == 0 && (qv & 1)))
        ++qv;
    uint64_t bits;
    // The exponent field stays zero. If rounding reached 2^52, bit 52 forms the smallest normal by
    // itself.
    if (s < -1022) {
        bits = qv;
    } else {
        // Rounding up to 2^53 carries into the exponent; this can overflow to infinity below.
        if (qv == (uint64_t(1) << 53)) {
            qv >>= 1;
            ++s;
        }
        if (s >= 1024)
            return signedInf;
        bits = (uint64_t(s + 1023) << 52) | (qv - (uint64_t(1) << 52));
    }
    if (x.FNegative)
        bits |= uint64_t(1) << 63;
    double result;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

// Equal denominators skip the cross-multiplication. With differing signs, the smaller magnitude is
// subtracted from the larger, and the larger one's sign is kept.
TExprRational RationalAdd(const TExprRational &a, const TExprRational &b)
{
    const TWork x = Load(a), y = Load(b);
    Limbs A, B, D;
    if (Cmp(x.Den, y.Den) == 0) {
        A = x.Num;
        B = y.Num;
        D = x.Den;
    } else {
        A = CheckedMul(x.Num, y.Den);
        B = CheckedMul(y.Num, x.Den);
        D = CheckedMul(x.Den, y.Den);
    }
    if (x.Negative == y.Negative)
        return Normalize(CheckedAdd(A, B), D, x.Negative);
    if (Cmp(A, B) < 0)
        return Normalize(Sub(B, A), D, y.Negative);
    return Normalize(Sub(A, B), D, x.Negative);
}

// Flips the sign of a copy of b and adds. Normalize clears the sign again when the result is zero.
TExprRational RationalSub(const TExprRational &a, const TExprRational &b)
{
    TExprRational nb = b;
    nb.FNegative = !nb.FNegative;
    return RationalAdd(a, nb);
}

TExprRational RationalMul(const TExprRational &a, const TExprRational &b)
{
    const TWork x = Load(a), y = Load(b);
    Limbs num = CheckedMul(x.Num, y.Num);
    Limbs den = CheckedMul(x.Den, y.Den);
    return Normalize(std::move(num), std::move(den), x.Negative != y.Negative);
}

// A zero divisor leaves den empty, so Normalize fails with DivisionByZero.
TExprRational RationalDiv(const TExprRational &a, const TExprRational &b)
{
    const TWork x = Load(a), y = Load(b);
    Limbs num = CheckedMul(x.Num, y.Den);
    Limbs den = CheckedMul(x.Den, y.Num);
    return Normalize(std::move(num), std::move(den), x.Negative != y.Negative);
}

// Square-and-multiply. Example: (-2/3)^3 first takes result = -2/3 and squares the base to 4/9. On
// the second bit it gives -8/27. Exponent 0 returns 1/1 for any base.
TExprRational RationalPower(const TExprRational &x, qint64 exponent)
{
    TWork base = Load(x);
    // A zero base with a negative exponent fails with DivisionByZero in RationalDiv.
    if (exponent < 0) {
        const TExprRational inv = RationalDiv(Store({1}, {1}, false), x);
        base = Load(inv);
    }
    // Unsigned negation handles the smallest qint64 exponent.
    uint64_t n = exponent < 0 ? uint64_t(0) - uint64_t(exponent) : uint64_t(exponent);
    // Powers of a fraction in lowest terms stay in lowest terms, so the
    // products below need the limit checks of normalisation but not Euclid.
    TWork result{{1}, {1}, false};
    while (n != 0) {
        if (n & 1) {
            result.Num = CheckedMul(result.Num, base.Num);
            result.Den = CheckedMul(result.Den, base.Den);
            result.Negative = result.Negative != base.Negative;
            CheckLimit(result.Num, MaxDecimalDigits);
            CheckLimit(result.Den, MaxDecimalDigits);
        }
        if (n > 1) {
            base.Num = CheckedMul(base.Num, base.Num);
            base.Den = CheckedMul(base.Den, base.Den);
            base.Negative = false;
            CheckLimit(base.Num, MaxDecimalDigits);
            CheckLimit(base.Den, MaxDecimalDigits);
        }
        n >>= 1;
    }
    return Store(result.Num, result.Den, result.Negative);
}

// Zero is never negative, so the differing-sign test orders values correctly. Equal denominators
// compare numerators directly.
int RationalCompare(const TExprRational &a, const TExprRational &b)
{
    if (a.FNegative != b.FNegative)
        return a.FNegative ? -1 : 1;
    const TWork x = Load(a), y = Load(b);
    int c = Cmp(x.Den, y.Den) == 0 ? Cmp(x.Num, y.Num) : Cmp(Mul(x.Num, y.Den), Mul(y.Num, x.Den));
    return a.FNegative ? -c : c;
}

// True when |a - b| <= 1e-12 + 2e-16 * max(|a|, |b|), the tolerance of FloatNearlyEqual, computed
// exactly. X / D and Y / D are |a| and |b|, and diff / D is |a - b|.
bool RationalNearlyEqual(const TExprRational &a, const TExprRational &b)
{
    const TWork x = Load(a), y = Load(b);
    const Limbs X = Mul(x.Num, y.Den);
    const Limbs Y = Mul(y.Num, x.Den);
    const Limbs D = Mul(x.Den, y.Den);
    Limbs diff;
    if (x.Negative == y.Negative)
        diff = Cmp(X, Y) >= 0 ? Sub(X, Y) : Sub(Y, X);
    else
        diff = Add(X, Y);
    if (diff.empty())
        return true;
    const Limbs &mx = Cmp(X, Y) >= 0 ? X : Y;
    // Scaling both sides by 10^16 * D gives the tolerance test in integers: diff * 10^16 <= D *
    // 10^4 + 2 * max(X, Y).
    const Limbs lhs = ShiftDecimal(diff, 16);
    const Limbs rhs = Add(ShiftDecimal(D, 4), Add(mx, mx));
    return Cmp(lhs, rhs) <= 0;
}

TExprRational RationalAbs(const TExprRational &x)
{
    TExprRational r = x;
    r.FNegative = false;
    return r;
}

// Relies on ToDigits printing zero as "0" and on numerators being stored without leading zeros.
bool RationalIsZero(const TExprRational &x)
{
    return x.FNumerator == "0";
}

// A value whose denominator string is empty counts as unset.
bool RationalIsSet(const TExprRational &x)
{
    return !x.FDenominator.empty();
}

// Strips factors 2^9 = 512 and 5^9 = 1953125 in bulk, then single factors of 2 and 5. A
// denominator with no other prime factor terminates after max(twos, fives) decimals. Example: 40 =
// 2^3 * 5 gives 3 digits (0.025).
bool RationalIsFiniteDecimal(const TExprRational &x, int &fractionDigits)
{
    Limbs den = FromDigits(x.FDenominator);
    int t = 0, f = 0;
    uint32_t rem;
    while (!IsOne(den) && !den.empty() && ModSmall(den, 512) == 0) {
        den = DivSmall(den, 512, rem);
        t += 9;
    }
    while (!IsOne(den) && !den.empty() && (den[0] & 1) == 0) {
        den = DivSmall(den, 2, rem);
        ++t;
    }
    while (!IsOne(den) && !den.empty() && ModSmall(den, 1953125) == 0) {
        den = DivSmall(den, 1953125, rem);
        f += 9;
    }
    while (!IsOne(den) && !den.empty() && den[0] % 5 == 0) {
        den = DivSmall(den, 5, rem);
        ++f;
    }
    fractionDigits = std::max(t, f);
    return IsOne(den);
}

// floor(log10 |x|), starting from the difference of digit counts and lowering it by one when |x| <
// 10^k. Example: 1/40 gives k = -1, and 10 < 40, so the result is -2.
int RationalDecimalExponent(const TExprRational &x)
{
    const int k = int(x.FNumerator.size()) - int(x.FDenominator.size());
    const TWork w = Load(x);
    const bool smaller = k < 0 ? Cmp(ShiftDecimal(w.Num, -k), w.Den) < 0
                               : Cmp(w.Num, ShiftDecimal(w.Den, k)) < 0;
    return smaller ? k - 1 : k;
}

// Rounds half away from zero to the given number of decimals. A negative places value rounds to a
// multiple of 10^-places. Example: 2/3 at 2 places gives 200 / 3 = 66 remainder 2. Since 4 >= 3,
// the result is 67/100. Example: 25 at -1 gives 25 / 10 = 2 remainder 5, which rounds to 3, giving
// 30.
TExprRational RationalRound(const TExprRational &x, qint64 places)
{
    int fractionDigits = 0;
    // A value that already has at most `places` decimals is returned unchanged, even when places
    // is past the limits below.
    if (RationalIsFiniteDecimal(x, fractionDigits) && fractionDigits <= places)
        return x;
    if (places >= MaxDecimalDigits)
        Fail(RoundPlaces);
    if (places <= -MaxDecimalDigits)
        return Store({}, {1}, false);
    const int n = int(places < 0 ? -places : places);
    // Called only to apply the digit limit to 10^n.
    DigitsPowerOfTen(n);
    const TWork w = Load(x);
    const Limbs p = Pow10(n);
    const Limbs A = places >= 0 ? CheckedMul(w.Num, p) : w.Num;
    const Limbs B = places >= 0 ? w.Den : CheckedMul(w.Den, p);
    Limbs q, r;
    DivMod(A, B, q, r);
    if (Cmp(Add(r, r), B) >= 0)
        q = CheckedAdd(q, {1});
    if (places >= 0)
        return Normalize(q, p, x.FNegative);
    return Normalize(CheckedMul(q, p), {1}, x.FNegative);
}

// Truncates toward zero. With floor set, a negative non-integer moves one further away from zero.
// Negative magnitudes up to 2^63 fit, so the smallest qint64 is reachable.
bool RationalToInt64(const TExprRational &x, bool floor, qint64 &value)
{
    const TWork w = Load(x);
    Limbs q, r;
    DivMod(w.Num, w.Den, q, r);
    if (floor && x.FNegative && !r.empty())
        q = Add(q, {1});
    uint64_t m;
    if (!ToU64(q, m))
        return false;
    if (x.FNegative) {
        if (m > uint64_t(1) << 63)
            return false;
        value = qint64(uint64_t(0) - m);
    } else {
        if (m > uint64_t(std::numeric_limits<qint64>::max()))
            return false;
        value = qint64(m);
    }
    return true;
}

// Shows at most `precision` significant digits. When exactIfFinite is set and the decimal
// terminates, all of its digits are shown instead. Example: 1/40 with exactIfFinite has 3 fraction
// digits, and 1000 / 40 = 25 gives frac "025". After trimming, digits are "25" with scale 3, so E
// = -2 and the text is "0.025".
QString RationalToText(const TExprRational &x, int precision, bool exactIfFinite)
{
    if (RationalIsZero(x))
        return QStringLiteral("0");
    // Zero returns before this check, so any precision prints "0".
    if (precision < 1 || precision > MaxDecimalDigits)
        Fail(OutputPrecision);
    int fractionDigits = 0;
    const bool exact = exactIfFinite && RationalIsFiniteDecimal(x, fractionDigits);
    const TWork w = Load(x);
    Limbs q, r;
    DivMod(w.Num, w.Den, q, r);
    // The fraction digits that the digit-by-digit long division would
    // produce, computed in one division: k more digits of num/den.
    int k = 0;
    if (!r.empty()) {
        if (exact) {
            k = fractionDigits;
        } else if (!q.empty()) {
            // The integer part already supplies DigitCount(q) significant digits. Fraction digits
            // are added to reach precision + 1, keeping one extra digit for rounding.
            k = std::max(0, precision + 1 - DigitCount(q));
        } else {
            // Zeros right after the point do not count as significant.
            const int leadingZeros = DigitCount(w.Den) - DigitCount(r) - 1
                + (Cmp(ShiftDecimal(r, DigitCount(w.Den) - DigitCount(r)), w.Den) >= 0 ? 0 : 1);
            // Example: r = 1 with den 40 has one zero after the point (0.025), so k = precision +
            // 2.
            k = leadingZeros + precision + 1;
        }
    }
    std::string digits;
    int scale = 0;
    if (k > 0) {
        Limbs f, fr;
        DivMod(ShiftDecimal(r, k), w.Den, f, fr);
        std::string frac = ToDigits(f);
        // Restores the leading zeros of the fraction that ToDigits cannot show.
        if (int(frac.size()) < k)
            frac.insert(0, size_t(k) - frac.size(), '0');
        digits = (q.empty() ? std::string() : ToDigits(q)) + frac;
        scale = k;
    } else {
        digits = ToDigits(q);
    }
    digits = DigitsTrim(digits);
    if (!exact && int(digits.size()) > precision) {
        const int dropped = int(digits.size()) - precision;
        // Rounds up when the first dropped digit is 5 or more. A run of nines carries leftward,
        // and "999" becomes "1000".
        const bool up = digits[size_t(precision)] >= '5';
        digits.resize(size_t(precision));
        if (up) {
            int i = precision - 1;
            while (i >= 0 && digits[size_t(i)] == '9') {
                digits[size_t(i)] = '0';
                --i;
            }
            if (i < 0)
                digits.insert(0, "1");
            else
                ++digits[size_t(i)];
        }
        scale -= dropped;
    }
    // Trailing zeros are removed, and scale follows them, so a negative scale stands for zeros
    // that are printed back later.
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
        --scale;
    }
    const int len = int(digits.size());
    // E is the decimal exponent of the first digit. The text switches to the "d.dddE±n" form
    // outside -15..20, so digits "15" with E = -16 print as "1.5E-16".
    const int E = len - scale - 1;
    QString out;
    if (x.FNegative)
        out += QLatin1Char('-');
    if (E < -15 || E > 20) {
        out += QLatin1Char(digits[0]);
        if (len > 1) {
            out += QLatin1Char('.');
            out += QString::fromLatin1(digits.data() + 1, len - 1);
        }
        out += QLatin1Char('E') + QString::number(E);
    } else if (scale > 0) {
        if (scale < len) {
            out += QString::fromLatin1(digits.data(), len - scale);
            out += QLatin1Char('.');
            out += QString::fromLatin1(digits.data() + (len - scale), scale);
        } else {
            out += QStringLiteral("0.");
            out += QString(scale - len, QLatin1Char('0'));
            out += QString::fromLatin1(digits.data(), len);
        }
    } else {
        out += QString::fromLatin1(digits.data(), len);
        out += QString(-scale, QLatin1Char('0'));
    }
    return out;
}

// NaN is never equal to anything, and equal infinities are equal. Otherwise the test is |a - b| <=
// 2e-16 * max(|a|, |b|) + 1e-12, computed in long double. Example: 1 and 1 + 1e-13 count as equal.
bool FloatNearlyEqual(double a, double b)
{
    if (a == b)
        return !std::isnan(a);
    if (std::isnan(a) || std::isnan(b) || std::isinf(a) || std::isinf(b))
        return false;
    const long double diffL = std::fabs((long double)a - (long double)b);
    const long double tolL = 2e-16L * std::max(std::fabs((long double)a), std::fabs((long double)b)) + 1e-12L;
    const double diff = double(diffL);
    const double tol = double(tolL);
    return diff <= tol;
}

// True only when a exceeds b by more than the FloatNearlyEqual tolerance.
bool FloatGreater(double a, double b)
{
    return a > b && !FloatNearlyEqual(a, b);
}

// Returns the sign of n compared with x: -1 when n < x, 1 when n > x, 0 when equal, and 2 when x
// is NaN. A non-integral x within the float tolerance of n counts as equal. An integral x within
// range converts exactly.
int CompareFloatInt64(double x, qint64 n)
{
    if (std::isnan(x))
        return 2;
    constexpr double Two63 = 9223372036854775808.0;
    // 2^63 and above exceed every qint64. Exactly -2^63 equals only the smallest qint64.
    if (x >= Two63)
        return -1;
    if (x < -Two63)
        return 1;
    if (x == -Two63)
        return n == std::numeric_limits<qint64>::min() ? 0 : 1;
    if (x != std::trunc(x)) {
        if (FloatNearlyEqual(x, double(n)))
            return 0;
        return x > double(n) ? -1 : 1;
    }
    const qint64 xi = qint64(x);
    return n < xi ? -1 : (n > xi ? 1 : 0);
}
