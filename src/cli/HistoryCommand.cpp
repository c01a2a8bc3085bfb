#include "CliCommands.h"

#include "PageCommands.h"
#include "config/AppConfigMgr.h"
#include "storage/DataManager.h"
#include "storage/PageHistory.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

const char *const HistoryUsage = "usage: jotterly-cli history TITLE [N]\n";

// The first line of a text, without its line break.
QString FirstLine(const QString &text)
{
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    return end < 0 ? text : text.left(end);
}

} // namespace

// Lists a page's kept versions, newest first and numbered from 1, or prints
// one of them. It reads the page files and the history beside them and
// writes nothing, so it answers the same whether Jotterly runs or not: the
// program writes each version whole before the window goes on, and a title
// is on disk as soon as the window shows it.
int RunHistoryCommand(const QStringList &args, TCliStreams &io)
{
    if (args.isEmpty() || args.size() > 2) {
        io.Err << HistoryUsage;
        return pcsUnknownPage;
    }
    int number = 0;
    if (args.size() == 2) {
        bool ok = false;
        number = args.at(1).toInt(&ok);
        if (!ok || number < 1) {
            io.Err << HistoryUsage;
            return pcsUnknownPage;
        }
    }
    const QString title = args.first();
    const QString dataDir = TAppConfigMgr::DataRootDir() + QStringLiteral("Data");
    QString pageId;
    const QStringList files = TDataManager::ScanPageFiles(dataDir);
    for (int i = 0; i < files.size() && pageId.isEmpty(); ++i) {
        TPageItem item;
        TDataManager::ReadPageFromFile(files.at(i), i, item);
        if (item.ReadError.isEmpty() && item.PageTitle == title)
            pageId = TDataManager::PageIdOf(files.at(i));
    }
    if (pageId.isEmpty()) {
        io.Err << QCoreApplication::translate("TPageCommands", "找不到页面“%1”。").arg(title) << '\n';
        return pcsUnknownPage;
    }
    const TPageHistory history(TPageHistory::HistoryDirOf(dataDir));
    TPageVersions versions;
    QStringList texts;
    history.ReadableVersions(pageId, versions, texts);
    if (number == 0) {
        for (int i = 0; i < versions.size(); ++i)
            io.Out << (i + 1) << '\t'
                   << versions.at(i).Time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << '\t'
                   << texts.at(i).size() << '\t' << FirstLine(texts.at(i)) << '\n';
        return pcsOk;
    }
    if (number > texts.size()) {
        io.Err << QCoreApplication::translate("jotterly-cli", "页面“%1”没有第 %2 个历史版本。").arg(title).arg(number)
               << '\n';
        return pcsUnknownPage;
    }
    // Lines end as they do on this system's command line, and the output
    // ends with a line break, as cat's does.
    QString text = texts.at(number - 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    io.Out << text;
    return pcsOk;
}
