#include "expr/Calculator.h"
#include "expr/ExprFormatSettings.h"
#include "expr/ExprParser.h"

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
};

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
    QTest::newRow("trailing equals") << "1+2=" << "1+2= 3";
    QTest::newRow("trailing spaced equals") << "1+2 =" << "1+2 = 3";
    QTest::newRow("continued") << "1+2=3+4" << "1+2=3+4=7";
    QTest::newRow("already computed") << "1+2 = 3" << "1+2 = 3";
    QTest::newRow("thousands kept") << "19,360+16,452" << "19,360+16,452 = 35,812";
    QTest::newRow("text quoted") << "'abc'+'def'" << "'abc'+'def' = 'abcdef'";
    QTest::newRow("extracted from words") << "文本 123+456=" << "文本 123+456= 579";
    QTest::newRow("repeating decimal") << "10/3" << "10/3 = 3.33333333333333";
    QTest::newRow("comparison counts as computed") << "1+1=2" << "1+1=2";
    QTest::newRow("continued after a value") << "2=1+1" << "2=1+1=2";
    QTest::newRow("words only") << "hello" << "!表达式错误: 此处 'hello' 有语法错误。";
    QTest::newRow("blank line") << "  \t" << "  \t";
    QTest::newRow("empty line") << "" << "";
    QTest::newRow("caret after line break") << "1+2\r\n" << "1+2\r\n = 3";
    QTest::newRow("tab before caret") << "1+2\t" << "1+2\t = 3";
    QTest::newRow("negative in words") << "abc -5" << "abc -5 = -5";
    QTest::newRow("platform failure shown") << "EXP(1000)" << "!浮点运算溢出。";
    QTest::newRow("typical sum") << "19,360+16,452*3-1/3" << "19,360+16,452*3-1/3 = 68715.6666666667";
    // A well-formed expression that cannot be computed reports why instead
    // of computing a fragment of it.
    QTest::newRow("division by zero") << "1/0" << "!表达式错误: 除数不能为零。";
    QTest::newRow("continued division by zero") << "1+2=1/0" << "!表达式错误: 除数不能为零。";
    QTest::newRow("division by zero before equals") << "1/0=" << "!表达式错误: 除数不能为零。";
    QTest::newRow("division by zero after a name") << "x=1/0" << "!表达式错误: 除数不能为零。";
    QTest::newRow("literal out of range") << "1E5000" << "!表达式错误: 十进制指数超出范围。";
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
    QTest::newRow("words between part and a failure") << "买菜 12+3 元, 1/0" << "买菜 12+3 元, 1/0 = 15";
    // A line that already carries a result is left alone, whatever it holds.
    QTest::newRow("result after words") << "文本 123+456= 579" << "文本 123+456= 579";
    QTest::newRow("result after a label") << "sum 1+2 = 3" << "sum 1+2 = 3";
    QTest::newRow("assignment-like") << "x=5" << "x=5";
    QTest::newRow("result then blanks") << "1+2 = 3  " << "1+2 = 3  ";
    QTest::newRow("words with a syntax error elsewhere") << "total: 5*4" << "total: 5*4 = 20";
    // The line's own mathematical error is known before any part of it is
    // searched for, and it is the one reported.
    QTest::newRow("product over the digit limit")
        << QString(1000, QLatin1Char('7')) + QLatin1Char('*') + QString(1000, QLatin1Char('3'))
        << "!表达式错误: 十进制运算超过 1024 位精度限制。";
    QTest::newRow("line's own error before a part's failure") << "1/0+EXP(1000)" << "!表达式错误: 除数不能为零。";
    QTest::newRow("failing sum among words") << "x 1/0+1+1+1" << "!表达式错误: 除数不能为零。";
}

namespace {

// Runs the calculator on a line and compares what it did with the line
// expected after it: "!" and a message for an error, the line itself when
// nothing is written.
void CheckLine(const QString &before, const QString &after, TCalculatorAction &a)
{
    TExprParser parser;
    a = ProcessCalculatorText(parser, before);
    if (after.startsWith(QLatin1Char('!'))) {
        QCOMPARE(a.Kind, TCalculatorAction::caError);
        QCOMPARE(a.ErrorMessage, after.mid(1));
        return;
    }
    if (after == before) {
        QCOMPARE(a.Kind, TCalculatorAction::caNothing);
        return;
    }
    QCOMPARE(a.Kind, TCalculatorAction::caInsert);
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
    QCOMPARE(a.Kind, TCalculatorAction::caInsert);
    QCOMPARE(a.Select, select);
    QCOMPARE(a.SelStart, start);
    QCOMPARE(a.SelLength, length);
}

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
}

void TestCalculator::carriesResult()
{
    QFETCH(QString, line);
    QFETCH(bool, carries);
    QCOMPARE(CarriesCalculatorResult(line), carries);
}

void TestCalculator::sharedParser()
{
    const TCalculatorAction a = ProcessCalculatorText(CalculatorParser(), QStringLiteral("2*3"));
    QCOMPARE(a.InsertText, QStringLiteral(" = 6"));
}

// The spans tried around a dug-out part are taken longest first without
// listing every pair; they must be the ones a full sort of all pairs gives,
// in the same order, up to the limit.
void TestCalculator::wideningSpansLongestFirst()
{
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        const int n = 2 + int(rng() % 60);
        std::vector<int> depth(size_t(n) + 1, 0);
        for (int k = 0; k < n; ++k)
            depth[size_t(k) + 1] = depth[size_t(k)] + int(rng() % 3) - 1;
        const int ps = int(rng() % unsigned(n));
        const int pe = ps + int(rng() % unsigned(n - ps));
        std::vector<int> starts, ends;
        for (int k = 0; k < ps; ++k)
            if (rng() % 2)
                starts.push_back(k);
        starts.push_back(ps);
        ends.push_back(pe);
        for (int k = pe + 1; k < n; ++k)
            if (rng() % 2)
                ends.push_back(k);
        const int limit = 1 + int(rng() % 40);

        std::vector<TLineSpan> all;
        for (int st : starts)
            for (int e : ends)
                if ((st != ps || e != pe) && depth[size_t(e) + 1] == depth[size_t(st)])
                    all.push_back({st, e});
        std::stable_sort(all.begin(), all.end(),
                         [](const TLineSpan &a, const TLineSpan &b) { return a.End - a.Start > b.End - b.Start; });
        if (all.size() > size_t(limit))
            all.resize(size_t(limit));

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
    QTest::newRow("eggs") << "鸡蛋 12.5×2" << "鸡蛋 12.5×2 = 25" << 3 << 6;
    QTest::newRow("electricity") << "电费 3÷4" << "电费 3÷4 = 0.75" << 3 << 3;
    QTest::newRow("brackets of an input method") << "（2+3）*4" << "（2+3）*4 = 20" << -1 << 0;
    QTest::newRow("power") << "2^10" << "2^10 = 1024" << -1 << 0;
    QTest::newRow("per cent") << "100*15%" << "100*15% = 15" << -1 << 0;
    QTest::newRow("discount among words") << "打折 100*15%" << "打折 100*15% = 15" << 3 << 7;
    QTest::newRow("full-width sum among words") << "金额 （1+2）×3 元" << "金额 （1+2）×3 元 = 9" << 3 << 7;
    QTest::newRow("full-width digits") << "１２＋３４" << "１２＋３４ = 46" << -1 << 0;
    QTest::newRow("full-width trailing equals") << "1+2＝" << "1+2＝ 3" << -1 << 0;
    QTest::newRow("full-width equals continued") << "1+2＝3×2" << "1+2＝3×2=6" << -1 << 0;
    QTest::newRow("no extra space after an ideographic space") << QStringLiteral("1+2\u3000")
                                                               << QStringLiteral("1+2\u3000= 3") << -1 << 0;
    QTest::newRow("quoted forms kept") << "'１×２'" << "'１×２' = '１×２'" << -1 << 0;
    QTest::newRow("power over the digit limit") << "2^5000" << "!表达式错误: 十进制运算超过 1024 位精度限制。" << -1 << 0;
    QTest::newRow("division sign by zero among words") << "价格 10÷0 元" << "!表达式错误: 除数不能为零。" << -1 << 0;
    QTest::newRow("power over the digit limit among words") << "面积 1E600^2 元" << "!表达式错误: 十进制运算超过 1024 位精度限制。" << -1 << 0;
    QTest::newRow("per cent of a division by zero among words") << "利率 (1/0)% 左右" << "!表达式错误: 除数不能为零。" << -1 << 0;
    QTest::newRow("result after full-width equals") << "1+2 ＝ 3" << "1+2 ＝ 3" << -1 << 0;
    QTest::newRow("result after ideographic spaces") << QStringLiteral("2^10\u3000=\u30001024\u3000")
                                                     << QStringLiteral("2^10\u3000=\u30001024\u3000") << -1 << 0;
}

void TestCalculator::typedForms()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    TCalculatorAction a;
    CheckLine(before, after, a);
    if (QTest::currentTestFailed() || a.Kind != TCalculatorAction::caInsert)
        return;
    QCOMPARE(a.Select, selStart >= 0);
    if (a.Select) {
        QCOMPARE(a.SelStart, selStart);
        QCOMPARE(a.SelLength, selLength);
    }
}

QTEST_GUILESS_MAIN(TestCalculator)
#include "tst_Calculator.moc"
