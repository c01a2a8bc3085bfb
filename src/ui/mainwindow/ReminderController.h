#pragma once

#include "storage/ReminderManager.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <memory>

class QAction;
class QTextDocument;
class QTimer;
class TClock;
class TDesktopNotifier;
class TPadWindow;
class TPadMemo;
class TReminderForm;

// The main window's reminders: it rescans the pages after they changed,
// announces due reminders (in the desktop's notification list where the
// settings ask for it and a server shows buttons there, in the popup
// otherwise), and serves the reminder windows'
// requests to open or delete a reminder line.
//
// The check wakes when the next reminder falls due, within a second after
// an edit touched a reminder line or the pages changed, and otherwise once a
// minute, which catches a system clock set forward past a reminder; with
// nothing to announce the program is not woken more often than that.
//
// Each page's reminder lines are kept between rescans. An editor's changes
// update its page's lines as they happen, reading only the changed lines, so
// a keystroke never costs a pass over a page, let alone over all pages; a
// tick with nothing changed reads no text at all.
class TReminderController : public QObject {
    Q_OBJECT
public:
    TReminderController(TPadWindow &window, const TClock &clock, QObject *parent = nullptr);
    ~TReminderController() override;

    QAction *ListRemindersAction() const { return FListRemindersAction; }
    TReminderManager &ReminderManager() { return FReminderManager; }
    // The check; its interval is the wait it was last set to.
    QTimer *ReminderTimer() const { return FReminderTimer; }
    // The longest wait between checks, and the longest after a change.
    static constexpr int SafetyCheckMs = 60 * 1000;
    static constexpr int ChangeCheckMs = 1000;
    // Null until the first reminder fell due.
    TReminderForm *ReminderPopup() const { return FReminderPopup.get(); }
    // How many page texts rescans have read so far.
    int ScannedPageCount() const { return FScannedPageCount; }

    // Follows the text of a page's editor from now on; pageKey is the page's
    // lasting identity (its layer).
    void WatchPageMemo(QObject *pageKey, TPadMemo *memo);
    // Pages were added, removed, moved or reloaded.
    void MarkRemindersDirty() { FReminderDirty = true; }
    bool RemindersDirty() const { return FReminderDirty; }
    // Rebuilds the reminder list when something changed (always with force;
    // force also reads every page again).
    void RescanReminders(bool force);
    void ReminderTimerTimer();
    void ShowDueReminders(const TReminderItems &items);
    // Where due reminders go as notifications; the desktop's own unless
    // set.
    void SetNotifier(TDesktopNotifier *notifier);
    // Shows the page of a reminder with its line selected.
    void LocateReminder(const QString &pageId, int pageIndex, int lineIndex);
    // Deletes a reminder line the list window shows, as one undo step; false
    // when the page is gone or read-only, or the line changed meanwhile.
    bool DeleteReminderLine(const QString &pageId, int lineIndex, const QString &sourceLine);
    void ListRemindersActionExecute();

private:
    struct TPageScan {
        QPointer<QObject> Page;             // gone with the page
        // The editor text the lines follow; null while the page has only
        // its loaded text.
        QPointer<QTextDocument> Document;
        QMetaObject::Connection Follow;
        int BlockCount = 0;
        int LineBreaks = 0;                 // of the loaded text, or AnyLineCount
        bool Dirty = true;                  // read the whole text again
        TReminderLines Lines;               // in line order
    };

    // The loaded text holds no reminder line, whatever its lines are: its
    // line breaks were not counted.
    static constexpr int AnyLineCount = -2;

    void ReadPage(TPageScan &scan, QObject *page, int pageIndex);
    // Reminders may have come or changed: the check runs within a second.
    void CheckSoon();
    void ScheduleNextCheck();
    void FollowDocument(TPageScan &scan, QObject *page, QTextDocument *document);
    void DocumentChanged(QObject *page, QTextDocument *document, int position, int added);
    TDesktopNotifier *Notifier();
    // Sends each reminder as a notification of its own, in due order; the
    // ones no server took are returned.
    TReminderItems NotifyReminders(const TReminderItems &items);
    void NotificationAction(uint id, const QString &actionKey);

    TPadWindow &FWindow;
    TReminderManager FReminderManager;
    QTimer *FReminderTimer;
    bool FReminderDirty = true;
    QHash<const QObject *, TPageScan> FPageScans;
    int FScannedPageCount = 0;
    std::unique_ptr<TReminderForm> FReminderPopup;
    // Null until the first reminder is announced.
    QPointer<TDesktopNotifier> FNotifier;
    // The reminders shown as notifications, by notification id, until the
    // notification is closed.
    QHash<uint, TReminderItem> FNotified;
    QAction *FListRemindersAction;
    QStringList FListPageTitles;
};
