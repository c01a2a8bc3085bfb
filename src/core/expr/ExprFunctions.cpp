/*
 * Implements the built-in functions of the expression language. Names map to TExprFuncType through
 * their index in FunctionNames, so each enum value must equal its name's position. GetFuncDataType
 * gives a function's result type and CheckTypeForFunction checks argument count and kinds.
 * EvaluateFunction computes the value into the result node. Numeric functions use exact rationals
 * when TryGetNumber provides them and otherwise fall back to doubles passed through
 * CheckFiniteResult. RANDOM draws from one shared Mersenne Twister, and DATE, TIME and NOW read
 * the clock of the parser owning the node.
 */
#include "ExprFunctions.h"

#include "Clock.h"
#include "ExprException.h"
#include "ExprFormat.h"
#include "ExprNode.h"
#include "ExprParser.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QUuid>

#include <chrono>
#include <cmath>
#include <limits>
#include <random>

using namespace ExprNodeUtils;

namespace {

// Index 0 is empty and never matched, because GetFunctionType starts its scan at 1; index i names
// the function whose TExprFuncType value is i.
const char *const FunctionNames[] = {
    "",      "UPPER", "LOWER", "SUBSTR", "TRIM",  "TRIMLEFT", "TRIMRIGHT", "ASCII",  "CHAR",
    "LEFT",  "RIGHT", "LEN",   "CHARS",  "CRLF",  "DATE",     "TIME",      "NOW",    "ABS",
    "PI",    "ROUND", "POWER", "SQRT",   "FLOOR", "TRUNC",    "GUID",      "MIN",    "MAX",
    "SIN",   "COS",   "TAN",   "LN",     "LOG10", "EXP",      "RANDOM",    "FORMAT", "FORMATDATETIME",
};
constexpr int FunctionCount = int(sizeof FunctionNames / sizeof FunctionNames[0]);

std::mt19937 &Generator()
{
    // Seeded once from the system clock on first use; SetRandomSeed reseeds this same generator.
    static std::mt19937 generator(
        std::uint32_t(std::chrono::system_clock::now().time_since_epoch().count()));
    return generator;
}

// Keeps the top 16 bits of a 32-bit draw; integer RANDOM packs four of these into 64 bits.
quint64 Draw16() { return Generator()() >> 16; }

double RandomDouble()
{
    // hi keeps 27 bits and lo 26 bits, so hi × 2^26 + lo is a 53-bit integer, and dividing by 2^53
    // gives a value in [0, 1).
    const quint64 hi = Generator()() >> 5, lo = Generator()() >> 6;
    return (double(hi) * 67108864.0 + double(lo)) / 9007199254740992.0;
}

[[noreturn]] void TypeMismatch()
{
    RaiseExprError(ecTypeMismatch, QCoreApplication::translate("Expression", "类型不匹配。"));
}

[[noreturn]] void ArgumentCount()
{
    RaiseExprError(ecArgumentCount, QCoreApplication::translate("Expression", "函数参数个数错误。"));
}

// Every code unit up to 32 counts as blank, so control characters are trimmed along with spaces.
bool IsBlank(QChar c) { return c.unicode() <= 32; }

// The low 32 bits of an integer argument, as the text functions use them.
int Low32(qint64 v) { return int(qint32(quint32(quint64(v)))); }

const TClock &ClockOf(const TExprNode *node)
{
    // Nodes whose node list belongs to a parser use that parser's clock; all other nodes use
    // TClock::System().
    const TExprParser *parser = node->FExprNodes ? node->FExprNodes->Parser() : nullptr;
    return parser ? parser->Clock() : TClock::System();
}

double DayCount(const QDateTime &dt)
{
    const QDate d = dt.date();
    // Same zero-date offset as JulianDayOfZero in ExprFormat.cpp; the time adds its fraction of a
    // day, so noon adds 0.5.
    const double days = double(d.toJulianDay() - 2415019);
    return days + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

// Stores an exact result or, without exact value, the double.
void StoreNumber(TExprNode *result, const TExprNode *source, const TExprRational *value)
{
    // The flag passed with an exact value is true when the source was not an exact number; with no
    // exact value, the source's double is stored as a float.
    if (value)
        result->SetExactValue(*value, !source->IsExactNumber());
    else
        result->SetNumbericValue(dtFloat, source->GetNumericValue());
}

void ApproximateResult(TExprNode *result, double value, bool inputsFinite)
{
    // Runs CheckFiniteResult on the result, together with whether the inputs were finite, before
    // storing it as a float.
    CheckFiniteResult(value, inputsFinite);
    result->SetNumbericValue(dtFloat, value);
}

// Square-and-multiply with overflow checks on both the product and the squared base. Negative
// exponents and any overflow return false, so POWER takes another route. 3^5 traces as r=3, b=9;
// then b=81; then r=243. The base is not squared after the last bit, so x^1 never overflows.
bool TryIntPower(qint64 x, qint64 y, qint64 &result)
{
    if (y < 0)
        return false;
    qint64 r = 1, b = x;
    quint64 n = quint64(y);
    while (n) {
        if ((n & 1) && __builtin_mul_overflow(r, b, &r))
            return false;
        if (n > 1 && __builtin_mul_overflow(b, b, &b))
            return false;
        n >>= 1;
    }
    result = r;
    return true;
}

} // namespace

void TExprFunctions::SetRandomSeed(quint64 seed)
{
    // The 64-bit seed is folded into the generator's 32 bits by XOR of its two halves.
    Generator().seed(std::uint32_t(seed ^ (seed >> 32)));
}

QString TExprFunctions::GetFunctionName(TExprFuncType funcType)
{
    const int i = int(funcType);
    return i >= 0 && i < FunctionCount ? QString::fromLatin1(FunctionNames[i]) : QString();
}

TExprFuncType TExprFunctions::GetFunctionType(const QString &funcName)
{
    // Longer names cannot match, since the longest entry, FORMATDATETIME, has 14 characters.
    if (funcName.isEmpty() || funcName.size() > 14)
        return efUnknown;
    for (int i = 1; i < FunctionCount; ++i)
        if (funcName.compare(QLatin1String(FunctionNames[i]), Qt::CaseInsensitive) == 0)
            return TExprFuncType(i);
    return efUnknown;
}

bool TExprFunctions::FunctionExists(const QString &funcName)
{
    return GetFunctionType(funcName) != efUnknown;
}

TExprDataType TExprFunctions::GetFuncDataType(TExprFuncType funcType)
{
    switch (funcType) {
    case efUpper: case efLower: case efSubStr: case efTrim: case efTrimLeft: case efTrimRight:
    case efChar: case efLeft: case efRight: case efChars: case efCrLf: case efGuid:
    case efFormat: case efFormatDateTime:
        return dtString;
    case efAscii: case efLen: case efRound: case efFloor: case efTrunc:
        return dtInteger;
    case efDate: case efTime: case efNow:
        return dtDateTime;
    case efAbs: case efPi: case efPower: case efSqrt: case efMin: case efMax: case efSin: case efCos:
    case efTan: case efLn: case efLog10: case efExp: case efRandom:
        return dtFloat;
    default:
        return dtUnknown;
    }
}

// Count is checked before kinds, so a wrong count reports the count error even when the kinds are
// also wrong. FORMATDATETIME's second argument may be text, numeric or date-time. MIN and MAX need
// at least two arguments, and FORMAT accepts any kinds after its text pattern. Unlisted types
// raise a type mismatch.
void TExprFunctions::CheckTypeForFunction(TExprFuncType funcType, const std::vector<TExprNode *> &args)
{
    const int n = int(args.size());
    auto count = [&](int lo, int hi) {
        if (n < lo || n > hi)
            ArgumentCount();
    };
    auto text = [&](int i) {
        if (!args[size_t(i)]->IsStringType())
            TypeMismatch();
    };
    auto integer = [&](int i) {
        if (!args[size_t(i)]->IsIntegerType())
            TypeMismatch();
    };
    auto numeric = [&](int i) {
        if (!args[size_t(i)]->IsNumericType())
            TypeMismatch();
    };
    switch (funcType) {
    case efUpper: case efLower: case efTrim: case efTrimLeft: case efTrimRight: case efLen: case efAscii:
        count(1, 1);
        text(0);
        break;
    case efChar:
        count(1, 1);
        integer(0);
        break;
    case efLeft: case efRight: case efChars:
        count(2, 2);
        text(0);
        integer(1);
        break;
    case efSubStr:
        count(3, 3);
        text(0);
        integer(1);
        integer(2);
        break;
    case efCrLf: case efGuid: case efDate: case efTime: case efNow: case efPi:
        count(0, 0);
        break;
    case efFormatDateTime:
        count(2, 2);
        text(0);
        if (!args[1]->IsStringType() && !args[1]->IsNumericType() && !args[1]->IsDateTimeType())
            TypeMismatch();
        break;
    case efAbs: case efSqrt: case efSin: case efCos: case efTan: case efLn: case efLog10: case efExp:
    case efFloor: case efTrunc:
        count(1, 1);
        numeric(0);
        break;
    case efRound:
        count(1, 2);
        numeric(0);
        if (n == 2)
            integer(1);
        break;
    case efPower:
        count(2, 2);
        numeric(0);
        numeric(1);
        break;
    case efMin: case efMax:
        count(2, std::numeric_limits<int>::max());
        for (int i = 0; i < n; ++i)
            numeric(i);
        break;
    case efRandom:
        count(0, 2);
        for (int i = 0; i < n; ++i)
            integer(i);
        break;
    case efFormat:
        count(1, std::numeric_limits<int>::max());
        text(0);
        break;
    default:
        TypeMismatch();
    }
}

void TExprFunctions::EvaluateFunction(TExprNode *result, TExprFuncType funcType,
                                      const std::vector<TExprNode *> &args)
{
    auto str = [&](int i) { return args[size_t(i)]->StringValue(); };
    auto num = [&](int i) { return args[size_t(i)]->IntegerValue(); };
    auto dbl = [&](int i) { return args[size_t(i)]->GetNumericValue(); };
    switch (funcType) {
    case efUpper:
        result->SetStringValue(str(0).toUpper());
        return;
    case efLower:
        result->SetStringValue(str(0).toLower());
        return;
    case efTrim:
    case efTrimLeft:
    case efTrimRight: {
        const QString s = str(0);
        // b and e bound the kept range: TRIMRIGHT skips the front loop and TRIMLEFT the back loop.
        int b = 0, e = int(s.size());
        if (funcType != efTrimRight)
            while (b < e && IsBlank(s[b]))
                ++b;
        if (funcType != efTrimLeft)
            while (e > b && IsBlank(s[e - 1]))
                --e;
        result->SetStringValue(s.mid(b, e - b));
        return;
    }
    case efLen:
        result->SetNumbericValue(dtInteger, qint64(str(0).size()));
        return;
    case efAscii: {
        const QString s = str(0);
        // Returns the first UTF-16 code unit, or 0 for empty text.
        result->SetNumbericValue(dtInteger, qint64(s.isEmpty() ? 0 : s[0].unicode()));
        return;
    }
    case efChar: {
        // Accepts 0 … 65535, and 0 gives empty text rather than a NUL character.
        const qint64 code = num(0);
        if (code < 0 || code > 65535)
            RaiseDomainError();
        result->SetStringValue(code == 0 ? QString() : QString(QChar(char16_t(code))));
        return;
    }
    case efLeft:
    case efRight: {
        const QString s = str(0);
        // The count is clamped to the text, so LEFT("abc", 5) is "abc" and LEFT("abc", -1) is "".
        const int k = std::clamp(Low32(num(1)), 0, int(s.size()));
        result->SetStringValue(funcType == efLeft ? s.left(k) : s.right(k));
        return;
    }
    case efSubStr: {
        const QString s = str(0);
        // Positions are 1-based, and anything below 1 starts at the first character. The length is
        // clamped to 0 … size, and a start past the end gives empty text, so SUBSTR("hello", 2, 3)
        // is "ell".
        int p = Low32(num(1));
        if (p < 1)
            p = 1;
        const int k = std::clamp(Low32(num(2)), 0, int(s.size()));
        result->SetStringValue(p > s.size() ? QString() : s.mid(p - 1, k));
        return;
    }
    case efChars: {
        const QString s = str(0);
        qint64 n = num(1);
        if (n < 0)
            n = 0;
        if (s.isEmpty() || n == 0) {
            result->SetStringValue(QString());
            return;
        }
        // Comparing n with MaxTextLength divided by the size avoids forming the product, which
        // could overflow qint64 for large n.
        if (n > MaxTextLength / s.size())
            RaiseDomainError();
        result->SetStringValue(s.repeated(qsizetype(n)));
        return;
    }
    case efCrLf:
        result->SetStringValue(QStringLiteral("\r\n"));
        return;
    case efGuid:
        result->SetStringValue(QUuid::createUuid().toString(QUuid::WithBraces).toUpper());
        return;
    case efDate: {
        const QDateTime now = ClockOf(result).Now();
        // DATE keeps only the whole day count; TIME below keeps only the fraction of the day.
        result->SetDateTimeValue(double(now.date().toJulianDay() - 2415019));
        return;
    }
    case efTime: {
        const QDateTime now = ClockOf(result).Now();
        result->SetDateTimeValue(now.time().msecsSinceStartOfDay() / 86400000.0);
        return;
    }
    case efNow:
        result->SetDateTimeValue(DayCount(ClockOf(result).Now()));
        return;
    case efAbs: {
        const TExprNode *x = args[0];
        TExprRational v;
        if (x->TryGetNumber(v)) {
            // Integers keep integer type, except the minimum qint64, whose magnitude does not fit
            // and goes through the rational path. Inputs with no exact value use the double's
            // magnitude.
            if (x->IsIntegerType() && x->IntegerValue() != std::numeric_limits<qint64>::min()) {
                result->SetNumbericValue(dtInteger, qAbs(x->IntegerValue()));
                return;
            }
            const TExprRational a = RationalAbs(v);
            StoreNumber(result, x, &a);
            return;
        }
        result->SetNumbericValue(dtFloat, std::fabs(x->GetNumericValue()));
        return;
    }
    case efPi:
        result->SetNumbericValue(dtFloat, 3.141592653589793);
        return;
    case efRound: {
        const TExprNode *x = args[0];
        TExprRational v;
        const bool has = x->TryGetNumber(v);
        // With one argument the result must be an integer; a value with no exact form, or one
        // outside qint64 once rounded, raises a domain error.
        if (args.size() == 1) {
            qint64 r;
            if (!has || !RationalToInt64(RationalRound(v, 0), false, r))
                RaiseDomainError();
            result->SetNumbericValue(dtInteger, r);
            return;
        }
        if (!has) {
            StoreNumber(result, x, nullptr);
            return;
        }
        const TExprRational r = RationalRound(v, num(1));
        StoreNumber(result, x, &r);
        return;
    }
    case efFloor:
    case efTrunc: {
        TExprRational v;
        qint64 r;
        // The second RationalToInt64 argument is true only for FLOOR; a non-exact or out-of-range
        // value raises a domain error.
        if (!args[0]->TryGetNumber(v) || !RationalToInt64(v, funcType == efFloor, r))
            RaiseDomainError();
        result->SetNumbericValue(dtInteger, r);
        return;
    }
    case efPower: {
        const TExprNode *x = args[0], *y = args[1];
        // Three routes are tried in order: an exact integer power, then an exact base raised to an
        // exponent whose rational value is an integer, then std::pow. The exact result counts as
        // inexact unless both operands were exact. A negative integer exponent fails TryIntPower
        // and moves on to the rational route.
        if (x->IsIntegerType() && y->IsIntegerType()) {
            qint64 r;
            if (TryIntPower(x->IntegerValue(), y->IntegerValue(), r)) {
                result->SetNumbericValue(dtInteger, r);
                return;
            }
        }
        TExprRational a, b;
        if (x->TryGetNumber(a) && y->TryGetNumber(b)) {
            qint64 n;
            if (RationalToInt64(b, false, n) && RationalCompare(RationalFromInt64(n), b) == 0) {
                const TExprRational r = RationalPower(a, n);
                result->SetExactValue(r, !(x->IsExactNumber() && y->IsExactNumber()));
                return;
            }
        }
        const double dx = x->GetNumericValue(), dy = y->GetNumericValue();
        // A negative base with a fractional exponent, or zero to a negative power, raises a domain
        // error before pow runs.
        if ((dx < 0 && dy != std::trunc(dy)) || (dx == 0 && dy < 0))
            RaiseDomainError();
        ApproximateResult(result, std::pow(dx, dy), std::isfinite(dx) && std::isfinite(dy));
        return;
    }
    case efSqrt: {
        const double x = dbl(0);
        // Negative input is rejected; zero and positive input go to std::sqrt.
        if (x < 0)
            RaiseDomainError();
        ApproximateResult(result, std::sqrt(x), std::isfinite(x));
        return;
    }
    case efSin:
    case efCos:
    case efTan: {
        const double x = dbl(0);
        const double r = funcType == efSin ? std::sin(x) : funcType == efCos ? std::cos(x) : std::tan(x);
        ApproximateResult(result, r, std::isfinite(x));
        return;
    }
    case efLn:
    case efLog10: {
        const double x = dbl(0);
        // Zero and negatives are rejected before the logarithm.
        if (x <= 0)
            RaiseDomainError();
        ApproximateResult(result, funcType == efLn ? std::log(x) : std::log10(x), std::isfinite(x));
        return;
    }
    case efExp: {
        const double x = dbl(0);
        ApproximateResult(result, std::exp(x), std::isfinite(x));
        return;
    }
    case efMin:
    case efMax: {
        const TExprNode *choice = args[0];
        // choice changes only on a strict comparison result, so the earliest argument wins ties.
        // The result is an integer only when every argument is an integer; otherwise an exact
        // value is kept when available.
        bool allIntegers = choice->IsIntegerType();
        for (size_t i = 1; i < args.size(); ++i) {
            const TExprNode *a = args[i];
            allIntegers = allIntegers && a->IsIntegerType();
            const int c = CompareNumbers(a, choice, false);
            if ((funcType == efMin && c == -1) || (funcType == efMax && c == 1))
                choice = a;
        }
        if (allIntegers) {
            result->SetNumbericValue(dtInteger, choice->IntegerValue());
            return;
        }
        TExprRational v;
        if (choice->TryGetNumber(v))
            StoreNumber(result, choice, &v);
        else
            StoreNumber(result, choice, nullptr);
        return;
    }
    case efRandom: {
        if (args.empty()) {
            result->SetNumbericValue(dtFloat, RandomDouble());
            return;
        }
        qint64 lo, hi;
        if (args.size() == 1) {
            // RANDOM(n) draws from 0 … n-1 and needs n > 0; RANDOM(a, b) includes both ends and
            // takes its bounds in either order.
            if (num(0) <= 0)
                RaiseDomainError();
            lo = 0;
            hi = num(0) - 1;
        } else {
            lo = std::min(num(0), num(1));
            hi = std::max(num(0), num(1));
        }
        quint64 r = 0;
        for (int i = 0; i < 4; ++i)
            r = (r << 16) | Draw16();
        // The span is computed in unsigned arithmetic, so the full qint64 range wraps to 0 and the
        // raw 64 bits are used as they are; RANDOM(1, 6) has span 6 and gives 1 plus r % 6.
        const quint64 span = quint64(hi) - quint64(lo) + 1;
        const quint64 offset = span == 0 ? r : r % span;
        result->SetNumbericValue(dtInteger, qint64(quint64(lo) + offset));
        return;
    }
    case efFormat: {
        std::vector<TExprFormatArg> fargs;
        // Arguments after the pattern convert by data type: date-times pass as floats holding
        // their day count. Any other non-listed type passes as fkBoolean, which no ExprFormat
        // directive accepts.
        for (size_t i = 1; i < args.size(); ++i) {
            const TExprNode *a = args[i];
            TExprFormatArg f;
            switch (a->FDataType) {
            case dtString: f.Kind = TExprFormatArg::fkText; f.Text = a->StringValue(); break;
            case dtInteger: f.Kind = TExprFormatArg::fkInteger; f.Integer = a->IntegerValue(); break;
            case dtFloat:
            case dtDateTime: f.Kind = TExprFormatArg::fkFloat; f.Float = a->FloatValue(); break;
            default: f.Kind = TExprFormatArg::fkBoolean; f.Boolean = a->BooleanValue(); break;
            }
            fargs.push_back(f);
        }
        result->SetStringValue(ExprFormat(str(0), fargs, ExprFormatSettings()));
        return;
    }
    case efFormatDateTime:
        // GetDateTimeValue supplies the day count for every argument kind that
        // CheckTypeForFunction lets through: text, numeric or date-time.
        result->SetStringValue(ExprFormatDateTime(str(0), args[1]->GetDateTimeValue(), ExprFormatSettings()));
        return;
    default:
        TypeMismatch();
    }
}
