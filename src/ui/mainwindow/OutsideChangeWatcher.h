#pragma once

#include "platform/FolderWatcher.h"
#include "storage/LeftPages.h"
#include "storage/PageItem.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <functional>

class TClock;
class TDataManager;
class TPadMemo;
class TPageViews;

// Syncing tools and editors change page files while the program runs. This
// watches the page directory, which sees every page file in it, and the
// files that page files which are links lead to; shortly after a change it
// looks at each page whose file someone else changed, and right before the
// program writes a page it looks again. Nothing is overwritten without both
// versions surviving:
// - a file someone else changed is taken only once it is quiet (left alone
//   for QuietDelayMs): a program writing it in place, in pieces, may still
//   hold it open, and the file is neither read as the new version nor moved
//   nor written over until it is done;
// - a page without unsaved edits shows the file's new version in place;
// - a page with unsaved edits keeps the program's text, and the file's
//   version becomes a new page "<title> (外部修改)";
// - a page file that arrives (a sync engine brings it from another
//   machine, or it is copied in) shows as a page at its order number, and
//   pages whose order numbers changed move; a sync engine's conflict copy
//   becomes a page file of its own first (TDataManager::AdoptConflictCopies);
// - a page whose file is removed (and still gone a moment later) leaves the
//   window; once the folder has been quiet for a while (the other machine's
//   bin arrives after the page left) its last text goes to this machine's
//   bin unless it is kept already (LastTextGoesToBin).
// Order numbers that need writing again are written once the folder is
// quiet as well, so that files still arriving are not written over.
class TOutsideChangeWatcher : public QObject {
    Q_OBJECT
public:
    // Pages changed outside are shown through pages, which the watcher
    // belongs to.
    TOutsideChangeWatcher(TDataManager &store, TPageViews &pages);

    // Right before the page is written: a version someone else left in its
    // file moves to a page of its own first (or, for a page without unsaved
    // edits, is shown). False when that file is not quiet yet: the page is
    // not to be written now (a look follows once it is quiet). atEnd, as
    // the program ends, does not wait: the file moves at once, without a
    // new title, so that whoever still writes into it writes into the kept
    // page. Raises when the version cannot be kept, so that the write does
    // not happen.
    bool BeforeWrite(int pageIndex, bool atEnd = false);
    // Looks at the folder and every page now; file events lead here after
    // a short delay.
    void CheckPages();
    // What waits for a quiet folder, done now: the left pages are decided
    // and the order numbers written. File events lead here once no event
    // came for SettleDelayMs.
    void Settle();
    // Decides the left pages now, as the program ends: a text the bin
    // cannot take goes to the rescue place, whence the next start brings it
    // back.
    void FinishLeftPages();
    // The pages that left and are not decided yet.
    const QVector<TLeftPage> &LeftPages() const { return FLeftPages; }

    static constexpr int SettleDelayMs = 3000;
    // How long the folder must be quiet (tests shorten it).
    void SetSettleDelay(int ms) { FSettle.setInterval(ms); }
    // How long a page file someone else changed must have been left alone
    // before it is taken, by the time of its last change and the clock's
    // time (tests set both).
    static constexpr int QuietDelayMs = 2000;
    void SetQuietDelay(int ms) { FQuietMs = ms; }
    void SetClock(const TClock &clock) { FClock = &clock; }

    // The tray's words for pages others added or removed: a title, and one
    // line for the added pages and one for the removed ones, naming a single
    // page and counting several.
    static QString NoticeTitle();
    static QString NoticeText(const QStringList &added, const QStringList &removed);


signals:
    // Pages that others' changes brought into the window or took out of it,
    // by title, in page order: said once for what one look (or one save)
    // found, never for the program's own writes.
    void PagesChangedOutside(const QStringList &added, const QStringList &removed);

private:
    using TPageTitles = QVector<QPair<QString, QString>>;
    // Each page's id and title, in page order.
    TPageTitles PageTitles() const;
    // Notes the pages added and removed since before; said once the look
    // that made them is over.
    void NoteAddedAndRemoved(const TPageTitles &before);
    void SayAddedAndRemovedLater();
    // False when the page's file changed outside and is not quiet yet.
    bool CheckPage(int pageIndex, bool atEnd = false);
    // The file has not changed for the quiet delay; otherwise a look is
    // due once it may have.
    bool FileQuiet(const QString &fileName);
    void CheckFolder();
    void DecideLeftPages();
    void WatchPageFiles();
    void FileEvent();

    TDataManager &FStore;
    TPageViews &FPages;
    TFolderWatcher FWatcher;
    QTimer FDelay;
    QTimer FSettle;
    QTimer FQuietLook;
    int FQuietMs = QuietDelayMs;
    const TClock *FClock;
    QElapsedTimer FSettleSince;
    bool FChecking = false;
    QVector<TLeftPage> FLeftPages;
    // Page files found gone at the last look, not taken as gone yet.
    QSet<QString> FGoneAtLastLook;
    bool FRenumberDue = false;
    QStringList FAddedTitles;
    QStringList FRemovedTitles;
    bool FNoticeDue = false;
};
