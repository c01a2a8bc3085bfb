#pragma once

#include "ExprFormatSettings.h"

#include <QString>
#include <QtGlobal>

#include <vector>

// One argument of FORMAT as the format language sees it.
struct TExprFormatArg {
    enum TKind { fkText, fkInteger, fkFloat, fkBoolean };
    TKind Kind = fkText;
    QString Text;
    qint64 Integer = 0;
    double Float = 0;
    bool Boolean = false;
};

// A date-time day count split into its parts (days since 1899-12-30; the
// fraction is the time of day).
struct TExprDateTimeParts {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, MilliSecond = 0;
    int DayOfWeek = 0;  // 1 = Sunday … 7 = Saturday
};

// Splits a day count; a value outside the years 1 … 9999 raises
// EExprPlatformError.
TExprDateTimeParts DecodeExprDateTime(double value);
// Day count of a calendar date and time of day.
double EncodeExprDateTime(int year, int month, int day, int hour, int minute, int second, int msec);

// FORMATDATETIME: writes value with the date-time pattern.
QString ExprFormatDateTime(const QString &pattern, double value, const TExprFormatSettings &settings);
// FORMAT: fills the directives of pattern from args. A directive that does
// not fit its argument, a missing argument or a malformed directive raises
// EExprPlatformError.
QString ExprFormat(const QString &pattern, const std::vector<TExprFormatArg> &args,
                   const TExprFormatSettings &settings);
// The general form of a double with the given significant digits: fixed
// when the integer part has at most that many digits and the magnitude is at
// least 0.0001, else scientific ("1.5E-5", "1E20").
QString FloatToGeneral(double value, int precision, const QString &decimalSeparator);
