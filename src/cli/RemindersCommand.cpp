#include "CliCommands.h"

#include "config/AppConfigMgr.h"
#include "storage/DataManager.h"
#include "storage/ReminderManager.h"

// Lists the reminder lines of a page directory, in page order and then line
// order, one per line: due time, page index, page id, line index and message
// separated by tabs. It only reads the page files. With --pending only
// reminders still ahead are listed.
int RunRemindersCommand(const QStringList &args, TCliStreams &io)
{
    bool pendingOnly = false;
    QStringList rest;
    for (const QString &arg : args) {
        if (arg == QLatin1String("--pending"))
            pendingOnly = true;
        else
            rest << arg;
    }
    if (rest.size() > 1 || (!rest.isEmpty() && rest.first().startsWith(QLatin1String("--")))) {
        io.Err << "usage: jotterly-cli reminders [--pending] [DIR]\n";
        return 2;
    }
    const QString dir = rest.isEmpty() ? TAppConfigMgr::DataRootDir() + QStringLiteral("Data") : rest.first();
    const qint64 now = TReminderManager::LocalStamp(TClock::System().Now());
    const QStringList files = TDataManager::ScanPageFiles(dir);
    for (int i = 0; i < files.size(); ++i) {
        TPageItem item;
        if (!TDataManager::ReadPageFromFile(files.at(i), i, item))
            continue;
        const QString pageId = TDataManager::PageIdOf(files.at(i));
        for (const TReminderLine &line : TReminderManager::ScanText(item.PageText)) {
            if (pendingOnly && TReminderManager::LocalStamp(line.DueAt) <= now)
                continue;
            io.Out << line.DueAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << '\t' << i << '\t' << pageId
                   << '\t' << line.LineIndex << '\t' << line.MessageText << '\n';
        }
    }
    return 0;
}
