#pragma once

#include "platform/FolderWatcher.h"
#include "storage/LeftPages.h"
#include "storage/PageItem.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QVector>

#include <functional>

class TDataManager;
class TPadMemo;
class TPageViews;

// Syncing tools and editors change page files while the program runs. This
// watches the page directory, which sees every page file in it, and the
// files that page files which are links lead to; shortly after a change it
// looks at each page whose file someone else changed, and right before the
// program writes a page it looks again. Nothing is overwritten without both
// versions surviving:
// - a page without unsaved edits shows the file's new version in place;
// - a page with unsaved edits keeps the program's text, and the file's
//   version becomes a new page "<title> (外部修改)";
// - a page file that arrives (a sync engine brings it from another
//   machine, or it is copied in) shows as a page at its order number, and
//   pages whose order numbers changed move;
// - a page whose file is removed leaves the window; once the folder has
//   been quiet for a while (the other machine's bin arrives after the page
//   left) its last text goes to this machine's bin unless it is kept
//   already (LastTextGoesToBin).
// Order numbers that need writing again are written once the folder is
// quiet as well, so that files still arriving are not written over.
class TOutsideChangeWatcher : public QObject {
    Q_OBJECT
public:
    // Pages changed outside are shown through pages, which the watcher
    // belongs to.
    TOutsideChangeWatcher(TDataManager &store, TPageViews &pages);

    // Right before the page is written: a version someone else left in its
    // file moves to a page of its own first. Raises when it cannot, so that
    // the write does not happen.
    void BeforeWrite(int pageIndex);
    // Right before the pages are written: file events not looked at yet are
    // looked at now, so that no page is written at a position the folder
    // has changed meanwhile (another machine moved or removed pages).
    void CheckPendingChanges();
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

    // Replaces an editor's text with a newer version of its file, keeping the
    // caret and the scroll position where the text allows; below a megabyte
    // of text the replacement can be undone.
    static void ReloadEditorText(TPadMemo *memo, const QString &text);

private:
    void CheckPage(int pageIndex);
    void CheckFolder();
    void DecideLeftPages();
    void WatchPageFiles();
    void FileEvent();

    TDataManager &FStore;
    TPageViews &FPages;
    TFolderWatcher FWatcher;
    QTimer FDelay;
    QTimer FSettle;
    QElapsedTimer FSettleSince;
    bool FChecking = false;
    QVector<TLeftPage> FLeftPages;
    bool FRenumberDue = false;
};
