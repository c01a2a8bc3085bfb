#include "CliCommands.h"

#include "Exception.h"
#include "FilePages.h"
#include "PageCommands.h"
#include "config/AppConfigMgr.h"

#include <QCoreApplication>

namespace {

const char *const PageUsage =
    "usage: jotterly-cli add [--page TITLE] [TEXT... | -]\n"
    "       jotterly-cli new [--title TITLE] [TEXT... | -]\n"
    "       jotterly-cli cat TITLE\n"
    "       jotterly-cli search TEXT\n"
    "       jotterly-cli show | hide | toggle\n";

} // namespace

int RunPageCommand(const QStringList &args, TCliStreams &io)
{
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
    io.Out << reply.Out;
    io.Err << reply.Err;
    return reply.Status;
}
