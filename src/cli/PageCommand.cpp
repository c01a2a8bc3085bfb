#include "CliCommands.h"

#include "Exception.h"
#include "PageCommands.h"
#include "config/AppConfigMgr.h"
#include "storage/DataDirLock.h"
#include "storage/DataManager.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QIODevice>
#include <QProcess>

#include <memory>

namespace {

const char *const PageUsage =
    "usage: jotterly-cli add [--page TITLE] [TEXT... | -]\n"
    "       jotterly-cli new [--title TITLE] [TEXT... | -]\n"
    "       jotterly-cli cat TITLE\n"
    "       jotterly-cli search TEXT\n"
    "       jotterly-cli show | hide | toggle\n";

// The pages as their files hold them, for when no copy of the program runs.
// Reading needs no lock; a change holds the data lock and goes through the
// store, whose writes replace a file whole or not at all.
class TFilePages final : public TPageCommandTarget {
public:
    explicit TFilePages(const QString &dataDir) : FDataDir(dataDir) {}

    // Reads the pages without writing anything.
    void Read()
    {
        const QStringList files = TDataManager::ScanPageFiles(FDataDir);
        FPages.resize(files.size());
        for (int i = 0; i < files.size(); ++i)
            TDataManager::ReadPageFromFile(files.at(i), i, FPages[i]);
    }
    // Takes the data lock and opens the store; false (with the message)
    // when another copy holds the folder.
    bool OpenForChange(QString &error)
    {
        FLock = std::make_unique<TDataDirLock>(FDataDir);
        if (FLock->State() == TDataDirLock::dlsHeldElsewhere) {
            // The message the program shows when it finds the folder taken.
            error = QCoreApplication::translate("TApplication", "Jotterly 已在另一个会话中运行。");
            return false;
        }
        FStore = std::make_unique<TDataManager>(nullptr, FDataDir);
        FStore->GetPageList(FPages);
        return true;
    }

    int PageCount() const override { return int(FPages.size()); }
    QString PageTitle(int pageIndex) const override { return FPages.at(pageIndex).PageTitle; }
    QString PageText(int pageIndex) const override { return FPages.at(pageIndex).PageText; }
    // A page whose file cannot be read without loss is never written.
    bool PageReadOnly(int pageIndex) const override
    {
        return FPages.at(pageIndex).ReadOnly || !FPages.at(pageIndex).ReadError.isEmpty();
    }
    // The page selected when the program last ended.
    int DefaultPage() const override
    {
        const int index = TAppConfigMgr::LastPageIndex();
        return index >= 0 && index < PageCount() ? index : (PageCount() > 0 ? 0 : -1);
    }
    void AppendText(int pageIndex, const QString &text) override
    {
        TPageItem &page = FPages.at(pageIndex);
        page.PageText += text;
        FStore->UpdatePage(pageIndex, page.PageTitle, page.PageText, page.ReadOnly);
    }
    // As the New page command names a page: "新建页", or "新建页(n)" when a
    // page has that title.
    QString NewPageTitle() const override
    {
        const QString base = QCoreApplication::translate("TPageViews", "新建页");
        const auto taken = [this](const QString &title) {
            return std::any_of(FPages.cbegin(), FPages.cend(), [&](const TPageItem &p) { return p.PageTitle == title; });
        };
        QString title = base;
        for (int n = 1; taken(title); ++n)
            title = QStringLiteral("%1(%2)").arg(base).arg(n);
        return title;
    }
    void CreatePage(const QString &title, const QString &text) override
    {
        const int page = FStore->AddPage(title);
        if (!text.isEmpty())
            FStore->UpdatePage(page, title, text, false);
    }
    // Without a running copy show and toggle start the program, which then
    // shows its window; there is nothing to hide.
    bool WindowCommand(TPageCommand::TKind kind, QString &error) override
    {
        if (kind == TPageCommand::pcHide)
            return true;
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/jotterly");
        if (QFileInfo(program).isExecutable() && QProcess::startDetached(program, {}))
            return true;
        error = QCoreApplication::translate("jotterly-cli", "无法启动 Jotterly。");
        return false;
    }

private:
    QString FDataDir;
    TPageItems FPages;
    std::unique_ptr<TDataDirLock> FLock;
    std::unique_ptr<TDataManager> FStore;
};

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
            QString error;
            if (!command.ChangesPages()) {
                pages.Read();
            } else if (!pages.OpenForChange(error)) {
                io.Err << error << '\n';
                return pcsDataLocked;
            }
            reply = PageCommands::Run(command, pages);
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
