/*
 * Implements the text engines behind FORMAT and FORMATDATETIME, plus conversion between day counts
 * and calendar parts. DecodeExprDateTime turns a day count into calendar parts through QDate's
 * Julian day. FormatDateTimeImpl then writes those parts letter by letter, using the separators,
 * names and named patterns of TExprFormatSettings; named patterns recurse into the settings' own
 * patterns. ExprFormat walks a printf-like pattern and takes arguments in order, or from an
 * explicit index. It converts each argument by directive type through Digits, FixedText and
 * FloatToGeneral. Both writers throw EExprPlatformError on malformed input or when the text grows
 * past MaxFormattedLength.
 */
#include "ExprFormat.h"

#include "ExprException.h"

#include <QCoreApplication>
#include <QDate>

#include <cmath>
#include <cstdio>

namespace {

constexpr qint64 JulianDayOfZero = 2415019;   // 1899-12-30
constexpr qint64 MinDay = -693593;            // 0001-01-01
constexpr qint64 MaxDay = 2958465;            // 9999-12-31
// Upper bound on output length and on width and precision values. readNumber saturates at one
// above it, so that the later check in ExprFormat rejects oversized numbers before any padding is
// built.
constexpr int MaxFormattedLength = 16777216;

// Every FORMAT failure ends here with the whole pattern in the message: a missing argument, a
// wrong argument kind, an unknown type letter or an oversized width.
[[noreturn]] void FormatError(const QString &pattern)
{
    throw EExprPlatformError(QCoreApplication::translate("Expression", "格式“%1”无效或与参数不兼容。").arg(pattern));
}

// Pads to at least two digits, so 7 gives "07" while 123 stays "123".
QString Pad2(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// Decimal digits and exponent of |value| rounded to `digits` significant
// digits: value = 0.d1d2… × 10^(exponent+1).
void Digits(double value, int digits, QByteArray &mantissa, int &exponent)
{
    // "%.*e" with digits-1 decimals yields exactly `digits` significant digits; for example,
    // 1234.5 with 3 digits prints "1.23e+03", so the mantissa is "123" and the exponent 3. The
    // sign is dropped by fabs and the dot is skipped, so the mantissa holds only digits.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, std::fabs(value));
    const char *e = std::strchr(buf, 'e');
    mantissa.clear();
    for (const char *p = buf; p < e; ++p)
        if (*p >= '0' && *p <= '9')
            mantissa += *p;
    exponent = std::atoi(e + 1);
}

// Gives NaN and the infinities fixed text, so that no digit extraction is attempted on them.
QString NonFinite(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// Puts the separator before every position whose remaining digit count is a multiple of three. For
// "1234567" (n=7), separators go before i=1 (6 left) and i=4 (3 left), giving "1,234,567". Three
// digits or fewer pass through unchanged.
QString GroupDigits(const QString &intPart, const QString &separator)
{
    QString out;
    const int n = int(intPart.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += intPart[i];
    }
    return out;
}

// Fixed-point text of |value| with `decimals` digits, optionally grouped.
QString FixedText(double value, int decimals, bool grouped, const TExprFormatSettings &s)
{
    // QString::number with 'f' always uses '.', so the text is split there and rejoined with the
    // settings' decimal separator. The sign is removed here; callers put it back only when the
    // rounded text is not all zeros.
    QString text = QString::number(std::fabs(value), 'f', decimals);
    const int dot = text.indexOf(QLatin1Char('.'));
    QString intPart = dot < 0 ? text : text.left(dot);
    const QString frac = dot < 0 ? QString() : text.mid(dot + 1);
    if (grouped)
        intPart = GroupDigits(intPart, s.ThousandSeparator);
    return frac.isEmpty() ? intPart : intPart + s.DecimalSeparator + frac;
}

// True when every digit is '0', so that -0.001 at two decimals prints "0.00" rather than "-0.00";
// separators and other non-digits are ignored.
bool IsZeroText(const QString &digits)
{
    for (const QChar c : digits)
        if (c.isDigit() && c != QLatin1Char('0'))
            return false;
    return true;
}

} // namespace

QString FloatToGeneral(double value, int precision, const QString &decimalSeparator)
{
    if (!std::isfinite(value))
        return NonFinite(value);
    if (value == 0)
        return QStringLiteral("0");
    QByteArray m;
    int e;
    Digits(value, precision, m, e);
    // Trailing zeros of the rounded mantissa are removed, keeping at least one digit, so 2.50 at
    // precision 3 prints "2.5".
    while (m.size() > 1 && m.endsWith('0'))
        m.chop(1);
    QString out = value < 0 ? QStringLiteral("-") : QString();
    const QString digits = QString::fromLatin1(m);
    // Fixed notation is used when the exponent lies in -4 … precision-1. For 1234.5 at precision
    // 15, the mantissa is "12345" with e=3, giving "1234" + separator + "5". For 0.00015, e=-4
    // gives "0." + "000" + "15". For 1e20, e=20 is not below 15, so the result is "1E20".
    if (e < precision && e >= -4) {
        if (e >= 0) {
            if (digits.size() > e + 1)
                out += digits.left(e + 1) + decimalSeparator + digits.mid(e + 1);
            else
                out += digits + QString(e + 1 - digits.size(), QLatin1Char('0'));
        } else {
            out += QLatin1Char('0') + decimalSeparator + QString(-e - 1, QLatin1Char('0')) + digits;
        }
    } else {
        out += digits.left(1);
        if (digits.size() > 1)
            out += decimalSeparator + digits.mid(1);
        // The exponent is written bare, with no plus sign or zero padding, as in "1.5E-5".
        out += QLatin1Char('E') + QString::number(e);
    }
    return out;
}

// The integer part gives the day and the absolute fraction gives the time of day, so -1.25 is day
// -1 at 06:00. The range is checked loosely before the casts and exactly after rounding. Rounding
// to the nearest millisecond can reach a whole day, and that case moves into the next day count
// before the exact check.
TExprDateTimeParts DecodeExprDateTime(double value)
{
    if (!std::isfinite(value) || value < double(MinDay) - 1 || value > double(MaxDay) + 1)
        throw EExprPlatformError(QCoreApplication::translate("Expression", "日期时间值超出范围。"));
    qint64 days = qint64(std::trunc(value));
    qint64 ms = qint64(std::llround(std::fabs(value - double(days)) * 86400000.0));
    if (ms >= 86400000) {
        ms -= 86400000;
        ++days;
    }
    if (days < MinDay || days > MaxDay)
        throw EExprPlatformError(QCoreApplication::translate("Expression", "日期时间值超出范围。"));
    const QDate date = QDate::fromJulianDay(days + JulianDayOfZero);
    TExprDateTimeParts p;
    p.Year = date.year();
    p.Month = date.month();
    p.Day = date.day();
    // QDate numbers days from Monday 1 to Sunday 7; %7+1 maps Sunday (7) to 1 and Monday (1) to 2,
    // which is the 1 = Sunday convention of TExprDateTimeParts.
    p.DayOfWeek = date.dayOfWeek() % 7 + 1;
    p.Hour = int(ms / 3600000);
    p.Minute = int(ms / 60000 % 60);
    p.Second = int(ms / 1000 % 60);
    p.MilliSecond = int(ms % 1000);
    return p;
}

// Mirrors DecodeExprDateTime: for days before the zero date, the time is subtracted. Day -1 at
// 06:00 therefore encodes as -1.25, which decodes back through the absolute fraction.
double EncodeExprDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    const QDate date(year, month, day);
    const double days = double(date.toJulianDay() - JulianDayOfZero);
    const double time = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / 86400000.0;
    return days >= 0 ? days + time : days - time;
}

namespace {

// Scans the pattern once, consuming each run of one letter in either case and writing the matching
// part. Quoted text is copied verbatim, '/' and ':' become the settings' separators, and any other
// character is copied as is. Named formats recurse with depth+1, and any level deeper than 2
// returns empty text. A settings pattern that refers to itself therefore ends instead of recursing
// without limit.
QString FormatDateTimeImpl(const QString &pattern, const TExprDateTimeParts &p, const TExprFormatSettings &s,
                           int depth)
{
    QString out;
    if (depth > 2)
        return out;
    const QString lower = pattern.toLower();
    // A 12-hour clock is used when the pattern carries an am/pm marker.
    const bool twelveHour = lower.contains(QLatin1String("am/pm")) || lower.contains(QLatin1String("a/p"))
        || lower.contains(QLatin1String("ampm"));
    // An h run sets this and every other letter field clears it. In "h:mm" the ':' leaves it set,
    // so mm reads as minutes, while "mm" on its own or after a date field means the month.
    bool afterHour = false;
    const int n = int(pattern.size());
    int i = 0;
    // Consumes and counts consecutive occurrences of the letter in either case; "yyyy" returns 4.
    auto run = [&](QChar letter) {
        int count = 0;
        while (i < n && pattern[i].toLower() == letter) {
            ++i;
            ++count;
        }
        return count;
    };
    while (i < n) {
        const QChar c = pattern[i];
        const QChar l = c.toLower();
        // A quote with no closing partner takes the rest of the pattern as literal text.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int close = pattern.indexOf(c, i + 1);
            const int end = close < 0 ? n : close;
            out += pattern.mid(i + 1, end - i - 1);
            i = close < 0 ? n : close + 1;
            continue;
        }
        if (l == QLatin1Char('y')) {
            const int k = run(l);
            // One or two y's give the two-digit year and three or more the zero-padded four-digit
            // year; 2024 gives "24" or "2024".
            out += k <= 2 ? Pad2(p.Year % 100) : QStringLiteral("%1").arg(p.Year, 4, 10, QLatin1Char('0'));
            afterHour = false;
        } else if (l == QLatin1Char('m')) {
            const int k = run(l);
            if (afterHour && k <= 2) {
                out += k == 1 ? QString::number(p.Minute) : Pad2(p.Minute);
            } else if (k == 1) {
                out += QString::number(p.Month);
            } else if (k == 2) {
                out += Pad2(p.Month);
            } else {
                const QStringList &names = k == 3 ? s.ShortMonthNames : s.LongMonthNames;
                out += p.Month - 1 < names.size() ? names[p.Month - 1] : QString::number(p.Month);
            }
            afterHour = false;
        } else if (l == QLatin1Char('d')) {
            const int k = run(l);
            if (k == 1) {
                out += QString::number(p.Day);
            } else if (k == 2) {
                out += Pad2(p.Day);
            } else if (k <= 4) {
                const QStringList &names = k == 3 ? s.ShortDayNames : s.LongDayNames;
                out += p.DayOfWeek - 1 < names.size() ? names[p.DayOfWeek - 1] : QString::number(p.DayOfWeek);
            } else {
                out += FormatDateTimeImpl(k == 5 ? s.ShortDateFormat : s.LongDateFormat, p, s, depth + 1);
            }
            afterHour = false;
        } else if (l == QLatin1Char('h')) {
            const int k = run(l);
            int hour = p.Hour;
            // An am/pm marker anywhere in the pattern switches to 1–12 hours, so hour 0 prints 12
            // and hour 13 prints 1.
            if (twelveHour) {
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            out += k == 1 ? QString::number(hour) : Pad2(hour);
            afterHour = true;
        } else if (l == QLatin1Char('n')) {
            const int k = run(l);
            out += k == 1 ? QString::number(p.Minute) : Pad2(p.Minute);
            afterHour = false;
        } else if (l == QLatin1Char('s')) {
            const int k = run(l);
            out += k == 1 ? QString::number(p.Second) : Pad2(p.Second);
            afterHour = false;
        } else if (l == QLatin1Char('z')) {
            const int k = run(l);
            // A single z prints milliseconds unpadded; two or more pad to three digits, so 5
            // prints "005".
            out += k == 1 ? QString::number(p.MilliSecond)
                          : QStringLiteral("%1").arg(p.MilliSecond, 3, 10, QLatin1Char('0'));
            afterHour = false;
        } else if (l == QLatin1Char('t')) {
            const int k = run(l);
            // One t expands the short time format and two or more the long time format; a single c
            // below writes the short date, a space and the long time.
            out += FormatDateTimeImpl(k == 1 ? s.ShortTimeFormat : s.LongTimeFormat, p, s, depth + 1);
            afterHour = false;
        } else if (l == QLatin1Char('c')) {
            ++i;
            out += FormatDateTimeImpl(s.ShortDateFormat, p, s, depth + 1) + QLatin1Char(' ')
                + FormatDateTimeImpl(s.LongTimeFormat, p, s, depth + 1);
            afterHour = false;
        } else if (l == QLatin1Char('a')) {
            const QString rest = pattern.mid(i, 5).toLower();
            const bool pm = p.Hour >= 12;
            if (rest.startsWith(QLatin1String("am/pm"))) {
                const QString marker = pattern.mid(i + (pm ? 3 : 0), 2);
                out += marker;
                i += 5;
            } else if (rest.startsWith(QLatin1String("a/p"))) {
                out += pattern.mid(i + (pm ? 2 : 0), 1);
                i += 3;
            } else if (rest.startsWith(QLatin1String("ampm"))) {
                out += pm ? s.TimePMString : s.TimeAMString;
                i += 4;
            } else {
                out += c;
                ++i;
            }
        } else if (c == QLatin1Char('/')) {
            out += s.DateSeparator;
            ++i;
        } else if (c == QLatin1Char(':')) {
            out += s.TimeSeparator;
            ++i;
        } else {
            out += c;
            ++i;
        }
        // Checked after each token, so a pattern that expands far stops as soon as the limit is
        // passed.
        if (out.size() > MaxFormattedLength)
            throw EExprPlatformError(QCoreApplication::translate("Expression", "格式化结果过长。"));
    }
    return out;
}

// Parsed parts of one % directive; a value of -1 in Index, Width or Precision means the part was
// not given.
struct TDirective {
    int Index = -1;
    bool LeftAlign = false;
    int Width = -1;
    int Precision = -1;
    QChar Type;
};

} // namespace

QString ExprFormatDateTime(const QString &pattern, double value, const TExprFormatSettings &settings)
{
    // The value is decoded first, so an out-of-range value throws before the pattern is read.
    return FormatDateTimeImpl(pattern, DecodeExprDateTime(value), settings, 0);
}

QString ExprFormat(const QString &pattern, const std::vector<TExprFormatArg> &args,
                   const TExprFormatSettings &s)
{
    QString out;
    // Index of the argument that the next directive or '*' consumes. An explicit "index:" moves
    // it, and later directives continue from there, so "%1:s %s" uses arguments 1 and then 2.
    int next = 0;
    const int n = int(pattern.size());
    int i = 0;
    auto takeArg = [&](int index) -> const TExprFormatArg & {
        if (index < 0 || index >= int(args.size()))
            FormatError(pattern);
        return args[size_t(index)];
    };
    // Reads either '*' or a run of ASCII digits. A '*' takes the next argument, which must be an
    // integer, clamped to -1 … MaxFormattedLength+1. Digits saturate at MaxFormattedLength+1. The
    // function returns false and consumes nothing when neither is present; the unicode > 127 test
    // turns away non-ASCII digits that isDigit accepts.
    auto readNumber = [&](int &value) -> bool {
        if (i < n && pattern[i] == QLatin1Char('*')) {
            const TExprFormatArg &a = takeArg(next++);
            if (a.Kind != TExprFormatArg::fkInteger)
                FormatError(pattern);
            value = int(qBound<qint64>(-1, a.Integer, qint64(MaxFormattedLength) + 1));
            ++i;
            return true;
        }
        if (i >= n || !pattern[i].isDigit() || pattern[i].unicode() > 127)
            return false;
        qint64 v = 0;
        while (i < n && pattern[i].unicode() >= '0' && pattern[i].unicode() <= '9') {
            v = std::min<qint64>(v * 10 + (pattern[i].unicode() - '0'), qint64(MaxFormattedLength) + 1);
            ++i;
        }
        value = int(v);
        return true;
    };
    while (i < n) {
        const QChar c = pattern[i];
        if (c != QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        ++i;
        // "%%" writes one percent sign and consumes no argument.
        if (i < n && pattern[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        TDirective d;
        // index ":" (an index is a number or "*" followed by a colon)
        {
            // The index is read on trial. If no ':' follows, the position and next are restored so
            // the same text is read again as the width. "%5d" therefore has width 5, and in "%*d"
            // the star takes its argument again as the width.
            const int save = i, saveNext = next;
            int v = -1;
            if (readNumber(v) && i < n && pattern[i] == QLatin1Char(':')) {
                d.Index = v;
                ++i;
            } else {
                i = save;
                next = saveNext;
            }
        }
        if (d.Index >= 0)
            next = d.Index;
        if (i < n && pattern[i] == QLatin1Char('-')) {
            d.LeftAlign = true;
            ++i;
        }
        readNumber(d.Width);
        if (i < n && pattern[i] == QLatin1Char('.')) {
            ++i;
            // A '.' with no number after it means precision 0.
            if (!readNumber(d.Precision))
                d.Precision = 0;
        }
        // A pattern that ends inside a directive has no type letter and is rejected.
        if (i >= n)
            FormatError(pattern);
        d.Type = pattern[i].toLower();
        ++i;
        // Width or precision at the saturated value is rejected here, before any argument is taken
        // or padding built.
        if (d.Width > MaxFormattedLength || d.Precision > MaxFormattedLength)
            FormatError(pattern);
        const TExprFormatArg &a = takeArg(next++);
        QString text;
        const char16_t type = d.Type.unicode();
        switch (type) {
        case 'd':
        case 'u':
        case 'x': {
            if (a.Kind != TExprFormatArg::fkInteger)
                FormatError(pattern);
            // For d, a negative value is negated in unsigned arithmetic, so the minimum qint64
            // still yields its magnitude. The minus sign is added after the precision zeros, so
            // -42 with "%.4d" gives "-0042". u and x read negatives as unsigned 64-bit values, so
            // x of -1 prints sixteen F's.
            const bool negative = type == 'd' && a.Integer < 0;
            QString digits;
            if (type == 'd')
                digits = QString::number(negative ? quint64(0) - quint64(a.Integer) : quint64(a.Integer));
            else if (type == 'u')
                digits = QString::number(quint64(a.Integer));
            else
                digits = QString::number(quint64(a.Integer), 16).toUpper();
            if (d.Precision > digits.size())
                digits.prepend(QString(d.Precision - digits.size(), QLatin1Char('0')));
            text = negative ? QLatin1Char('-') + digits : digits;
            break;
        }
        case 'f':
        case 'n':
        case 'm':
        case 'e':
        case 'g': {
            if (a.Kind != TExprFormatArg::fkFloat)
                FormatError(pattern);
            const double v = a.Float;
            if (!std::isfinite(v)) {
                text = NonFinite(v);
                break;
            }
            if (type == 'f' || type == 'n') {
                // f and n default to two decimals and cap at 18. n also groups the integer part,
                // so 1234.5 with "%n" gives "1,234.50" under the default separators.
                const int decimals = std::min(d.Precision < 0 ? 2 : d.Precision, 18);
                text = FixedText(v, decimals, type == 'n', s);
                if (v < 0 && !IsZeroText(text))
                    text.prepend(QLatin1Char('-'));
            } else if (type == 'm') {
                // m uses CurrencyDecimals unless a precision is given, and always groups. An even
                // CurrencyFormat puts the symbol first, and 2 or 3 add a space, so format 3 gives
                // "1,234.50 ¥". A negative amount gets '-' before the whole text, symbol included.
                const int decimals = std::min(d.Precision < 0 ? s.CurrencyDecimals : d.Precision, 18);
                const QString amount = FixedText(v, decimals, true, s);
                const QString space = s.CurrencyFormat >= 2 ? QStringLiteral(" ") : QString();
                text = s.CurrencyFormat % 2 == 0 ? s.CurrencyString + space + amount : amount + space + s.CurrencyString;
                if (v < 0 && !IsZeroText(amount))
                    text.prepend(QLatin1Char('-'));
            } else if (type == 'e') {
                // e uses 15 significant digits by default, clamped to 1 … 18, with a signed
                // three-digit exponent; 1234.5 with "%.3e" gives mantissa "123" and e=3, so it
                // prints "1.23E+003".
                const int digits = std::clamp(d.Precision < 0 ? 15 : d.Precision, 1, 18);
                QByteArray m;
                int e;
                Digits(v, digits, m, e);
                if (v == 0)
                    e = 0;
                text = v < 0 ? QStringLiteral("-") : QString();
                text += QLatin1Char(m[0]);
                if (m.size() > 1)
                    text += s.DecimalSeparator + QString::fromLatin1(m.mid(1));
                text += QString(QLatin1Char('E')) + QLatin1Char(e < 0 ? '-' : '+')
                    + QStringLiteral("%1").arg(std::abs(e), 3, 10, QLatin1Char('0'));
            } else {
                // g defers to FloatToGeneral with the same default and range of digits.
                const int digits = std::clamp(d.Precision < 0 ? 15 : d.Precision, 1, 18);
                text = FloatToGeneral(v, digits, s.DecimalSeparator);
            }
            break;
        }
        case 's':
            if (a.Kind != TExprFormatArg::fkText)
                FormatError(pattern);
            // For s, a precision truncates the text to that many characters.
            text = d.Precision >= 0 ? a.Text.left(d.Precision) : a.Text;
            break;
        default:
            FormatError(pattern);
        }
        // Width pads with spaces, on the left or after '-' on the right, and never truncates.
        if (d.Width > text.size()) {
            const QString pad(d.Width - text.size(), QLatin1Char(' '));
            text = d.LeftAlign ? text + pad : pad + text;
        }
        out += text;
        if (out.size() > MaxFormattedLength)
            throw EExprPlatformError(QCoreApplication::translate("Expression", "格式化结果过长。"));
    }
    return out;
}
