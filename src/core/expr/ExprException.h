#pragma once

#include "Exception.h"

// An error of the expression language. The message always reads
// "表达式错误: " followed by the detail; the code tells callers what kind of
// error it was (4000 to 4011).
class EExprException : public EJotterlyException {
public:
    EExprException(int errorCode, const QString &message)
        : EJotterlyException(message), FErrorCode(errorCode) {}
    int ErrorCode() const noexcept { return FErrorCode; }

private:
    int FErrorCode;
};

// Expression error codes.
enum : int {
    ecBadNumber = 4000,
    ecBadCharacter = 4001,
    ecUnterminatedString = 4003,
    ecTrailingText = 4004,
    ecExpectedLParen = 4005,
    ecExpectedRParen = 4006,
    ecExpectedRParenOrComma = 4007,
    ecSyntax = 4008,
    ecTypeMismatch = 4009,
    ecArgumentCount = 4010,
    ecMath = 4011,
};

// Raises EExprException with the message "表达式错误: <detail>".
[[noreturn]] void RaiseExprError(int errorCode, const QString &detail);

// Failures of the floating-point unit and of conversions that are not
// expression errors: an overflow or undefined result of an approximate
// function, a text that is no date-time, a format directive that does not fit
// its argument. They pass through the evaluator unchanged.
class EExprPlatformError : public EJotterlyException {
public:
    using EJotterlyException::EJotterlyException;
};
