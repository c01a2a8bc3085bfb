#include "ReminderController.h"

#include "MainForm.h"
#include "controls/Layer.h"
#include "controls/PadMemo.h"
#include "forms/ReminderForm.h"
#include "forms/ReminderListForm.h"
#include "text/ClipStack.h"

#include <QAction>
#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

namespace {

constexpr int ReminderInterval = 5000;
// How long the main window's taskbar entry asks for attention.
constexpr int AlertMs = 1500;

} // namespace

TReminderController::TReminderController(TMainForm &form, const TClock &clock)
    : FForm(form), FReminderManager(clock), FReminderTimer(new QTimer(this))
{
    FListRemindersAction = new QAction(QStringLiteral("提醒列表(&R)..."), &form);
    FListRemindersAction->setObjectName(QStringLiteral("ListRemindersAction"));
    connect(FListRemindersAction, &QAction::triggered, this, &TReminderController::ListRemindersActionExecute);

    FReminderTimer->setInterval(ReminderInterval);
    connect(FReminderTimer, &QTimer::timeout, this, &TReminderController::ReminderTimerTimer);
    FReminderTimer->start();
}

TReminderController::~TReminderController() = default;

void TReminderController::WatchPageMemo(QObject *pageKey, TPadMemo *memo)
{
    connect(memo, &QPlainTextEdit::textChanged, this, [this, pageKey] {
        FReminderDirty = true;
        const auto it = FPageScans.find(pageKey);
        if (it != FPageScans.end())
            it->Dirty = true;
    });
}

void TReminderController::RescanReminders(bool force)
{
    if (!force && !FReminderDirty)
        return;
    FReminderManager.ClearItems();
    QHash<const QObject *, TPageScan> scans;
    scans.reserve(FForm.PageCount());
    for (int i = 0; i < FForm.PageCount(); ++i) {
        QObject *page = FForm.PageLayer(i);
        TPageScan scan = FPageScans.take(page);
        TPadMemo *memo = FForm.ExistingPageMemo(i);
        QTextDocument *document = memo ? memo->document() : nullptr;
        // A layer freed and a new one made at the same address is another
        // page: its QPointer to the old one reads null.
        if (force || scan.Dirty || scan.Page != page || scan.Document != document) {
            scan.Lines = memo ? TReminderManager::ScanParagraphs(document->toRawText())
                              : TReminderManager::ScanText(FForm.PendingPageText(i));
            scan.Page = page;
            scan.Document = document;
            scan.Dirty = false;
            ++FScannedPageCount;
        }
        FReminderManager.AddScannedLines(i, FForm.GetPageId(i), scan.Lines);
        scans.insert(page, std::move(scan));
    }
    FPageScans = std::move(scans);
    FReminderDirty = false;
}

void TReminderController::ReminderTimerTimer()
{
    FReminderTimer->stop();
    RescanReminders(false);
    TReminderItems due;
    FReminderManager.CheckDue(due);
    if (!due.empty())
        ShowDueReminders(due);
    FReminderTimer->start();
}

void TReminderController::ShowDueReminders(const TReminderItems &items)
{
    if (!items.empty()) {
        // One popup for the whole run, owned here rather than by the main
        // window so that it is a window of its own.
        if (!FReminderPopup)
            FReminderPopup = std::make_unique<TReminderForm>();
        FReminderPopup->SetOnOpenReminder(
            [this](const QString &pageId, int pageIndex, int lineIndex) { LocateReminder(pageId, pageIndex, lineIndex); });
        FReminderPopup->AddReminders(items);
        FReminderPopup->show();
        FReminderPopup->raise();
    }
    QApplication::alert(&FForm, AlertMs);
    for (const TReminderItem &item : items)
        FReminderManager.MarkFired(item);
}

void TReminderController::LocateReminder(const QString &pageId, int pageIndex, int lineIndex)
{
    Q_UNUSED(pageIndex);  // pages may have moved since: the id decides
    const int page = FForm.FindPageById(pageId);
    if (page < 0) {
        FForm.ShowMainForm();
        return;
    }
    FForm.CloseSearchIfFiltering();
    FForm.ShowMainForm();
    FForm.SelectPage(page);
    if (lineIndex < 0)
        return;
    TPadMemo *memo = FForm.GetPageMemo(page);
    const QTextBlock block = memo->document()->findBlockByNumber(lineIndex);
    if (block.isValid())
        memo->SetSel(memo->PositionToOffset(block.position()), block.length() - 1);
    else
        memo->SetSel(memo->GetTextLen(), 0);
    memo->ScrollCaret();
    memo->setFocus();
}

bool TReminderController::DeleteReminderLine(const QString &pageId, int lineIndex, const QString &sourceLine)
{
    const int page = FForm.FindPageById(pageId);
    if (page < 0)
        return false;
    TPadMemo *memo = FForm.GetPageMemo(page);
    if (memo->ReadOnly() || lineIndex < 0 || lineIndex >= memo->LineCount()
        || TrimControls(memo->LineText(lineIndex)) != TrimControls(sourceLine))
        return false;
    // The line goes with the break after it, or the last line with the
    // break before it, so the text keeps its final break only if it had one.
    QTextDocument *doc = memo->document();
    const QTextBlock block = doc->findBlockByNumber(lineIndex);
    QTextCursor cursor(doc);
    if (block.next().isValid()) {
        cursor.setPosition(block.position());
        cursor.setPosition(block.next().position(), QTextCursor::KeepAnchor);
    } else {
        cursor.setPosition(qMax(block.position() - 1, 0));
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    }
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    cursor.endEditBlock();
    memo->SetModified(true);
    RescanReminders(true);
    return true;
}

void TReminderController::ListRemindersActionExecute()
{
    const auto readTitles = [this] {
        FListPageTitles.clear();
        for (int i = 0; i < FForm.PageCount(); ++i)
            FListPageTitles << FForm.PageTitle(i);
    };
    RescanReminders(true);
    readTitles();
    ShowReminderList(
        &FForm, &FReminderManager, &FListPageTitles,
        [this, readTitles] {
            RescanReminders(true);
            readTitles();
        },
        [this](const QString &pageId, int lineIndex, const QString &sourceLine) {
            return DeleteReminderLine(pageId, lineIndex, sourceLine);
        },
        [this](const QString &pageId, int pageIndex, int lineIndex) { LocateReminder(pageId, pageIndex, lineIndex); });
}
