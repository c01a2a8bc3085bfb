#pragma once

#include "Clock.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// One reminder line of a page: "@提醒" or "@remind", a date, a time and a
// message.
struct TReminderItem {
    // Page id, due time, source line and message together: editing any part
    // of the line makes it a new reminder, moving it within its page or
    // moving the page does not.
    QString Id;
    QString PageId;
    int PageIndex = -1;
    int LineIndex = -1;      // 0-based line of the page
    QDateTime DueAt;         // local time
    QString MessageText;
    QString SourceLine;      // the whole line as the page holds it
};
using TReminderItems = std::vector<TReminderItem>;

// A reminder line of a text, before it is tied to a page.
struct TReminderLine {
    int LineIndex = -1;
    QDateTime DueAt;
    QString MessageText;
    QString SourceLine;
};
using TReminderLines = std::vector<TReminderLine>;

// How the reminder windows reach the main window.
using TOpenReminderEvent = std::function<void(const QString &pageId, int pageIndex, int lineIndex)>;
using TDeleteReminderEvent = std::function<bool(const QString &pageId, int lineIndex, const QString &sourceLine)>;

// Turns page text into reminders and tells which of them fell due since it
// was created. Announced reminders are remembered for the life of the
// manager only: after a restart, a reminder whose time passed is missed, not
// announced again.
class TReminderManager {
public:
    explicit TReminderManager(const TClock &clock = TClock::System());

    void ClearItems();
    // Appends the reminders among lines (lines split at CR LF, CR or LF).
    void AddFromLines(int pageIndex, const QString &pageId, const QStringList &lines);
    // Appends reminder lines scanned before (ScanText, ScanParagraphs).
    void AddScannedLines(int pageIndex, const QString &pageId, const TReminderLines &lines);

    // Every item not announced yet whose time came after the manager was
    // created and is not later than now, in list order.
    void CheckDue(TReminderItems &dueItems) const;
    // Milliseconds from now until the first item still to be announced
    // falls due (0 when one is due already); -1 when none is ahead.
    qint64 MsecsToNextDue() const;
    void GetAllItems(TReminderItems &items) const { items = FItems; }
    const TReminderItems &Items() const { return FItems; }
    bool IsItemFired(const TReminderItem &item) const;
    // Due at or before the creation instant and not announced.
    bool IsItemMissed(const TReminderItem &item) const;
    void MarkFired(const TReminderItem &item);

    QDateTime StartedAt() const { return FStartedAt; }
    const TClock &Clock() const { return FClock; }

    // A reminder line gives its due time and its message.
    static bool ParseReminderLine(const QString &line, QDateTime &dueAt, QString &message);
    static QString BuildReminderId(const QString &pageId, const QDateTime &dueAt, const QString &sourceLine,
                                   const QString &message);
    // The reminder lines of a text whose lines end in CR LF, CR or LF;
    // lineBreaks receives the number of line breaks.
    static TReminderLines ScanText(const QString &text, int *lineBreaks = nullptr);
    // The same for an editor's raw text, whose lines end in U+2029.
    static TReminderLines ScanParagraphs(const QString &text);
    // Local date-times compared as written, whatever daylight saving does.
    static qint64 LocalStamp(const QDateTime &dateTime);

private:
    const TClock &FClock;
    TReminderItems FItems;
    // Case-folded ids: lines that differ only in letter case share their
    // announced state.
    QSet<QString> FFiredIds;
    QDateTime FStartedAt;
};
