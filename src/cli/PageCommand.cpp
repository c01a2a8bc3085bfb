#include "CliCommands.h"

#include "Exception.h"
#include "FilePages.h"
#include "PageCommands.h"
#include "config/AppConfigMgr.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

namespace {

const char *const PageUsage =
    "usage: jotterly-cli add [--page TITLE] [TEXT... | -]\n"
    "       jotterly-cli new [--title TITLE] [TEXT... | -]\n"
    "       jotterly-cli cat TITLE\n"
    "       jotterly-cli search TEXT\n"
    "       jotterly-cli show | hide | toggle\n";

// "add" or "add --page TITLE" with no text: the text comes from standard
// input when that is a pipe or a file, as "-" would take it. At a terminal it
// stays a usage error rather than waiting for typing nobody asked for.
QStringList WithImpliedInput(const QStringList &args)
{
    const bool noText = args.size() == 1 || (args.size() == 3 && args.at(1) == QLatin1String("--page"));
    if (args.first() != QLatin1String("add") || !noText || isatty(fileno(stdin)))
        return args;
    return args + QStringList{QStringLiteral("-")};
}

} // namespace

int RunPageCommand(const QStringList &arguments, TCliStreams &io)
{
    const QStringList args = WithImpliedInput(arguments);
    TPageCommand command;
    if (!TPageCommand::Parse(args, command)) {
        io.Err << PageUsage;
        return pcsUnknownPage;
    }
    if (command.TextFromInput) {
        // Standard input is UTF-8, read whole.
        io.Out.flush();
        command.Text = io.In.readAll();
        command.TextFromInput = false;
    }
    TRemoteReply reply;
    switch (CallRunningCopy(command.Args(), reply)) {
    case TRemoteCallResult::Replied:
        break;
    case TRemoteCallResult::Failed:
        io.Err << QCoreApplication::translate("jotterly-cli", "运行中的 Jotterly 没有回答。") << '\n';
        return pcsFailed;
    case TRemoteCallResult::NoRunningCopy:
        try {
            TFilePages pages(TAppConfigMgr::DataRootDir() + QStringLiteral("Data"));
            reply = pages.Run(command);
        } catch (const EJotterlyException &e) {
            reply.Status = pcsFailed;
            reply.Err = e.Message() + QLatin1Char('\n');
        }
        break;
    }
    // A page's text need not end with a line break; what is printed does, so
    // that the shell's prompt or the next command's output starts on a line
    // of its own.
    if (command.Kind == TPageCommand::pcCat && !reply.Out.isEmpty() && !reply.Out.endsWith(QLatin1Char('\n')))
        reply.Out += QLatin1Char('\n');
    io.Out << reply.Out;
    io.Err << reply.Err;
    // As grep: a search that finds no line ends with status 1.
    if (command.Kind == TPageCommand::pcSearch && reply.Status == pcsOk && reply.Out.isEmpty())
        return pcsFailed;
    return reply.Status;
}
