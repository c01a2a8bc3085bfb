#include "ReminderManager.h"

#include <QStringView>

#include <algorithm>

namespace {

const QString RemindMarker = QStringLiteral("@remind");
const QString ChineseMarker = QStringLiteral("@提醒");

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QStringView trimLeft(QStringView s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i).unicode() <= 32)
        ++i;
    return s.mid(i);
}

QStringView trimBoth(QStringView s)
{
    s = trimLeft(s);
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).unicode() <= 32)
        --n;
    return s.left(n);
}

// Leading white space, then the run up to the next blank, which is taken off
// the text together with the white space after it.
QStringView CutToken(QStringView &rest)
{
    rest = trimLeft(rest);
    qsizetype i = 0;
    while (i < rest.size() && !isBlank(rest.at(i)))
        ++i;
    const QStringView token = rest.left(i);
    rest = trimLeft(rest.mid(i));
    return token;
}

// An optional sign and decimal digits, nothing else.
bool parseInteger(QStringView s, int &value)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-'))) {
        negative = s.at(i) == QLatin1Char('-');
        ++i;
    }
    if (i == s.size())
        return false;
    qint64 v = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
        if (v > 1000000000)
            return false;
    }
    value = int(negative ? -v : v);
    return true;
}

bool TryParseReminderDate(QStringView token, QDate &date)
{
    const QString dashed = token.toString().replace(QLatin1Char('/'), QLatin1Char('-'));
    const QList<QStringView> parts = QStringView(dashed).split(QLatin1Char('-'));
    int y, m, d;
    if (parts.size() != 3 || !parseInteger(parts[0], y) || !parseInteger(parts[1], m) || !parseInteger(parts[2], d))
        return false;
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31 || !QDate::isValid(y, m, d))
        return false;
    date = QDate(y, m, d);
    return true;
}

bool TryParseReminderTime(QStringView token, QTime &time)
{
    const QList<QStringView> parts = token.split(QLatin1Char(':'));
    int h, m, s = 0;
    if (parts.size() < 2 || parts.size() > 3 || !parseInteger(parts[0], h) || !parseInteger(parts[1], m)
        || (parts.size() == 3 && !parseInteger(parts[2], s)))
        return false;
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59)
        return false;
    time = QTime(h, m, s);
    return true;
}

// A marker counts only when the line ends after it or a blank follows.
bool cutMarker(QStringView &text, qsizetype length)
{
    if (text.size() > length && !isBlank(text.at(length)))
        return false;
    text = text.mid(length);
    return true;
}

// "@remind" in any letter case (ASCII letters only).
bool startsWithRemind(QStringView text)
{
    if (text.size() < RemindMarker.size())
        return false;
    for (qsizetype i = 0; i < RemindMarker.size(); ++i) {
        char16_t c = text.at(i).unicode();
        if (c >= 'A' && c <= 'Z')
            c = char16_t(c + ('a' - 'A'));
        if (c != RemindMarker.at(i).unicode())
            return false;
    }
    return true;
}

// Only lines that start with "@" after white space can be reminders; the
// scan looks at nothing else, so a long page costs one pass over its
// characters.
template <typename IsBreak, typename BreakLength>
TReminderLines scanLines(const QString &text, IsBreak isBreak, BreakLength breakLength)
{
    TReminderLines lines;
    const QChar *const begin = text.constData();
    const QChar *const end = begin + text.size();
    const QChar *p = begin;
    int lineIndex = 0;
    while (p < end) {
        const QChar *q = p;
        while (q < end && q->unicode() <= 32 && !isBreak(*q))
            ++q;
        const bool candidate = q < end && *q == QLatin1Char('@');
        const QChar *e = std::find_if(q, end, isBreak);
        if (candidate) {
            TReminderLine line;
            line.SourceLine = QString(p, e - p);
            if (TReminderManager::ParseReminderLine(line.SourceLine, line.DueAt, line.MessageText)) {
                line.LineIndex = lineIndex;
                lines.push_back(std::move(line));
            }
        }
        if (e == end)
            break;
        p = e + breakLength(e, end);
        ++lineIndex;
    }
    return lines;
}

} // namespace

TReminderManager::TReminderManager(const TClock &clock)
    : FClock(clock), FStartedAt(clock.Now())
{
}

void TReminderManager::ClearItems()
{
    FItems.clear();
}

void TReminderManager::AddFromLines(int pageIndex, const QString &pageId, const QStringList &lines)
{
    for (int i = 0; i < lines.size(); ++i) {
        TReminderItem item;
        if (!ParseReminderLine(lines.at(i), item.DueAt, item.MessageText))
            continue;
        item.PageId = pageId;
        item.PageIndex = pageIndex;
        item.LineIndex = i;
        item.SourceLine = lines.at(i);
        item.Id = BuildReminderId(pageId, item.DueAt, item.SourceLine, item.MessageText);
        FItems.push_back(std::move(item));
    }
}

void TReminderManager::AddScannedLines(int pageIndex, const QString &pageId, const TReminderLines &lines)
{
    for (const TReminderLine &line : lines) {
        TReminderItem item;
        item.PageId = pageId;
        item.PageIndex = pageIndex;
        item.LineIndex = line.LineIndex;
        item.DueAt = line.DueAt;
        item.MessageText = line.MessageText;
        item.SourceLine = line.SourceLine;
        item.Id = BuildReminderId(pageId, item.DueAt, item.SourceLine, item.MessageText);
        FItems.push_back(std::move(item));
    }
}

void TReminderManager::CheckDue(TReminderItems &dueItems) const
{
    dueItems.clear();
    const qint64 now = LocalStamp(FClock.Now());
    const qint64 start = LocalStamp(FStartedAt);
    for (const TReminderItem &item : FItems) {
        const qint64 due = LocalStamp(item.DueAt);
        if (due > start && due <= now && !IsItemFired(item))
            dueItems.push_back(item);
    }
}

bool TReminderManager::IsItemFired(const TReminderItem &item) const
{
    return !item.Id.isEmpty() && FFiredIds.contains(item.Id.toCaseFolded());
}

bool TReminderManager::IsItemMissed(const TReminderItem &item) const
{
    return LocalStamp(item.DueAt) <= LocalStamp(FStartedAt) && !IsItemFired(item);
}

void TReminderManager::MarkFired(const TReminderItem &item)
{
    if (!item.Id.isEmpty())
        FFiredIds.insert(item.Id.toCaseFolded());
}

bool TReminderManager::ParseReminderLine(const QString &line, QDateTime &dueAt, QString &message)
{
    QStringView rest = trimLeft(line);
    if (startsWithRemind(rest)) {
        if (!cutMarker(rest, RemindMarker.size()))
            return false;
    } else if (!rest.startsWith(ChineseMarker) || !cutMarker(rest, ChineseMarker.size())) {
        return false;
    }
    const QStringView dateToken = CutToken(rest);
    const QStringView timeToken = CutToken(rest);
    const QStringView text = trimBoth(rest);
    QDate date;
    QTime time;
    if (dateToken.isEmpty() || timeToken.isEmpty() || text.isEmpty() || !TryParseReminderDate(dateToken, date)
        || !TryParseReminderTime(timeToken, time))
        return false;
    dueAt = QDateTime(date, time);
    message = text.toString();
    return true;
}

QString TReminderManager::BuildReminderId(const QString &pageId, const QDateTime &dueAt, const QString &sourceLine,
                                          const QString &message)
{
    return pageId + QLatin1Char('|') + dueAt.toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('|')
           + sourceLine + QLatin1Char('|') + message;
}

TReminderLines TReminderManager::ScanText(const QString &text)
{
    return scanLines(
        text, [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); },
        [](const QChar *e, const QChar *end) {
            return *e == QLatin1Char('\r') && e + 1 < end && e[1] == QLatin1Char('\n') ? 2 : 1;
        });
}

TReminderLines TReminderManager::ScanParagraphs(const QString &text)
{
    return scanLines(
        text, [](QChar c) { return c == QChar::ParagraphSeparator; }, [](const QChar *, const QChar *) { return 1; });
}

qint64 TReminderManager::LocalStamp(const QDateTime &dateTime)
{
    return dateTime.date().toJulianDay() * 86400000LL + dateTime.time().msecsSinceStartOfDay();
}
