#include "OutsideChangeWatcher.h"

#include "PageViews.h"
#include "Exception.h"
#include "controls/PadMemo.h"
#include "storage/DataManager.h"

#include <QFileInfo>
#include <QScrollBar>
#include <QSet>
#include <QtDebug>

namespace {
// Long enough for a tool's write to finish, short enough to show its result
// before the user types on.
constexpr int CheckDelayMs = 300;
// Above this many characters a reload replaces the document at once, which is
// several times faster than an edit that can be undone.
constexpr qsizetype UndoableReloadLimit = 1 << 20;
} // namespace

TOutsideChangeWatcher::TOutsideChangeWatcher(TDataManager &store, TPageViews &pages)
    : QObject(&pages), FStore(store), FPages(pages)
{
    FDelay.setSingleShot(true);
    FDelay.setInterval(CheckDelayMs);
    connect(&FDelay, &QTimer::timeout, this, &TOutsideChangeWatcher::CheckPages);
    connect(&FWatcher, &QFileSystemWatcher::directoryChanged, this, &TOutsideChangeWatcher::FileEvent);
    connect(&FWatcher, &QFileSystemWatcher::fileChanged, this, &TOutsideChangeWatcher::FileEvent);
    WatchPageFiles();
}

void TOutsideChangeWatcher::FileEvent()
{
    // Not restarted by later events: a file written without pause is still
    // looked at.
    if (!FDelay.isActive())
        FDelay.start();
}

void TOutsideChangeWatcher::WatchPageFiles()
{
    // Files replaced through a rename drop out of the watch; the directory's
    // event brings them back here.
    QSet<QString> wanted;
    for (int i = 0; i < FStore.GetPageCount(); ++i)
        wanted.insert(FStore.GetPageFileName(i));
    const QStringList watched = FWatcher.files();
    QStringList gone;
    for (const QString &file : watched)
        if (!wanted.remove(file))
            gone << file;
    if (!gone.isEmpty())
        FWatcher.removePaths(gone);
    QStringList add(wanted.cbegin(), wanted.cend());
    if (!FWatcher.directories().contains(FStore.DataDir()))
        add << FStore.DataDir();
    add.removeIf([](const QString &path) { return !QFileInfo::exists(path); });
    if (!add.isEmpty())
        FWatcher.addPaths(add);  // paths it cannot watch are left to the check before each write
}

void TOutsideChangeWatcher::CheckPages()
{
    if (FChecking)
        return;
    FChecking = true;
    // Only while window and store agree on the pages: otherwise saving has
    // stopped anyway, and indexes would not match.
    const int count = FStore.GetPageCount();
    if (FPages.PageCount() == count) {
        for (int i = 0; i < count; ++i) {
            try {
                CheckPage(i);
            } catch (const EJotterlyException &e) {
                // The page keeps its unsaved text; the save before its next
                // write tries again and reports the error.
                qWarning().noquote() << QStringLiteral("Jotterly: cannot keep a page changed outside: ")
                                            + e.Message();
            }
        }
    }
    WatchPageFiles();
    FChecking = false;
}

void TOutsideChangeWatcher::BeforeWrite(int pageIndex)
{
    CheckPage(pageIndex);
}

void TOutsideChangeWatcher::CheckPage(int pageIndex)
{
    if (!FStore.PageChangedOutside(pageIndex))
        return;
    if (FPages.PageModified(pageIndex)) {
        TPageItem kept;
        if (FStore.KeepOutsideVersion(pageIndex, FPages.PageTitle(pageIndex), kept) >= 0)
            FPages.AppendPageItem(kept);
        return;
    }
    TPageItem item;
    // A file removed outside leaves the page as it is shown.
    if (FStore.ReloadPage(pageIndex, item) || !item.ReadError.isEmpty())
        FPages.ShowPageItem(pageIndex, item);
}

void TOutsideChangeWatcher::ReloadEditorText(TPadMemo *memo, const QString &text)
{
    const int selStart = memo->SelStart();
    const int selLength = memo->SelLength();
    const int scroll = memo->verticalScrollBar()->value();
    const int hscroll = memo->horizontalScrollBar()->value();
    if (text.size() <= UndoableReloadLimit) {
        // One undoable step: Ctrl+Z brings back what the page showed before.
        memo->selectAll();
        memo->SetMemoSelText(text, true);
    } else {
        memo->SetText(text);
    }
    const int length = memo->GetTextLen();
    const int start = qMin(selStart, length);
    memo->SetSel(start, qMin(selLength, length - start));
    memo->verticalScrollBar()->setValue(scroll);
    memo->horizontalScrollBar()->setValue(hscroll);
    memo->SetModified(false);
}
