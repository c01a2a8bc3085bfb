/*
 * Builds and evaluates expression trees. TExprNodes owns every node and hands out raw pointers,
 * and it tracks a per-evaluation text budget that SetStringValue charges against. Evaluate walks a
 * tree with an explicit stack, operands first, and sends function nodes to TExprFunctions and
 * operator nodes to EvaluateOperator. EvaluateOperator uses exact rational arithmetic and
 * comparison when both numeric operands have rational forms, and EvaluateNonFinite when one is
 * infinite. Otherwise it dispatches on the pair of operand types and raises a type-mismatch error
 * for pairs it does not handle.
 */
#include "ExprNode.h"

#include "ExprException.h"
#include "ExprFormat.h"
#include "ExprFunctions.h"

#include <QCoreApplication>
#include <QDate>

#include <cmath>
#include <limits>

using namespace ExprNodeUtils;

namespace ExprNodeUtils {

// Shared by the overflow, domain and text-budget checks; the header declares it noreturn, so
// callers put nothing after it on the failing path.
void RaiseDomainError()
{
    RaiseExprError(ecMath, QCoreApplication::translate("Expression", "数学运算参数超出定义域。"));
}

// NaN is always an error, but infinity only when both inputs were finite: an infinite operand plus
// 1 stays infinite, while two large finite day counts that sum past the double range raise
// overflow.
void CheckFiniteResult(double result, bool inputsFinite)
{
    if (std::isnan(result))
        throw EExprPlatformError(QCoreApplication::translate("Expression", "无效的浮点运算。"));
    if (std::isinf(result) && inputsFinite)
        throw EExprPlatformError(QCoreApplication::translate("Expression", "浮点运算溢出。"));
}

// Always uses "." as the decimal separator, whatever the format settings say.
QString FloatToGeneralText(double value)
{
    return FloatToGeneral(value, 15, QStringLiteral("."));
}

// The date part is always zero-padded year-month-day with "-" (year 5, month 3, day 7 gives
// "0005-03-07"); only the time separator comes from the settings. funcType picks date alone, time
// alone, or both joined by a space.
QString DateTimeText(double value, TExprFuncType funcType)
{
    const TExprFormatSettings &s = ExprFormatSettings();
    const TExprDateTimeParts p = DecodeExprDateTime(value);
    const QString date = QStringLiteral("%1-%2-%3")
                             .arg(p.Year, 4, 10, QLatin1Char('0'))
                             .arg(p.Month, 2, 10, QLatin1Char('0'))
                             .arg(p.Day, 2, 10, QLatin1Char('0'));
    const QString time = QStringLiteral("%1").arg(p.Hour, 2, 10, QLatin1Char('0')) + s.TimeSeparator
        + QStringLiteral("%1").arg(p.Minute, 2, 10, QLatin1Char('0')) + s.TimeSeparator
        + QStringLiteral("%1").arg(p.Second, 2, 10, QLatin1Char('0'));
    if (funcType == efDate)
        return date;
    if (funcType == efTime)
        return time;
    return date + QLatin1Char(' ') + time;
}

// When both operands have rational forms the comparison is exact. With tolerant set and at least
// one operand approximate, nearly equal values count as equal. Otherwise at least one side is
// infinite or NaN, and NaN gives 2.
int CompareNumbers(const TExprNode *a, const TExprNode *b, bool tolerant)
{
    TExprRational x, y;
    const bool hasX = a->TryGetNumber(x);
    const bool hasY = b->TryGetNumber(y);
    if (hasX && hasY) {
        if (!tolerant || (a->IsExactNumber() && b->IsExactNumber()) || !RationalNearlyEqual(x, y))
            return RationalCompare(x, y);
        return 0;
    }
    const double da = a->GetNumericValue(), db = b->GetNumericValue();
    if (std::isnan(da) || std::isnan(db))
        return 2;
    // Here b has no rational form, so it is infinite: +infinity is above every finite a, and
    // -infinity is below it.
    if (hasX)
        return db > 0 ? -1 : 1;
    if (hasY)
        return da > 0 ? 1 : -1;
    // Both are infinite, so they are equal only when their signs match.
    if (da == db)
        return 0;
    return da < db ? -1 : 1;
}

} // namespace ExprNodeUtils

namespace {

// Case folding covers only ASCII a–z, and UTF-16 code units are compared directly, so other
// letters keep their case. Folding can reorder: "a" sorts after "_" when case-sensitive (97 > 95)
// but before it when case-insensitive (65 < 95). A shorter text that is a prefix of the other
// sorts first.
int CompareTexts(const QString &a, const QString &b, bool caseInsensitive)
{
    if (!caseInsensitive) {
        const int c = QStringView(a).compare(QStringView(b), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const int n = int(std::min(a.size(), b.size()));
    for (int i = 0; i < n; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= 'a' && x <= 'z')
            x -= 32;
        if (y >= 'a' && y <= 'z')
            y -= 32;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The compiler builtins report overflow; these helpers return false in that case, so the caller
// raises a domain error instead of keeping a wrapped value.
bool TryAddInt64(qint64 a, qint64 b, qint64 &r) { return !__builtin_add_overflow(a, b, &r); }
bool TrySubInt64(qint64 a, qint64 b, qint64 &r) { return !__builtin_sub_overflow(a, b, &r); }
bool TryMulInt64(qint64 a, qint64 b, qint64 &r) { return !__builtin_mul_overflow(a, b, &r); }

// Depends on eoEQ through eoLT being consecutive in TExprOperator, spanning the six cases
// ComparisonResult handles.
bool IsComparison(TExprOperator op)
{
    return op >= eoEQ && op <= eoLT;
}

bool ComparisonResult(TExprOperator op, int c)
{
    // c == 2 means unordered (a NaN operand), where only "<>" holds.
    if (c == 2)
        return op == eoNE;
    switch (op) {
    case eoEQ: return c == 0;
    case eoNE: return c != 0;
    case eoGE: return c == 0 || c == 1;
    case eoLE: return c == -1 || c == 0;
    case eoGT: return c == 1;
    case eoLT: return c == -1;
    default: return false;
    }
}

// The sign of an operand for the rules on infinite values.
int OperandSign(const TExprNode *n)
{
    TExprRational v;
    if (n->TryGetNumber(v))
        return RationalIsZero(v) ? 0 : (v.FNegative ? -1 : 1);
    // Reached only for values with no rational form, that is infinities or NaN; NaN gives 1, but
    // EvaluateNonFinite rejects NaN before signs are used.
    return n->GetNumericValue() < 0 ? -1 : 1;
}

// Called only for + - * / when at least one operand has no rational form. The result follows signs
// alone, and undefined combinations raise a domain error.
void EvaluateNonFinite(TExprNode *result, TExprOperator op, const TExprNode *l, const TExprNode *r)
{
    const double dl = l->GetNumericValue(), dr = r->GetNumericValue();
    TExprRational tmp;
    // "Inf" here means "no rational form", which also covers NaN; the next check separates NaN
    // out.
    const bool lInf = !l->TryGetNumber(tmp);
    const bool rInf = !r->TryGetNumber(tmp);
    if ((lInf && std::isnan(dl)) || (rInf && std::isnan(dr)))
        RaiseDomainError();
    const int h = OperandSign(l);
    int s = OperandSign(r);
    const double inf = std::numeric_limits<double>::infinity();
    double value = 0;
    switch (op) {
    case eoAdd:
    case eoSub:
        if (op == eoSub)
            s = -s;
        // Opposite infinities cancel: infinity minus infinity gives h = 1 and s = -1 after the
        // negation above, which is undefined.
        if (lInf && rInf && h != s)
            RaiseDomainError();
        // The infinite operand decides the sign; for 5 minus infinity the negated s gives
        // -infinity.
        value = (lInf ? h : s) * inf;
        break;
    case eoMul:
        if (h == 0 || s == 0)
            RaiseDomainError();
        // Signs multiply: -infinity times 3 gives -infinity.
        value = h * s * inf;
        break;
    case eoDiv:
        if (s == 0 || (lInf && rInf))
            RaiseDomainError();
        // A finite value divided by infinity gives a signed zero, with a zero numerator counted as
        // positive. So 0 / -infinity and -2 / infinity both give -0.0.
        if (!lInf)
            value = ((h == 0 ? 1 : h) * s) < 0 ? -0.0 : 0.0;
        else
            value = h * s * inf;
        break;
    default:
        break;
    }
    result->SetNumbericValue(dtFloat, value);
}

} // namespace

bool TExprNode::IsExactNumber() const
{
    // Integers are always exact. A float is exact only with a rational form that is not flagged
    // approximate.
    return FDataType == dtInteger || (FDataType == dtFloat && RationalIsSet(FExactValue) && !FApproximate);
}

// Date-time and the non-numeric types give 0 here; date-time day counts are read through
// GetDateTimeValue.
double TExprNode::GetNumericValue() const
{
    if (FDataType == dtInteger)
        return double(FInteger);
    if (FDataType == dtFloat)
        return FFloat;
    return 0;
}

// A false return is what callers take as "infinite or NaN" for numeric nodes. Non-numeric types
// also return false.
bool TExprNode::TryGetNumber(TExprRational &value) const
{
    if (FDataType == dtInteger) {
        value = RationalFromInt64(FInteger);
        return true;
    }
    if (FDataType != dtFloat)
        return false;
    if (RationalIsSet(FExactValue)) {
        value = FExactValue;
        return true;
    }
    if (!std::isfinite(FFloat))
        return false;
    value = RationalFromDouble(FFloat);
    return true;
}

namespace {

// Reads a date-time text in culture-neutral form: month/day/year with "/",
// or year-month-day with "-", optionally followed by a 24-hour time
// hh:nn[:ss[.zzz]]; or a time alone.
bool ParseInvariantDateTime(const QString &text, double &value)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // These are the date fields passed to EncodeExprDateTime when the text holds only a time.
    int year = 1899, month = 12, day = 30;
    bool hasDate = false;
    QString timePart;
    const QStringList parts = t.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() > 2)
        return false;
    // Accepts one to maxLen ASCII digits and nothing else, so signs and spaces fail; at most four
    // digits means toInt cannot overflow.
    auto number = [](const QString &s, int &v, int maxLen) {
        if (s.isEmpty() || s.size() > maxLen)
            return false;
        for (const QChar c : s)
            if (c.unicode() < '0' || c.unicode() > '9')
                return false;
        v = s.toInt();
        return true;
    };
    int idx = 0;
    // The separator picks the field order: with "/", d[0] is the month; with "-", d[0] is the
    // year.
    if (parts[0].contains(QLatin1Char('/')) || parts[0].contains(QLatin1Char('-'))) {
        const bool slash = parts[0].contains(QLatin1Char('/'));
        const QStringList d = parts[0].split(slash ? QLatin1Char('/') : QLatin1Char('-'));
        if (d.size() != 3)
            return false;
        bool ok = slash ? number(d[0], month, 2) && number(d[1], day, 2) && number(d[2], year, 4)
                        : number(d[0], year, 4) && number(d[1], month, 2) && number(d[2], day, 2);
        // QDate::isValid rejects impossible days such as February 30.
        if (!ok || !QDate::isValid(year, month, day) || year < 1)
            return false;
        hasDate = true;
        idx = 1;
    }
    // The time is the part after the date, or the only part when no date was found. Two parts with
    // no date are refused below.
    if (idx < parts.size())
        timePart = parts[idx];
    else if (parts.size() > 1)
        return false;
    if (!hasDate && parts.size() > 1)
        return false;
    int h = 0, n = 0, s = 0, ms = 0;
    if (!timePart.isEmpty()) {
        QString main = timePart;
        // The digits after "." are taken as a whole count of milliseconds, so ".5" gives 5, not
        // 500.
        const int dot = main.indexOf(QLatin1Char('.'));
        if (dot >= 0) {
            if (!number(main.mid(dot + 1), ms, 3))
                return false;
            main.truncate(dot);
        }
        const QStringList tp = main.split(QLatin1Char(':'));
        // Hours and minutes are required and seconds are optional; four fields, or a lone number,
        // fail.
        if (tp.size() < 2 || tp.size() > 3 || !number(tp[0], h, 2) || !number(tp[1], n, 2)
            || (tp.size() == 3 && !number(tp[2], s, 2)))
            return false;
        // Hour 24 and minute or second 60 are refused.
        if (h > 23 || n > 59 || s > 59)
            return false;
    } else if (!hasDate) {
        return false;
    }
    value = EncodeExprDateTime(year, month, day, h, n, s, ms);
    return true;
}

} // namespace

double TExprNode::GetDateTimeValue() const
{
    // Numbers pass through as day counts. Strings must be in the culture-neutral form or an error
    // is thrown; other types give 0.
    if (FDataType == dtDateTime)
        return FFloat;
    if (IsNumericType())
        return GetNumericValue();
    if (FDataType == dtString) {
        double v;
        if (!ParseInvariantDateTime(FString, v))
            throw EExprPlatformError(QCoreApplication::translate("Expression", "“%1”不是有效的日期时间。").arg(FString));
        return v;
    }
    return 0;
}

void TExprNode::SetExactValue(const TExprRational &value, bool approximate)
{
    // Keeps the rational and its double together. With approximate set, IsExactNumber is false,
    // yet TryGetNumber still returns the rational.
    FDataType = dtFloat;
    FExactValue = value;
    FApproximate = approximate;
    FFloat = RationalToDouble(value);
}

void TExprNode::SetNumbericValue(TExprDataType dataType, double value)
{
    // Clears any rational form. A float set this way is always flagged approximate; a double
    // stored as an integer truncates toward zero (2.9 gives 2, -2.9 gives -2).
    FExactValue = TExprRational();
    FApproximate = dataType == dtFloat;
    FDataType = dataType;
    if (dataType == dtInteger)
        FInteger = qint64(value);
    else
        FFloat = value;
}

void TExprNode::SetNumbericValue(TExprDataType dataType, qint64 value)
{
    FExactValue = TExprRational();
    FApproximate = false;
    if (dataType == dtInteger) {
        FDataType = dtInteger;
        FInteger = value;
    } else {
        // An integer stored as a float keeps an exact rational, so 3 set as dtFloat stays exact.
        SetExactValue(RationalFromInt64(value), false);
    }
}

void TExprNode::SetDateTimeValue(double value)
{
    FDataType = dtDateTime;
    FFloat = value;
}

void TExprNode::SetStringValue(const QString &value)
{
    // The charge comes before the store, so a text over the budget is never kept. Nodes with no
    // owner are not charged.
    if (FExprNodes)
        FExprNodes->ChargeText(value.size());
    FDataType = dtString;
    FString = value;
}

void TExprNode::SetBooleanValue(bool value)
{
    FDataType = dtBoolean;
    FBoolean = value;
}

QVariant TExprNode::AsValue() const
{
    switch (FDataType) {
    case dtString: return FString;
    case dtInteger: return FInteger;
    case dtFloat:
    // A date-time comes out as its raw day-count double; an unknown type gives an empty string.
    case dtDateTime: return FFloat;
    case dtBoolean: return FBoolean;
    default: return QString();
    }
}

QString TExprNode::AsValueString() const
{
    switch (FDataType) {
    case dtString: return FString;
    case dtInteger: return QString::number(FInteger);
    case dtFloat:
        if (RationalIsSet(FExactValue))
            return RationalToText(FExactValue, 15, !FApproximate);
        return FloatToGeneralText(FFloat);
    case dtBoolean: return FBoolean ? QStringLiteral("True") : QStringLiteral("False");
    // FFuncType picks the pattern, so a DATE or TIME node prints only its part, and other nodes
    // print both.
    case dtDateTime: return DateTimeText(FFloat, FFuncType);
    default: return QString();
    }
}

QString TExprNode::AsDisplayString() const
{
    if (FDataType != dtString)
        return AsValueString();
    QString s = FString;
    // Embedded quotes are doubled, so it's is shown as 'it''s'.
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

void TExprNode::Evaluate(TStrCompOptions options)
{
    // Stage counts the children a frame has already pushed. Constants already hold their values
    // and are just popped.
    struct TFrame {
        TExprNode *Node;
        size_t Stage;
    };
    std::vector<TFrame> stack;
    stack.push_back({this, 0});
    while (!stack.empty()) {
        TExprNode *n = stack.back().Node;
        const size_t stage = stack.back().Stage;
        if (n->FKind == nkConstant) {
            stack.pop_back();
            continue;
        }
        if (n->FKind == nkFunction) {
            if (stage < n->FArgs.size()) {
                // The parent's Stage must be advanced before the push, because afterward back() is
                // the child frame.
                stack.back().Stage++;
                stack.push_back({n->FArgs[stage], 0});
            } else {
                stack.pop_back();
                EvaluateFunction(n, n->FFuncType, n->FArgs);
            }
            continue;
        }
        // Operators: the left operand first; AND and OR read the right one
        // only when the left does not decide.
        if (stage == 0) {
            stack.back().Stage = 1;
            stack.push_back({n->FLeft, 0});
            continue;
        }
        // Unary NOT has no right node, so it goes from stage 1 straight to evaluation.
        if (stage == 1 && n->FRight) {
            stack.back().Stage = 2;
            // A skipped right operand keeps its old value. That is harmless because the && and ||
            // in EvaluateOperator return from the left operand in exactly these cases.
            const bool skipRight = (n->FOperator == eoAnd && !n->FLeft->FBoolean)
                || (n->FOperator == eoOr && n->FLeft->FBoolean);
            if (!skipRight)
                stack.push_back({n->FRight, 0});
            continue;
        }
        stack.pop_back();
        // FArgs is passed, but EvaluateOperator does not read it.
        EvaluateOperator(n, n->FOperator, n->FLeft, n->FRight, n->FArgs, options);
    }
}

void TExprNode::EvaluateFunction(TExprNode *resultNode, TExprFuncType funcType,
                                 const std::vector<TExprNode *> &argNodes)
{
    TExprFunctions::EvaluateFunction(resultNode, funcType, argNodes);
}

void TExprNode::EvaluateOperator(TExprNode *resultNode, TExprOperator op, TExprNode *l, TExprNode *r,
                                 const std::vector<TExprNode *> &, TStrCompOptions options)
{
    switch (op) {
    case eoNot:
        resultNode->SetBooleanValue(!l->FBoolean);
        return;
    case eoAnd:
        resultNode->SetBooleanValue(l->FBoolean && r->FBoolean);
        return;
    case eoOr:
        resultNode->SetBooleanValue(l->FBoolean || r->FBoolean);
        return;
    default:
        break;
    }

    if (l->IsNumericType() && r->IsNumericType()) {
        if (IsComparison(op)) {
            // A finite comparison involving an approximate float falls through to the typed
            // comparison below, which uses FloatNearlyEqual and FloatGreater.
            if ((l->IsExactNumber() && r->IsExactNumber()) || std::isinf(l->GetNumericValue())
                || std::isinf(r->GetNumericValue())) {
                resultNode->SetBooleanValue(ComparisonResult(op, CompareNumbers(l, r, true)));
                return;
            }
        } else if (op >= eoAdd && op <= eoDiv && resultNode->FDataType == dtFloat) {
            TExprRational a, b;
            if (l->TryGetNumber(a) && r->TryGetNumber(b)) {
                TExprRational v;
                switch (op) {
                case eoAdd: v = RationalAdd(a, b); break;
                case eoSub: v = RationalSub(a, b); break;
                case eoMul: v = RationalMul(a, b); break;
                default: v = RationalDiv(a, b); break;
                }
                resultNode->SetExactValue(v, !(l->IsExactNumber() && r->IsExactNumber()));
                return;
            }
            // One operand is infinite or NaN.
            EvaluateNonFinite(resultNode, op, l, r);
            return;
        }
    }

    const TExprDataType lt = l->FDataType, rt = r->FDataType;
    if (IsComparison(op)) {
        // Equality and ordering by type; ">=" and "<=" are the negations of
        // "<" and ">" except that NaN compares false.
        auto equal = [&]() -> bool {
            // Pairs of different types, such as a string and an integer, are simply unequal: "="
            // gives false and "<>" gives true, with no type-mismatch error.
            if (lt == dtString && rt == dtString)
                return CompareTexts(l->FString, r->FString, options & scCaseInsensitive) == 0;
            if (lt == dtInteger && rt == dtInteger)
                return l->FInteger == r->FInteger;
            if (lt == dtInteger && rt == dtFloat)
                return CompareFloatInt64(r->FFloat, l->FInteger) == 0;
            if (lt == dtFloat && rt == dtInteger)
                return CompareFloatInt64(l->FFloat, r->FInteger) == 0;
            if (lt == dtFloat && rt == dtFloat)
                return FloatNearlyEqual(l->FFloat, r->FFloat);
            if (lt == dtBoolean && rt == dtBoolean)
                return l->FBoolean == r->FBoolean;
            if (lt == dtDateTime && rt == dtDateTime)
                return l->FFloat == r->FFloat;
            return false;
        };
        auto greater = [&](const TExprNode *a, const TExprNode *b) -> bool {
            const TExprDataType at = a->FDataType, bt = b->FDataType;
            if (at == dtString && bt == dtString)
                return CompareTexts(a->FString, b->FString, options & scCaseInsensitive) > 0;
            if (at == dtInteger && bt == dtInteger)
                return a->FInteger > b->FInteger;
            if (at == dtInteger && bt == dtFloat)
                return CompareFloatInt64(b->FFloat, a->FInteger) == 1;
            if (at == dtFloat && bt == dtInteger)
                return CompareFloatInt64(a->FFloat, b->FInteger) == -1;
            if (at == dtFloat && bt == dtFloat)
                return FloatGreater(a->FFloat, b->FFloat);
            if (at == dtDateTime && bt == dtDateTime)
                return a->FFloat > b->FFloat;
            return false;
        };
        const bool numeric = l->IsNumericType() && r->IsNumericType();
        const bool nan = numeric && (std::isnan(l->GetNumericValue()) || std::isnan(r->GetNumericValue()));
        bool value = false;
        switch (op) {
        case eoEQ: value = equal(); break;
        case eoNE: value = !equal(); break;
        case eoGT: value = greater(l, r); break;
        case eoLT: value = greater(r, l); break;
        case eoGE: value = !nan && !greater(r, l); break;
        case eoLE: value = !nan && !greater(l, r); break;
        default: break;
        }
        resultNode->SetBooleanValue(value);
        return;
    }

    switch (op) {
    case eoAdd:
        // Any string operand makes + a concatenation of both value texts, so 'n' + 5 gives 'n5',
        // and a float is printed at 15 digits.
        if (lt == dtString || rt == dtString) {
            const QString a = l->AsValueString();
            const QString b = r->AsValueString();
            // Text never grows beyond what CHARS may build.
            if (qint64(a.size()) + b.size() > MaxTextLength)
                RaiseDomainError();
            resultNode->SetStringValue(a + b);
            return;
        }
        if (lt == dtInteger && rt == dtInteger) {
            qint64 v;
            // Overflow past the 64-bit range, such as the largest integer plus 1, is a domain
            // error rather than a wrap.
            if (!TryAddInt64(l->FInteger, r->FInteger, v))
                RaiseDomainError();
            resultNode->SetNumbericValue(dtInteger, v);
            return;
        }
        // Adds day counts, so a date-time plus 1.5 moves a day and a half; two date-times are also
        // added here.
        if (lt == dtDateTime || rt == dtDateTime) {
            const double a = lt == dtDateTime ? l->FFloat : l->GetNumericValue();
            const double b = rt == dtDateTime ? r->FFloat : r->GetNumericValue();
            const double v = a + b;
            CheckFiniteResult(v, std::isfinite(a) && std::isfinite(b));
            resultNode->SetDateTimeValue(v);
            return;
        }
        break;
    case eoSub:
        if (lt == dtInteger && rt == dtInteger) {
            qint64 v;
            if (!TrySubInt64(l->FInteger, r->FInteger, v))
                RaiseDomainError();
            resultNode->SetNumbericValue(dtInteger, v);
            return;
        }
        if (lt == dtDateTime) {
            const double b = rt == dtDateTime ? r->FFloat : r->GetNumericValue();
            const double v = l->FFloat - b;
            CheckFiniteResult(v, std::isfinite(l->FFloat) && std::isfinite(b));
            // Two date-times give their difference in days as a float; a date-time minus a number
            // stays a date-time. A number minus a date-time falls through to the type-mismatch
            // error.
            if (rt == dtDateTime)
                resultNode->SetNumbericValue(dtFloat, v);
            else
                resultNode->SetDateTimeValue(v);
            return;
        }
        break;
    case eoMul:
        if (lt == dtInteger && rt == dtInteger) {
            qint64 v;
            if (!TryMulInt64(l->FInteger, r->FInteger, v))
                RaiseDomainError();
            resultNode->SetNumbericValue(dtInteger, v);
            return;
        }
        break;
    case eoMod:
        if (lt == dtInteger && rt == dtInteger) {
            if (r->FInteger == 0)
                RaiseExprError(ecMath, QCoreApplication::translate("Expression", "除数不能为零。"));
            // The smallest integer divided by -1 overflows; its remainder is 0.
            const qint64 v = r->FInteger == -1 ? 0 : l->FInteger % r->FInteger;
            resultNode->SetNumbericValue(dtInteger, v);
            return;
        }
        break;
    default:
        break;
    }
    // Reached for every operator and type pair not handled above, for example "*" on a string.
    RaiseExprError(ecTypeMismatch, QCoreApplication::translate("Expression", "类型不匹配。"));
}

void TExprNodes::ChargeText(qint64 length)
{
    // The total keeps growing across all texts until Clear, so the limit is 4 × 16777216 =
    // 67108864 characters per evaluation.
    FTextCharged += length;
    if (FTextCharged > MaxTextBudget)
        RaiseDomainError();
}

void TExprNodes::Clear()
{
    // Destroys every node, so all pointers from NewNode, FRoot included, become invalid.
    FTextCharged = 0;
    FNodes.clear();
    FRoot = nullptr;
}

TExprNode *TExprNodes::NewNode(TExprNodeKind nodeKind, TExprDataType dataType, TExprOperator exprOperator,
                               TExprNode *left, TExprNode *right)
{
    // unique_ptr keeps each node at a fixed address when FNodes reallocates, so returned pointers
    // and the FLeft/FRight/FArgs links stay valid until Clear.
    FNodes.push_back(std::make_unique<TExprNode>(this));
    TExprNode *n = FNodes.back().get();
    n->FKind = nodeKind;
    n->FDataType = dataType;
    n->FOperator = exprOperator;
    n->FLeft = left;
    n->FRight = right;
    return n;
}

TExprNode *TExprNodes::NewFuncNode(const QString &funcName)
{
    TExprNode *n = NewNode(nkFunction, dtUnknown, eoUnknown, nullptr, nullptr);
    n->FSymbol = funcName;
    // The function's result type is looked up from its name; the caller fills FArgs.
    n->FFuncType = TExprFunctions::GetFunctionType(funcName);
    n->FDataType = TExprFunctions::GetFuncDataType(n->FFuncType);
    return n;
}
