/*
 * Builds and holds the regional settings read by the formatting functions. FromLocale derives
 * separators, currency placement, month and day names, and date and time patterns from a QLocale.
 * ConvertQtDateTimeFormat turns Qt format strings into the FORMATDATETIME pattern language. One
 * process-wide optional holds the settings in force. ExprFormatSettings fills it from the system
 * locale on first read, and SetExprFormatSettings overwrites it, so setting it before any read
 * means the system locale is never consulted.
 */
#include "ExprFormatSettings.h"

#include <optional>

namespace {

std::optional<TExprFormatSettings> &Current()
{
    static std::optional<TExprFormatSettings> settings;
    return settings;
}

// Returns the first character outside single quotes that is neither a letter nor a space, or a
// null QChar when there is none; "yyyy/M/d" gives '/' and "HH:mm" gives ':'.
QChar FirstSeparator(const QString &format)
{
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && !c.isLetter() && !c.isSpace())
            return c;
    }
    return QChar();
}

} // namespace

// Rewrites a Qt pattern character by character. Qt literals become double-quoted text, and ''
// becomes a quoted apostrophe. M, m and H become m, n and h; t is dropped; a or A becomes ampm.
// ASCII letters outside d, y, h, s and z are quoted, so they are not read as fields. "HH:mm" with
// separator ':' becomes "hh:nn". Trimming removes a space left behind by a dropped t.
QString ConvertQtDateTimeFormat(const QString &qtFormat, QChar separator, QChar placeholder)
{
    QString out;
    for (int i = 0; i < qtFormat.size(); ++i) {
        const QChar c = qtFormat[i];
        if (c == QLatin1Char('\'')) {
            const int close = qtFormat.indexOf(QLatin1Char('\''), i + 1);
            const QString literal = qtFormat.mid(i + 1, (close < 0 ? qtFormat.size() : close) - i - 1);
            if (literal.isEmpty() && close == i + 1)
                out += QStringLiteral("\"'\"");
            else if (!literal.isEmpty())
                out += QLatin1Char('"') + literal + QLatin1Char('"');
            i = close < 0 ? int(qtFormat.size()) : close;
            continue;
        }
        switch (c.unicode()) {
        case 'M': out += QLatin1Char('m'); break;
        case 'm': out += QLatin1Char('n'); break;
        case 'H': out += QLatin1Char('h'); break;
        case 't': break;
        case 'A':
        case 'a':
            out += QStringLiteral("ampm");
            // Skips the P after A or a, so "AP" yields one ampm marker.
            while (i + 1 < qtFormat.size() && (qtFormat[i + 1] == QLatin1Char('P') || qtFormat[i + 1] == QLatin1Char('p')))
                ++i;
            break;
        default:
            if (!separator.isNull() && c == separator)
                out += placeholder;
            else if (c.unicode() < 128 && c.isLetter() && !QStringLiteral("dyhsz").contains(c))
                out += QLatin1Char('"') + c + QLatin1Char('"');
            else
                out += c;
        }
    }
    return out.trimmed();
}

TExprFormatSettings TExprFormatSettings::FromLocale(const QLocale &locale)
{
    TExprFormatSettings s;
    s.DecimalSeparator = locale.decimalPoint();
    s.ThousandSeparator = locale.groupSeparator();
    s.CurrencyString = locale.currencySymbol(QLocale::CurrencySymbol);
    // Currency placement is measured on a sample amount. A symbol at index 0 counts as before, and
    // a blank beside the symbol counts as spaced, which gives the 0–3 code of CurrencyFormat. A
    // symbol missing from the sample counts as after and unspaced.
    const QString sample = locale.toCurrencyString(1.0, s.CurrencyString);
    const int at = sample.indexOf(s.CurrencyString);
    const bool before = at == 0;
    const bool spaced = before ? sample.mid(s.CurrencyString.size(), 1).trimmed().isEmpty()
                               : (at > 0 && sample.mid(at - 1, 1).trimmed().isEmpty());
    s.CurrencyFormat = (before ? 0 : 1) + (spaced ? 2 : 0);
    s.CurrencyDecimals = 2;
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    const QString shortTime = locale.timeFormat(QLocale::ShortFormat);
    const QChar dateSep = FirstSeparator(shortDate);
    const QChar timeSep = FirstSeparator(shortTime);
    // Falls back to '/' and ':' when the locale pattern has no separator.
    s.DateSeparator = dateSep.isNull() ? QStringLiteral("/") : QString(dateSep);
    s.TimeSeparator = timeSep.isNull() ? QStringLiteral(":") : QString(timeSep);
    s.ShortDateFormat = ConvertQtDateTimeFormat(shortDate, dateSep, QLatin1Char('/'));
    // A null separator is passed here, so the long date's separators stay literal instead of
    // becoming the '/' placeholder.
    s.LongDateFormat = ConvertQtDateTimeFormat(locale.dateFormat(QLocale::LongFormat), QChar(), QChar());
    s.ShortTimeFormat = ConvertQtDateTimeFormat(shortTime, timeSep, QLatin1Char(':'));
    s.LongTimeFormat = ConvertQtDateTimeFormat(locale.timeFormat(QLocale::LongFormat), timeSep, QLatin1Char(':'));
    s.TimeAMString = locale.amText();
    s.TimePMString = locale.pmText();
    for (int m = 1; m <= 12; ++m) {
        s.ShortMonthNames << locale.monthName(m, QLocale::ShortFormat);
        s.LongMonthNames << locale.monthName(m, QLocale::LongFormat);
    }
    for (int i = 0; i < 7; ++i) {
        // Qt numbers days from Monday 1 to Sunday 7, so index 0 fetches day 7; the lists therefore
        // start with Sunday, as DayOfWeek expects.
        const int qtDay = i == 0 ? 7 : i;  // Qt counts from Monday
        s.ShortDayNames << locale.dayName(qtDay, QLocale::ShortFormat);
        s.LongDayNames << locale.dayName(qtDay, QLocale::LongFormat);
    }
    return s;
}

const TExprFormatSettings &ExprFormatSettings()
{
    auto &settings = Current();
    if (!settings)
        settings = TExprFormatSettings::FromLocale(QLocale::system());
    return *settings;
}

void SetExprFormatSettings(const TExprFormatSettings &settings)
{
    // Assigning to an engaged optional assigns to the contained object, so references returned
    // earlier by ExprFormatSettings see the new values.
    Current() = settings;
}
