#include "RemoteCommands.h"

#include "Exception.h"
#include "PadWindow.h"
#include "controls/PadMemo.h"
#include "storage/PageWriteRule.h"
#include "text/LongLines.h"

#include <QTextCursor>

namespace {

const char *const NotCreatedText = QT_TRANSLATE_NOOP("TRemoteCommands", "无法创建页面。");

// Puts text at the end of the editor's document as one undo step of its
// own: never merged with what the user typed before, and the user's caret
// and selection stay where they are.
void AppendToMemo(TPadMemo &memo, const QString &text)
{
    QTextCursor cursor(memo.document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    cursor.insertText(PadText::ToDocumentBreaks(text));
    cursor.endEditBlock();
}

} // namespace

TRemoteCommands::TRemoteCommands(TPadWindow &window, QObject *parent) : QObject(parent), FWindow(window) {}

TRemoteReply TRemoteCommands::Call(const QStringList &args)
{
    TPageCommand command;
    if (!TPageCommand::Parse(args, command) || command.TextFromInput) {
        TRemoteReply reply;
        reply.Status = pcsUnknownPage;
        reply.Err = QStringLiteral("jotterly: unknown request: %1\n").arg(args.value(0));
        return reply;
    }
    return PageCommands::Run(command, *this);
}

void TRemoteCommands::ShowOnNewPage()
{
    FWindow.ShowWindow();
    FWindow.CloseSearch();
    FWindow.CreatePage(FWindow.NewPageTitle());
}

int TRemoteCommands::PageCount() const { return FWindow.PageCount(); }
QString TRemoteCommands::PageTitle(int pageIndex) const { return FWindow.PageTitle(pageIndex); }
QString TRemoteCommands::PageText(int pageIndex) const { return FWindow.PageText(pageIndex); }
int TRemoteCommands::DefaultPage() const { return FWindow.CurrentPageIndex(); }
QString TRemoteCommands::NewPageTitle() const { return FWindow.NewPageTitle(); }

bool TRemoteCommands::PageReadOnly(int pageIndex) const
{
    TPageWriteRule::TFacts facts;
    const TPadMemo *memo = FWindow.PageMemo(pageIndex);
    facts.ReadOnly = FWindow.PageReadOnly(pageIndex) || (memo && memo->ReadOnly());
    // The window shows a page without an editor when its lines are too long
    // to edit or when its file could not be read; one it shows in an editor
    // it writes.
    facts.LongLines = !memo && HasOverlongLine(FWindow.PageText(pageIndex));
    facts.Unreadable = !memo && !facts.LongLines;
    return !TPageWriteRule::MayWrite(facts);
}

void TRemoteCommands::AppendText(int pageIndex, const QString &text)
{
    if (TPadMemo *memo = FWindow.PageMemo(pageIndex))
        AppendToMemo(*memo, text);
}

void TRemoteCommands::CreatePage(const QString &title, const QString &text)
{
    // As the New page command: a search that filters the tabs ends first.
    FWindow.CloseSearch();
    const int page = FWindow.CreatePage(title);
    if (page < 0)
        throw EJotterlyException(tr(NotCreatedText));
    if (!text.isEmpty())
        AppendText(page, text);
}

bool TRemoteCommands::WindowCommand(TPageCommand::TKind kind, QString &)
{
    if (kind == TPageCommand::pcShow)
        FWindow.ShowWindow();
    else if (kind == TPageCommand::pcHide)
        FWindow.HideWindow();
    else
        FWindow.ToggleWindow();
    return true;
}
