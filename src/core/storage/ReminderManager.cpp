/*
 * Turns reminder lines ("@remind" in any ASCII letter case or "@提醒", then a date, a time and a
 * message) into due times and messages, collects them per page and tells which fell due. ScanText
 * and ScanParagraphs walk a whole text once and give each reminder its line index; AddScannedLines
 * or AddFromLines tie lines to a page and build the item id. CheckDue, MsecsToNextDue and
 * IsItemMissed compare LocalStamp values of the due time, the clock and the creation instant.
 * CheckDue never records anything, so the caller must MarkFired each announced item or it comes
 * back on the next check.
 */
#include "ReminderManager.h"

#include "config/SysUtils.h"

#include <QStringView>

#include <algorithm>

namespace {

const QString RemindMarker = QStringLiteral("@remind");
const QString ChineseMarker = QStringLiteral("@提醒");

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Leading white space, then the run up to the next blank, which is taken off
// the text together with the white space after it.
QStringView CutToken(QStringView &rest)
{
    // TrimLeftControls leaves the view at the token; the token itself ends only at a space or tab.
    // For "  9:30 Call" the token is "9:30" and rest becomes "Call".
    rest = TrimLeftControls(rest);
    qsizetype i = 0;
    while (i < rest.size() && !isBlank(rest.at(i)))
        ++i;
    const QStringView token = rest.left(i);
    rest = TrimLeftControls(rest.mid(i));
    return token;
}

// An optional sign and decimal digits, nothing else.
bool parseInteger(QStringView s, int &value)
{
    // An empty string or a lone sign fails: "+07" gives 7, "-" and "1e3" give false.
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
        // Stopping past one billion keeps the int conversion below from overflowing, however many
        // digits follow.
        if (v > 1000000000)
            return false;
    }
    value = int(negative ? -v : v);
    return true;
}

bool TryParseReminderDate(QStringView token, QDate &date)
{
    // Slashes become dashes, so y/m/d and y-m-d read alike; a leading dash leaves an empty part,
    // which parseInteger rejects.
    const QString dashed = token.toString().replace(QLatin1Char('/'), QLatin1Char('-'));
    const QList<QStringView> parts = QStringView(dashed).split(QLatin1Char('-'));
    int y, m, d;
    if (parts.size() != 3 || !parseInteger(parts[0], y) || !parseInteger(parts[1], m) || !parseInteger(parts[2], d))
        return false;
    // The range checks alone would pass day 31 of a 30-day month; QDate::isValid also rejects
    // that, and February 29 outside leap years.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31 || !QDate::isValid(y, m, d))
        return false;
    date = QDate(y, m, d);
    return true;
}

bool TryParseReminderTime(QStringView token, QTime &time)
{
    const QList<QStringView> parts = token.split(QLatin1Char(':'));
    // Seconds are optional and default to 0: "9:05" gives 09:05:00, while "24:00" and "9:60" fail.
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
    // "@remindX" is no marker; a bare "@remind" at the end of the line passes here but then lacks
    // its date.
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
        // Only A-Z are lowered, against the all-lowercase RemindMarker, so "@REMIND" matches; '@'
        // must match exactly.
        if (c >= 'A' && c <= 'Z')
            c = char16_t(c + ('a' - 'A'));
        if (c != RemindMarker.at(i).unicode())
            return false;
    }
    return true;
}

// The next line break at or after a position, found with the string's own
// (vectorised) search: one search per break character, remembered until the
// scan passes it.
class TBreakFinder {
public:
    // FBreaks holds two entries, so at most two break characters may be given. At starts at -1,
    // below any from, so the first Next searches for each.
    TBreakFinder(QStringView text, std::initializer_list<char16_t> breaks) : FText(text)
    {
        for (char16_t c : breaks)
            FBreaks[FCount++] = {c, -1};
    }
    // Position of the next break at or after from, or the text's length.
    qsizetype Next(qsizetype from)
    {
        qsizetype best = FText.size();
        for (int i = 0; i < FCount; ++i) {
            TBreak &b = FBreaks[i];
            // A cached position still at or after from stays valid, but only if from never goes
            // back between calls, as scanLines ensures. A character found missing once is pinned
            // at the text's length and never searched again.
            if (b.At < from && b.At != FText.size()) {
                b.At = FText.indexOf(QChar(b.Char), from);
                if (b.At < 0)
                    b.At = FText.size();
            }
            best = qMin(best, b.At);
        }
        return best;
    }

private:
    struct TBreak {
        char16_t Char;
        qsizetype At;
    };
    QStringView FText;
    TBreak FBreaks[2];
    int FCount = 0;
};

// Only lines that start with "@" after white space can be reminders; every
// other line costs the search for its end.
template <typename BreakLength>
TReminderLines scanLines(const QString &text, std::initializer_list<char16_t> breaks, BreakLength breakLength,
                         int *lineBreaks)
{
    TReminderLines lines;
    TBreakFinder finder(text, breaks);
    const auto isBreak = [&breaks](char16_t c) { return std::find(breaks.begin(), breaks.end(), c) != breaks.end(); };
    const qsizetype n = text.size();
    qsizetype p = 0;
    int lineIndex = 0;
    while (p < n) {
        qsizetype q = p;
        // Control characters and blanks (code 32 or less) are skipped, but not the break
        // characters: otherwise a blank line would be run over and a reminder on the next line
        // counted one line too early.
        while (q < n && text.at(q).unicode() <= 32 && !isBreak(text.at(q).unicode()))
            ++q;
        const qsizetype e = finder.Next(q);
        if (q < e && text.at(q) == QLatin1Char('@')) {
            TReminderLine line;
            // The source line runs from p, so it keeps the white space before the '@'.
            line.SourceLine = text.mid(p, e - p);
            if (TReminderManager::ParseReminderLine(line.SourceLine, line.DueAt, line.MessageText)) {
                line.LineIndex = lineIndex;
                lines.push_back(std::move(line));
            }
        }
        if (e == n)
            break;
        // lineIndex counts the breaks passed: "a\r\nb" and "a\n" both report one line break.
        p = e + breakLength(text, e);
        ++lineIndex;
    }
    if (lineBreaks)
        *lineBreaks = lineIndex;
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
        // The index is the line's place in the list, so lines that hold no reminder still count.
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
        // The due time must lie after the creation instant and not after now; an item stays in the
        // result on every call until MarkFired records it.
        if (due > start && due <= now && !IsItemFired(item))
            dueItems.push_back(item);
    }
}

qint64 TReminderManager::MsecsToNextDue() const
{
    const qint64 now = LocalStamp(FClock.Now());
    const qint64 start = LocalStamp(FStartedAt);
    qint64 next = -1;
    for (const TReminderItem &item : FItems) {
        const qint64 due = LocalStamp(item.DueAt);
        // Items already past due but not announced take part, so the result is 0 for them: a due
        // 5000 ms ahead gives 5000, one 2000 ms overdue gives 0.
        if (due > start && !IsItemFired(item) && (next < 0 || due < next))
            next = due;
    }
    return next < 0 ? -1 : qMax<qint64>(next - now, 0);
}

bool TReminderManager::IsItemFired(const TReminderItem &item) const
{
    // An item with an empty id is never fired, and MarkFired ignores it too.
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
    // The Chinese marker must match exactly; both markers must begin the line after leading white
    // space.
    QStringView rest = TrimLeftControls(line);
    if (startsWithRemind(rest)) {
        if (!cutMarker(rest, RemindMarker.size()))
            return false;
    } else if (!rest.startsWith(ChineseMarker) || !cutMarker(rest, ChineseMarker.size())) {
        return false;
    }
    const QStringView dateToken = CutToken(rest);
    const QStringView timeToken = CutToken(rest);
    const QStringView text = TrimControls(rest);
    QDate date;
    QTime time;
    // Date, time and a non-empty message are all required: "@Remind <date> 9:30 Call home" gives
    // 09:30:00 and "Call home".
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
    // The due time is written as 14 digits down to the second, so the line's place in the page
    // takes no part in the id.
    return pageId + QLatin1Char('|') + dueAt.toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('|')
           + sourceLine + QLatin1Char('|') + message;
}

TReminderLines TReminderManager::ScanText(const QString &text, int *lineBreaks)
{
    return scanLines(
        text, {u'\r', u'\n'},
        [](const QString &t, qsizetype e) {
            // CR followed by LF is one break two characters long; a lone CR or LF is one long. In
            // "x\r\r\ny" the first CR is a break of 1, then CR LF one of 2.
            return t.at(e) == QLatin1Char('\r') && e + 1 < t.size() && t.at(e + 1) == QLatin1Char('\n') ? 2 : 1;
        },
        lineBreaks);
}

TReminderLines TReminderManager::ScanParagraphs(const QString &text)
{
    // Each U+2029 is one break of length 1; the count of breaks is not reported here.
    return scanLines(
        text, {char16_t(QChar::ParagraphSeparator)}, [](const QString &, qsizetype) { return 1; }, nullptr);
}

qint64 TReminderManager::LocalStamp(const QDateTime &dateTime)
{
    // Julian day times 86,400,000 plus milliseconds since midnight ignores the UTC offset, so
    // consecutive days are always 86,400,000 apart, even across a 23-hour day.
    return dateTime.date().toJulianDay() * 86400000LL + dateTime.time().msecsSinceStartOfDay();
}
