#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

// The user's regional settings as the formatting functions see them: read
// once from the system locale, or pinned by tests and the command line.
// Date and time formats use the pattern letters of FORMATDATETIME
// (m = month, n = minute, "/" and ":" stand for the separators).
struct TExprFormatSettings {
    QString DecimalSeparator = QStringLiteral(".");
    QString ThousandSeparator = QStringLiteral(",");
    QString CurrencyString = QStringLiteral("¥");
    // 0 "¥1", 1 "1¥", 2 "¥ 1", 3 "1 ¥"
    int CurrencyFormat = 0;
    int CurrencyDecimals = 2;
    QString DateSeparator = QStringLiteral("/");
    QString TimeSeparator = QStringLiteral(":");
    QString ShortDateFormat = QStringLiteral("yyyy/m/d");
    QString LongDateFormat = QStringLiteral("yyyy\"年\"m\"月\"d\"日\"");
    QString ShortTimeFormat = QStringLiteral("h:nn");
    QString LongTimeFormat = QStringLiteral("h:nn:ss");
    QString TimeAMString = QStringLiteral("上午");
    QString TimePMString = QStringLiteral("下午");
    QStringList ShortMonthNames;  // 12 entries, January first
    QStringList LongMonthNames;
    QStringList ShortDayNames;    // 7 entries, Sunday first
    QStringList LongDayNames;

    static TExprFormatSettings FromLocale(const QLocale &locale);
};

// The settings in force. The first call reads the system locale.
const TExprFormatSettings &ExprFormatSettings();
void SetExprFormatSettings(const TExprFormatSettings &settings);

// Converts a Qt date/time format ("yyyy/M/d", "HH:mm") to the pattern
// language above, replacing the given separator by its placeholder.
QString ConvertQtDateTimeFormat(const QString &qtFormat, QChar separator, QChar placeholder);
