/*
 * Declares plain enumerations for expression node kinds, operators, value data types, a
 * string-comparison flag and built-in function identifiers.
 */
#pragma once

// Enumerations shared by the parser, its nodes and the built-in functions.

enum TExprNodeKind { nkConstant, nkFunction, nkOperator };

enum TExprOperator {
    // eoUnknown comes first and so has value zero: a zero-initialised operator reads as unknown.
    eoUnknown,
    eoEQ,
    eoNE,
    eoGE,
    eoLE,
    eoGT,
    eoLT,
    eoNot,
    eoAnd,
    eoOr,
    eoAdd,
    eoSub,
    eoMul,
    eoDiv,
    eoMod,
};

enum TExprDataType { dtUnknown, dtString, dtInteger, dtFloat, dtBoolean, dtDateTime };

// Its value 1 serves as one bit in the unsigned TStrCompOptions set, so options are combined and
// tested bitwise.
enum TStrCompOption { scCaseInsensitive = 1 };
using TStrCompOptions = unsigned;  // set of TStrCompOption

enum TExprFuncType {
    efUnknown,
    efUpper,
    efLower,
    efSubStr,
    efTrim,
    efTrimLeft,
    efTrimRight,
    efAscii,
    efChar,
    efLeft,
    efRight,
    efLen,
    efChars,
    efCrLf,
    efDate,
    efTime,
    efNow,
    efAbs,
    efPi,
    efRound,
    efPower,
    efSqrt,
    efFloor,
    efTrunc,
    efGuid,
    efMin,
    efMax,
    efSin,
    efCos,
    efTan,
    efLn,
    efLog10,
    efExp,
    efRandom,
    efFormat,
    efFormatDateTime,
};
