#include "OutsideChangeWatcher.h"

#include "PageViews.h"
#include "Clock.h"
#include "Exception.h"
#include "controls/PadMemo.h"
#include "storage/DataManager.h"
#include "storage/FileStamp.h"
#include "storage/PageRescue.h"
#include "storage/RecycleManager.h"

#include <QDirIterator>
#include <QScrollBar>
#include <QStringList>
#include <QtDebug>

#include <utility>

namespace {
// Long enough for a tool's write to finish, short enough to show its result
// before the user types on.
constexpr int CheckDelayMs = 300;
// The longest a quiet folder is waited for.
constexpr qint64 MaxSettleMs = 30000;
// A file last changed this far in the future was stamped before the clock
// was set back: it is quiet.
constexpr qint64 MaxClockStepBackMs = 60000;
} // namespace

TOutsideChangeWatcher::TOutsideChangeWatcher(TDataManager &store, TPageViews &pages)
    : QObject(&pages), FStore(store), FPages(pages), FClock(&TClock::System())
{
    FQuietLook.setSingleShot(true);
    connect(&FQuietLook, &QTimer::timeout, this, &TOutsideChangeWatcher::CheckPages);
    FDelay.setSingleShot(true);
    FDelay.setInterval(CheckDelayMs);
    connect(&FDelay, &QTimer::timeout, this, &TOutsideChangeWatcher::CheckPages);
    FSettle.setSingleShot(true);
    FSettle.setInterval(SettleDelayMs);
    connect(&FSettle, &QTimer::timeout, this, &TOutsideChangeWatcher::Settle);
    connect(&FWatcher, &TFolderWatcher::Changed, this, &TOutsideChangeWatcher::FileEvent);
    WatchPageFiles();
}

void TOutsideChangeWatcher::SayAddedAndRemovedLater()
{
    if (FAddedTitles.isEmpty() && FRemovedTitles.isEmpty())
        return;
    if (FNoticeDue)
        return;
    FNoticeDue = true;
    // Once the look (or the save) that changed the pages is over.
    QMetaObject::invokeMethod(
        this,
        [this] {
            FNoticeDue = false;
            const QStringList added = std::exchange(FAddedTitles, {});
            const QStringList removed = std::exchange(FRemovedTitles, {});
            if (!added.isEmpty() || !removed.isEmpty())
                emit PagesChangedOutside(added, removed);
        },
        Qt::QueuedConnection);
}

TOutsideChangeWatcher::TPageTitles TOutsideChangeWatcher::PageTitles() const
{
    TPageTitles titles;
    const int count = qMin(FPages.PageCount(), FStore.GetPageCount());
    titles.reserve(count);
    for (int i = 0; i < count; ++i)
        titles.append({FStore.GetPageId(i), FPages.PageTitle(i)});
    return titles;
}

void TOutsideChangeWatcher::NoteAddedAndRemoved(const TPageTitles &before)
{
    const TPageTitles after = PageTitles();
    QSet<QString> idsBefore, idsAfter;
    for (const auto &page : before)
        idsBefore.insert(page.first);
    for (const auto &page : after)
        idsAfter.insert(page.first);
    for (const auto &page : after)
        if (!idsBefore.contains(page.first))
            FAddedTitles << page.second;
    for (const auto &page : before)
        if (!idsAfter.contains(page.first))
            FRemovedTitles << page.second;
    SayAddedAndRemovedLater();
}

QString TOutsideChangeWatcher::NoticeTitle()
{
    return tr("页面在程序外有变化");
}

QString TOutsideChangeWatcher::NoticeText(const QStringList &added, const QStringList &removed)
{
    QStringList lines;
    if (added.size() == 1)
        lines << tr("已添加页面“%1”。").arg(added.first());
    else if (added.size() > 1)
        lines << tr("已添加 %n 个页面。", nullptr, int(added.size()));
    if (removed.size() == 1)
        lines << tr("已移除页面“%1”。").arg(removed.first());
    else if (removed.size() > 1)
        lines << tr("已移除 %n 个页面。", nullptr, int(removed.size()));
    return lines.join(QLatin1Char('\n'));
}

void TOutsideChangeWatcher::FileEvent()
{
    // Not restarted by later events: a file written without pause is still
    // looked at.
    if (!FDelay.isActive())
        FDelay.start();
    // Restarted by every event: what waits for a quiet folder waits on, but
    // not for ever (the program's own saves while the user types are file
    // events too).
    if (FSettle.isActive() && FSettleSince.elapsed() < MaxSettleMs)
        FSettle.start();
}

void TOutsideChangeWatcher::WatchPageFiles()
{
    // The directory's watch sees every page file in it written, replaced or
    // removed; it comes back here after the directory was made anew. A page
    // file that is a link is watched where it leads as well.
    FWatcher.WatchDirectory(FStore.DataDir());
    QStringList links;
    QDirIterator it(FStore.DataDir(), QDir::Files | QDir::System);
    while (it.hasNext()) {
        it.next();
        if (it.fileInfo().isSymLink() && it.fileName().endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
            links << it.filePath();
    }
    FWatcher.WatchFiles(links);
}

void TOutsideChangeWatcher::CheckPages()
{
    if (FChecking)
        return;
    FChecking = true;
    // Only while window and store agree on the pages: otherwise saving has
    // stopped anyway, and indexes would not match.
    if (FPages.PageCount() == FStore.GetPageCount()) {
        const TPageTitles before = PageTitles();
        CheckFolder();
        for (int i = 0; i < FStore.GetPageCount(); ++i) {
            try {
                CheckPage(i);
            } catch (const EJotterlyException &e) {
                // The page keeps its unsaved text; the save before its next
                // write tries again and reports the error.
                qWarning().noquote() << QStringLiteral("Jotterly: cannot keep a page changed outside: ")
                                            + e.Message();
            }
        }
        NoteAddedAndRemoved(before);
    }
    // A renumbering passed over files someone else was changing: once
    // they have been looked at, the numbers are written.
    if (FStore.NumbersDue()) {
        FRenumberDue = true;
        if (!FSettle.isActive()) {
            FSettleSince.start();
            FSettle.start();
        }
    }
    WatchPageFiles();
    FChecking = false;
}

void TOutsideChangeWatcher::CheckFolder()
{
    // A sync engine's conflict copy becomes a page file of its own, which
    // then arrives like any other.
    FStore.AdoptConflictCopies();
    const TFolderChanges changes = FStore.FolderChanges();
    QSet<QString> gone;
    for (const int i : changes.Gone)
        gone.insert(FStore.GetPageFileName(i));
    // A file gone at one look may be in the middle of being replaced (a
    // sync engine moves it aside as a conflict copy and puts the other
    // version in its place; editors save so too): its page leaves only
    // when the file is still gone at the next look, a moment later.
    if (!gone.isEmpty() && !FGoneAtLastLook.contains(gone)) {
        FGoneAtLastLook = gone;
        FDelay.start();
        return;
    }
    FGoneAtLastLook.clear();
    if (!changes.Any())
        return;
    FPages.ApplyFolderChanges(changes, FLeftPages);
    // Files that arrived or moved may hold order numbers that are not
    // their positions now.
    FRenumberDue = FRenumberDue || !changes.Arrived.isEmpty() || !changes.Gone.isEmpty() || changes.OrderChanged;
    if ((FRenumberDue || !FLeftPages.isEmpty()) && !FSettle.isActive()) {
        FSettleSince.start();
        FSettle.start();
    }
}

void TOutsideChangeWatcher::Settle()
{
    FSettle.stop();
    // What came in meanwhile first, so that nothing is decided or written
    // on an old view of the folder.
    CheckPages();
    if (FChecking)
        return;
    DecideLeftPages();
    if (FRenumberDue && FPages.PageCount() == FStore.GetPageCount()) {
        try {
            FStore.RenumberChangedPages();
            FRenumberDue = false;
        } catch (const EJotterlyException &e) {
            qWarning().noquote() << QStringLiteral("Jotterly: cannot renumber the pages: ") + e.Message();
        }
    }
}

void TOutsideChangeWatcher::DecideLeftPages()
{
    TRecycleManager *bin = FStore.Recycle();
    if (FLeftPages.isEmpty() || !bin)
        return;
    try {
        // The other machine's bin, as far as it has arrived.
        bin->Refresh();
    } catch (const EJotterlyException &e) {
        qWarning().noquote() << QStringLiteral("Jotterly: cannot read the recycle bin: ") + e.Message();
    }
    const auto isPageText = [this](const QString &text) {
        for (int i = 0; i < FPages.PageCount(); ++i)
            if (FPages.PageText(i) == text)
                return true;
        return false;
    };
    while (!FLeftPages.isEmpty()) {
        try {
            KeepLeftPage(*bin, FLeftPages.first(), isPageText);
        } catch (const EJotterlyException &e) {
            // Tried again at the next quiet moment, and at the end.
            qWarning().noquote() << QStringLiteral("Jotterly: cannot keep a page removed outside: ") + e.Message();
            return;
        }
        FLeftPages.removeFirst();
    }
}

void TOutsideChangeWatcher::FinishLeftPages()
{
    DecideLeftPages();
    const TPageRescue rescue(FStore.DataDir());
    for (const TLeftPage &page : std::as_const(FLeftPages)) {
        try {
            rescue.Write(page.PageId, page.Title, page.Text, page.ReadOnly);
        } catch (const EJotterlyException &e) {
            qWarning().noquote() << QStringLiteral("Jotterly page rescue failed: ") + e.Message();
        }
    }
    FLeftPages.clear();
}

bool TOutsideChangeWatcher::BeforeWrite(int pageIndex, bool atEnd)
{
    // Here a version someone else left only ever adds a page, at the end.
    const int countBefore = FPages.PageCount();
    const bool result = CheckPage(pageIndex, atEnd);
    for (int i = countBefore; i < FPages.PageCount(); ++i)
        FAddedTitles << FPages.PageTitle(i);
    SayAddedAndRemovedLater();
    return result;
}

bool TOutsideChangeWatcher::CheckPage(int pageIndex, bool atEnd)
{
    if (!FStore.PageChangedOutside(pageIndex))
        return true;
    // Only its order number changed (pages moved on another machine): the
    // page has moved already, and its text is the same.
    if (FStore.TakeOrderOnlyChange(pageIndex))
        return true;
    const bool quiet = FileQuiet(FStore.GetPageFileName(pageIndex));
    if (!quiet && !atEnd)
        return false;
    if (FPages.PageModified(pageIndex)) {
        TPageItem kept;
        if (FStore.KeepOutsideVersion(pageIndex, FPages.PageTitle(pageIndex), kept, quiet) >= 0)
            FPages.AppendPageItem(kept);
        return true;
    }
    TPageItem item;
    // A file removed outside leaves the page as it is shown.
    if (FStore.ReloadPage(pageIndex, item) || !item.ReadError.isEmpty())
        FPages.ShowPageItem(pageIndex, item);
    return true;
}

bool TOutsideChangeWatcher::FileQuiet(const QString &fileName)
{
    const TFileStamp stamp = TFileStamp::Of(fileName);
    if (!stamp.Exists)
        return true;
    // The later of the two times: a sync engine gives a file the other
    // machine's time of writing, but the change of the entry is its own.
    const qint64 changedMs = qMax(stamp.ModifiedNs, stamp.ChangedNs) / 1000000;
    const qint64 age = FClock->Now().toMSecsSinceEpoch() - changedMs;
    if (age >= FQuietMs || age < -MaxClockStepBackMs)
        return true;
    const int wait = int(qBound(qint64(1), qint64(FQuietMs) - qMax(age, qint64(0)), qint64(qMax(FQuietMs, 1))));
    if (!FQuietLook.isActive() || FQuietLook.remainingTime() > wait)
        FQuietLook.start(wait);
    return false;
}
