#pragma once

#include "ExprNode.h"
#include "ExprScanner.h"
#include "ExprTypes.h"

#include <QString>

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
    // Evaluates the text or the best computable part of it. exprStart is
    // 1-based. Raises the whole text's error when nothing can be computed.
    void ExecuteBestEffort(const QString &exprText, int &exprStart, int &exprLength, bool &extracted);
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
    // Position of the last standalone "=", or 0.
    static int LastStandaloneEquals(const QString &text);

    // Deepest nesting of parentheses and function calls accepted.
    static constexpr int MaxNestingDepth = 256;

private:
    void Parse(const QString &text);
    TExprNode *ParseExpression();
    TExprNode *ParseOr();
    TExprNode *ParseAnd();
    TExprNode *ParseNot();
    TExprNode *ParseComparison();
    TExprNode *ParseAdditive();
    TExprNode *ParseTerm();
    TExprNode *ParseFactor();
    TExprNode *ParseFunctionCall();
    TExprNode *ReadNumberLiteral();
    void CheckEnd();
    void CheckArithmeticTypes(TExprNode *node);
    void CheckBooleanTypes(TExprNode *node);
    void CheckComparisonTypes(TExprNode *node);
    void CheckFunctionTypes(TExprNode *node);
    void EvaluateRoot();
    bool TryExecute(const QString &text);
    [[noreturn]] void SyntaxError(int code, const QString &format);

    TExprScanner FScanner;
    TExprNodes FExprNodes;
    TStrCompOptions FStrCompOptions = 0;
    bool FAllowThousands = true;
    int FNumberLiteralCount = 0;
    int FThousandsLiteralCount = 0;
    int FDepth = 0;
    const TClock *FClock;
};

// Inserts "," between groups of three integer digits of a plain number
// text with more than three integer digits; any other text is unchanged.
QString GroupThousands(const QString &text);
