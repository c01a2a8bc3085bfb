#include "ExprParser.h"

#include "Clock.h"
#include "ExprException.h"
#include "ExprFunctions.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <vector>

#include <QCoreApplication>

namespace {

[[noreturn]] void TypeMismatch()
{
    RaiseExprError(ecTypeMismatch, QCoreApplication::translate("Expression", "类型不匹配。"));
}

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool IsBlank(QChar c) { return c.unicode() <= 32; }

// Restores a saved value when the scope ends, also on an exception.
template <typename T>
class TRestore {
public:
    TRestore(T &ref, T value) : FRef(ref), FSaved(ref) { ref = value; }
    ~TRestore() { FRef = FSaved; }

private:
    T &FRef;
    T FSaved;
};

// A trial evaluates each operation as soon as it is parsed, which may give an
// operand the narrower type of its value before the enclosing operation is
// checked; for the checks the operands show the types they were parsed with.
class TParsedTypes {
public:
    explicit TParsedTypes(bool active) : FActive(active) {}
    ~TParsedTypes()
    {
        for (const auto &saved : FSaved)
            saved.first->FDataType = saved.second;
    }
    void Show(TExprNode *node)
    {
        if (!FActive || !node || node->FParsedType == dtUnknown || node->FParsedType == node->FDataType)
            return;
        FSaved.emplace_back(node, node->FDataType);
        node->FDataType = node->FParsedType;
    }

private:
    bool FActive;
    std::vector<std::pair<TExprNode *, TExprDataType>> FSaved;
};

} // namespace

TExprParser::TExprParser() : FExprNodes(this), FClock(&TClock::System()) {}

TExprParser::~TExprParser() = default;

void TExprParser::SetClock(const TClock *clock)
{
    FClock = clock ? clock : &TClock::System();
}

void TExprParser::SyntaxError(int code, const QString &format)
{
    // Any text that still has a token here fails the same way; at the end of
    // the text only this very text does.
    SetFailBound(FScanner.Token() == etEnd ? FTrialLast : FScanner.TokenStart());
    RaiseExprError(code, format.arg(FScanner.GetTokenDisplayStr()));
}

void TExprParser::SetFailBound(int bound)
{
    FFailBound = bound;
}

void TExprParser::Parse(const QString &text)
{
    FScanner.SetSourceText(text);
    FTrialLast = int(text.size()) - 1;
    ParseSource();
}

bool TExprParser::ParseSource()
{
    FExprNodes.Clear();
    FAllowThousands = true;
    FNumberLiteralCount = 0;
    FThousandsLiteralCount = 0;
    FDepth = 0;
    FSkipEval = 0;
    FOpenStarts.clear();
    FScanner.GetNextToken();
    FExprNodes.SetRoot(ParseExpression());
    if (FScanner.Token() == etEnd)
        return true;
    SetFailBound(FScanner.TokenStart());
    if (FTrial)
        return false;
    RaiseExprError(ecTrailingText, QCoreApplication::translate("Expression", "表达式的末尾语法错误。"));
}

TExprNode *TExprParser::ParseExpression()
{
    return ParseOr();
}

TExprNode *TExprParser::ParseOr()
{
    TExprNode *left = ParseAnd();
    while (FScanner.TokenSymbolIs(QStringLiteral("OR"))) {
        FScanner.GetNextToken();
        TExprNode *right;
        {
            // The right operand is not evaluated when the left one decides.
            TRestore<int> skip(FSkipEval, FSkipEval + (FTrial && left->BooleanValue() ? 1 : 0));
            right = ParseAnd();
        }
        left = FExprNodes.NewNode(nkOperator, dtBoolean, eoOr, left, right);
        CompleteOperator(left, &TExprParser::CheckBooleanTypes);
    }
    return left;
}

TExprNode *TExprParser::ParseAnd()
{
    TExprNode *left = ParseNot();
    while (FScanner.TokenSymbolIs(QStringLiteral("AND"))) {
        FScanner.GetNextToken();
        TExprNode *right;
        {
            TRestore<int> skip(FSkipEval, FSkipEval + (FTrial && !left->BooleanValue() ? 1 : 0));
            right = ParseNot();
        }
        left = FExprNodes.NewNode(nkOperator, dtBoolean, eoAnd, left, right);
        CompleteOperator(left, &TExprParser::CheckBooleanTypes);
    }
    return left;
}

TExprNode *TExprParser::ParseNot()
{
    if (FScanner.TokenSymbolIs(QStringLiteral("NOT"))) {
        FScanner.GetNextToken();
        TExprNode *operand = ParseComparison();
        TExprNode *node = FExprNodes.NewNode(nkOperator, dtBoolean, eoNot, operand, nullptr);
        CompleteOperator(node, &TExprParser::CheckBooleanTypes);
        return node;
    }
    return ParseComparison();
}

TExprNode *TExprParser::ParseComparison()
{
    TExprNode *left = ParseAdditive();
    for (;;) {
        const TExprToken t = FScanner.Token();
        if (t < etEQ || t > etLT)
            return left;
        FScanner.GetNextToken();
        TExprNode *right = ParseAdditive();
        left = FExprNodes.NewNode(nkOperator, dtBoolean, TExprOperator(eoEQ + (t - etEQ)), left, right);
        CompleteOperator(left, &TExprParser::CheckComparisonTypes);
    }
}

TExprNode *TExprParser::ParseAdditive()
{
    TExprNode *left = ParseTerm();
    for (;;) {
        const TExprToken t = FScanner.Token();
        if (t != etAdd && t != etSub)
            return left;
        FScanner.GetNextToken();
        TExprNode *right = ParseTerm();
        left = FExprNodes.NewNode(nkOperator, dtUnknown, t == etAdd ? eoAdd : eoSub, left, right);
        CompleteOperator(left, &TExprParser::CheckArithmeticTypes);
    }
}

TExprNode *TExprParser::ParseTerm()
{
    TExprNode *left = ParsePower();
    for (;;) {
        const TExprToken t = FScanner.Token();
        if (t != etMul && t != etDiv && t != etMod)
            return left;
        FScanner.GetNextToken();
        TExprNode *right = ParsePower();
        const TExprOperator op = t == etMul ? eoMul : (t == etDiv ? eoDiv : eoMod);
        left = FExprNodes.NewNode(nkOperator, dtUnknown, op, left, right);
        CompleteOperator(left, &TExprParser::CheckArithmeticTypes);
    }
}

TExprNode *TExprParser::ParsePower()
{
    // Power: Operand { "^" Operand }, grouped from the right; an operand is a
    // factor with any per cent signs after it. A power binds tighter than
    // the minus sign of a number literal, so -2^2 is -(2^2): the literal
    // gives up its sign to the power. The chain is read in a loop, so that
    // no length of it can exhaust the stack.
    struct TOperand {
        TExprNode *Node;
        bool Negated;
    };
    std::vector<TOperand> operands;
    for (;;) {
        const bool negativeLiteral = FScanner.Token() == etNumber && FScanner.TokenString().startsWith(QLatin1Char('-'));
        TExprNode *factor = ParseFactor();
        int percents = 0;
        for (; FScanner.Token() == etPercent; FScanner.GetNextToken())
            ++percents;
        const bool power = FScanner.Token() == etPow;
        const bool negated = power && negativeLiteral;
        if (negated) {
            if (factor->IsIntegerType() && factor->IntegerValue() != std::numeric_limits<qint64>::min())
                factor->SetNumbericValue(dtInteger, -factor->IntegerValue());
            else if (factor->IsIntegerType())
                factor->SetExactValue(RationalAbs(RationalFromInt64(factor->IntegerValue())), false);
            else
                factor->SetExactValue(RationalAbs(factor->FExactValue), false);
        }
        TExprNode *node = factor;
        for (int k = 0; k < percents; ++k)
            node = NewPercent(node);
        operands.push_back({node, negated});
        if (!power)
            break;
        FScanner.GetNextToken();
    }
    TExprNode *result = operands.back().Node;
    for (int k = int(operands.size()) - 2; k >= 0; --k) {
        result = NewPower(operands[size_t(k)].Node, result);
        if (operands[size_t(k)].Negated)
            result = NewNegation(result);
    }
    return result;
}

TExprNode *TExprParser::NewPower(TExprNode *base, TExprNode *exponent)
{
    TExprNode *node = FExprNodes.NewFuncNode(TExprFunctions::GetFunctionName(efPower));
    node->FArgs = {base, exponent};
    // Every text that holds the whole chain holds this power too.
    SetFailBound(FScanner.PrevTokenEnd() - 1);
    CompleteFunction(node);
    return node;
}

TExprNode *TExprParser::NewPercent(TExprNode *operand)
{
    return NewArithmetic(eoDiv, operand, NewIntegerConstant(100));
}

TExprNode *TExprParser::NewNegation(TExprNode *operand)
{
    return NewArithmetic(eoSub, NewIntegerConstant(0), operand);
}

TExprNode *TExprParser::NewIntegerConstant(qint64 value)
{
    TExprNode *node = FExprNodes.NewNode(nkConstant, dtInteger, eoUnknown, nullptr, nullptr);
    node->SetNumbericValue(dtInteger, value);
    return node;
}

TExprNode *TExprParser::NewArithmetic(TExprOperator op, TExprNode *left, TExprNode *right)
{
    TExprNode *node = FExprNodes.NewNode(nkOperator, dtUnknown, op, left, right);
    CompleteOperator(node, &TExprParser::CheckArithmeticTypes);
    return node;
}

void TExprParser::CompleteOperator(TExprNode *node, void (TExprParser::*checkTypes)(TExprNode *))
{
    // The operator's last token was the one before the current: a type error
    // or a failed evaluation here is shared by every longer text.
    SetFailBound(FScanner.PrevTokenEnd() - 1);
    {
        TParsedTypes parsed(FTrial);
        parsed.Show(node->FLeft);
        parsed.Show(node->FRight);
        (this->*checkTypes)(node);
    }
    node->FParsedType = node->FDataType;
    if (FTrial && FSkipEval == 0)
        TExprNode::EvaluateOperator(node, node->FOperator, node->FLeft, node->FRight, node->FArgs, FStrCompOptions);
}

TExprNode *TExprParser::ParseFactor()
{
    TExprNode *node = nullptr;
    switch (FScanner.Token()) {
    case etSymbol: {
        TExprToken next;
        QString nextText;
        FScanner.PeekNextToken(next, nextText);
        if (next == etLParen && TExprFunctions::FunctionExists(FScanner.TokenString())) {
            node = ParseFunctionCall();
            break;
        }
        if (FScanner.TokenSymbolIs(QStringLiteral("True")) || FScanner.TokenSymbolIs(QStringLiteral("False"))) {
            node = FExprNodes.NewNode(nkConstant, dtBoolean, eoUnknown, nullptr, nullptr);
            node->SetBooleanValue(FScanner.TokenSymbolIs(QStringLiteral("True")));
            break;
        }
        // A name that is no operand. Cut short, it may still read True or
        // False, which can.
        const QString &name = FScanner.TokenString();
        int bound = FScanner.TokenStart();
        if (name.size() > 4 && name.startsWith(QLatin1String("True"), Qt::CaseInsensitive))
            bound += 4;
        else if (name.size() > 5 && name.startsWith(QLatin1String("False"), Qt::CaseInsensitive))
            bound += 5;
        SetFailBound(bound);
        RaiseExprError(ecSyntax, QCoreApplication::translate("Expression", "此处 %1 有语法错误。").arg(FScanner.GetTokenDisplayStr()));
    }
    case etNumber:
        node = ReadNumberLiteral();
        break;
    case etString:
        SetFailBound(FScanner.TokenEnd() - 1);
        node = FExprNodes.NewNode(nkConstant, dtString, eoUnknown, nullptr, nullptr);
        node->SetStringValue(FScanner.TokenString());
        break;
    case etLParen: {
        // Nesting is bounded so that no text can exhaust the stack.
        if (FDepth >= MaxNestingDepth)
            SyntaxError(ecSyntax, QCoreApplication::translate("Expression", "此处 %1 有语法错误。"));
        TRestore<int> depth(FDepth, FDepth + 1);
        FOpenStarts.push_back(FScanner.TokenStart());
        FScanner.GetNextToken();
        {
            TRestore<bool> allow(FAllowThousands, true);
            node = ParseExpression();
        }
        if (FScanner.Token() != etRParen)
            SyntaxError(ecExpectedRParen, QCoreApplication::translate("Expression", "此处 \"%1\" 应为 ')'。"));
        FOpenStarts.pop_back();
        break;
    }
    default:
        SyntaxError(ecSyntax, QCoreApplication::translate("Expression", "此处 %1 有语法错误。"));
    }
    FScanner.GetNextToken();
    return node;
}

TExprNode *TExprParser::ParseFunctionCall()
{
    if (FDepth >= MaxNestingDepth)
        SyntaxError(ecSyntax, QCoreApplication::translate("Expression", "此处 %1 有语法错误。"));
    TRestore<int> depth(FDepth, FDepth + 1);
    const QString name = FScanner.TokenString();
    FScanner.GetNextToken();
    if (FScanner.Token() != etLParen)
        SyntaxError(ecExpectedLParen, QCoreApplication::translate("Expression", "此处 \"%1\" 应为 '('。"));
    // The call counts as open from its parenthesis: a text cut inside the
    // name is a name, not a call.
    FOpenStarts.push_back(FScanner.TokenStart());
    FScanner.GetNextToken();
    TExprNode *node = FExprNodes.NewFuncNode(name);
    if (FScanner.Token() != etRParen) {
        // Inside an argument list a comma always separates arguments.
        TRestore<bool> allow(FAllowThousands, false);
        do {
            node->FArgs.push_back(ParseExpression());
            if (FScanner.Token() != etComma && FScanner.Token() != etRParen)
                SyntaxError(ecExpectedRParenOrComma, QCoreApplication::translate("Expression", "此处 \"%1\" 应为 ')' 或 ','。"));
            if (FScanner.Token() == etComma)
                FScanner.GetNextToken();
        } while (FScanner.Token() != etRParen && FScanner.Token() != etEnd);
        // A list cut off by the end of the text is not a call.
        if (FScanner.Token() == etEnd)
            SyntaxError(ecExpectedRParenOrComma, QCoreApplication::translate("Expression", "此处 \"%1\" 应为 ')' 或 ','。"));
    }
    FOpenStarts.pop_back();
    SetFailBound(FScanner.TokenEnd() - 1);
    CompleteFunction(node);
    return node;
}

void TExprParser::CompleteFunction(TExprNode *node)
{
    {
        TParsedTypes parsed(FTrial);
        for (TExprNode *arg : node->FArgs)
            parsed.Show(arg);
        CheckFunctionTypes(node);
    }
    node->FParsedType = node->FDataType;
    if (FTrial && FSkipEval == 0)
        TExprNode::EvaluateFunction(node, node->FFuncType, node->FArgs);
}

TExprNode *TExprParser::ReadNumberLiteral()
{
    QString text = FScanner.TokenString();
    QString extended;
    bool thousands = false;
    if (FAllowThousands && FScanner.TryExtendThousandsLiteral(extended)) {
        text = extended;
        thousands = true;
    }
    // A literal out of range fails in every text that holds all of it.
    SetFailBound(FScanner.TokenEnd() - 1);
    ++FNumberLiteralCount;
    if (thousands)
        ++FThousandsLiteralCount;
    if (IsPlainIntegerText(text)) {
        bool ok = false;
        const qint64 v = text.toLongLong(&ok);
        if (ok) {
            TExprNode *node = FExprNodes.NewNode(nkConstant, dtInteger, eoUnknown, nullptr, nullptr);
            node->SetNumbericValue(dtInteger, v);
            return node;
        }
    }
    TExprNode *node = FExprNodes.NewNode(nkConstant, dtFloat, eoUnknown, nullptr, nullptr);
    node->SetExactValue(RationalFromText(text), false);
    return node;
}

void TExprParser::CheckBooleanTypes(TExprNode *node)
{
    if (!node->FLeft->IsBooleanType() || (node->FRight && !node->FRight->IsBooleanType()))
        TypeMismatch();
}

void TExprParser::CheckComparisonTypes(TExprNode *node)
{
    const TExprNode *l = node->FLeft, *r = node->FRight;
    if (l->IsNumericType() && r->IsNumericType())
        return;
    if (l->IsStringType() && r->IsStringType())
        return;
    if (l->IsDateTimeType() && r->IsDateTimeType())
        return;
    if (l->IsBooleanType() && r->IsBooleanType() && (node->FOperator == eoEQ || node->FOperator == eoNE))
        return;
    TypeMismatch();
}

void TExprParser::CheckArithmeticTypes(TExprNode *node)
{
    const TExprNode *l = node->FLeft, *r = node->FRight;
    const TExprOperator op = node->FOperator;
    TExprDataType type = dtUnknown;
    if (l->IsNumericType() && r->IsNumericType()) {
        if (op == eoDiv)
            type = dtFloat;
        else if (op == eoMod)
            type = l->IsIntegerType() && r->IsIntegerType() ? dtInteger : dtUnknown;
        else
            type = l->IsFloatType() || r->IsFloatType() ? dtFloat : dtInteger;
    } else if (op == eoAdd) {
        if (l->IsNumericType() && r->IsDateTimeType())
            type = dtDateTime;
        else if (l->IsStringType() && (r->IsStringType() || r->IsDateTimeType()))
            type = dtString;
        else if (l->IsDateTimeType() && r->IsNumericType())
            type = dtDateTime;
        else if (l->IsDateTimeType() && r->IsStringType())
            type = dtString;
    } else if (op == eoSub && l->IsDateTimeType()) {
        if (r->IsNumericType())
            type = dtDateTime;
        else if (r->IsDateTimeType())
            type = dtFloat;
    }
    if (type == dtUnknown)
        TypeMismatch();
    node->FDataType = type;
}

void TExprParser::CheckFunctionTypes(TExprNode *node)
{
    TExprFunctions::CheckTypeForFunction(node->FFuncType, node->FArgs);
    switch (node->FFuncType) {
    case efRound:
        node->FDataType = node->FArgs.size() == 2 ? dtFloat : dtInteger;
        break;
    case efMin:
    case efMax: {
        bool allIntegers = true;
        for (const TExprNode *a : node->FArgs)
            allIntegers = allIntegers && a->IsIntegerType();
        node->FDataType = allIntegers ? dtInteger : dtFloat;
        break;
    }
    case efRandom:
        node->FDataType = node->FArgs.empty() ? dtFloat : dtInteger;
        break;
    default:
        break;
    }
}

void TExprParser::EvaluateRoot()
{
    FExprNodes.Root()->Evaluate(FStrCompOptions);
}

void TExprParser::Execute(const QString &exprText)
{
    try {
        Parse(exprText);
        EvaluateRoot();
    } catch (const EExprNumberError &e) {
        RaiseExprError(ecMath, e.Message());
    }
}

QString TExprParser::GetResultAsString() const
{
    const TExprNode *root = FExprNodes.Root();
    return root ? root->AsValueString() : QString();
}

QString TExprParser::GetResultForDisplay() const
{
    const TExprNode *root = FExprNodes.Root();
    if (!root)
        return QString();
    const QString r = root->AsDisplayString();
    if (FNumberLiteralCount > 0 && FNumberLiteralCount == FThousandsLiteralCount)
        return GroupThousands(r);
    return r;
}

QString GroupThousands(const QString &text)
{
    const int n = int(text.size());
    int i = 0;
    if (i < n && text[i] == QLatin1Char('-'))
        ++i;
    const int intStart = i;
    while (i < n && IsDigit(text[i]))
        ++i;
    const int intEnd = i;
    if (intEnd == intStart)
        return text;
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        const int fs = i;
        while (i < n && IsDigit(text[i]))
            ++i;
        if (i == fs)
            return text;
    }
    if (i < n && (text[i] == QLatin1Char('E') || text[i] == QLatin1Char('e'))) {
        ++i;
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
            ++i;
        const int es = i;
        while (i < n && IsDigit(text[i]))
            ++i;
        if (i == es)
            return text;
    }
    if (i != n || intEnd - intStart <= 3)
        return text;
    QString out = text.left(intStart);
    const int len = intEnd - intStart;
    for (int k = 0; k < len; ++k) {
        if (k > 0 && (len - k) % 3 == 0)
            out += QLatin1Char(',');
        out += text[intStart + k];
    }
    out += text.mid(intEnd);
    return out;
}

// --- Best-effort extraction -------------------------------------------------

// These rules read every character as the scanner does, "×" as "*" and a
// full-width "＝" as "=" (FoldExprChar).

bool TExprParser::IsStandaloneEquals(const QString &text, int i)
{
    if (i < 1 || i > text.size() || FoldExprChar(text[i - 1]) != QLatin1Char('='))
        return false;
    if (i > 1) {
        const QChar b = FoldExprChar(text[i - 2]);
        if (b == QLatin1Char('<') || b == QLatin1Char('=') || b == QLatin1Char('>'))
            return false;
    }
    if (i < text.size() && FoldExprChar(text[i]) == QLatin1Char('='))
        return false;
    return true;
}

void TExprParser::TrimRange(const QString &text, int &s, int &e)
{
    while (s <= e && IsBlank(FoldExprChar(text[s - 1])))
        ++s;
    while (s <= e && IsBlank(FoldExprChar(text[e - 1])))
        --e;
}

bool TExprParser::HasOperatorOrParen(const QString &text)
{
    // What a quoted string holds is no operator: 'a-b' is a plain value.
    const std::vector<bool> quoted = QuotedChars(text);
    for (int i = 0; i < text.size(); ++i) {
        if (quoted[size_t(i)])
            continue;
        const char16_t c = FoldExprChar(text[i]).unicode();
        if (c == '(')
            return true;
        if (i > 0 && (c == '+' || c == '-' || c == '*' || c == '/' || c == '%' || c == '^'))
            return true;
    }
    return false;
}

bool TExprParser::CanStartExpression(QChar c)
{
    const char16_t u = FoldExprChar(c).unicode();
    return u == '\'' || u == '"' || u == '(' || u == '-' || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z')
        || (u >= 'A' && u <= 'Z') || u == '_';
}

bool TExprParser::CanEndExpression(QChar c)
{
    // A part may end with a per cent sign: nothing follows it there.
    const char16_t u = FoldExprChar(c).unicode();
    return u == '\'' || u == '"' || u == ')' || u == '%' || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z')
        || (u >= 'A' && u <= 'Z') || u == '_';
}

namespace {

// Whether c can be part of some token or of the blanks between tokens.
bool CanAppearInToken(QChar c)
{
    const char16_t u = FoldExprChar(c).unicode();
    if (u <= 32)
        return true;
    if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'))
        return true;
    switch (u) {
    case '_': case '.': case ',': case '(': case ')': case '+': case '-': case '*': case '/': case '%':
    case '^': case '=': case '<': case '>': case '\'': case '"':
        return true;
    default:
        return false;
    }
}

} // namespace

int TExprParser::LastStandaloneEquals(const QString &text)
{
    // An "=" inside a string ('a=b') marks no result.
    const std::vector<bool> quoted = QuotedChars(text);
    for (int i = int(text.size()); i >= 1; --i)
        if (!quoted[size_t(i) - 1] && IsStandaloneEquals(text, i))
            return i;
    return 0;
}

namespace {

bool IsNameStart(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_';
}

bool IsNameChar(QChar c)
{
    return IsNameStart(c) || IsDigit(FoldExprChar(c));
}

// A name the expression language knows: a function (PI, DATE, NOW among
// them) or a keyword.
bool IsKnownWord(const QString &word)
{
    static const char *const keywords[] = {"True", "False", "AND", "OR", "NOT"};
    for (const char *k : keywords)
        if (word.compare(QLatin1String(k), Qt::CaseInsensitive) == 0)
            return true;
    return TExprFunctions::FunctionExists(word);
}

bool IsQuote(QChar c) { return c == QLatin1Char('\'') || c == QLatin1Char('"'); }

// For each quote of the text, the end (exclusive) of the string it would
// open, read as the scanner reads it (a doubled quote stands for one), or
// -1 when that string is not closed; -1 for every other character. Worked
// out from the end, so that a line of many quotes costs no more than one
// pass.
std::vector<int> StringEnds(const QString &text)
{
    const int n = int(text.size());
    std::vector<int> ends(size_t(n), -1);
    int nextSingle = -1, nextDouble = -1;
    for (int j = n - 1; j >= 0; --j) {
        const QChar q = text[j];
        if (!IsQuote(q))
            continue;
        int &next = q == QLatin1Char('\'') ? nextSingle : nextDouble;
        const int k = next;  // the next quote of the same kind
        if (k >= 0)
            ends[size_t(j)] = k + 1 < n && text[k + 1] == q ? ends[size_t(k) + 1] : k + 1;
        next = j;
    }
    return ends;
}

// The end (exclusive) of the number starting with the digit at `i`: as far
// as the scanner reads it, but only as far as it is a number, so that a
// word glued to it stays out ("3eggs" is 3 and "eggs").
int NumberEnd(const QString &text, int i)
{
    const int n = int(text.size());
    int j = i;
    bool dot = false;
    while (j < n && (IsDigit(text[j]) || (text[j] == QLatin1Char('.') && !dot))) {
        dot = dot || text[j] == QLatin1Char('.');
        ++j;
    }
    if (j < n && (text[j] == QLatin1Char('e') || text[j] == QLatin1Char('E'))) {
        int k = j + 1;
        if (k < n && (text[k] == QLatin1Char('+') || text[k] == QLatin1Char('-')))
            ++k;
        if (k < n && IsDigit(text[k])) {
            while (k < n && IsDigit(text[k]))
                ++k;
            j = k;
        }
    }
    return j;
}

// Where a quote at `i` may open a string: a name or a number directly
// before it never takes one, so there it is an apostrophe.
bool MayOpenString(const QString &text, int i)
{
    return i == 0 || !FoldExprChar(text[i - 1]).isLetterOrNumber();
}

bool IsLabelLetter(QChar c)
{
    return c.unicode() > 127 && (c.isLetter() || c.isMark());
}

bool IsApostrophe(QChar c) { return c == QLatin1Char('\'') || c.unicode() == 0x2019; }

} // namespace

std::vector<bool> TExprParser::QuotedChars(const QString &text)
{
    const int n = int(text.size());
    std::vector<bool> quoted(size_t(n), false);
    const std::vector<int> stringEnds = StringEnds(text);
    for (int i = 0; i < n; ++i) {
        if (!IsQuote(text[i]) || !MayOpenString(text, i))
            continue;
        const int end = stringEnds[size_t(i)];
        if (end < 0)
            continue;
        std::fill(quoted.begin() + i, quoted.begin() + end, true);
        i = end - 1;
    }
    return quoted;
}

QString TExprParser::BlankLabels(const QString &text)
{
    const QString folded = FoldExprText(text);
    const int n = int(folded.size());
    const std::vector<int> stringEnds = StringEnds(folded);
    QString bare = text;
    const auto blank = [&bare](int from, int to) {
        for (int k = from; k < to; ++k)
            bare[k] = QLatin1Char(' ');
    };
    int i = 0;
    while (i < n) {
        const QChar c = folded[i];
        const char16_t u = c.unicode();
        if (IsQuote(c) && MayOpenString(folded, i)) {
            const int end = stringEnds[size_t(i)];
            i = end < 0 ? i + 1 : end;
        } else if (u >= '0' && u <= '9') {
            i = NumberEnd(folded, i);
        } else if (IsNameStart(c) || IsLabelLetter(c)) {
            int end = i + 1;
            if (IsNameStart(c)) {
                while (end < n && IsNameChar(folded[end]))
                    ++end;
            } else {
                while (end < n && IsLabelLetter(folded[end]))
                    ++end;
            }
            const QString word = folded.mid(i, end - i);
            bool label = IsLabelLetter(c) || !IsKnownWord(word);
            // "Bob's", "students'": the apostrophe and what follows belong
            // to the word.
            while (end < n && IsApostrophe(folded[end]) && !MayOpenString(folded, end)) {
                label = true;
                ++end;
                while (end < n && (IsNameChar(folded[end]) || IsLabelLetter(folded[end])))
                    ++end;
            }
            if (label)
                blank(i, end);
            i = end;
        } else if (c.category() == QChar::Symbol_Currency) {
            blank(i, i + 1);
            ++i;
        } else {
            ++i;
        }
    }
    return bare;
}

bool TExprParser::ExecuteLabelled(const QString &text, int &partStart, int &partLength, QString *mathError)
{
    const QString bare = BlankLabels(text);
    if (bare == text)
        return false;
    int s = 1, length = 0;
    if (!ExecuteDirect(bare, s, length, mathError))
        return false;
    int e = s + length - 1;
    TrimRange(bare, s, e);
    // The whole text cannot end with a standalone "=": when it does, what
    // was computed is the text before it.
    if (s <= e && IsStandaloneEquals(bare, e)) {
        --e;
        TrimRange(bare, s, e);
    }
    partStart = s;
    partLength = e - s + 1;
    return true;
}

bool TExprParser::TryExecute(const QString &text)
{
    try {
        Execute(text);
        return true;
    } catch (const EExprException &) {
        return false;
    }
}

bool TExprParser::TryExecute(const QString &text, QString *mathError)
{
    try {
        Execute(text);
        return true;
    } catch (const EExprException &e) {
        if (mathError && mathError->isEmpty() && e.ErrorCode() == ecMath)
            *mathError = e.Message();
        return false;
    }
}

TExprParser::TTrial TExprParser::TryPart(const QString &text, int first, int last, int &failBound)
{
    TRestore<bool> trial(FTrial, true);
    FScanner.SetSourceRange(text, first, last + 1);
    FTrialLast = last;
    FFailBound = last;
    int bound = last;
    try {
        if (ParseSource())
            return ttSucceeded;
        bound = FFailBound;
    } catch (const EExprException &e) {
        const int code = e.ErrorCode();
        const bool tokenError = code == ecBadNumber || code == ecBadCharacter || code == ecUnterminatedString;
        bound = tokenError ? FScanner.ErrorReach() : FFailBound;
    } catch (const EExprNumberError &) {
        bound = FFailBound;
    } catch (...) {
        return ttOtherFailure;
    }
    // Texts cut before the last character a scan looked at may scan
    // differently.
    bound = std::max(bound, FScanner.LookaheadReach());
    // A parenthesis or call still open at the failure is open in every
    // shorter text from its start on, and none of those can end there.
    if (!FOpenStarts.empty())
        bound = std::min(bound, FOpenStarts.front());
    failBound = std::clamp(bound, first, last);
    return ttFailed;
}

bool TExprParser::ExecuteDirect(const QString &exprText, int &exprStart, int &exprLength, QString *mathError)
{
    const int n = int(exprText.size());
    exprStart = 1;
    exprLength = n;

    // A calculation continued after an earlier result: "1+2=3+4".
    const int p = LastStandaloneEquals(exprText);
    if (p > 0) {
        int s = p + 1, e = n;
        TrimRange(exprText, s, e);
        if (s <= e) {
            const QString t = exprText.mid(s - 1, e - s + 1);
            if (HasOperatorOrParen(t) && TryExecute(t, mathError)) {
                exprStart = s;
                exprLength = e - s + 1;
                return true;
            }
        }
    }

    if (TryExecute(exprText, mathError))
        return true;

    // The text before a trailing "=".
    int s = 1, e = n;
    TrimRange(exprText, s, e);
    if (s <= e && IsStandaloneEquals(exprText, e)) {
        --e;
        TrimRange(exprText, s, e);
        if (s <= e && TryExecute(exprText.mid(s - 1, e - s + 1), mathError))
            return true;
    }
    return false;
}

void TExprParser::ExecuteBestEffort(const QString &exprText, int &exprStart, int &exprLength, bool &extracted)
{
    extracted = false;
    if (ExecuteDirect(exprText, exprStart, exprLength))
        return;
    int partStart = 0, partLength = 0;
    // Words between the numbers are labels ("3 apples + 4 pears").
    if (ExecuteLabelled(exprText, partStart, partLength)) {
        exprStart = partStart;
        exprLength = partLength;
        extracted = true;
        return;
    }
    if (FindLongestPart(exprText, partStart, partLength)) {
        exprStart = partStart;
        exprLength = partLength;
        extracted = true;
        Execute(exprText.mid(partStart - 1, partLength));
        return;
    }
    Execute(exprText);
}

bool TExprParser::FindLongestPartByTrial(const QString &text, int &partStart, int &partLength)
{
    const int n = int(text.size());
    int bestStart = 0, bestLength = 0;
    for (int i = 1; i <= n; ++i) {
        if (!CanStartExpression(text[i - 1]))
            continue;
        for (int j = n; j >= i && j - i + 1 > bestLength; --j) {
            if (CanEndExpression(text[j - 1]) && TryExecute(text.mid(i - 1, j - i + 1))) {
                bestStart = i;
                bestLength = j - i + 1;
                break;
            }
        }
    }
    partStart = bestStart;
    partLength = bestLength;
    return bestStart > 0;
}

namespace {

// What the search for the longest computable part knows about a line
// before it tries anything, all in 0-based indexes.
class TPartSearchMap {
public:
    explicit TPartSearchMap(const QString &text);

    // The last index a part starting at `first` may reach: a character that
    // belongs to no token ends every part before it, unless a quote comes
    // first (it might be inside a string); nor can a part that holds no
    // quote close more parentheses than it opens, or open more at once than
    // the parser allows.
    int LastEnd(int first) const { return FLastEnd[size_t(first)]; }
    // The first NUL at or after the index, or the length.
    int NextNul(int index) const { return FNextNul[size_t(index)]; }
    // The last index at or before `last` where a part starting at `first`
    // could end, or -1: a character that can end an expression and, while
    // the part holds no quote, as many ")" as "(" after `first`.
    int PrevEnd(int first, int last) const;

private:
    std::vector<int> FLastEnd;
    std::vector<int> FNextNul;
    std::vector<int> FNextQuote;
    std::vector<int> FPrevCanEnd;
    // Parentheses opened minus closed before each index, and for each such
    // balance the indexes (ascending) that can end an expression and leave
    // that balance behind them.
    std::vector<int> FBalance;
    int FMinBalance = 0;
    std::vector<std::vector<int>> FEndsByBalance;
    // For each balance, the indexes (ascending) after which it holds.
    std::vector<std::vector<int>> FIndexesByBalance;
};

TPartSearchMap::TPartSearchMap(const QString &text)
{
    const int n = int(text.size());
    FLastEnd.assign(size_t(n), n - 1);
    FNextNul.assign(size_t(n) + 1, n);
    FNextQuote.assign(size_t(n) + 1, n);
    FPrevCanEnd.assign(size_t(n), -1);
    FBalance.assign(size_t(n) + 1, 0);
    for (int k = 0; k < n; ++k) {
        const char16_t u = FoldExprChar(text[k]).unicode();
        FBalance[size_t(k) + 1] = FBalance[size_t(k)] + (u == '(' ? 1 : u == ')' ? -1 : 0);
        FMinBalance = std::min(FMinBalance, FBalance[size_t(k) + 1]);
        FPrevCanEnd[size_t(k)] = TExprParser::CanEndExpression(text[k]) ? k : (k > 0 ? FPrevCanEnd[size_t(k) - 1] : -1);
    }
    int maxBalance = 0;
    for (int b : FBalance)
        maxBalance = std::max(maxBalance, b);
    FEndsByBalance.resize(size_t(maxBalance - FMinBalance + 1));
    FIndexesByBalance.resize(FEndsByBalance.size());
    for (int k = 0; k < n; ++k) {
        const size_t b = size_t(FBalance[size_t(k) + 1] - FMinBalance);
        FIndexesByBalance[b].push_back(k);
        if (TExprParser::CanEndExpression(text[k]))
            FEndsByBalance[b].push_back(k);
    }

    // Scanning backwards: the next character outside every token, the next
    // quote, the next NUL, and where the balance first drops below the one
    // at each index (`rising` holds later indexes into FBalance, each with a
    // lower balance than the one above it).
    int nextBad = n;
    std::vector<int> rising{n};
    for (int k = n - 1; k >= 0; --k) {
        const QChar c = text[k];
        const char16_t u = c.unicode();
        FNextNul[size_t(k)] = u == 0 ? k : FNextNul[size_t(k) + 1];
        FNextQuote[size_t(k)] = (u == '\'' || u == '"') ? k : FNextQuote[size_t(k) + 1];
        if (u != '\'' && u != '"' && !CanAppearInToken(c))
            nextBad = k;
        // (The scanner stops at a NUL: nothing after one counts.)
        int last = nextBad < FNextQuote[size_t(k)] && nextBad < FNextNul[size_t(k)] ? nextBad - 1 : n - 1;
        // The first ")" after k that closes more than was opened since k,
        // when no quote or NUL comes before it, fails every part reaching it.
        while (!rising.empty() && FBalance[size_t(rising.back())] >= FBalance[size_t(k)])
            rising.pop_back();
        if (!rising.empty()) {
            const int drop = rising.back() - 1;  // the ")" that drops below
            if (drop < FNextQuote[size_t(k)] && drop < FNextNul[size_t(k)])
                last = std::min(last, drop - 1);
        }
        rising.push_back(k);
        // Nor can a part nest parentheses and calls deeper than the parser
        // allows: the "(" one level too deep fails every part reaching it.
        const int tooDeep = FBalance[size_t(k)] + TExprParser::MaxNestingDepth + 1 - FMinBalance;
        if (tooDeep < int(FIndexesByBalance.size())) {
            const std::vector<int> &at = FIndexesByBalance[size_t(tooDeep)];
            const auto it = std::lower_bound(at.begin(), at.end(), k);
            if (it != at.end() && *it < FNextQuote[size_t(k)] && *it < FNextNul[size_t(k)])
                last = std::min(last, *it - 1);
        }
        FLastEnd[size_t(k)] = last;
    }
}

int TPartSearchMap::PrevEnd(int first, int last) const
{
    if (last < first)
        return -1;
    const int quote = FNextQuote[size_t(first)];
    if (last >= quote) {
        const int k = FPrevCanEnd[size_t(last)];
        if (k >= quote)
            return k;
        last = quote - 1;
        if (last < first)
            return -1;
    }
    // No quote between: every parenthesis is a token, so the part must close
    // exactly what it opens.
    const std::vector<int> &ends = FEndsByBalance[size_t(FBalance[size_t(first)] - FMinBalance)];
    auto it = std::upper_bound(ends.begin(), ends.end(), last);
    if (it == ends.begin())
        return -1;
    const int k = *(it - 1);
    return k >= first ? k : -1;
}

} // namespace

bool TExprParser::FindLongestPart(const QString &text, int &partStart, int &partLength)
{
    // The same part as trying every candidate (FindLongestPartByTrial), the
    // longest and leftmost, with the same failures let through; but each
    // attempt that fails tells how far its failure reaches, and no longer
    // candidate from the same start is tried below that point.
    const int n = int(text.size());
    const TPartSearchMap map(text);
    int bestFirst = -1, bestLength = 0;
    for (int first = 0; first < n; ++first) {
        const QChar c = text[first];
        if (!CanStartExpression(c))
            continue;
        int last = map.LastEnd(first);
        if (last - first + 1 <= bestLength)
            continue;
        // A part that begins with a whole name other than a function, True,
        // False or NOT cannot be computed; of the parts inside the name only
        // "True" and "False" can.
        int onlyEnd = -1;
        if (IsNameStart(c)) {
            int k = first + 1;
            while (k < n && IsNameChar(text[k]))
                ++k;
            const QStringView name = QStringView(text).mid(first, k - first);
            if (!TExprFunctions::FunctionExists(FoldExprText(name.toString()))
                && name.compare(QLatin1String("True"), Qt::CaseInsensitive) != 0
                && name.compare(QLatin1String("False"), Qt::CaseInsensitive) != 0
                && name.compare(QLatin1String("NOT"), Qt::CaseInsensitive) != 0) {
                if (name.startsWith(QLatin1String("True"), Qt::CaseInsensitive))
                    onlyEnd = first + 3;
                else if (name.startsWith(QLatin1String("False"), Qt::CaseInsensitive))
                    onlyEnd = first + 4;
                else
                    continue;
                if (onlyEnd > last || onlyEnd - first + 1 <= bestLength)
                    continue;
            }
        }
        if (onlyEnd >= 0) {
            if (TryExecute(text.mid(first, onlyEnd - first + 1))) {
                bestFirst = first;
                bestLength = onlyEnd - first + 1;
            }
            continue;
        }
        // Parts reaching a NUL end there for the scanner: they all read the
        // same, so one attempt, with the longest of them, stands for all.
        const int nul = map.NextNul(first);
        if (nul <= last) {
            int e = last;
            while (e >= nul && !CanEndExpression(text[e]))
                --e;
            if (e >= nul && e - first + 1 > bestLength && TryExecute(text.mid(first, e - first + 1))) {
                bestFirst = first;
                bestLength = e - first + 1;
                continue;
            }
            last = nul - 1;
        }
        for (int e = map.PrevEnd(first, last); e >= 0 && e - first + 1 > bestLength;) {
            int reach = e;
            // A success, and a failure that is no expression error (it ends
            // the search if the ordinary attempt meets it too), are confirmed
            // the ordinary way, which decides.
            if (TryPart(text, first, e, reach) != ttFailed) {
                if (TryExecute(text.mid(first, e - first + 1))) {
                    bestFirst = first;
                    bestLength = e - first + 1;
                    reach = -1;
                } else {
                    reach = e;
                }
            }
            if (reach < 0)
                break;
            e = map.PrevEnd(first, reach - 1);
        }
    }
    partStart = bestFirst + 1;
    partLength = bestLength;
    return bestFirst >= 0;
}
