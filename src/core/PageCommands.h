#pragma once

#include "RemoteChannel.h"

#include <QString>
#include <QStringList>

#include <functional>

class TCaselessPattern;

// jotterly-cli's commands on pages and on the window. They follow one set of
// rules whether the running copy answers them on its window or the command
// line works on the page files.
struct TPageCommand {
    enum TKind { pcAdd, pcNew, pcCat, pcSearch, pcShow, pcHide, pcToggle };
    TKind Kind = pcShow;
    // add: --page given; new: --title given.
    bool HasTitle = false;
    // The page named (--page, --title, cat's TITLE) or search's TEXT.
    QString Title;
    // The text to add: the words joined by spaces, or standard input.
    QString Text;
    // The text is to come from standard input ("-").
    bool TextFromInput = false;

    // The command words (command name first) or false when they are no
    // command of these. After a "--" every word is text, also "-".
    static bool Parse(const QStringList &args, TPageCommand &command);
    // The words that Parse reads back as this command, its text taken as
    // given (never from standard input).
    QStringList Args() const;
    // Show, hide or toggle.
    bool IsWindowCommand() const { return Kind == pcShow || Kind == pcHide || Kind == pcToggle; }
    bool ChangesPages() const { return Kind == pcAdd || Kind == pcNew; }
};

// Exit statuses of the page commands.
enum : int {
    pcsOk = 0,
    pcsFailed = 1,
    pcsUnknownPage = 2,     // also the usage errors, as every command has them
    pcsReadOnly = 3,
    pcsDataLocked = 4,
    pcsPageChanged = 5,     // others kept changing the page's file while it was written
};

// What the commands work on: the running copy's window or the page files.
class TPageCommandTarget {
public:
    virtual ~TPageCommandTarget() = default;

    virtual int PageCount() const = 0;
    virtual QString PageTitle(int pageIndex) const = 0;
    // The page's text with CR LF breaks, unsaved edits included.
    virtual QString PageText(int pageIndex) const = 0;
    // The page may not be changed (read-only, or shown without an editor).
    virtual bool PageReadOnly(int pageIndex) const = 0;
    // add's page when none is named; -1 for none.
    virtual int DefaultPage() const = 0;
    // Puts text (CR LF breaks) at the very end of the page. Raises
    // EJotterlyException when that fails.
    virtual void AppendText(int pageIndex, const QString &text) = 0;
    virtual QString NewPageTitle() const = 0;
    // A new page at the end; raises EJotterlyException when refused.
    virtual void CreatePage(const QString &title, const QString &text) = 0;
    // Show, hide or toggle the window; false (with the reason in error)
    // when there is no window to act on.
    virtual bool WindowCommand(TPageCommand::TKind kind, QString &error) = 0;
};

namespace PageCommands {
// The first page in page order titled exactly title; -1 for none.
int FindPage(const TPageCommandTarget &target, const QString &title);
// What add puts at the end of a page's text: the addition as new lines (a
// line break first unless the text is empty or ends in one), CR LF breaks,
// one final break of the addition left out.
QString AppendedPart(const QString &pageText, const QString &addition);
// The matching lines of a page, each "title<TAB>line<TAB>text\n" with the
// line numbered from 1; caseless as the search bar.
QString SearchLines(const QString &title, const QString &pageText, const QString &pattern);
// The same with the pattern made once for every page of a search.
QString SearchLines(const QString &title, const QString &pageText, const TCaselessPattern &pattern);
// The title the New page command gives: "新建页", or "新建页(n)" with the
// smallest n that no page has yet. taken says whether a page has a title.
QString NewPageTitle(const std::function<bool(const QString &)> &taken);
// Runs a command on target; texts in the program's language.
TRemoteReply Run(const TPageCommand &command, TPageCommandTarget &target);
}
