#include "PageHistoryKeeper.h"

#include "Clock.h"
#include "Exception.h"
#include "FindReplace.h"
#include "PadWindow.h"
#include "config/AppConfigMgr.h"
#include "controls/PadMemo.h"
#include "forms/PageHistoryForm.h"
#include "storage/DataManager.h"
#include "storage/PageHistory.h"
#include "storage/PageItem.h"

#include <QAction>
#include <QDir>
#include <QPointer>
#include <QTextDocument>
#include <QtDebug>

TPageHistoryKeeper::TPageHistoryKeeper(TPadWindow &window, const QString &dataDir, const TClock &clock,
                                       QObject *parent)
    : QObject(parent), FWindow(window), FDataDir(QDir::cleanPath(dataDir)), FClock(clock),
      FHistory(std::make_unique<TPageHistory>(TPageHistory::HistoryDirOf(dataDir), clock))
{
    FHistoryAction = new QAction(tr("历史版本(&H)..."), window.Widget());
    FHistoryAction->setObjectName(QStringLiteral("PageHistoryAction"));
    connect(FHistoryAction, &QAction::triggered, this, [this] { ShowHistory(FWindow.CurrentPageIndex()); });
    connect(&window, &TPadWindow::EditorCreated, this, &TPageHistoryKeeper::WatchEditor);
    connect(&window, &TPadWindow::PageWritten, this, &TPageHistoryKeeper::PageWritten);
    connect(&window, &TPadWindow::ManyLinesChanging, this, &TPageHistoryKeeper::ManyLinesChanging);
    connect(&window, &TPadWindow::SettingsChanged, this, &TPageHistoryKeeper::ReadSettings);
    connect(&window, &TPadWindow::CommandStateChanged, this, &TPageHistoryKeeper::UpdateActions);
    // Editors made before the keeper are watched as well.
    for (int i = 0; i < window.PageCount(); ++i)
        if (TPadMemo *memo = window.ExistingPageMemo(i))
            WatchEditor(window.PageKey(i), memo);
    ReadSettings();
}

TPageHistoryKeeper::~TPageHistoryKeeper() = default;

void TPageHistoryKeeper::ReadSettings()
{
    if (!AppConfig)
        return;
    FEnabled = AppConfig->KeepHistory();
    FHistory->SetDaysToKeep(AppConfig->HistoryDays());
}

void TPageHistoryKeeper::UpdateActions()
{
    FHistoryAction->setEnabled(FWindow.CurrentPageIndex() >= 0);
}

qint64 TPageHistoryKeeper::NowMs() const
{
    return FClock.Now().toMSecsSinceEpoch();
}

int TPageHistoryKeeper::PageOfKey(const QObject *pageKey) const
{
    for (int i = 0; i < FWindow.PageCount(); ++i)
        if (FWindow.PageKey(i) == pageKey)
            return i;
    return -1;
}

void TPageHistoryKeeper::WatchEditor(QObject *pageKey, TPadMemo *memo)
{
    const QPointer<QObject> key = pageKey;
    connect(memo, &QPlainTextEdit::modificationChanged, this, [this, key](bool modified) {
        if (modified && key)
            FirstChange(key);
    });
    // A selection of the whole text, or a large one, typed over or deleted:
    // the text as last saved is kept before it goes, however recently the
    // last version was kept.
    const QPointer<QTextDocument> document = memo->document();
    connect(document, &QTextDocument::contentsChange, this, [this, key, document](int, int removed, int added) {
        if (!key || !document || removed < 2 || !FEnabled)
            return;
        const int before = document->characterCount() - 1 - added + removed;
        if (removed >= LargeRemovalChars || removed >= before)
            KeepSavedText(key);
    });
}

void TPageHistoryKeeper::KeepSavedText(QObject *pageKey)
{
    const int pageIndex = PageOfKey(pageKey);
    const QString pageId = FWindow.PageId(pageIndex);
    if (pageId.isEmpty())
        return;
    // A version kept just now (before a replace all, a restore, a reload)
    // holds the text before this change already, and newer than the file's.
    const auto kept = FKeptAt.constFind(pageId);
    if (kept != FKeptAt.cend() && NowMs() - *kept < JustKeptMs && NowMs() >= *kept)
        return;
    // Within a second of typing the file may lag behind the editor by that
    // second's keys: what it holds is what a restart would have shown.
    TPageItem item;
    if (TDataManager::ReadPageFromFile(FDataDir + QLatin1Char('/') + pageId + QStringLiteral(".txt"), pageIndex, item)
        && !item.PageText.isEmpty())
        KeepVersion(pageId, item.PageText);
}

bool TPageHistoryKeeper::KeepVersion(const QString &pageId, const QString &text)
{
    try {
        FHistory->Keep(pageId, text);
        FLastKept.insert(pageId, NowMs());
        FKeptAt.insert(pageId, NowMs());
        return true;
    } catch (const EJotterlyException &e) {
        // The page itself is written all the same; only its history misses
        // this version.
        qWarning().noquote() << QStringLiteral("Jotterly history: a version of page %1 was not kept: %2")
                                    .arg(pageId, e.Message());
        return false;
    }
}

void TPageHistoryKeeper::FirstChange(QObject *pageKey)
{
    const int pageIndex = PageOfKey(pageKey);
    const QString pageId = FWindow.PageId(pageIndex);
    if (!FEnabled || pageId.isEmpty() || FChanged.contains(pageId))
        return;
    FChanged.insert(pageId);
    // Nothing is written before the first change is saved: the page's file
    // still holds the text as loaded (or as last taken in from outside).
    TPageItem item;
    if (!TDataManager::ReadPageFromFile(FDataDir + QLatin1Char('/') + pageId + QStringLiteral(".txt"), pageIndex,
                                        item)
        || item.PageText.isEmpty())
        return;
    KeepVersion(pageId, item.PageText);
}

void TPageHistoryKeeper::PageWritten(int pageIndex, const QString &text)
{
    const QString pageId = FWindow.PageId(pageIndex);
    if (!FEnabled || pageId.isEmpty())
        return;
    const auto last = FLastKept.constFind(pageId);
    if (last == FLastKept.cend()) {
        // Changed without its text as loaded being kept (a page shown
        // without an editor): the spacing counts from here.
        FLastKept.insert(pageId, NowMs());
        return;
    }
    const qint64 now = NowMs();
    if (now - *last >= KeepIntervalMs || now < *last)
        KeepVersion(pageId, text);
}

void TPageHistoryKeeper::ManyLinesChanging(int pageIndex)
{
    const QString pageId = FWindow.PageId(pageIndex);
    if (!FEnabled || pageId.isEmpty())
        return;
    const QString text = FWindow.PageText(pageIndex);
    if (!text.isEmpty())
        KeepVersion(pageId, text);
}

bool TPageHistoryKeeper::Restore(int pageIndex, const QString &text)
{
    const QString pageId = FWindow.PageId(pageIndex);
    if (pageId.isEmpty() || FWindow.PageReadOnly(pageIndex))
        return false;
    TPadMemo *memo = FWindow.PageMemo(pageIndex);
    if (!memo || memo->ReadOnly())
        return false;
    const QString today = memo->Text();
    if (today == text)
        return true;
    // Today's text is kept first, also with the history off, so that the
    // restore can itself be undone after the program ends.
    try {
        FHistory->Keep(pageId, today);
        FLastKept.insert(pageId, NowMs());
        FKeptAt.insert(pageId, NowMs());
    } catch (const EJotterlyException &e) {
        FWindow.ShowError(tr("无法保留页面现在的文本，未恢复：") + e.Message());
        return false;
    }
    FChanged.insert(pageId);
    ReplaceMemoText(memo, today, text);
    return true;
}

void TPageHistoryKeeper::ShowHistory(int pageIndex)
{
    const QString pageId = FWindow.PageId(pageIndex);
    if (pageId.isEmpty())
        return;
    // Only the names are listed here; the window reads the texts as it
    // shows them.
    const TPageVersions versions = FHistory->Versions(pageId);
    const TPageHistory &history = *FHistory;
    const auto read = [&history, pageId, versions](int index, QString &text) {
        return history.ReadVersion(pageId, versions.at(index), text);
    };
    // A read-only page is shown, not given an editor for a restore.
    const TPadMemo *memo =
        FWindow.PageReadOnly(pageIndex) ? FWindow.ExistingPageMemo(pageIndex) : FWindow.PageMemo(pageIndex);
    const bool canRestore = memo && !memo->ReadOnly();
    TPageHistoryForm form(FWindow.Widget(), FWindow.PageTitle(pageIndex), versions, read,
                          FWindow.PageText(pageIndex), canRestore);
    const QPointer<QObject> key = FWindow.PageKey(pageIndex);
    if (form.exec() != QDialog::Accepted || form.RestoreIndex() < 0 || !key)
        return;
    // The page may have moved while the window was open.
    const int page = PageOfKey(key);
    if (page >= 0)
        Restore(page, form.RestoreText());
}
