#include "ReminderController.h"

#include "PadWindow.h"
#include "controls/Layer.h"
#include "controls/PadMemo.h"
#include "forms/ReminderForm.h"
#include "forms/ReminderListForm.h"
#include "config/AppConfigMgr.h"
#include "config/SysUtils.h"
#include "platform/DesktopNotifier.h"

#include <QAction>
#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>

namespace {

// The first check after the window was made.
constexpr int FirstCheckMs = 5000;
// How long the main window's taskbar entry asks for attention.
constexpr int AlertMs = 1500;

} // namespace

TReminderController::TReminderController(TPadWindow &window, const TClock &clock, QObject *parent)
    : QObject(parent), FWindow(window), FReminderManager(clock), FReminderTimer(new QTimer(this))
{
    FListRemindersAction = new QAction(tr("提醒列表(&R)..."), window.Widget());
    FListRemindersAction->setObjectName(QStringLiteral("ListRemindersAction"));
    connect(FListRemindersAction, &QAction::triggered, this, &TReminderController::ListRemindersActionExecute);

    // Pages that come, go or move change the reminder list; a page whose
    // text came anew from its file is read again.
    const auto pagesChanged = [this] {
        MarkRemindersDirty();
        CheckSoon();
    };
    connect(&window, &TPadWindow::PageAdded, this, pagesChanged);
    connect(&window, &TPadWindow::PageRemoved, this, pagesChanged);
    connect(&window, &TPadWindow::PageMoved, this, pagesChanged);
    connect(&window, &TPadWindow::PageChanged, this, [this](int pageIndex) {
        const auto it = FPageScans.find(FWindow.PageKey(pageIndex));
        if (it != FPageScans.end())
            it->Dirty = true;
        FReminderDirty = true;
        CheckSoon();
    });
    connect(&window, &TPadWindow::EditorCreated, this, &TReminderController::WatchPageMemo);

    // Set to each wait anew; precise, since a timer that came early would
    // only wake the program once more.
    FReminderTimer->setSingleShot(true);
    FReminderTimer->setTimerType(Qt::PreciseTimer);
    connect(FReminderTimer, &QTimer::timeout, this, &TReminderController::ReminderTimerTimer);
    FReminderTimer->start(FirstCheckMs);
}

TReminderController::~TReminderController() = default;

void TReminderController::WatchPageMemo(QObject *pageKey, TPadMemo *memo)
{
    connect(memo, &QPlainTextEdit::textChanged, this, [this, pageKey, memo] {
        FReminderDirty = true;
        // The lines of a followed page tell whether a reminder line was
        // touched; for any other page that is known only after a rescan.
        const auto it = FPageScans.constFind(pageKey);
        if (it == FPageScans.cend() || it->Page != pageKey || it->Dirty || it->Document != memo->document())
            CheckSoon();
    });
    // An editor just made holds the loaded text the page was read from:
    // its lines stay valid when the lines of both agree.
    const auto it = FPageScans.find(pageKey);
    if (it == FPageScans.end() || it->Page != pageKey || it->Dirty || it->Document)
        return;
    // No reminder line in the loaded text: none in the editor made of it,
    // however it divides the text into lines.
    if (it->LineBreaks == AnyLineCount || memo->document()->blockCount() == it->LineBreaks + 1) {
        FollowDocument(*it, pageKey, memo->document());
    } else {
        it->Dirty = true;
        FReminderDirty = true;
    }
}

void TReminderController::FollowDocument(TPageScan &scan, QObject *page, QTextDocument *document)
{
    disconnect(scan.Follow);
    scan.Document = document;
    scan.BlockCount = document ? document->blockCount() : 0;
    if (document)
        scan.Follow = connect(document, &QTextDocument::contentsChange, this,
                              [this, page, document](int position, int, int added) {
                                  DocumentChanged(page, document, position, added);
                              });
}

void TReminderController::DocumentChanged(QObject *page, QTextDocument *document, int position, int added)
{
    // Large edits (a paste of many lines, a whole text replaced) are read
    // again in one pass at the next rescan.
    constexpr int MaxChangedLines = 2000;
    FReminderDirty = true;
    const auto it = FPageScans.find(page);
    if (it == FPageScans.end() || it->Document != document || it->Dirty)
        return;
    TPageScan &scan = *it;
    const int blocks = document->blockCount();
    const int delta = blocks - scan.BlockCount;
    scan.BlockCount = blocks;
    QTextBlock block = document->findBlock(position);
    const QTextBlock lastBlock = document->findBlock(qBound(0, position + added, document->characterCount() - 1));
    if (!block.isValid() || !lastBlock.isValid()) {
        scan.Dirty = true;
        return;
    }
    // Lines first … last hold the change; they stood where first … last −
    // delta stand in the lines kept, and every later line moved by delta.
    const int first = block.blockNumber();
    const int last = lastBlock.blockNumber();
    if (last - first > MaxChangedLines) {
        scan.Dirty = true;
        return;
    }
    const auto byLine = [](const TReminderLine &line, int index) { return line.LineIndex < index; };
    TReminderLines &lines = scan.Lines;
    const auto from = std::lower_bound(lines.begin(), lines.end(), first, byLine);
    const auto to = std::lower_bound(from, lines.end(), last - delta + 1, byLine);
    auto next = lines.erase(from, to);
    for (auto i = next; i != lines.end(); ++i)
        i->LineIndex += delta;
    TReminderLines changed;
    for (int n = first; n <= last && block.isValid(); ++n, block = block.next()) {
        TReminderLine line;
        line.SourceLine = block.text();
        if (TReminderManager::ParseReminderLine(line.SourceLine, line.DueAt, line.MessageText)) {
            line.LineIndex = n;
            changed.push_back(std::move(line));
        }
    }
    const bool touched = from != to || !changed.empty();
    lines.insert(next, std::make_move_iterator(changed.begin()), std::make_move_iterator(changed.end()));
    if (touched)
        CheckSoon();
}

void TReminderController::ReadPage(TPageScan &scan, QObject *page, int pageIndex)
{
    scan.Page = page;
    scan.Dirty = false;
    if (TPadMemo *memo = FWindow.ExistingPageMemo(pageIndex)) {
        scan.Lines = TReminderManager::ScanParagraphs(memo->document()->toRawText());
        // These lines are the editor's, maybe still empty while a large page
        // loads: a document that arrives later never passes for agreeing
        // with them and is read again.
        scan.LineBreaks = -1;
        FollowDocument(scan, page, memo->document());
    } else {
        const QString text = FWindow.PageLoadedText(pageIndex);
        // Every reminder line holds an "@": a text without one (most pages)
        // is passed over in one quick search, its lines left uncounted.
        if (text.contains(QLatin1Char('@'))) {
            scan.Lines = TReminderManager::ScanText(text, &scan.LineBreaks);
        } else {
            scan.Lines.clear();
            scan.LineBreaks = AnyLineCount;
        }
        FollowDocument(scan, page, nullptr);
    }
    ++FScannedPageCount;
}

void TReminderController::RescanReminders(bool force)
{
    if (!force && !FReminderDirty)
        return;
    FReminderManager.ClearItems();
    QHash<const QObject *, TPageScan> scans;
    scans.reserve(FWindow.PageCount());
    for (int i = 0; i < FWindow.PageCount(); ++i) {
        QObject *page = FWindow.PageKey(i);
        TPageScan scan = FPageScans.take(page);
        TPadMemo *memo = FWindow.ExistingPageMemo(i);
        // A layer freed and a new one made at the same address is another
        // page: the pointer to the old one reads null.
        if (force || scan.Dirty || scan.Page != page || scan.Document != (memo ? memo->document() : nullptr))
            ReadPage(scan, page, i);
        if (!scan.Lines.empty())
            FReminderManager.AddScannedLines(i, FWindow.PageId(i), scan.Lines);
        scans.insert(page, std::move(scan));
    }
    for (const TPageScan &gone : qAsConst(FPageScans))
        disconnect(gone.Follow);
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
    ScheduleNextCheck();
}

void TReminderController::CheckSoon()
{
    if (!FReminderTimer->isActive() || FReminderTimer->remainingTime() > ChangeCheckMs)
        FReminderTimer->start(ChangeCheckMs);
}

void TReminderController::ScheduleNextCheck()
{
    // The timer counts steady time and the reminders the wall clock's: a
    // clock set forward is caught by the check a minute later at most, one
    // set back only makes a check come early and wait again.
    qint64 wait = FReminderManager.MsecsToNextDue();
    if (wait < 0 || wait > SafetyCheckMs)
        wait = SafetyCheckMs;
    // Never a busy loop, whatever the clock does; a second late is well
    // within what a reminder may be late.
    FReminderTimer->start(int(qMax<qint64>(wait, ChangeCheckMs)));
}

void TReminderController::ShowDueReminders(const TReminderItems &itemsDue)
{
    // A notification is marked exactly as a popup row is: announced once.
    TReminderItems items = itemsDue;
    if (!items.empty() && AppConfig && AppConfig->ReminderDisplay() == rdNotification && Notifier()
        && Notifier()->OffersActions())
        items = NotifyReminders(items);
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
    QApplication::alert(FWindow.Widget(), AlertMs);
    for (const TReminderItem &item : itemsDue)
        FReminderManager.MarkFired(item);
}

void TReminderController::SetNotifier(TDesktopNotifier *notifier)
{
    if (FNotifier)
        disconnect(FNotifier, nullptr, this, nullptr);
    FNotified.clear();
    FNotifier = notifier;
    if (!notifier)
        return;
    connect(notifier, &TDesktopNotifier::ActionInvoked, this, &TReminderController::NotificationAction);
    // Closed without a button: the reminder stays announced, as after the
    // popup's close box.
    connect(notifier, &TDesktopNotifier::NotificationClosed, this, [this](uint id) { FNotified.remove(id); });
}

TDesktopNotifier *TReminderController::Notifier()
{
    if (!FNotifier)
        SetNotifier(&DesktopNotifier());
    return FNotifier;
}

TReminderItems TReminderController::NotifyReminders(const TReminderItems &items)
{
    TReminderItems byDue = items;
    std::stable_sort(byDue.begin(), byDue.end(),
                     [](const TReminderItem &a, const TReminderItem &b) { return a.DueAt < b.DueAt; });
    TReminderItems unsent;
    for (const TReminderItem &item : byDue) {
        TDesktopNotifier::TNotification n;
        n.Summary = tr("Jotterly 提醒");
        n.Body = item.DueAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QLatin1Char('\n') + item.MessageText;
        n.Urgency = TDesktopNotifier::nuCritical;
        n.Actions = {{TDesktopNotifier::DefaultAction, tr("打开页面")},
                     {QStringLiteral("open"), tr("打开页面")},
                     {QStringLiteral("dismiss"), tr("知道了")}};
        const uint id = FNotifier->Notify(n);
        if (id == 0)
            unsent.push_back(item);  // the popup shows it instead
        else
            FNotified.insert(id, item);
    }
    return unsent;
}

void TReminderController::NotificationAction(uint id, const QString &actionKey)
{
    const auto it = FNotified.constFind(id);
    if (it == FNotified.cend())
        return;
    const TReminderItem item = it.value();
    if (actionKey == TDesktopNotifier::DefaultAction || actionKey == QLatin1String("open")) {
        LocateReminder(item.PageId, item.PageIndex, item.LineIndex);
    } else if (actionKey == QLatin1String("dismiss")) {
        FNotified.remove(id);
        FNotifier->Close(id);
    }
}

void TReminderController::LocateReminder(const QString &pageId, int pageIndex, int lineIndex)
{
    Q_UNUSED(pageIndex);  // pages may have moved since: the id decides
    const int page = FWindow.FindPageById(pageId);
    if (page < 0) {
        FWindow.ShowWindow();
        return;
    }
    FWindow.CloseSearch();
    FWindow.ShowWindow();
    FWindow.SelectPageLine(page, lineIndex);
}

bool TReminderController::DeleteReminderLine(const QString &pageId, int lineIndex, const QString &sourceLine)
{
    const int page = FWindow.FindPageById(pageId);
    if (page < 0)
        return false;
    TPadMemo *memo = FWindow.PageMemo(page);
    if (!memo || memo->ReadOnly() || lineIndex < 0 || lineIndex >= memo->LineCount()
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
        for (int i = 0; i < FWindow.PageCount(); ++i)
            FListPageTitles << FWindow.PageTitle(i);
    };
    RescanReminders(true);
    readTitles();
    ShowReminderList(
        FWindow.Widget(), &FReminderManager, &FListPageTitles,
        [this, readTitles] {
            RescanReminders(true);
            readTitles();
        },
        [this](const QString &pageId, int lineIndex, const QString &sourceLine) {
            return DeleteReminderLine(pageId, lineIndex, sourceLine);
        },
        [this](const QString &pageId, int pageIndex, int lineIndex) { LocateReminder(pageId, pageIndex, lineIndex); });
}
