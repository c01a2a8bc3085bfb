#include "Calculator.h"

#include "ExprException.h"
#include "ExprParser.h"

#include <exception>

namespace {

bool IsBlank(QChar c) { return c.unicode() <= 32; }

QString TrimRight(const QString &text)
{
    int e = int(text.size());
    while (e > 0 && IsBlank(text[e - 1]))
        --e;
    return text.left(e);
}

// The texts the extraction tries before it searches for a part, in the same
// order: the continuation after the last standalone "=", the whole text, and
// the text before a trailing "=".
QStringList DirectCandidates(const QString &text)
{
    QStringList candidates;
    const int n = int(text.size());
    const int p = TExprParser::LastStandaloneEquals(text);
    if (p > 0) {
        int s = p + 1, e = n;
        TExprParser::TrimRange(text, s, e);
        if (s <= e) {
            const QString t = text.mid(s - 1, e - s + 1);
            if (TExprParser::HasOperatorOrParen(t))
                candidates << t;
        }
    }
    candidates << text;
    int s = 1, e = n;
    TExprParser::TrimRange(text, s, e);
    if (s <= e && TExprParser::IsStandaloneEquals(text, e)) {
        --e;
        TExprParser::TrimRange(text, s, e);
        if (s <= e)
            candidates << text.mid(s - 1, e - s + 1);
    }
    return candidates;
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
        parser.ExecuteBestEffort(lineText, exprStart, exprLength, extracted);
        if (extracted) {
            // Only a text that is no expression at all may have a part dug
            // out of it; a well-formed one that cannot be computed reports
            // why, rather than computing a fragment ("1/0" is not "1").
            for (const QString &candidate : DirectCandidates(lineText)) {
                try {
                    parser.Execute(candidate);
                } catch (const EExprException &error) {
                    if (error.ErrorCode() == ecMath) {
                        action.Kind = TCalculatorAction::caError;
                        action.ErrorMessage = error.Message();
                        return action;
                    }
                } catch (const EJotterlyException &) {
                }
            }
            parser.Execute(lineText.mid(exprStart - 1, exprLength));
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
        if (!lineText.endsWith(QLatin1Char(' ')))
            out = QStringLiteral(" ");
        if (!t.endsWith(QLatin1Char('=')))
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
