/*
 * Tests the expression scanner by stepping it token by token over short texts and comparing a
 * compact rendering of the stream. It also checks the error code and message thrown on bad input,
 * and a few scanner queries and free predicates. Tokens turns a whole text into one string, so
 * each data row states a full stream; the plain and typed tables share it, and typedFormErrors
 * reuses errors over its own table. Every test calls SetSourceText before GetNextToken, then reads
 * Token and TokenString after each step.
 */
#include "expr/ExprException.h"
#include "expr/ExprScanner.h"

#include <QtTest>

namespace {

// The token stream of a text, written compactly: numbers as N(text), names
// as S(text), strings as T(text), other tokens by their spelling.
QString Tokens(const QString &text)
{
    // A fresh scanner per call, so nothing read from an earlier row's text carries over.
    TExprScanner scanner;
    scanner.SetSourceText(text);
    QStringList out;
    for (;;) {
        // The loop ends only at etEnd; a scanner error leaves Tokens as an exception, which
        // errors() relies on.
        scanner.GetNextToken();
        switch (scanner.Token()) {
        case etEnd: return out.join(QLatin1Char(' '));
        case etNumber: {
            QString literal;
            // Tried after every number: when it succeeds, literal holds the digits without commas
            // and the commas and groups after it do not appear as tokens, e.g. "19,360" gives
            // N(19360). Otherwise the plain token text is shown, so "1,23" gives N(1) , N(23).
            if (scanner.TryExtendThousandsLiteral(literal))
                out << QStringLiteral("N(%1)").arg(literal);
            else
                out << QStringLiteral("N(%1)").arg(scanner.TokenString());
            break;
        }
        case etSymbol: out << QStringLiteral("S(%1)").arg(scanner.TokenString()); break;
        case etString: out << QStringLiteral("T(%1)").arg(scanner.TokenString()); break;
        case etLParen: out << "("; break;
        case etRParen: out << ")"; break;
        case etEQ: out << "="; break;
        case etNE: out << "<>"; break;
        case etGE: out << ">="; break;
        case etLE: out << "<="; break;
        case etGT: out << ">"; break;
        case etLT: out << "<"; break;
        case etAdd: out << "+"; break;
        case etSub: out << "-"; break;
        case etMul: out << "*"; break;
        case etDiv: out << "/"; break;
        case etMod: out << "%"; break;
        // Printed as "pct" so a per cent sign can be told apart from etMod's "%".
        case etPercent: out << "pct"; break;
        case etPow: out << "^"; break;
        case etComma: out << ","; break;
        // Any kind not listed shows as "?", so an unexpected token fails the comparison instead of
        // vanishing.
        default: out << "?"; break;
        }
    }
}

} // namespace

class TestExprScanner : public QObject {
    Q_OBJECT
private slots:
    void tokens_data();
    void tokens();
    void errors_data();
    void errors();
    void newTextForgetsPreviousToken();
    void peekChangesNothing();
    void displayString();
    void predicates();
    void typedForms_data();
    void typedForms();
    void typedFormErrors_data();
    void typedFormErrors();
    void percentLooksAhead_data();
    void percentLooksAhead();
};

void TestExprScanner::tokens_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tokens");
    // A minus after an operand (number, name, string, closing parenthesis) is subtraction; after
    // an operator or "(" it begins a signed number.
    QTest::newRow("minus after number is subtraction") << "1-2" << "N(1) - N(2)";
    QTest::newRow("minus after operator is a sign") << "1--2" << "N(1) - N(-2)";
    QTest::newRow("sign after multiplication") << "2*-3" << "N(2) * N(-3)";
    QTest::newRow("sign after parenthesis") << "(-5)" << "( N(-5) )";
    QTest::newRow("minus after name") << "a-1" << "S(a) - N(1)";
    QTest::newRow("minus after string") << "'a'-1" << "T(a) - N(1)";
    QTest::newRow("two-character operators") << "a<>b<=c>=d" << "S(a) <> S(b) <= S(c) >= S(d)";
    QTest::newRow("one-character comparisons") << "a<b>c" << "S(a) < S(b) > S(c)";
    // Only "<>", "<=" and ">=" pair up; "=<" stays two tokens.
    QTest::newRow("equals then less") << "a=<b" << "S(a) = < S(b)";
    QTest::newRow("doubled single quote") << "'I''m OK'" << "T(I'm OK)";
    QTest::newRow("empty double-quoted") << "\"\"" << "T()";
    QTest::newRow("doubled double quote") << "\"say \"\"hi\"\"\"" << "T(say \"hi\")";
    QTest::newRow("other quote inside") << "\"it's\"" << "T(it's)";
    // The exponent may carry a sign and a trailing dot is allowed; a leading dot is accepted after
    // a sign ("-.5"), while a bare ".5" is an error in errors_data.
    QTest::newRow("exponent forms") << "1e5 1E+5 2.5e-3 5. (-.5)" << "N(1e5) N(1E+5) N(2.5e-3) N(5.) ( N(-.5) )";
    QTest::newRow("name with digits") << "LOG10(_x)" << "S(LOG10) ( S(_x) )";
    // Digits followed by letters split into a number and a name.
    QTest::newRow("number then name") << "1abc" << "N(1) S(abc)";
    QTest::newRow("thousands") << "19,360" << "N(19360)";
    QTest::newRow("negative thousands") << "-19,360" << "N(-19360)";
    QTest::newRow("thousands with fraction") << "1,234,567.89" << "N(1234567.89)";
    QTest::newRow("thousands with exponent") << "1,234E3" << "N(1234E3)";
    // The first group may be any length, each later group must be exactly three digits, and one
    // bad group leaves every comma a separator.
    QTest::newRow("long first group") << "12345,678" << "N(12345678)";
    QTest::newRow("short group stays a comma") << "1,23" << "N(1) , N(23)";
    QTest::newRow("long group stays a comma") << "1,2345" << "N(1) , N(2345)";
    QTest::newRow("one bad group spoils all") << "12,345,67" << "N(12) , N(345) , N(67)";
    QTest::newRow("space after comma") << "19, 360" << "N(19) , N(360)";
    // A number that already has a fraction is not extended by a comma.
    QTest::newRow("fraction is not extended") << "1.5,000" << "N(1.5) , N(000)";
    // Tabs, line breaks and control characters are skipped like blanks.
    QTest::newRow("blanks and control characters") << "\t1\r\n+\x01 2" << "N(1) + N(2)";
    // Scanning stops at NUL, so the "&" after it, an error elsewhere, is never read.
    QTest::newRow("NUL ends the text") << QString("1+2") + QChar(0) + "&" << "N(1) + N(2)";
}

void TestExprScanner::tokens()
{
    QFETCH(QString, text);
    QFETCH(QString, tokens);
    QCOMPARE(Tokens(text), tokens);
}

void TestExprScanner::errors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // The rows expecting 4000 are malformed numbers, and the message quotes the whole run of
    // number characters. The 4001 rows quote a single bad character, and the 4003 rows are strings
    // left open.
    QTest::newRow("two dots") << "1.2.3" << 4000 << "表达式错误: 数字格式不正确：\"1.2.3\"。";
    QTest::newRow("exponent without digits") << "2E" << 4000 << "表达式错误: 数字格式不正确：\"2E\"。";
    QTest::newRow("exponent sign without digits") << "2E+" << 4000 << "表达式错误: 数字格式不正确：\"2E+\"。";
    QTest::newRow("two exponents") << "1e5e" << 4000 << "表达式错误: 数字格式不正确：\"1e5e\"。";
    // A minus in sign position begins a number, so one followed by neither a digit nor a point is
    // reported as the malformed number "-".
    QTest::newRow("lone minus") << "- 5" << 4000 << "表达式错误: 数字格式不正确：\"-\"。";
    QTest::newRow("minus before parenthesis") << "-(1)" << 4000 << "表达式错误: 数字格式不正确：\"-\"。";
    QTest::newRow("bad thousands tail") << "19,360.5.1" << 4000
                                        << "表达式错误: 数字格式不正确：\"19,360.5.1\"。";
    QTest::newRow("leading dot") << ".5" << 4001 << "表达式错误: 表达式中出现不正确的字符 '.'。";
    QTest::newRow("ampersand") << "1 & 2" << 4001 << "表达式错误: 表达式中出现不正确的字符 '&'。";
    QTest::newRow("Chinese character") << "1+二" << 4001 << "表达式错误: 表达式中出现不正确的字符 '二'。";
    QTest::newRow("unterminated single") << "'abc" << 4003 << "表达式错误: 字符串缺少终结符。";
    // The final two quotes read as one escaped quote, leaving the string unterminated.
    QTest::newRow("unterminated after doubled quote") << "'ab''" << 4003 << "表达式错误: 字符串缺少终结符。";
    QTest::newRow("NUL inside a string") << QString("'ab") + QChar(0) + "'" << 4003
                                         << "表达式错误: 字符串缺少终结符。";
}

void TestExprScanner::errors()
{
    QFETCH(QString, text);
    QFETCH(int, code);
    QFETCH(QString, message);
    try {
        Tokens(text);
        // Reached only when Tokens finished without throwing, which fails the row.
        QFAIL("no error");
    } catch (const EExprException &e) {
        QCOMPARE(e.ErrorCode(), code);
        QCOMPARE(e.Message(), message);
    }
}

void TestExprScanner::newTextForgetsPreviousToken()
{
    TExprScanner scanner;
    scanner.SetSourceText(QStringLiteral("1"));
    scanner.GetNextToken();
    QCOMPARE(scanner.Token(), etNumber);
    // The new text's "-" is read as a sign, so the etNumber from the previous text does not count
    // as a preceding operand.
    scanner.SetSourceText(QStringLiteral("-5"));
    scanner.GetNextToken();
    QCOMPARE(scanner.Token(), etNumber);
    QCOMPARE(scanner.TokenString(), QStringLiteral("-5"));
}

void TestExprScanner::peekChangesNothing()
{
    TExprScanner scanner;
    scanner.SetSourceText(QStringLiteral("abc ( 1"));
    scanner.GetNextToken();
    TExprToken next;
    QString text;
    // Fills next and text with the following token, while Token and TokenString keep describing
    // the current one.
    scanner.PeekNextToken(next, text);
    QCOMPARE(next, etLParen);
    QCOMPARE(scanner.Token(), etSymbol);
    QCOMPARE(scanner.TokenString(), QStringLiteral("abc"));
    // The match ignores case but must cover the whole name: "ABC" matches "abc", "AB" does not.
    QVERIFY(scanner.TokenSymbolIs(QStringLiteral("ABC")));
    QVERIFY(!scanner.TokenSymbolIs(QStringLiteral("AB")));
    scanner.GetNextToken();
    QCOMPARE(scanner.Token(), etLParen);
    scanner.GetNextToken();
    scanner.GetNextToken();
    QCOMPARE(scanner.Token(), etEnd);
    // Asking again at the end stays at etEnd.
    scanner.GetNextToken();
    QCOMPARE(scanner.Token(), etEnd);
}

void TestExprScanner::displayString()
{
    TExprScanner scanner;
    scanner.SetSourceText(QStringLiteral("1+"));
    scanner.GetNextToken();
    // The token's source text in single quotes. At the end it is the whole text ("'1+'"), and a
    // string token keeps its quotes.
    QCOMPARE(scanner.GetTokenDisplayStr(), QStringLiteral("'1'"));
    scanner.GetNextToken();
    scanner.GetNextToken();
    QCOMPARE(scanner.Token(), etEnd);
    QCOMPARE(scanner.GetTokenDisplayStr(), QStringLiteral("'1+'"));
    scanner.SetSourceText(QStringLiteral(" \"ab\" abc"));
    scanner.GetNextToken();
    QCOMPARE(scanner.GetTokenDisplayStr(), QStringLiteral("'\"ab\"'"));
    scanner.GetNextToken();
    QCOMPARE(scanner.GetTokenDisplayStr(), QStringLiteral("'abc'"));
}

void TestExprScanner::predicates()
{
    // A whole signed number with an exponent passes; text starting with "E" or holding an operator
    // fails.
    QVERIFY(IsNumberText(QStringLiteral("-1.5E-3")));
    QVERIFY(!IsNumberText(QStringLiteral("E5")));
    QVERIFY(!IsNumberText(QStringLiteral("1-2")));
    QVERIFY(IsPlainIntegerText(QStringLiteral("-12")));
    QVERIFY(!IsPlainIntegerText(QStringLiteral("-")));
    QVERIFY(!IsPlainIntegerText(QStringLiteral("1.0")));
    // Over positions 0 to 4, "123," passes while "1234" does not; "12" over 0 to 2 fails too.
    QVERIFY(IsThreeDigitGroup(QStringLiteral("123,"), 0, 4));
    QVERIFY(!IsThreeDigitGroup(QStringLiteral("1234"), 0, 4));
    QVERIFY(!IsThreeDigitGroup(QStringLiteral("12"), 0, 2));
}

// The forms people type with a Chinese input method or from a calculator's
// keys read as their ASCII forms, outside quoted text; a "%" that no operand
// follows is a per cent sign, not a remainder.
void TestExprScanner::typedForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tokens");
    // Outside quotes, typed signs map to ASCII tokens: × to *, ÷ to /, full-width digits,
    // operators, comma and ideographic space to their plain forms.
    QTest::newRow("times and division signs") << "2×3÷4" << "N(2) * N(3) / N(4)";
    QTest::newRow("full-width digits and point") << "１２．５" << "N(12.5)";
    QTest::newRow("full-width operators and parentheses") << "（１＋２）＊３／４－５"
                                                          << "( N(1) + N(2) ) * N(3) / N(4) - N(5)";
    QTest::newRow("full-width minus begins a number") << "２＊－３" << "N(2) * N(-3)";
    QTest::newRow("full-width comparisons") << "a＜＞b＜＝c＞d＝e" << "S(a) <> S(b) <= S(c) > S(d) = S(e)";
    QTest::newRow("full-width thousands") << "１９，３６０" << "N(19360)";
    QTest::newRow("full-width comma between arguments") << "MAX(1，2)" << "S(MAX) ( N(1) , N(2) )";
    QTest::newRow("ideographic space is a blank") << QStringLiteral("1\u3000+\u30002") << "N(1) + N(2)";
    // Inside quotes every full-width form is kept as typed.
    QTest::newRow("quoted text unchanged") << "'１＋２×３'" << "T(１＋２×３)";
    QTest::newRow("quoted ideographic space kept") << QStringLiteral("\"a\u3000b\"") << QStringLiteral("T(a\u3000b)");
    QTest::newRow("full-width digits in a name") << "LOG１０" << "S(LOG10)";
    // A minus after "^" is a sign, as after any operator.
    QTest::newRow("power") << "2^-3^4" << "N(2) ^ N(-3) ^ N(4)";
    // Per cent when the "%" is followed by the end, an operator, ")", "=", ",", the words AND or
    // or, or another "%".
    QTest::newRow("per cent at the end") << "15%" << "N(15) pct";
    QTest::newRow("full-width per cent") << "１５％" << "N(15) pct";
    QTest::newRow("per cent before an operator") << "15%+1" << "N(15) pct + N(1)";
    QTest::newRow("per cent before a closing parenthesis") << "(50%)" << "( N(50) pct )";
    QTest::newRow("per cent before equals") << "15%=0.15" << "N(15) pct = N(0.15)";
    QTest::newRow("per cent before a comma") << "15%,1" << "N(15) pct , N(1)";
    QTest::newRow("per cent then a spaced minus") << "50% - 10%" << "N(50) pct - N(10) pct";
    QTest::newRow("per cent before AND") << "50% AND" << "N(50) pct S(AND)";
    QTest::newRow("per cent before or") << "50% or" << "N(50) pct S(or)";
    QTest::newRow("per cent twice") << "15%%" << "N(15) pct pct";
    // Remainder when followed by a number (also signed or starting with a point), "(", a name, or
    // a string; "ANDY" is a name, not the keyword.
    QTest::newRow("remainder before a number") << "7%3" << "N(7) % N(3)";
    QTest::newRow("remainder before a spaced number") << "7 % 3" << "N(7) % N(3)";
    QTest::newRow("remainder before a negative number") << "7%-3" << "N(7) % N(-3)";
    QTest::newRow("remainder before a point") << "7%-.5" << "N(7) % N(-.5)";
    QTest::newRow("remainder before a parenthesis") << "7%(3)" << "N(7) % ( N(3) )";
    QTest::newRow("remainder before a call") << "7%ABS(3)" << "N(7) % S(ABS) ( N(3) )";
    QTest::newRow("remainder before a string") << "7%'a'" << "N(7) % T(a)";
    QTest::newRow("remainder before a name that begins with AND") << "7%ANDY" << "N(7) % S(ANDY)";
}

void TestExprScanner::typedForms()
{
    QFETCH(QString, text);
    QFETCH(QString, tokens);
    QCOMPARE(Tokens(text), tokens);
}

// Errors show the text as it was typed.
void TestExprScanner::typedFormErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // The messages quote the full-width text, not its ASCII reading.
    QTest::newRow("full-width malformed number") << "１．２．３" << 4000 << "表达式错误: 数字格式不正确：\"１．２．３\"。";
    QTest::newRow("full-width malformed thousands") << "１９，３６０．５．１" << 4000
                                                    << "表达式错误: 数字格式不正确：\"１９，３６０．５．１\"。";
    QTest::newRow("full-width minus before a parenthesis") << "－（1）" << 4000 << "表达式错误: 数字格式不正确：\"－\"。";
    // The full-width caret is not mapped, so it is a bad character, shown as typed.
    QTest::newRow("full-width caret is no operator") << "2＾3" << 4001 << "表达式错误: 表达式中出现不正确的字符 '＾'。";
}

// The same check as for the plain forms, over the table of typed forms.
void TestExprScanner::typedFormErrors()
{
    // QFETCH reads the current row of this slot's own table, so errors() checks the typed-form
    // rows.
    errors();
}

// Whether a "%" is a remainder depends on what follows it; a text cut
// before that may read it otherwise, and the scanner says how far it
// looked (the search for a computable part relies on it).
void TestExprScanner::percentLooksAhead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("reach");
    // Reach is a position in the text, or -1 when the end or an operator settled it. In "15 %  3",
    // 6 is the "3"; in "15%-3", 4 is the digit after the minus; 5 and 6 are the last letters of
    // "abc" and "AND".
    QTest::newRow("per cent at the end") << "15%" << -1;
    QTest::newRow("per cent before an operator") << "15% + 1" << -1;
    QTest::newRow("remainder: the number") << "15 %  3" << 6;
    QTest::newRow("remainder: the digit after the minus") << "15%-3" << 4;
    QTest::newRow("remainder: the whole name") << "15%abc" << 5;
    QTest::newRow("per cent: the whole keyword") << "15% AND" << 6;
}

void TestExprScanner::percentLooksAhead()
{
    QFETCH(QString, text);
    QFETCH(int, reach);
    TExprScanner scanner;
    scanner.SetSourceText(text);
    // The first call reads the number, the second the "%" whose kind needed the look ahead.
    scanner.GetNextToken();
    scanner.GetNextToken();
    QVERIFY(scanner.Token() == etMod || scanner.Token() == etPercent);
    QCOMPARE(scanner.LookaheadReach(), reach);
}

QTEST_GUILESS_MAIN(TestExprScanner)
#include "tst_ExprScanner.moc"
