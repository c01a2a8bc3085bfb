// Cost of the page history beside the page's own save, and of opening its
// window:
//   keep  — a version kept (TPageHistory::Keep) beside the page written
//           (TDataManager::UpdatePage), for pages of 10 KB and 1 MB, with
//           the page's history holding 0 and 1,000 versions already;
//   open  — reading a page's 1,000 versions and making the history window
//           (list, first changed lines, preview of the newest).
// Run by hand: build/bench/ui/bench_PageHistory (offscreen unless DISPLAY is set).
#include "PageText.h"
#include "WindowBench.h"
#include "forms/PageHistoryForm.h"
#include "storage/DataManager.h"
#include "storage/FileIO.h"
#include "storage/PageHistory.h"
#include "storage/RecycleManager.h"

#include <QTemporaryDir>

namespace {

void KeepBesideSave(int lines, int versionsBefore)
{
    QTemporaryDir dir;
    TManualClock clock(QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC));
    TRecycleManager bin(dir.path(), clock);
    TDataManager store(&bin, dir.filePath(QStringLiteral("Data")));
    store.AddPage(QStringLiteral("Bench"));
    const QString pageId = store.GetPageId(0);
    TPageHistory history(TPageHistory::HistoryDirOf(store.DataDir()), clock, QStringLiteral("bench"));
    const QString base = MakePageText(lines);
    // Older versions, each within the last day so that none thins away.
    const QString pageDir = history.Dir() + QLatin1Char('/') + pageId + QLatin1Char('/');
    ForceDirectories(pageDir);
    for (int i = 0; i < versionsBefore; ++i)
        WriteFileReplacing(pageDir + TPageHistory::VersionFileName(clock.Now().addSecs(-60 - i), QStringLiteral("old")),
                           EncodeUtf8WithBom(QStringLiteral("v%1").arg(i)));
    std::vector<qint64> saves, keeps;
    QElapsedTimer t;
    for (int i = 0; i < 20; ++i) {
        const QString text = base + QString::number(i);
        t.start();
        store.UpdatePage(0, QStringLiteral("Bench"), text, false);
        saves.push_back(t.nsecsElapsed());
        clock.Advance(1000);
        t.restart();
        history.Keep(pageId, text);
        keeps.push_back(t.nsecsElapsed());
    }
    const TStats save = Summarise(saves);
    const TStats keep = Summarise(keeps);
    std::printf("page of %.0f KB, %d versions before: save median %.2f ms (max %.2f), keep median %.2f ms (max %.2f)\n",
                base.size() * 2 / 1024.0, versionsBefore, save.Median, save.Max, keep.Median, keep.Max);
}

void OpenWindow()
{
    QTemporaryDir dir;
    TPageHistory history(dir.path(), TClock::System(), QStringLiteral("bench"));
    const QString pageDir = dir.path() + QStringLiteral("/page/");
    ForceDirectories(pageDir);
    const QString base = MakePageText(200);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 1000; ++i)
        WriteFileReplacing(pageDir + TPageHistory::VersionFileName(now.addSecs(-i), QStringLiteral("bench")),
                           EncodeUtf8WithBom(base + QString::number(i)));
    // As the window is opened: the names listed, the texts read as shown.
    QElapsedTimer t;
    t.start();
    const TPageVersions versions = history.Versions(QStringLiteral("page"));
    const qint64 listed = t.nsecsElapsed();
    TPageHistoryForm form(nullptr, QStringLiteral("Bench"), versions,
                          [&history, &versions](int index, QString &text) {
                              return history.ReadVersion(QStringLiteral("page"), versions.at(index), text);
                          },
                          base, true);
    const qint64 made = t.nsecsElapsed();
    form.show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 0);
    const qint64 shown = t.nsecsElapsed();
    form.ReadAll();
    std::printf("history window of 1,000 versions of %.0f KB: listed %.2f ms, made %.2f ms, shown %.2f ms, "
                "every version read %.2f ms\n",
                base.size() * 2 / 1024.0, Ms(listed), Ms(made), Ms(shown), Ms(t.nsecsElapsed()));
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int lines : {400, 40000})
        for (int before : {0, 1000})
            KeepBesideSave(lines, before);
    OpenWindow();
    std::fflush(stdout);
    return 0;
}
