#include "ExprParser.h"

#include "Clock.h"
#include "ExprException.h"
#include "ExprFunctions.h"

#include <climits>
#include <vector>

namespace {

[[noreturn]] void TypeMismatch()
{
    RaiseExprError(ecTypeMismatch, QStringLiteral("类型不匹配。"));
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

} // namespace

TExprParser::TExprParser() : FExprNodes(this), FClock(&TClock::System()) {}

TExprParser::~TExprParser() = default;

void TExprParser::SetClock(const TClock *clock)
{
    FClock = clock ? clock : &TClock::System();
}

void TExprParser::SyntaxError(int code, const QString &format)
{
    RaiseExprError(code, format.arg(FScanner.GetTokenDisplayStr()));
}

void TExprParser::Parse(const QString &text)
{
    FExprNodes.Clear();
    FAllowThousands = true;
    FNumberLiteralCount = 0;
    FThousandsLiteralCount = 0;
    FDepth = 0;
    FScanner.SetSourceText(text);
    FScanner.GetNextToken();
    FExprNodes.SetRoot(ParseExpression());
    CheckEnd();
}

void TExprParser::CheckEnd()
{
    if (FScanner.Token() != etEnd)
        RaiseExprError(ecTrailingText, QStringLiteral("表达式的末尾语法错误。"));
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
        TExprNode *right = ParseAnd();
        left = FExprNodes.NewNode(nkOperator, dtBoolean, eoOr, left, right);
        CheckBooleanTypes(left);
    }
    return left;
}

TExprNode *TExprParser::ParseAnd()
{
    TExprNode *left = ParseNot();
    while (FScanner.TokenSymbolIs(QStringLiteral("AND"))) {
        FScanner.GetNextToken();
        TExprNode *right = ParseNot();
        left = FExprNodes.NewNode(nkOperator, dtBoolean, eoAnd, left, right);
        CheckBooleanTypes(left);
    }
    return left;
}

TExprNode *TExprParser::ParseNot()
{
    if (FScanner.TokenSymbolIs(QStringLiteral("NOT"))) {
        FScanner.GetNextToken();
        TExprNode *operand = ParseComparison();
        TExprNode *node = FExprNodes.NewNode(nkOperator, dtBoolean, eoNot, operand, nullptr);
        CheckBooleanTypes(node);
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
        CheckComparisonTypes(left);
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
        CheckArithmeticTypes(left);
    }
}

TExprNode *TExprParser::ParseTerm()
{
    TExprNode *left = ParseFactor();
    for (;;) {
        const TExprToken t = FScanner.Token();
        if (t != etMul && t != etDiv && t != etMod)
            return left;
        FScanner.GetNextToken();
        TExprNode *right = ParseFactor();
        const TExprOperator op = t == etMul ? eoMul : (t == etDiv ? eoDiv : eoMod);
        left = FExprNodes.NewNode(nkOperator, dtUnknown, op, left, right);
        CheckArithmeticTypes(left);
    }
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
        SyntaxError(ecSyntax, QStringLiteral("此处 %1 有语法错误。"));
    }
    case etNumber:
        node = ReadNumberLiteral();
        break;
    case etString:
        node = FExprNodes.NewNode(nkConstant, dtString, eoUnknown, nullptr, nullptr);
        node->SetStringValue(FScanner.TokenString());
        break;
    case etLParen: {
        // Nesting is bounded so that no text can exhaust the stack.
        if (FDepth >= MaxNestingDepth)
            SyntaxError(ecSyntax, QStringLiteral("此处 %1 有语法错误。"));
        TRestore<int> depth(FDepth, FDepth + 1);
        FScanner.GetNextToken();
        {
            TRestore<bool> allow(FAllowThousands, true);
            node = ParseExpression();
        }
        if (FScanner.Token() != etRParen)
            SyntaxError(ecExpectedRParen, QStringLiteral("此处 \"%1\" 应为 ')'。"));
        break;
    }
    default:
        SyntaxError(ecSyntax, QStringLiteral("此处 %1 有语法错误。"));
    }
    FScanner.GetNextToken();
    return node;
}

TExprNode *TExprParser::ParseFunctionCall()
{
    if (FDepth >= MaxNestingDepth)
        SyntaxError(ecSyntax, QStringLiteral("此处 %1 有语法错误。"));
    TRestore<int> depth(FDepth, FDepth + 1);
    const QString name = FScanner.TokenString();
    FScanner.GetNextToken();
    if (FScanner.Token() != etLParen)
        SyntaxError(ecExpectedLParen, QStringLiteral("此处 \"%1\" 应为 '('。"));
    FScanner.GetNextToken();
    TExprNode *node = FExprNodes.NewFuncNode(name);
    if (FScanner.Token() != etRParen) {
        // Inside an argument list a comma always separates arguments.
        TRestore<bool> allow(FAllowThousands, false);
        do {
            node->FArgs.push_back(ParseExpression());
            if (FScanner.Token() != etComma && FScanner.Token() != etRParen)
                SyntaxError(ecExpectedRParenOrComma, QStringLiteral("此处 \"%1\" 应为 ')' 或 ','。"));
            if (FScanner.Token() == etComma)
                FScanner.GetNextToken();
        } while (FScanner.Token() != etRParen && FScanner.Token() != etEnd);
        // A list cut off by the end of the text is not a call.
        if (FScanner.Token() == etEnd)
            SyntaxError(ecExpectedRParenOrComma, QStringLiteral("此处 \"%1\" 应为 ')' 或 ','。"));
    }
    CheckFunctionTypes(node);
    return node;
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

bool TExprParser::IsStandaloneEquals(const QString &text, int i)
{
    if (i < 1 || i > text.size() || text[i - 1] != QLatin1Char('='))
        return false;
    if (i > 1) {
        const QChar b = text[i - 2];
        if (b == QLatin1Char('<') || b == QLatin1Char('=') || b == QLatin1Char('>'))
            return false;
    }
    if (i < text.size() && text[i] == QLatin1Char('='))
        return false;
    return true;
}

void TExprParser::TrimRange(const QString &text, int &s, int &e)
{
    while (s <= e && IsBlank(text[s - 1]))
        ++s;
    while (s <= e && IsBlank(text[e - 1]))
        --e;
}

bool TExprParser::HasOperatorOrParen(const QString &text)
{
    if (text.contains(QLatin1Char('(')))
        return true;
    for (int i = 1; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == '+' || c == '-' || c == '*' || c == '/' || c == '%')
            return true;
    }
    return false;
}

bool TExprParser::CanStartExpression(QChar c)
{
    const char16_t u = c.unicode();
    return u == '\'' || u == '"' || u == '(' || u == '-' || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z')
        || (u >= 'A' && u <= 'Z') || u == '_';
}

bool TExprParser::CanEndExpression(QChar c)
{
    const char16_t u = c.unicode();
    return u == '\'' || u == '"' || u == ')' || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z')
        || (u >= 'A' && u <= 'Z') || u == '_';
}

namespace {

// Whether c can be part of some token or of the blanks between tokens.
bool CanAppearInToken(QChar c)
{
    const char16_t u = c.unicode();
    if (u <= 32)
        return true;
    if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'))
        return true;
    switch (u) {
    case '_': case '.': case ',': case '(': case ')': case '+': case '-': case '*': case '/': case '%':
    case '=': case '<': case '>': case '\'': case '"':
        return true;
    default:
        return false;
    }
}

} // namespace

int TExprParser::LastStandaloneEquals(const QString &text)
{
    for (int i = int(text.size()); i >= 1; --i)
        if (IsStandaloneEquals(text, i))
            return i;
    return 0;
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

void TExprParser::ExecuteBestEffort(const QString &exprText, int &exprStart, int &exprLength, bool &extracted)
{
    const int n = int(exprText.size());
    exprStart = 1;
    exprLength = n;
    extracted = false;

    // A calculation continued after an earlier result: "1+2=3+4".
    const int p = LastStandaloneEquals(exprText);
    if (p > 0) {
        int s = p + 1, e = n;
        TrimRange(exprText, s, e);
        if (s <= e) {
            const QString t = exprText.mid(s - 1, e - s + 1);
            if (HasOperatorOrParen(t) && TryExecute(t)) {
                exprStart = s;
                exprLength = e - s + 1;
                return;
            }
        }
    }

    if (TryExecute(exprText))
        return;

    // The text before a trailing "=".
    {
        int s = 1, e = n;
        TrimRange(exprText, s, e);
        if (s <= e && IsStandaloneEquals(exprText, e)) {
            --e;
            TrimRange(exprText, s, e);
            if (s <= e && TryExecute(exprText.mid(s - 1, e - s + 1))) {
                exprStart = 1;
                exprLength = n;
                return;
            }
        }
    }

    // The longest computable part of the line; the leftmost among equals.
    // A character that belongs to no token (outside a string) makes every
    // candidate reaching it fail, so candidates stop before the next one;
    // the result is the same, but lines of prose cost far fewer attempts.
    std::vector<int> limit(size_t(n) + 2, n);
    {
        int nextBad = n + 1, nextQuote = n + 1;
        for (int k = n; k >= 1; --k) {
            const QChar c = exprText[k - 1];
            if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
                nextQuote = k;
            else if (!CanAppearInToken(c))
                nextBad = k;
            limit[size_t(k)] = nextBad < nextQuote ? nextBad - 1 : n;
        }
    }
    int bestStart = 0, bestLength = 0;
    for (int i = 1; i <= n; ++i) {
        if (!CanStartExpression(exprText[i - 1]))
            continue;
        int last = limit[size_t(i)];
        // A part that begins with a whole name other than a function, True,
        // False or NOT cannot be computed; only parts inside the name can.
        const QChar first = exprText[i - 1];
        if (first.unicode() == '_' || (first.unicode() < 128 && first.isLetter())) {
            int k = i;
            while (k < n && (exprText[k].unicode() == '_' || (exprText[k].unicode() < 128 && exprText[k].isLetterOrNumber())))
                ++k;
            const QString name = exprText.mid(i - 1, k - i + 1);
            if (!TExprFunctions::FunctionExists(name) && name.compare(QLatin1String("True"), Qt::CaseInsensitive) != 0
                && name.compare(QLatin1String("False"), Qt::CaseInsensitive) != 0
                && name.compare(QLatin1String("NOT"), Qt::CaseInsensitive) != 0)
                last = std::min(last, k - 1);
        }
        for (int j = last; j >= i && j - i + 1 > bestLength; --j) {
            if (CanEndExpression(exprText[j - 1]) && TryExecute(exprText.mid(i - 1, j - i + 1))) {
                bestStart = i;
                bestLength = j - i + 1;
                break;
            }
        }
    }
    if (bestStart > 0) {
        exprStart = bestStart;
        exprLength = bestLength;
        extracted = true;
        Execute(exprText.mid(bestStart - 1, bestLength));
        return;
    }
    Execute(exprText);
}
