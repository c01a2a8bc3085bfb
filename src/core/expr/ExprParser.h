#pragma once

#include "ExprNode.h"
#include "ExprScanner.h"
#include "ExprTypes.h"

#include <QString>

#include <vector>

class TClock;

// Parses and evaluates one expression at a time and renders its result.
// A parser is reusable: every Execute replaces the previous tree. The result
// operations read the tree of the last successful Execute.
class TExprParser {
public:
    TExprParser();
    ~TExprParser();
    TExprParser(const TExprParser &) = delete;
    TExprParser &operator=(const TExprParser &) = delete;

    // Raises EExprException for every expression error; failures of the
    // floating-point unit and of conversions (EExprPlatformError) pass
    // through unchanged.
    void Execute(const QString &exprText);
    // Evaluates the text, or the text with its labels left out
    // (ExecuteLabelled), or the best computable part of it. exprStart is
    // 1-based. Raises the whole text's error when nothing can be computed.
    void ExecuteBestEffort(const QString &exprText, int &exprStart, int &exprLength, bool &extracted);
    // The attempts of ExecuteBestEffort before it searches for a part: the
    // continuation after the last standalone "=", the whole text, the text
    // before a trailing "=". True when one was computed (exprStart and
    // exprLength as ExecuteBestEffort gives them). mathError, when given,
    // receives the message of the first attempt that failed with a
    // mathematical error (code 4011).
    bool ExecuteDirect(const QString &exprText, int &exprStart, int &exprLength, QString *mathError = nullptr);
    // The text read with its labels left out (BlankLabels): "3 apples + 4
    // pears" is 3 + 4. Tries what ExecuteDirect tries on that text; true when
    // one computes and the text had labels at all. partStart (1-based) and
    // partLength then span what was computed, from its first character to
    // its last, labels between included. mathError as for ExecuteDirect.
    bool ExecuteLabelled(const QString &text, int &partStart, int &partLength, QString *mathError = nullptr);
    // The longest computable part of the text, the leftmost of equally long
    // ones (partStart 1-based); false when there is none. A failure that is
    // not an expression error ends the search and passes through.
    bool FindLongestPart(const QString &text, int &partStart, int &partLength);
    // The same by trying every candidate part in turn: slow, kept as the
    // plain statement of what FindLongestPart must find.
    bool FindLongestPartByTrial(const QString &text, int &partStart, int &partLength);
    QString GetResultAsString() const;
    QString GetResultForDisplay() const;

    TStrCompOptions StrCompOptions() const { return FStrCompOptions; }
    void SetStrCompOptions(TStrCompOptions options) { FStrCompOptions = options; }
    // The clock DATE, TIME and NOW read; the system clock unless set.
    const TClock &Clock() const { return *FClock; }
    void SetClock(const TClock *clock);

    // Rules on 1-based positions shared with the calculator command.
    static bool IsStandaloneEquals(const QString &text, int i);
    static void TrimRange(const QString &text, int &s, int &e);
    static bool HasOperatorOrParen(const QString &text);
    static bool CanStartExpression(QChar c);
    static bool CanEndExpression(QChar c);
    // Position of the last standalone "=" outside quoted strings, or 0.
    static int LastStandaloneEquals(const QString &text);
    // For each character of the text, whether it belongs to a quoted string,
    // quotes included. A quote opens a string only where one may begin (not
    // right after a letter or digit, as in "it's") and when its closing
    // quote follows; otherwise it is an ordinary character.
    static std::vector<bool> QuotedChars(const QString &text);
    // The text with every label replaced by blanks, positions kept: words
    // the expression language does not know (names other than functions,
    // True, False, AND, OR and NOT; runs of letters outside ASCII, such as
    // Chinese), with an apostrophe inside or after them, and currency signs.
    // Quoted strings, numbers and everything else stay as they are.
    static QString BlankLabels(const QString &text);

    // Deepest nesting of parentheses and function calls accepted.
    static constexpr int MaxNestingDepth = 256;

private:
    // Result of parsing a part of a text as a trial (TryPart).
    enum TTrial { ttSucceeded, ttFailed, ttOtherFailure };

    void Parse(const QString &text);
    // Parses the scanner's text; false (in a trial only) for text left over.
    bool ParseSource();
    // Parses text[first..last] and evaluates every operation as soon as it
    // is complete, so that a failure stops the trial where it occurs. On
    // ttFailed, failBound is the first index from which every end of a part
    // starting at first (up to last) fails with an expression error too.
    // ttOtherFailure: some failure that is not an expression error; the
    // caller repeats the attempt the ordinary way.
    TTrial TryPart(const QString &text, int first, int last, int &failBound);
    void SetFailBound(int bound);
    void CompleteOperator(TExprNode *node, void (TExprParser::*checkTypes)(TExprNode *));
    TExprNode *ParseExpression();
    TExprNode *ParseOr();
    TExprNode *ParseAnd();
    TExprNode *ParseNot();
    TExprNode *ParseComparison();
    TExprNode *ParseAdditive();
    TExprNode *ParseTerm();
    TExprNode *ParsePower();
    TExprNode *ParseFactor();
    TExprNode *ParseFunctionCall();
    // Checks the argument types of a complete call and, in a trial,
    // evaluates it.
    void CompleteFunction(TExprNode *node);
    // Nodes the operators "^", "%" (per cent) and a detached minus sign
    // stand for: POWER(base, exponent), operand / 100, 0 - operand.
    TExprNode *NewPower(TExprNode *base, TExprNode *exponent);
    TExprNode *NewPercent(TExprNode *operand);
    TExprNode *NewNegation(TExprNode *operand);
    TExprNode *NewIntegerConstant(qint64 value);
    TExprNode *NewArithmetic(TExprOperator op, TExprNode *left, TExprNode *right);
    TExprNode *ReadNumberLiteral();
    void CheckArithmeticTypes(TExprNode *node);
    void CheckBooleanTypes(TExprNode *node);
    void CheckComparisonTypes(TExprNode *node);
    void CheckFunctionTypes(TExprNode *node);
    void EvaluateRoot();
    bool TryExecute(const QString &text);
    bool TryExecute(const QString &text, QString *mathError);
    [[noreturn]] void SyntaxError(int code, const QString &format);

    TExprScanner FScanner;
    TExprNodes FExprNodes;
    TStrCompOptions FStrCompOptions = 0;
    bool FAllowThousands = true;
    int FNumberLiteralCount = 0;
    int FThousandsLiteralCount = 0;
    int FDepth = 0;
    const TClock *FClock;
    // Trial state: whether a trial runs, its last index, how many enclosing
    // AND/OR operands are skipped, where the last failure reaches, and the
    // parentheses and calls open.
    bool FTrial = false;
    int FTrialLast = 0;
    int FSkipEval = 0;
    int FFailBound = 0;
    std::vector<int> FOpenStarts;
};

// Inserts "," between groups of three integer digits of a plain number
// text with more than three integer digits; any other text is unchanged.
QString GroupThousands(const QString &text);
