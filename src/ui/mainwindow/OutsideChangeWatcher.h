#pragma once

#include "platform/FolderWatcher.h"
#include "storage/PageItem.h"

#include <QObject>
#include <QTimer>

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
//   version becomes a new page "<title> (外部修改)".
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
    // Looks at every page now; file events lead here after a short delay.
    void CheckPages();

    // Replaces an editor's text with a newer version of its file, keeping the
    // caret and the scroll position where the text allows; below a megabyte
    // of text the replacement can be undone.
    static void ReloadEditorText(TPadMemo *memo, const QString &text);

private:
    void CheckPage(int pageIndex);
    void WatchPageFiles();
    void FileEvent();

    TDataManager &FStore;
    TPageViews &FPages;
    TFolderWatcher FWatcher;
    QTimer FDelay;
    bool FChecking = false;
};
