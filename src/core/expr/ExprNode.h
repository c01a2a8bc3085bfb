#pragma once

#include "ExprRational.h"
#include "ExprTypes.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class TExprNodes;
class TExprParser;

// One node of an expression tree: a constant, a function call or an
// operator, with the value it holds once evaluated.
class TExprNode {
public:
    explicit TExprNode(TExprNodes *owner) : FExprNodes(owner) {}

    // Evaluates the subtree, operands first. Runs without recursion so that
    // long operator chains cannot exhaust the stack.
    void Evaluate(TStrCompOptions options);
    static void EvaluateOperator(TExprNode *resultNode, TExprOperator exprOperator, TExprNode *leftNode,
                                 TExprNode *rightNode, const std::vector<TExprNode *> &argNodes,
                                 TStrCompOptions options);
    static void EvaluateFunction(TExprNode *resultNode, TExprFuncType funcType,
                                 const std::vector<TExprNode *> &argNodes);

    bool IsExactNumber() const;
    bool IsIntegerType() const { return FDataType == dtInteger; }
    bool IsFloatType() const { return FDataType == dtFloat; }
    bool IsStringType() const { return FDataType == dtString; }
    bool IsBooleanType() const { return FDataType == dtBoolean; }
    bool IsDateTimeType() const { return FDataType == dtDateTime; }
    bool IsNumericType() const { return FDataType == dtInteger || FDataType == dtFloat; }

    double GetNumericValue() const;
    bool TryGetNumber(TExprRational &value) const;
    double GetDateTimeValue() const;
    void SetExactValue(const TExprRational &value, bool approximate);
    void SetNumbericValue(TExprDataType dataType, double value);
    void SetNumbericValue(TExprDataType dataType, qint64 value);
    void SetDateTimeValue(double value);
    void SetStringValue(const QString &value);
    void SetBooleanValue(bool value);

    QVariant AsValue() const;
    QString AsValueString() const;
    QString AsDisplayString() const;

    // Value storage; which field holds the value depends on FDataType.
    QString StringValue() const { return FString; }
    qint64 IntegerValue() const { return FInteger; }
    double FloatValue() const { return FFloat; }
    bool BooleanValue() const { return FBoolean; }

    TExprNodes *FExprNodes;
    TExprNodeKind FKind = nkConstant;
    TExprOperator FOperator = eoUnknown;
    TExprFuncType FFuncType = efUnknown;
    QString FSymbol;
    TExprDataType FDataType = dtUnknown;
    // The type the parser gave the node; evaluating may narrow FDataType
    // (ABS of an integer is an integer), the parser's checks read this one.
    TExprDataType FParsedType = dtUnknown;
    TExprRational FExactValue;
    bool FApproximate = false;
    TExprNode *FLeft = nullptr;
    TExprNode *FRight = nullptr;
    std::vector<TExprNode *> FArgs;

private:
    QString FString;
    qint64 FInteger = 0;
    double FFloat = 0;   // float value, or the day count of a date-time
    bool FBoolean = false;
};

// Owns every node of one parse.
class TExprNodes {
public:
    explicit TExprNodes(TExprParser *parser) : FExprParser(parser) {}
    void Clear();
    TExprNode *NewNode(TExprNodeKind nodeKind, TExprDataType dataType, TExprOperator exprOperator,
                       TExprNode *left, TExprNode *right);
    TExprNode *NewFuncNode(const QString &funcName);
    TExprNode *Root() const { return FRoot; }
    void SetRoot(TExprNode *root) { FRoot = root; }
    TExprParser *Parser() const { return FExprParser; }
    // Counts the characters of every text value made during one evaluation
    // and refuses more than the budget, so that no expression can exhaust
    // memory by piling up long texts.
    void ChargeText(qint64 length);

private:
    TExprParser *FExprParser;
    std::vector<std::unique_ptr<TExprNode>> FNodes;
    TExprNode *FRoot = nullptr;
    qint64 FTextCharged = 0;
};

// Helpers shared with the built-in functions.
namespace ExprNodeUtils {
// -1, 0, 1, or 2 when unordered.
int CompareNumbers(const TExprNode *a, const TExprNode *b, bool tolerant);
// The general 15-significant-digit form of a double ("1.4142135623731", "1E20").
QString FloatToGeneralText(double value);
// Text of a date-time day count: pattern as for FORMATDATETIME.
QString DateTimeText(double value, TExprFuncType funcType);
// Longest text the evaluator builds; longer results are refused.
constexpr qint64 MaxTextLength = 16777216;
// Characters of text all nodes of one evaluation may hold together.
constexpr qint64 MaxTextBudget = 4 * MaxTextLength;
[[noreturn]] void RaiseDomainError();
void CheckFiniteResult(double result, bool inputsFinite);
} // namespace ExprNodeUtils
