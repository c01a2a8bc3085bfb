#include "Calculator.h"

#include "ExprException.h"
#include "ExprFunctions.h"
#include "ExprParser.h"
#include "ExprScanner.h"

#include <algorithm>
#include <exception>
#include <map>
#include <queue>
#include <vector>

namespace {

// Characters are read as the expression reads them (FoldExprChar): the
// ideographic space is a blank, "＝" an equals sign.
bool IsBlank(QChar c) { return FoldExprChar(c).unicode() <= 32; }

bool EndsWith(const QString &text, char c)
{
    return !text.isEmpty() && FoldExprChar(text.back()) == QLatin1Char(c);
}

QString TrimRight(const QString &text)
{
    int e = int(text.size());
    while (e > 0 && IsBlank(text[e - 1]))
        --e;
    return text.left(e);
}

// A piece of a line as far as widening a dug-out part is concerned: a run
// of blanks, something an expression may hold (a number, a quoted string,
// an operator, a parenthesis, a comma, a function name or a keyword), or
// anything else, which no widening crosses.
struct TLinePiece {
    enum TKind { lpBlank, lpExpr, lpOther };
    int Start;  // 0-based, inclusive
    int End;    // 0-based, inclusive
    TKind Kind;
};

bool IsAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool IsAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

bool IsExpressionWord(const QString &word)
{
    static const char *const keywords[] = {"AND", "OR", "NOT", "True", "False"};
    for (const char *k : keywords)
        if (word.compare(QLatin1String(k), Qt::CaseInsensitive) == 0)
            return true;
    return TExprFunctions::FunctionExists(word);
}

std::vector<TLinePiece> SplitPieces(const QString &text)
{
    std::vector<TLinePiece> pieces;
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        const QChar c = text[i];
        int end = i;
        TLinePiece::TKind kind = TLinePiece::lpExpr;
        if (IsBlank(c)) {
            while (end + 1 < n && IsBlank(text[end + 1]))
                ++end;
            kind = TLinePiece::lpBlank;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote inside a string makes two adjacent pieces,
            // which widen together all the same.
            const int close = int(text.indexOf(c, i + 1));
            if (close < 0)
                kind = TLinePiece::lpOther;
            else
                end = close;
        } else if (IsAsciiDigit(c) || c == QLatin1Char('.')) {
            end = ScanNumberChars(text, i, n) - 1;
        } else if (IsAsciiLetter(c) || c == QLatin1Char('_')) {
            while (end + 1 < n && (IsAsciiLetter(text[end + 1]) || IsAsciiDigit(text[end + 1]) || text[end + 1] == QLatin1Char('_')))
                ++end;
            if (!IsExpressionWord(text.mid(i, end - i + 1)))
                kind = TLinePiece::lpOther;
        } else if (!QStringLiteral("+-*/%^(),<>=").contains(c)) {
            kind = TLinePiece::lpOther;
        }
        pieces.push_back({i, end, kind});
        i = end + 1;
    }
    return pieces;
}

// Widenings of the dug-out part tried at most; longer ones come first, so
// the budget goes to the spans most likely to be the expression meant.
constexpr int MaxWideningAttempts = 200;

} // namespace

std::vector<TLineSpan> LongestSpans(const std::vector<int> &starts, const std::vector<int> &ends,
                                const std::vector<int> &depth, int partStart, int partEnd, int limit)
{
    // The ends of each depth, ascending.
    std::map<int, std::vector<int>> endsAtDepth;
    for (int e : ends)
        endsAtDepth[depth[size_t(e) + 1]].push_back(e);
    for (auto &entry : endsAtDepth)
        std::sort(entry.second.begin(), entry.second.end());
    struct TEntry {
        int Length;
        int Start;
        const std::vector<int> *Ends;
        int EndIndex;
    };
    const auto later = [](const TEntry &a, const TEntry &b) {
        return a.Length != b.Length ? a.Length < b.Length : a.Start > b.Start;
    };
    std::priority_queue<TEntry, std::vector<TEntry>, decltype(later)> heap(later);
    for (int s : starts) {
        const auto it = endsAtDepth.find(depth[size_t(s)]);
        if (it == endsAtDepth.end())
            continue;
        const std::vector<int> &list = it->second;
        // Ends before the start cannot occur: every end lies at or after the
        // part, every start at or before it.
        const int k = int(list.size()) - 1;
        heap.push({list[size_t(k)] - s + 1, s, &list, k});
    }
    std::vector<TLineSpan> spans;
    while (!heap.empty() && int(spans.size()) < limit) {
        TEntry top = heap.top();
        heap.pop();
        const int e = (*top.Ends)[size_t(top.EndIndex)];
        if (top.Start != partStart || e != partEnd)
            spans.push_back({top.Start, e});
        if (top.EndIndex > 0) {
            --top.EndIndex;
            top.Length = (*top.Ends)[size_t(top.EndIndex)] - top.Start + 1;
            heap.push(top);
        }
    }
    return spans;
}

namespace {

// Whether the span nests parentheses deeper than the parser allows before any
// digit or quote: then no number or string can fail first, so its failure is
// the nesting, never a mathematical error, and it need not be tried (a throw
// out of that depth is slow).
bool NestsTooDeepBeforeNumbers(const QString &text, const TLineSpan &span)
{
    int depth = 0;
    for (int k = span.Start; k <= span.End; ++k) {
        const char16_t u = text[k].unicode();
        if ((u >= '0' && u <= '9') || u == '\'' || u == '"' || u == 0)
            return false;
        depth += u == '(' ? 1 : u == ')' ? -1 : 0;
        if (depth > TExprParser::MaxNestingDepth)
            return true;
    }
    return false;
}

// When the part found in the line (1-based partStart) lies inside a longer
// span that is a well-formed expression failing with a mathematical error
// ("abc 1/0" gave the part "1"), returns that error's message; otherwise an
// empty text. Only spans that widen the part over adjacent expression
// pieces, with balanced parentheses, are tried.
QString EnclosingMathError(TExprParser &parser, const QString &line, int partStart, int partLength)
{
    const int ps = partStart - 1;
    const int pe = ps + partLength - 1;
    // The pieces as the expression reads them; the spans tried are taken
    // from the line itself, so that strings keep what they hold.
    const QString text = FoldExprText(line);
    const std::vector<TLinePiece> pieces = SplitPieces(text);
    const int count = int(pieces.size());
    int first = 0;
    while (first < count && pieces[size_t(first)].End < ps)
        ++first;
    int last = first;
    while (last < count && pieces[size_t(last)].End < pe)
        ++last;
    if (first >= count || last >= count)
        return QString();

    // Where a wider span may start and end (both ascending); the part's own
    // bounds are included.
    std::vector<int> starts, ends;
    for (int k = first; k >= 0; --k) {
        const TLinePiece &piece = pieces[size_t(k)];
        if (piece.Kind == TLinePiece::lpOther)
            break;
        if (piece.Kind == TLinePiece::lpExpr && piece.Start < ps && TExprParser::CanStartExpression(text[piece.Start]))
            starts.push_back(piece.Start);
    }
    std::reverse(starts.begin(), starts.end());
    starts.push_back(ps);
    for (int k = last; k < count; ++k) {
        const TLinePiece &piece = pieces[size_t(k)];
        if (piece.Kind == TLinePiece::lpOther)
            break;
        if (piece.Kind == TLinePiece::lpExpr && piece.End > pe && TExprParser::CanEndExpression(text[piece.End]))
            ends.push_back(piece.End);
    }
    std::reverse(ends.begin(), ends.end());
    ends.push_back(pe);
    std::reverse(ends.begin(), ends.end());
    if (starts.size() == 1 && ends.size() == 1)
        return QString();

    // Parentheses outside strings, counted up to each position.
    std::vector<int> depth(size_t(text.size()) + 1, 0);
    for (const TLinePiece &piece : pieces) {
        for (int k = piece.Start; k <= piece.End; ++k) {
            int step = 0;
            if (piece.Kind == TLinePiece::lpExpr && piece.Start == piece.End)
                step = text[k] == QLatin1Char('(') ? 1 : text[k] == QLatin1Char(')') ? -1 : 0;
            depth[size_t(k) + 1] = depth[size_t(k)] + step;
        }
    }

    // Spans whose start and end leave the same count of open parentheses,
    // longest first and among equally long ones the leftmost, taken from a
    // heap that holds for every start its longest end not taken yet: the
    // lines with the most pieces never list all pairs.
    std::vector<TLineSpan> spans = LongestSpans(starts, ends, depth, ps, pe, MaxWideningAttempts);
    const bool deep = *std::max_element(depth.begin(), depth.end()) > TExprParser::MaxNestingDepth;
    for (const TLineSpan &span : spans) {
        if (deep && NestsTooDeepBeforeNumbers(text, span))
            continue;
        try {
            parser.Execute(line.mid(span.Start, span.End - span.Start + 1));
        } catch (const EExprException &error) {
            if (error.ErrorCode() == ecMath)
                return error.Message();
        } catch (const EJotterlyException &) {
        }
    }
    return QString();
}

} // namespace

bool CarriesCalculatorResult(const QString &lineText)
{
    const QString t = TrimRight(lineText);
    const int p = TExprParser::LastStandaloneEquals(t);
    if (p == 0)
        return false;
    int s = 1, e = int(t.size()) - p;
    const QString rest = t.mid(p);
    TExprParser::TrimRange(rest, s, e);
    if (s > e)
        return false;
    return !TExprParser::HasOperatorOrParen(rest.mid(s - 1, e - s + 1));
}

TCalculatorAction ProcessCalculatorText(TExprParser &parser, const QString &lineText)
{
    TCalculatorAction action;
    int s = 1, e = int(lineText.size());
    TExprParser::TrimRange(lineText, s, e);
    if (s > e)
        return action;
    // A line that already carries a result is left alone, whatever else it
    // holds: pressing the key again must not append to it.
    if (CarriesCalculatorResult(lineText))
        return action;

    int exprStart = 1, exprLength = 0;
    bool extracted = false;
    QString result;
    try {
        // The continuation after "=", the whole line, the line before a
        // trailing "=": the first of these that computes is the result.
        QString mathError;
        if (!parser.ExecuteDirect(lineText, exprStart, exprLength, &mathError)) {
            // Only a text that is no expression at all may have a part dug
            // out of it; a well-formed one that cannot be computed reports
            // why, rather than computing a fragment ("1/0" is not "1"). This
            // is known before any part is searched for.
            if (!mathError.isEmpty()) {
                action.Kind = TCalculatorAction::caError;
                action.ErrorMessage = mathError;
                return action;
            }
            // Words between the numbers are labels: "3 apples + 4 pears" is
            // 7, not one of its numbers; and "3 apples / 0 pears" is the
            // division's error.
            if (parser.ExecuteLabelled(lineText, exprStart, exprLength, &mathError)) {
                extracted = true;
            } else if (!mathError.isEmpty()) {
                action.Kind = TCalculatorAction::caError;
                action.ErrorMessage = mathError;
                return action;
            } else if (parser.FindLongestPart(lineText, exprStart, exprLength)) {
                extracted = true;
                // Nor may a part be taken out of a longer expression that
                // fails ("abc 1/0" is not "1" either).
                const QString enclosing = EnclosingMathError(parser, lineText, exprStart, exprLength);
                if (!enclosing.isEmpty()) {
                    action.Kind = TCalculatorAction::caError;
                    action.ErrorMessage = enclosing;
                    return action;
                }
                parser.Execute(lineText.mid(exprStart - 1, exprLength));
            } else {
                // Nothing in the line computes: its own error is the answer.
                parser.Execute(lineText);
                exprStart = 1;
                exprLength = int(lineText.size());
            }
        }
        result = parser.GetResultForDisplay();
    } catch (const EJotterlyException &error) {
        action.Kind = TCalculatorAction::caError;
        action.ErrorMessage = error.Message();
        return action;
    } catch (const std::exception &error) {
        action.Kind = TCalculatorAction::caError;
        action.ErrorMessage = QString::fromLocal8Bit(error.what());
        return action;
    }

    const QString t = TrimRight(lineText);
    const bool continued = !extracted && exprStart > 1;
    QString out;
    if (continued) {
        out = QStringLiteral("=");
    } else {
        if (!EndsWith(lineText, ' '))
            out = QStringLiteral(" ");
        if (!EndsWith(t, '='))
            out += QStringLiteral("= ");
    }
    out += result;
    action.Kind = TCalculatorAction::caInsert;
    action.InsertText = out;
    if (extracted) {
        action.Select = true;
        action.SelStart = exprStart - 1;
        action.SelLength = exprLength;
    }
    return action;
}

TExprParser &CalculatorParser()
{
    static TExprParser parser;
    return parser;
}
