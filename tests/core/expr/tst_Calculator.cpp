/*
 * Tests the calculator command that works on one line of text. ProcessCalculatorText takes a
 * parser and a line with the caret at its end and returns a TCalculatorAction whose Kind says
 * insert, nothing or error; an insert carries the text to append and, when only part of the line
 * was computed, the span to select. The tables cover whole-line expressions, parts extracted from
 * among words, lines that already carry a result, errors that must win over computable fragments,
 * full-width and input-method forms, and CarriesCalculatorResult's detection of a result. They
 * also compare LongestSpans against a brute-force sort. initTestCase pins the zh_CN settings
 * first, so every expected message and "," separator depends on it.
 */
#include "expr/Calculator.h"
#include "expr/ExprFormatSettings.h"
#include "expr/ExprParser.h"

#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <random>

class TestCalculator : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void lines_data();
    void lines();
    void selection_data();
    void selection();
    void carriesResult_data();
    void carriesResult();
    void sharedParser();
    void wideningSpansLongestFirst();
    void typedForms_data();
    void typedForms();
    void extractionRules_data();
    void extractionRules();
    void labelledLinesMatchExactFractions_data();
    void labelledLinesMatchExactFractions();
};

// Runs once before every slot of this object, so all rows see the zh_CN messages and "," group
// separators.
void TestCalculator::initTestCase()
{
    SetExprFormatSettings(TExprFormatSettings::FromLocale(QLocale(QStringLiteral("zh_CN"))));
}

// How a line reads after the command with the caret at its end: the
// inserted text appended, the line unchanged, or the error shown.
void TestCalculator::lines_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");   // "!" + message for an error
    QTest::newRow("plain") << "1+2" << "1+2 = 3";
    QTest::newRow("no extra space") << "1+2 " << "1+2 = 3";
    // With a trailing "=", only a space and the value are appended. Without one, " = " is
    // appended, and a trailing blank already on the line is not doubled.
    QTest::newRow("trailing equals") << "1+2=" << "1+2= 3";
    QTest::newRow("trailing spaced equals") << "1+2 =" << "1+2 = 3";
    // A line holding "=" followed by an expression is continued: only "3+4" after the last "=" is
    // computed, and "=7" is appended with no spaces.
    QTest::newRow("continued") << "1+2=3+4" << "1+2=3+4=7";
    QTest::newRow("already computed") << "1+2 = 3" << "1+2 = 3";
    QTest::newRow("thousands kept") << "19,360+16,452" << "19,360+16,452 = 35,812";
    QTest::newRow("text quoted") << "'abc'+'def'" << "'abc'+'def' = 'abcdef'";
    QTest::newRow("extracted from words") << "文本 123+456=" << "文本 123+456= 579";
    QTest::newRow("repeating decimal") << "10/3" << "10/3 = 3.33333333333333";
    // "1+1=2" reads as a comparison already computed, so nothing is inserted, while "2=1+1" ends
    // in an expression and gets "=2".
    QTest::newRow("comparison counts as computed") << "1+1=2" << "1+1=2";
    QTest::newRow("continued after a value") << "2=1+1" << "2=1+1=2";
    QTest::newRow("words only") << "hello" << "!表达式错误: 此处 'hello' 有语法错误。";
    QTest::newRow("blank line") << "  \t" << "  \t";
    QTest::newRow("empty line") << "" << "";
    // A caret after a line break still computes the text before it. The inserted " = 3" follows
    // the CRLF.
    QTest::newRow("caret after line break") << "1+2\r\n" << "1+2\r\n = 3";
    QTest::newRow("tab before caret") << "1+2\t" << "1+2\t = 3";
    // Only "-5" is taken from "abc -5": the minus sign stays with its number.
    QTest::newRow("negative in words") << "abc -5" << "abc -5 = -5";
    // EXP(1000) overflows in floating point, and the message shown has no expression-error prefix.
    QTest::newRow("platform failure shown") << "EXP(1000)" << "!浮点运算溢出。";
    QTest::newRow("typical sum") << "19,360+16,452*3-1/3" << "19,360+16,452*3-1/3 = 68715.6666666667";
    // A well-formed expression that cannot be computed reports why instead
    // of computing a fragment of it.
    QTest::newRow("division by zero") << "1/0" << "!表达式错误: 除数不能为零。";
    QTest::newRow("continued division by zero") << "1+2=1/0" << "!表达式错误: 除数不能为零。";
    QTest::newRow("division by zero before equals") << "1/0=" << "!表达式错误: 除数不能为零。";
    QTest::newRow("division by zero after a name") << "x=1/0" << "!表达式错误: 除数不能为零。";
    QTest::newRow("literal out of range") << "1E5000" << "!表达式错误: 十进制指数超出范围。";
    // One past the largest signed 64-bit integer is reported as a domain error rather than
    // computed.
    QTest::newRow("overflow") << "9223372036854775807+1" << "!表达式错误: 数学运算参数超出定义域。";
    // Nor is a fragment taken out of a failing expression among words.
    QTest::newRow("division by zero after words") << "abc 1/0" << "!表达式错误: 除数不能为零。";
    QTest::newRow("division by zero before words") << "1/0 abc" << "!表达式错误: 除数不能为零。";
    QTest::newRow("literal out of range after a word") << "x 1E5000" << "!表达式错误: 十进制指数超出范围。";
    QTest::newRow("division by zero between Chinese words") << "价格 10/0 元" << "!表达式错误: 除数不能为零。";
    QTest::newRow("spaced division by zero among words") << "价格 10 / 0 元" << "!表达式错误: 除数不能为零。";
    QTest::newRow("failing tail after the part") << "abc (1+2)/0" << "!表达式错误: 除数不能为零。";
    QTest::newRow("failing head before the part") << "abc 5/0+1+2+3" << "!表达式错误: 除数不能为零。";
    QTest::newRow("failure inside a function call") << "合计 ROUND(1/0, 2) 元" << "!表达式错误: 除数不能为零。";
    QTest::newRow("failure inside a string sum") << "名字 'a'+LEFT('bc', TRUNC(1/0))" << "!表达式错误: 除数不能为零。";
    QTest::newRow("part among words computed") << "买菜 12.5+3*2 元" << "买菜 12.5+3*2 元 = 18.5";
    // Here the words and comma after "12+3" end the part. Only 15 is inserted, and the "1/0"
    // further on does not turn the line into an error.
    QTest::newRow("words between part and a failure") << "买菜 12+3 元, 1/0" << "买菜 12+3 元, 1/0 = 15";
    // A line that already carries a result is left alone, whatever it holds.
    QTest::newRow("result after words") << "文本 123+456= 579" << "文本 123+456= 579";
    QTest::newRow("result after a label") << "sum 1+2 = 3" << "sum 1+2 = 3";
    QTest::newRow("assignment-like") << "x=5" << "x=5";
    QTest::newRow("result then blanks") << "1+2 = 3  " << "1+2 = 3  ";
    // "total:" makes the whole line a syntax error, yet "5*4" is still extracted and gives 20.
    QTest::newRow("words with a syntax error elsewhere") << "total: 5*4" << "total: 5*4 = 20";
    // The line's own mathematical error is known before any part of it is
    // searched for, and it is the one reported.
    QTest::newRow("product over the digit limit")
        << QString(1000, QLatin1Char('7')) + QLatin1Char('*') + QString(1000, QLatin1Char('3'))
        << "!表达式错误: 十进制运算超过 1024 位精度限制。";
    // The whole line's first failure, the division by zero, is reported rather than the EXP
    // overflow of any part.
    QTest::newRow("line's own error before a part's failure") << "1/0+EXP(1000)" << "!表达式错误: 除数不能为零。";
    QTest::newRow("failing sum among words") << "x 1/0+1+1+1" << "!表达式错误: 除数不能为零。";
}

namespace {

// Runs the calculator on a line and compares what it did with the line
// expected after it: "!" and a message for an error, the line itself when
// nothing is written.
void CheckLine(const QString &before, const QString &after, TCalculatorAction &a)
{
    // A fresh parser for each call, so nothing computed on one row can affect the next.
    TExprParser parser;
    a = ProcessCalculatorText(parser, before);
    if (after.startsWith(QLatin1Char('!'))) {
        QCOMPARE(a.Kind, TCalculatorAction::caError);
        QCOMPARE(a.ErrorMessage, after.mid(1));
        return;
    }
    // An expected line equal to the input means caNothing, so no row can express an insert of
    // empty text.
    if (after == before) {
        QCOMPARE(a.Kind, TCalculatorAction::caNothing);
        return;
    }
    QCOMPARE(a.Kind, TCalculatorAction::caInsert);
    // Appending InsertText to the line models the caret at its end. a is handed back so callers
    // can check the selection afterwards.
    QCOMPARE(before + a.InsertText, after);
}

} // namespace

void TestCalculator::lines()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    TCalculatorAction a;
    CheckLine(before, after, a);
}

// SelStart and SelLength count the line's UTF-16 characters. In "文本 123+456=", the part "123+456"
// starts after two characters and a space (3) and is 7 long; the "=" is not selected. Whole-line
// computations and continuations select nothing.
void TestCalculator::selection_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("select");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::newRow("extracted part selected") << "文本 123+456=" << true << 3 << 7;
    QTest::newRow("extracted name value") << "abc -5" << true << 4 << 2;
    QTest::newRow("whole line not selected") << "1+2" << false << 0 << 0;
    QTest::newRow("continuation not selected") << "1+2=3+4" << false << 0 << 0;
}

void TestCalculator::selection()
{
    QFETCH(QString, line);
    QFETCH(bool, select);
    QFETCH(int, start);
    QFETCH(int, length);
    TExprParser parser;
    const TCalculatorAction a = ProcessCalculatorText(parser, line);
    // Every row inserts. When select is false, the start and length must both be 0.
    QCOMPARE(a.Kind, TCalculatorAction::caInsert);
    QCOMPARE(a.Select, select);
    QCOMPARE(a.SelStart, start);
    QCOMPARE(a.SelLength, length);
}

// As these rows show, a line carries a result when a value follows "=" with no operator or
// parenthesis after it. "<=" and "==" mark no result, and neither do "=" or operators inside
// quoted strings.
void TestCalculator::carriesResult_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("carries");
    QTest::newRow("value after equals") << "1+2 = 3" << true;
    QTest::newRow("negative value") << "5-8 = -3" << true;
    QTest::newRow("operator after equals") << "1+2=3+4" << false;
    QTest::newRow("parenthesis after equals") << "a=(1)" << false;
    QTest::newRow("nothing after equals") << "1+2 = " << false;
    QTest::newRow("less or equal") << "1 <= 2" << false;
    QTest::newRow("double equals") << "a==b" << false;
    QTest::newRow("no equals") << "1+2" << false;
    QTest::newRow("text result") << "'a'+'b' = 'ab'" << true;
    // What a string holds marks nothing: an "=" in it is no result marker,
    // an operator in it no continuation.
    QTest::newRow("equals in a string") << "LEN('a=b')" << false;
    QTest::newRow("equals in a format") << "FORMAT('%d + %d = %d', 1, 2, 3)" << false;
    QTest::newRow("equals in a double-quoted string") << "UPPER(\"x=y\")" << false;
    QTest::newRow("operator in a text result") << "UPPER('a-b') = 'A-B'" << true;
    QTest::newRow("parenthesis in a text result") << "'(' + 'x' = '(x'" << true;
    QTest::newRow("equals in a string before a result") << "LEN('a=b') = 3" << true;
    // An apostrophe in a word opens no string.
    QTest::newRow("apostrophe before a result") << "Bob's 1+2 = 3" << true;
    QTest::newRow("apostrophes around a result") << "Bob's 1+2 = 3, Ann's" << true;
    // An opening quote that is never closed hides nothing, so the "= 3" still counts as a result.
    QTest::newRow("unclosed quote before a result") << "'1+2 = 3" << true;
}

void TestCalculator::carriesResult()
{
    QFETCH(QString, line);
    QFETCH(bool, carries);
    QCOMPARE(CarriesCalculatorResult(line), carries);
}

void TestCalculator::sharedParser()
{
    // The shared parser from CalculatorParser() is passed like a local one and gives the same
    // insert.
    const TCalculatorAction a = ProcessCalculatorText(CalculatorParser(), QStringLiteral("2*3"));
    QCOMPARE(a.InsertText, QStringLiteral(" = 6"));
}

// The spans tried around a dug-out part are taken longest first without
// listing every pair; they must be the ones a full sort of all pairs gives,
// in the same order, up to the limit.
void TestCalculator::wideningSpansLongestFirst()
{
    // The fixed seed makes the 300 rounds repeatable, so a failing round can be reproduced.
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        // n ranges from 2 to 61 positions.
        const int n = 2 + int(rng() % 60);
        // depth has n + 1 entries. depth[k] is the nesting before position k and depth[k + 1] the
        // nesting after it, each step moving by -1, 0 or +1, so depth may go negative.
        std::vector<int> depth(size_t(n) + 1, 0);
        for (int k = 0; k < n; ++k)
            depth[size_t(k) + 1] = depth[size_t(k)] + int(rng() % 3) - 1;
        // ps lies in [0, n - 1] and pe in [ps, n - 1]; [ps, pe] is the dug-out part.
        const int ps = int(rng() % unsigned(n));
        const int pe = ps + int(rng() % unsigned(n - ps));
        std::vector<int> starts, ends;
        // starts is an ascending random subset of the positions before ps with ps last; ends
        // begins with pe, followed by an ascending subset after it.
        for (int k = 0; k < ps; ++k)
            if (rng() % 2)
                starts.push_back(k);
        starts.push_back(ps);
        ends.push_back(pe);
        for (int k = pe + 1; k < n; ++k)
            if (rng() % 2)
                ends.push_back(k);
        // limit ranges from 1 to 40.
        const int limit = 1 + int(rng() % 40);

        // The brute-force list takes every start/end pair except the part itself. A pair is kept
        // only when the depth after its end equals the depth before its start, that is, when the
        // span is balanced.
        std::vector<TLineSpan> all;
        for (int st : starts)
            for (int e : ends)
                if ((st != ps || e != pe) && depth[size_t(e) + 1] == depth[size_t(st)])
                    all.push_back({st, e});
        // stable_sort by length, longest first, keeps equal lengths in generation order (starts
        // outer ascending, ends inner ascending). LongestSpans must break ties the same way to
        // match.
        std::stable_sort(all.begin(), all.end(),
                         [](const TLineSpan &a, const TLineSpan &b) { return a.End - a.Start > b.End - b.Start; });
        // Only the first limit spans are compared.
        if (all.size() > size_t(limit))
            all.resize(size_t(limit));

        // Given the same inputs, LongestSpans must return exactly this list, element by element.
        const std::vector<TLineSpan> taken = LongestSpans(starts, ends, depth, ps, pe, limit);
        QCOMPARE(taken.size(), all.size());
        for (size_t k = 0; k < all.size(); ++k) {
            QCOMPARE(taken[k].Start, all[k].Start);
            QCOMPARE(taken[k].End, all[k].End);
        }
    }
}

// Lines as people type them on a shopping list or with a Chinese input
// method: the line after Ctrl+Enter with the caret at its end ("!" and the
// message for an error), and the part selected afterwards (start -1: none),
// counted in the line's own characters.
void TestCalculator::typedForms_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    // "×" and "÷" act as "*" and "/". In "鸡蛋 12.5×2", the part starts after two characters and a
    // space (3) and "12.5×2" is 6 long.
    QTest::newRow("eggs") << "鸡蛋 12.5×2" << "鸡蛋 12.5×2 = 25" << 3 << 6;
    QTest::newRow("electricity") << "电费 3÷4" << "电费 3÷4 = 0.75" << 3 << 3;
    // Full-width brackets work like "(" and ")", and the whole line is computed, so nothing is
    // selected.
    QTest::newRow("brackets of an input method") << "（2+3）*4" << "（2+3）*4 = 20" << -1 << 0;
    QTest::newRow("power") << "2^10" << "2^10 = 1024" << -1 << 0;
    QTest::newRow("per cent") << "100*15%" << "100*15% = 15" << -1 << 0;
    QTest::newRow("discount among words") << "打折 100*15%" << "打折 100*15% = 15" << 3 << 7;
    QTest::newRow("full-width sum among words") << "金额 （1+2）×3 元" << "金额 （1+2）×3 元 = 9" << 3 << 7;
    // Full-width digits and plus are read as their ASCII forms, giving 12+34 = 46.
    QTest::newRow("full-width digits") << "１２＋３４" << "１２＋３４ = 46" << -1 << 0;
    QTest::newRow("full-width trailing equals") << "1+2＝" << "1+2＝ 3" << -1 << 0;
    // A full-width "＝" continues the line like "=". The appended "=6" uses the ASCII sign.
    QTest::newRow("full-width equals continued") << "1+2＝3×2" << "1+2＝3×2=6" << -1 << 0;
    // The ideographic space counts as a blank, so only "= 3" is appended after it.
    QTest::newRow("no extra space after an ideographic space") << QStringLiteral("1+2\u3000")
                                                               << QStringLiteral("1+2\u3000= 3") << -1 << 0;
    // Inside quotes, full-width characters are kept as typed, and the string's value is shown
    // unchanged.
    QTest::newRow("quoted forms kept") << "'１×２'" << "'１×２' = '１×２'" << -1 << 0;
    // 2^5000 has 1506 digits (5000 × log10 2 ≈ 1505.15), over the 1024-digit limit.
    QTest::newRow("power over the digit limit") << "2^5000" << "!表达式错误: 十进制运算超过 1024 位精度限制。" << -1 << 0;
    QTest::newRow("division sign by zero among words") << "价格 10÷0 元" << "!表达式错误: 除数不能为零。" << -1 << 0;
    // 1E600 squared is 1E1200, a 1201-digit number, so the limit error beats any fragment among
    // the words.
    QTest::newRow("power over the digit limit among words") << "面积 1E600^2 元" << "!表达式错误: 十进制运算超过 1024 位精度限制。" << -1 << 0;
    QTest::newRow("per cent of a division by zero among words") << "利率 (1/0)% 左右" << "!表达式错误: 除数不能为零。" << -1 << 0;
    QTest::newRow("result after full-width equals") << "1+2 ＝ 3" << "1+2 ＝ 3" << -1 << 0;
    // Ideographic spaces around "=" and after the value still leave the line marked as carrying a
    // result.
    QTest::newRow("result after ideographic spaces") << QStringLiteral("2^10\u3000=\u30001024\u3000")
                                                     << QStringLiteral("2^10\u3000=\u30001024\u3000") << -1 << 0;
}

namespace {

// CheckLine, and then the part selected (selStart -1: none).
void CheckLineAndSelection()
{
    // QFETCH reads the current row of the running test function, so both callers' tables must
    // define these four columns.
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    TCalculatorAction a;
    CheckLine(before, after, a);
    // A QCOMPARE failing inside CheckLine returns only from CheckLine, so the failure is checked
    // here before the selection is compared. Errors and nothing-actions have no selection to
    // check.
    if (QTest::currentTestFailed() || a.Kind != TCalculatorAction::caInsert)
        return;
    // A selStart of -1 stands for no selection. In that case SelStart and SelLength are not
    // compared.
    QCOMPARE(a.Select, selStart >= 0);
    if (a.Select) {
        QCOMPARE(a.SelStart, selStart);
        QCOMPARE(a.SelLength, selLength);
    }
}

} // namespace

void TestCalculator::typedForms()
{
    CheckLineAndSelection();
}

// The rules that decide what part of a line is computed, in the forms of
// the program's own examples, with lines whose numbers stand among words:
// those words are labels, left out, and the part from the first number to
// the last is computed and selected; and quoted strings whose "=" or
// operators mark nothing.
void TestCalculator::extractionRules_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    // The command's examples keep what they give.
    QTest::newRow("plain") << "1+2" << "1+2 = 3" << -1 << 0;
    QTest::newRow("no extra space") << "1+2 " << "1+2 = 3" << -1 << 0;
    QTest::newRow("trailing equals") << "1+2=" << "1+2= 3" << -1 << 0;
    QTest::newRow("trailing spaced equals") << "1+2 =" << "1+2 = 3" << -1 << 0;
    QTest::newRow("continued") << "1+2=3+4" << "1+2=3+4=7" << -1 << 0;
    QTest::newRow("already computed") << "1+2 = 3" << "1+2 = 3" << -1 << 0;
    QTest::newRow("thousands kept") << "19,360+16,452" << "19,360+16,452 = 35,812" << -1 << 0;
    QTest::newRow("text quoted") << "'abc'+'def'" << "'abc'+'def' = 'abcdef'" << -1 << 0;
    QTest::newRow("extracted from words") << "文本 123+456=" << "文本 123+456= 579" << 3 << 7;
    QTest::newRow("repeating decimal") << "10/3" << "10/3 = 3.33333333333333" << -1 << 0;
    QTest::newRow("comparison counts as computed") << "1+1=2" << "1+1=2" << -1 << 0;
    QTest::newRow("continued after a value") << "2=1+1" << "2=1+1=2" << -1 << 0;
    QTest::newRow("division by zero") << "1/0" << "!表达式错误: 除数不能为零。" << -1 << 0;
    QTest::newRow("words only") << "hello" << "!表达式错误: 此处 'hello' 有语法错误。" << -1 << 0;
    // The extraction's examples keep what they give.
    QTest::newRow("less or equal") << "1 <= 2" << "1 <= 2 = True" << -1 << 0;
    // "19,360+16,452" starts at 3 and is 13 long; the "=" after it is left out of the selection.
    QTest::newRow("thousands among words") << "文本 19,360+16,452=" << "文本 19,360+16,452= 35,812" << 3 << 13;
    QTest::newRow("negative among words") << "abc -5" << "abc -5 = -5" << 4 << 2;
    QTest::newRow("assignment-like") << "x=5" << "x=5" << -1 << 0;
    QTest::newRow("words of a line only") << "hello world" << "!表达式错误: 此处 'hello' 有语法错误。" << -1 << 0;
    // Only the "5" is computed; it sits at 11 with length 1.
    QTest::newRow("a number among words") << "Call me at 5 today" << "Call me at 5 today = 5" << 11 << 1;
    // Words between the numbers are labels.
    QTest::newRow("apples and pears") << "3 apples + 4 pears" << "3 apples + 4 pears = 7" << 0 << 12;
    QTest::newRow("rent and food") << "rent 1200 + food 350.50" << "rent 1200 + food 350.50 = 1550.5" << 5 << 18;
    QTest::newRow("Chinese counting words") << "苹果3个+梨4个" << "苹果3个+梨4个 = 7" << 2 << 5;
    QTest::newRow("labels before a trailing equals") << "3 apples + 4 pears =" << "3 apples + 4 pears = 7" << 0 << 12;
    QTest::newRow("labels in a product") << "鸡蛋 12 个 × 单价 2.5 元" << "鸡蛋 12 个 × 单价 2.5 元 = 30" << 3 << 13;
    QTest::newRow("label glued to a number") << "3kg + 4kg" << "3kg + 4kg = 7" << 0 << 7;
    // "3eggs" is not read as a number with an exponent. The part "3eggs + 4" is 9 long.
    QTest::newRow("label glued like an exponent") << "3eggs + 4eggs" << "3eggs + 4eggs = 7" << 0 << 9;
    QTest::newRow("apostrophes in labels") << "Bob's 30 + Ann's 20" << "Bob's 30 + Ann's 20 = 50" << 6 << 13;
    // "price " is 6 characters and "$" is a label, so the part starts at the "3" (7) and "3 +
    // $4.5" is 8 long.
    QTest::newRow("currency signs") << "price $3 + $4.5" << "price $3 + $4.5 = 7.5" << 7 << 8;
    QTest::newRow("parenthesis kept in the part") << "金额 （1+2）×3 元" << "金额 （1+2）×3 元 = 9" << 3 << 7;
    // "a = " is treated as a label before the part, which starts at 4. The result is appended as "
    // = 7".
    QTest::newRow("continued after labels") << "a = 3 apples + 4 pears" << "a = 3 apples + 4 pears = 7" << 4 << 12;
    // Only "PI()*2*2", at 16 and 8 long, is computed. The lone 2 after "r" is not joined to it.
    QTest::newRow("a function among labels") << "circle r 2 area PI()*2*2" << "circle r 2 area PI()*2*2 = 12.5663706143592" << 16 << 8;
    // The minus stays binary across the label "tax": 10 - 2.5 = 7.5, selected from 6 for 12
    // characters.
    QTest::newRow("label between a minus and its number") << "total 10 - tax 2.5" << "total 10 - tax 2.5 = 7.5" << 6 << 12;
    QTest::newRow("labels with a division by zero") << "3 apples / 0 pears" << "!表达式错误: 除数不能为零。" << -1 << 0;
    QTest::newRow("result after labels") << "3 apples + 4 pears = 7" << "3 apples + 4 pears = 7" << -1 << 0;
    // With no operator between the labelled numbers, only the first, 12 at 2, is computed.
    QTest::newRow("no operator between labelled numbers") << "a 12 b 34" << "a 12 b 34 = 12" << 2 << 2;
    // Quoted strings: an "=" in them marks no result.
    QTest::newRow("format with an equals sign") << "FORMAT('%d + %d = %d', 1, 2, 3)"
                                                << "FORMAT('%d + %d = %d', 1, 2, 3) = '1 + 2 = 3'" << -1 << 0;
    QTest::newRow("length of a text with an equals sign") << "LEN('a=b')" << "LEN('a=b') = 3" << -1 << 0;
    QTest::newRow("double-quoted equals sign") << "UPPER(\"x=y\")" << "UPPER(\"x=y\") = 'X=Y'" << -1 << 0;
    QTest::newRow("continued after a quoted equals sign") << "LEN('a=b')=2+3" << "LEN('a=b')=2+3=5" << -1 << 0;
    QTest::newRow("text result with an operator") << "UPPER('a-b') = 'A-B'" << "UPPER('a-b') = 'A-B'" << -1 << 0;
    // The "=" inside the quotes is part of the computed span, not a result marker. "LEN('a=b') +
    // 1" is 14 long from 3, and 3 + 1 = 4.
    QTest::newRow("labels beside a quoted equals sign") << "名字 LEN('a=b') + 1 个" << "名字 LEN('a=b') + 1 个 = 4" << 3 << 14;
}

void TestCalculator::extractionRules()
{
    CheckLineAndSelection();
}

// Random lines of numbers among words, each with the result and the part
// a script works out with Python's exact fractions.
void TestCalculator::labelledLinesMatchExactFractions_data()
{
    QTest::addColumn<int>("seed");
    QTest::newRow("seed 1") << 1;
    QTest::newRow("seed 2") << 2;
}

void TestCalculator::labelledLinesMatchExactFractions()
{
    QFETCH(int, seed);
    QProcess script;
    // The interpreter and the case script are named by build-defined string macros. The seed makes
    // the script's 1500 lines the same on each run.
    script.start(QStringLiteral(PYTHON3_EXECUTABLE),
                 {QStringLiteral(LABELLED_LINES_CASES), QStringLiteral("--seed"), QString::number(seed),
                  QStringLiteral("--count"), QStringLiteral("1500")});
    // Waits up to two minutes. On a timeout or failed start, the process error text is shown.
    QVERIFY2(script.waitForFinished(120000), qPrintable(script.errorString()));
    QCOMPARE(script.exitStatus(), QProcess::NormalExit);
    // A nonzero exit fails the test with the script's standard error as the message.
    QVERIFY2(script.exitCode() == 0, script.readAllStandardError().constData());
    // One case per output line, empty lines skipped. The count must be exactly 1500.
    const QStringList cases = QString::fromUtf8(script.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(cases.size(), 1500);

    // A single parser serves all 1500 lines, so this also covers reusing one parser from line to
    // line.
    TExprParser parser;
    QStringList mismatches;
    for (const QString &c : cases) {
        // Fields are tab-separated. Two fields mean the line must fail; otherwise fields 1 to 3
        // are the insert text, selection start and selection length.
        const QStringList fields = c.split(QLatin1Char('\t'));
        const TCalculatorAction a = ProcessCalculatorText(parser, fields[0]);
        QString expected, got;
        if (fields.size() == 2) {
            expected = QStringLiteral("error");
            // For an expected error, any insert text produced is reported as what was got.
            got = a.Kind == TCalculatorAction::caError ? QStringLiteral("error") : a.InsertText;
        } else {
            expected = QStringLiteral("%1|%2|%3").arg(fields[1], fields[2], fields[3]);
            // Anything but a selected insert is summarised as its kind number and message, which
            // can never equal the expected triple.
            got = a.Kind != TCalculatorAction::caInsert || !a.Select
                ? QStringLiteral("kind %1 %2").arg(int(a.Kind)).arg(a.ErrorMessage)
                : QStringLiteral("%1|%2|%3").arg(a.InsertText).arg(a.SelStart).arg(a.SelLength);
        }
        if (got != expected)
            mismatches << QStringLiteral("%1: %2, expected %3").arg(fields[0], got, expected);
    }
    // At most the first 20 mismatches are printed, keeping the failure message readable.
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.mid(0, 20).join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestCalculator)
#include "tst_Calculator.moc"
