#include "ClipboardCollector.h"

#include "Clock.h"
#include "LongLinePageView.h"
#include "PadWindow.h"
#include "config/AppConfigMgr.h"
#include "config/SysUtils.h"
#include "controls/PadMemo.h"
#include "text/ClipStack.h"
#include "text/InsertText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSystemTrayIcon>
#include <QTextBlock>
#include <QTextCursor>

namespace {

// How long the balloon stays. The system this program came from showed its
// balloons for a few seconds whatever it was given; here the value is
// honoured, so it is given in full.
constexpr int BalloonMs = 3000;

// The clipboard's text, or a null text when it holds none.
QString ClipboardText()
{
    const QMimeData *data = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
    return data && data->hasText() ? data->text() : QString();
}

} // namespace

TClipboardCollector::TClipboardCollector(TPadWindow &window, const TClock &clock, QObject *parent)
    : QObject(parent), FWindow(window), FClock(clock)
{
    FClipStackShowAction = new QAction(tr("打开剪贴板页(&C)"), window.Widget());
    FClipStackShowAction->setObjectName(QStringLiteral("ClipStackShowAction"));
    connect(FClipStackShowAction, &QAction::triggered, this, &TClipboardCollector::ShowClipStackPage);
    connect(&window, &TPadWindow::SettingsChanged, this, &TClipboardCollector::UpdateClipboardListener);
}

TClipboardCollector::~TClipboardCollector() = default;

void TClipboardCollector::UpdateClipboardListener()
{
    QClipboard *clipboard = QApplication::clipboard();
    if (!AppConfig || !AppConfig->ClipStackTripleCopyEnabled()) {
        FCounter.Reset();
        if (FClipboardListenerAdded)
            disconnect(clipboard, &QClipboard::dataChanged, this, &TClipboardCollector::ClipboardChanged);
        FClipboardListenerAdded = false;
        return;
    }
    // The clipboard proper; the X11 primary selection follows every mouse
    // selection and is no copy.
    if (!FClipboardListenerAdded)
        FClipboardListenerAdded =
            bool(connect(clipboard, &QClipboard::dataChanged, this, &TClipboardCollector::ClipboardChanged));
}

void TClipboardCollector::ClipboardChanged()
{
    ++FSequenceNumber;
    if (!AppConfig || !AppConfig->ClipStackTripleCopyEnabled())
        return;
    const QString text = ClipboardText();
    if (text.isNull())
        return;
    if (FCounter.CountCopy(text, FSequenceNumber, FClock.TickCount()))
        CollectClipboard(true);
}

int TClipboardCollector::GetClipStackPage() const
{
    const QString title = ClipStackTitle(AppConfig ? AppConfig->ClipStackPageTitle() : QString());
    for (int i = 0; i < FWindow.PageCount(); ++i)
        if (SameTextAscii(FWindow.PageTitle(i), title))
            return i;
    return -1;
}

void TClipboardCollector::CollectClipboard(bool showBalloon)
{
    const QString text = TrimControls(ClipboardText());
    if (text.isEmpty() || !AppConfig)
        return;
    int page = GetClipStackPage();
    if (page < 0) {
        // A new page becomes the current one; the user stays where they were.
        const int current = FWindow.CurrentPageIndex();
        QWidget *focus = QApplication::focusWidget();
        FWindow.CloseSearch();
        FWindow.CreatePage(ClipStackTitle(AppConfig->ClipStackPageTitle()));
        page = GetClipStackPage();
        if (page < 0)
            return;
        if (current >= 0 && current != page) {
            FWindow.SelectPage(current);
            if (focus && FWindow.IsWindowShown())
                focus->setFocus();
        }
    }
    const QString title = FWindow.PageTitle(page);
    const QString entry = ClipEntry(EvaluateInsertText(AppConfig->InsertLineDateText(), &FClock), text);

    // Written whether the page is read-only or not, as one undo step.
    TPadMemo *memo = FWindow.PageMemo(page);
    if (!memo) {
        if (CollectWithoutEditor(page, entry) && showBalloon)
            ShowBalloon(title);
        return;
    }
    QTextCursor cursor(memo->document());
    cursor.beginEditBlock();
    cursor.insertText(PadText::ToDocumentBreaks(entry));
    cursor.endEditBlock();
    TrimClipStack(memo);
    memo->SetModified(true);
    memo->SetSel(0, 0);
    FCounter.Collected();
    if (showBalloon)
        ShowBalloon(title);
}

bool TClipboardCollector::CollectWithoutEditor(int page, const QString &entry)
{
    FCounter.Collected();
    // A page shown in the long-line view has no editor but a text: the
    // entry goes into it all the same, written as any page is.
    auto *layer = qobject_cast<QWidget *>(FWindow.PageKey(page));
    if (TLongLinePageView *view = TLongLinePageView::Of(layer)) {
        QString text = entry + FWindow.PageText(page);
        ::TrimClipStack(text, AppConfig->ClipStackMaxItems());
        if (view->WritePageText(text))
            return true;
    }
    // A page whose file could not be read takes nothing: said once, not at
    // every copy.
    if (!FToldNotCollected) {
        FToldNotCollected = true;
        FWindow.ShowError(tr("剪贴板页“%1”现在不能写入，复制的文本没有收集进去。").arg(FWindow.PageTitle(page)));
    }
    return false;
}

void TClipboardCollector::ShowBalloon(const QString &title)
{
    if (FWindow.TrayIcon() && FWindow.TrayIcon()->isVisible())
        FWindow.TrayIcon()->showMessage(tr("剪贴板收集"), tr("已写入「%1」页。").arg(title),
                                      QSystemTrayIcon::Information, BalloonMs);
}

void TClipboardCollector::TrimClipStack(TPadMemo *memo)
{
    QTextDocument *doc = memo->document();
    QTextBlock block = doc->begin();
    int blockIndex = 0;
    const int cut = FindClipStackCut(
        memo->LineCount(),
        [&](int line) {
            for (; blockIndex < line; ++blockIndex)
                block = block.next();
            return block.text();
        },
        AppConfig->ClipStackMaxItems());
    if (cut < 0)
        return;
    // The first dropped header follows a line break, which stays: every
    // kept line ends in one.
    QTextCursor cursor(doc);
    cursor.joinPreviousEditBlock();
    cursor.setPosition(doc->findBlockByNumber(cut).position());
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.endEditBlock();
}

void TClipboardCollector::ShowClipStackPage()
{
    const int page = GetClipStackPage();
    if (page < 0)
        return;
    FWindow.ShowWindow();
    FWindow.SelectPage(page);
    if (TPadMemo *memo = FWindow.PageMemo(page))
        memo->setFocus();
}
