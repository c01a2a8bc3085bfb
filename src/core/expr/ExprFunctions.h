#pragma once

#include "ExprTypes.h"

#include <QString>
#include <QtGlobal>

#include <vector>

class TExprNode;

// The built-in functions: names, parse-time checks and evaluation.
class TExprFunctions {
public:
    static QString GetFunctionName(TExprFuncType funcType);
    static TExprFuncType GetFunctionType(const QString &funcName);
    static bool FunctionExists(const QString &funcName);
    static TExprDataType GetFuncDataType(TExprFuncType funcType);
    // Raises 4010 for a wrong argument count, then 4009 for a wrong type.
    static void CheckTypeForFunction(TExprFuncType funcType, const std::vector<TExprNode *> &argNodes);
    static void EvaluateFunction(TExprNode *resultNode, TExprFuncType funcType,
                                 const std::vector<TExprNode *> &argNodes);

    // RANDOM's generator is seeded from the clock once; tests may reseed it.
    static void SetRandomSeed(quint64 seed);
};
