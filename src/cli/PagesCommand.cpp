#include "CliCommands.h"

#include "config/AppConfigMgr.h"
#include "storage/DataManager.h"
#include "storage/PageWriteRule.h"

// Lists a page directory in the order the program shows it. It only reads:
// order numbers are not rewritten even when they are out of sequence. The
// read-only column says whether add would refuse the page: marked read-only,
// unreadable or with lines too long to edit.
int RunPagesCommand(const QStringList &args, TCliStreams &io)
{
    if (args.size() > 1) {
        io.Err << "usage: jotterly-cli pages [DIR]\n";
        return 2;
    }
    const QString dir = args.isEmpty() ? TAppConfigMgr::DataRootDir() + QStringLiteral("Data") : args.first();
    const QStringList files = TDataManager::ScanPageFiles(dir);
    for (int i = 0; i < files.size(); ++i) {
        TPageItem item;
        TDataManager::ReadPageFromFile(files.at(i), i, item);
        QString title = item.PageTitle;
        io.Out << i << '\t' << TDataManager::PageIdOf(files.at(i)) << '\t'
               << (TPageWriteRule::MayWrite(item) ? 0 : 1) << '\t'
               << title << '\n';
    }
    return 0;
}
