#include "RemoteCommands.h"

#include "Exception.h"
#include "PadWindow.h"
#include "controls/PadMemo.h"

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
    if (FWindow.PageReadOnly(pageIndex))
        return true;
    // A page shown without an editor (unreadable, or lines too long to
    // edit) takes no text either.
    const TPadMemo *memo = FWindow.PageMemo(pageIndex);
    return !memo || memo->ReadOnly();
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
