#pragma once

#include "Exception.h"

#include <QString>
#include <QtGlobal>

#include <string>
#include <vector>

// An exact rational number: the magnitudes of numerator and denominator as
// decimal digit strings, and a sign. An empty denominator means "no exact
// value". Every rational made by the routines below is in lowest terms, has
// no leading zeros, no negative zero and at most MaxDecimalDigits digits in
// each part.
struct TExprRational {
    std::string FNumerator;
    std::string FDenominator;
    bool FNegative = false;

    bool operator==(const TExprRational &o) const
    {
        return FNumerator == o.FNumerator && FDenominator == o.FDenominator && FNegative == o.FNegative;
    }
    bool operator!=(const TExprRational &o) const { return !(*this == o); }
};

// Raised by the exact arithmetic; the evaluator reports it as expression
// error 4011 with this message as the detail.
class EExprNumberError : public EJotterlyException {
public:
    using EJotterlyException::EJotterlyException;
};

constexpr int MaxDecimalDigits = 1024;
constexpr int MaxWorkingDigits = 2065;

namespace ExprNumberMessages {
extern const QString DigitLimit;        // "十进制运算超过 1024 位精度限制。"
extern const QString ExponentRange;     // "十进制指数超出范围。"
extern const QString InvalidDigits;     // "无效的十进制数字。"
extern const QString NotFinite;         // "非有限数不能转换为精确分数。"
extern const QString RoundPlaces;       // "舍入位数超过十进制精度限制。"
extern const QString OutputPrecision;   // "无效的输出精度。"
extern const QString DivisionByZero;    // "除数不能为零。"
} // namespace ExprNumberMessages

// 2^0 … 2^1074 as digit strings, built once.
const std::vector<std::string> &PowersOfTwo();

// Digit-string primitives on magnitudes (normalised decimal digit strings).
std::string DigitsTrim(const std::string &a);
int DigitsCompare(const std::string &a, const std::string &b);
std::string DigitsAdd(const std::string &a, const std::string &b);
std::string DigitsSub(const std::string &a, const std::string &b);   // a >= b
std::string DigitsMul(const std::string &a, const std::string &b);
void DigitsDivMod(const std::string &a, const std::string &b, std::string &quotient, std::string &remainder);
std::string DigitsDivSmall(const std::string &a, int k);               // k = 2 or 5
std::string DigitsPowerOfTen(qint64 n);
void CheckDigitLimit(qint64 length, int limit);

// Rational routines. All results are normalised.
TExprRational MakeRational(const std::string &numerator, const std::string &denominator, bool negative);
TExprRational RationalFromText(const QString &text);
TExprRational RationalFromInt64(qint64 value);
TExprRational RationalFromDouble(double value);
double RationalToDouble(const TExprRational &x);
TExprRational RationalAdd(const TExprRational &a, const TExprRational &b);
TExprRational RationalSub(const TExprRational &a, const TExprRational &b);
TExprRational RationalMul(const TExprRational &a, const TExprRational &b);
TExprRational RationalDiv(const TExprRational &a, const TExprRational &b);
TExprRational RationalPower(const TExprRational &x, qint64 exponent);
int RationalCompare(const TExprRational &a, const TExprRational &b);
bool RationalNearlyEqual(const TExprRational &a, const TExprRational &b);
TExprRational RationalAbs(const TExprRational &x);
bool RationalIsZero(const TExprRational &x);
bool RationalIsSet(const TExprRational &x);
bool RationalIsFiniteDecimal(const TExprRational &x, int &fractionDigits);
int RationalDecimalExponent(const TExprRational &x);
TExprRational RationalRound(const TExprRational &x, qint64 places);
bool RationalToInt64(const TExprRational &x, bool floor, qint64 &value);
QString RationalToText(const TExprRational &x, int precision, bool exactIfFinite);

// Tolerance tests for approximate values: equal when
// |a - b| <= 2e-16 * max(|a|, |b|) + 1e-12.
bool FloatNearlyEqual(double a, double b);
bool FloatGreater(double a, double b);
// -1 when n < x, 0 when equal, 1 when n > x, 2 when x is NaN.
int CompareFloatInt64(double x, qint64 n);
