#include "expr/Calculator.h"
#include "expr/ExprException.h"
#include "expr/ExprParser.h"

#include <QtTest>

#include <random>

// Feeds generated and mutated expressions to the evaluator. Each call must
// end in a value or in one of the evaluator's own exceptions, quickly; a
// crash, a hang or any other exception fails the test.
class TestExprFuzz : public QObject {
    Q_OBJECT
private slots:
    void generatedAndMutated();
    void extractionOnNoisyLines();
    void extractionMatchesPlainSearch();
    void typedFormsSearchMatchesPlainSearch();

private:
    QString RandomExpression(int depth);
    QString Mutate(QString text);
    void CompareSearches(const QStringList &pieces, int lineCount);
    std::mt19937 FRng{20240501};
    int Pick(int n) { return int(FRng() % unsigned(n)); }
};

namespace {

const char *const Atoms[] = {
    "0", "1", "-1", "2", "7", "0.1", "1.5", "-.5", "1E308", "1E-308", "1E1023", "-1E-1023", "9223372036854775807",
    "-9223372036854775808", "19,360", "1,234.5", "'abc'", "''", "\"q\"\"q\"", "True", "False", "PI()", "DATE()",
    "NOW()", "TIME()", "CRLF()", "GUID()", "RANDOM()", "SQRT(1E400)",
};
const char *const Operators[] = {"+", "-", "*", "/", "%", "=", "<>", "<", ">", "<=", ">=", " AND ", " OR "};
const char *const Functions[] = {
    "UPPER", "LOWER", "SUBSTR", "TRIM", "ASCII", "CHAR", "LEFT", "RIGHT", "LEN", "CHARS", "ABS", "ROUND",
    "POWER", "SQRT", "FLOOR", "TRUNC", "MIN", "MAX", "SIN", "COS", "TAN", "LN", "LOG10", "EXP", "RANDOM",
    "FORMAT", "FORMATDATETIME",
};
const char *const Noise[] = {"(", ")", ",", "'", "\"", "=", "-", ".", "E", "e", "%", "&", " ", "文", "\t", "NOT "};

// Every exception the evaluator may let out.
bool Evaluate(TExprParser &p, const QString &text, QString &failure)
{
    try {
        p.Execute(text);
        p.GetResultForDisplay();
        p.GetResultAsString();
    } catch (const EExprException &e) {
        if (e.ErrorCode() < 4000 || e.ErrorCode() > 4011 || e.ErrorCode() == 4002
            || !e.Message().startsWith(QStringLiteral("表达式错误: ")))
            failure = QStringLiteral("bad expression error %1 %2").arg(e.ErrorCode()).arg(e.Message());
    } catch (const EExprPlatformError &) {
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    return failure.isEmpty();
}

} // namespace

QString TestExprFuzz::RandomExpression(int depth)
{
    const int kind = depth <= 0 ? 0 : Pick(4);
    switch (kind) {
    case 0:
        return QString::fromUtf8(Atoms[Pick(int(std::size(Atoms)))]);
    case 1:
        return RandomExpression(depth - 1) + QString::fromLatin1(Operators[Pick(int(std::size(Operators)))])
            + RandomExpression(depth - 1);
    case 2:
        return QLatin1Char('(') + RandomExpression(depth - 1) + QLatin1Char(')');
    default: {
        QString call = QString::fromLatin1(Functions[Pick(int(std::size(Functions)))]) + QLatin1Char('(');
        const int args = Pick(4);
        for (int i = 0; i < args; ++i) {
            if (i)
                call += QLatin1Char(',');
            call += i == 0 && Pick(3) == 0 ? QStringLiteral("'%d %s %.3f %x yyyy-mm-dd'") : RandomExpression(depth - 1);
        }
        return call + QLatin1Char(')');
    }
    }
}

QString TestExprFuzz::Mutate(QString text)
{
    const int edits = 1 + Pick(3);
    for (int i = 0; i < edits; ++i) {
        const int pos = text.isEmpty() ? 0 : Pick(int(text.size()) + 1);
        switch (Pick(5)) {
        case 0:
            text.insert(pos, QString::fromUtf8(Noise[Pick(int(std::size(Noise)))]));
            break;
        case 1:
            if (!text.isEmpty())
                text.remove(std::min(pos, int(text.size()) - 1), 1 + Pick(3));
            break;
        case 2:
            text.insert(pos, QString(1 + Pick(1200), QLatin1Char('9')));
            break;
        case 3:
            text.insert(pos, QString(Pick(400), QLatin1Char('(')));
            break;
        default:
            text.insert(pos, QStringLiteral("E") + QString::number(Pick(5000) - 2500));
            break;
        }
    }
    return text;
}

void TestExprFuzz::generatedAndMutated()
{
    TExprParser p;
    QString failure;
    for (int i = 0; i < 4000; ++i) {
        const QString expr = RandomExpression(1 + Pick(5));
        QVERIFY2(Evaluate(p, expr, failure), qPrintable(expr + QStringLiteral(": ") + failure));
        const QString mutated = Mutate(expr);
        QVERIFY2(Evaluate(p, mutated, failure), qPrintable(mutated.left(200) + QStringLiteral(": ") + failure));
    }
    // Fixed hard cases: deep nesting, long chains, huge literals, quotes.
    const QStringList hard = {
        QString(5000, QLatin1Char('(')),
        QString(3000, QLatin1Char('(')) + QLatin1Char('1') + QString(3000, QLatin1Char(')')),
        QStringLiteral("-1") + QString(20000, QLatin1Char('-')),
        QStringLiteral("NOT ").repeated(1000) + QStringLiteral("True"),
        QStringLiteral("ABS(").repeated(2000) + QLatin1Char('1'),
        QString(2065, QLatin1Char('9')) + QStringLiteral("/7"),
        QString(100000, QLatin1Char('1')),
        QStringLiteral("1/7").repeated(1) + QStringLiteral("/7").repeated(600),
        QStringLiteral("POWER(1.0000001, 9223372036854775807)"),
        QStringLiteral("POWER(7/3, 1000)"),
        QStringLiteral("'") + QString(10000, QLatin1Char('x')),
        QStringLiteral("CHARS('ab', 8388608)+CHARS('ab', 8388608)"),
        QStringLiteral("FORMAT('%*d', 999999999, 1)"),
        QStringLiteral("FORMAT('%.*f', 999999999, 1.5)"),
        QStringLiteral("FORMATDATETIME('dddddd', 1E300)"),
        QStringLiteral("1,000,000,000,000,000,000,000,000,000.5E-2000"),
        QStringLiteral("ROUND(1/3, 1023)*ROUND(1/7, 1023)"),
    };
    for (const QString &expr : hard)
        QVERIFY2(Evaluate(p, expr, failure), qPrintable(expr.left(80) + QStringLiteral(": ") + failure));
}

void TestExprFuzz::extractionOnNoisyLines()
{
    // The calculator's decision on lines of words and fragments never lets
    // an exception out.
    TExprParser p;
    for (int i = 0; i < 150; ++i) {
        QString line = QStringLiteral("总计 ") + RandomExpression(2) + QStringLiteral(" 元 ");
        if (Pick(2))
            line = Mutate(line).left(60);
        if (Pick(3) == 0)
            line += QLatin1Char('=');
        const TCalculatorAction a = ProcessCalculatorText(p, line);
        QVERIFY(a.Kind != TCalculatorAction::caError || !a.ErrorMessage.isEmpty());
    }
}

namespace {

// What a search for the longest computable part came to: the part, or the
// failure that ended it.
QString SearchOutcome(TExprParser &p, const QString &line, bool byTrial)
{
    int start = 0, length = 0;
    try {
        const bool found = byTrial ? p.FindLongestPartByTrial(line, start, length) : p.FindLongestPart(line, start, length);
        return found ? QStringLiteral("part %1,%2").arg(start).arg(length) : QStringLiteral("none");
    } catch (const EExprException &e) {
        return QStringLiteral("expression error %1 %2").arg(e.ErrorCode()).arg(e.Message());
    } catch (const EJotterlyException &e) {
        return QStringLiteral("failure %1").arg(e.Message());
    }
}

} // namespace

// The search for the longest computable part skips candidates it can prove
// to fail; trying every candidate must find the same part, or meet the same
// failure first. Lines are built from pieces that exercise what the proofs
// rest on: names cut into True/False, thousands groups, doubled quotes,
// unclosed strings and parentheses, calls, keywords, failures of the
// arithmetic and of the platform, NUL characters.
void TestExprFuzz::extractionMatchesPlainSearch()
{
    const QStringList pieces = {
        "总计", "元", "abc", "x", "sum", "True", "Truex", "FALSE", "falsey", "NOT ", " AND ", " OR ", "Not",
        "round", "ROUND(", "MAX(1,", "MIN(", "LEN(", "UPPER(", "PI()", "CHARS('ab',", "EXP(1000)", "EXP(",
        "FORMAT('%d', 1.5)", "FORMAT('%d',", "'q'", "'a''b'", "'", "''", "\"", "\"x\"", "1", "2.5", "-3", "0",
        "19,360", "1,2345", "12,34", ",", ",000", "1e5", "2E", "E", "e", ".", "1.2.3", "9223372036854775807",
        "1E5000", "+", "-", "*", "/", "%", "=", "<", ">", "<=", "<>", " ", " ", "\t", "(", ")", "((", "))", "&",
        "@", "文", QString(QChar(0)), "1/0", "/0", "2-", "-(", "CRLF()", "9,999,999",
    };
    CompareSearches(pieces, 2500);
}

// The search for the longest computable part skips candidates it proves to
// fail; with powers, per cent signs that turn into remainders when a text
// goes on, and the typed forms, it must still find what trying every
// candidate finds.
void TestExprFuzz::typedFormsSearchMatchesPlainSearch()
{
    const QStringList pieces = {
        "鸡蛋", "元", "x", "AND", " AND ", "ANDY", " OR ", "or", "NOT ", "True", "abs(", "POWER(", "MAX(1,",
        "'q'", "'", "1", "2", "0", "-3", "-", "2.5", "19,360", "１９，３６０", "1,23", "，", ",", "%", "％", "^",
        "^-", "%-", "%-1", "% ", "%3", "%(", ")%", "(", ")", "（", "）", "×", "÷", "*", "/", "+", "＋", "－",
        "=", "＝", "<", "＜", ">", "＜＝", " ", "\u3000", "1/0", "0^-1", "2^5000", "^0", "1E5000", "１", "．",
        ".", "E", "e", "文", "&",
    };
    CompareSearches(pieces, 3000);
}

// Lines of up to ten random pieces: the fast search and trying every
// candidate come to the same outcome.
void TestExprFuzz::CompareSearches(const QStringList &pieces, int lineCount)
{
    TExprParser fast, plain;
    for (int i = 0; i < lineCount; ++i) {
        QString line;
        const int count = 1 + Pick(10);
        for (int k = 0; k < count; ++k)
            line += pieces[Pick(int(pieces.size()))];
        const QString expected = SearchOutcome(plain, line, true);
        const QString found = SearchOutcome(fast, line, false);
        QString shown = line;
        shown.replace(QChar(0), QStringLiteral("\\0"));
        QVERIFY2(found == expected, qPrintable(QStringLiteral("%1: %2, expected %3").arg(shown, found, expected)));
    }
}

QTEST_GUILESS_MAIN(TestExprFuzz)
#include "tst_ExprFuzz.moc"
