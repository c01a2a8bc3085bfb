// Speed of the answers to the desktop's search box (GNOME Shell's search
// provider, KRunner) over 10,000 pages; the goal is 50 ms per search.
//   many   — 10,000 pages of about 10 KB each, none opened in an editor;
//   opened — the same with 500 of them opened in editors (their texts are
//            read from the editors, unsaved edits included).
// For each: a search that the titles fill, words that fill the list from
// the first pages' lines, a word on the last page only, a word no page
// holds (every text read to its end), and what the shell asks next: the
// name and line of each of 20 results. Each case runs in a process of its
// own.
// Run by hand: build/bench/ui/bench_DesktopSearch [many|opened]
// (offscreen unless DISPLAY is set).
#include "PageText.h"
#include "WindowBench.h"
#include "mainwindow/DesktopSearch.h"
#include "mainwindow/PadWindow.h"

#include <QTextCursor>

#include <QTemporaryDir>

#include <ctime>

namespace {

qint64 ThreadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Wall time and the UI thread's CPU time (the machine may be busy with
// other work, which only the first counts).
void PrintBoth(const QString &what, const std::vector<qint64> &wall, const std::vector<qint64> &cpu)
{
    const TStats w = Summarise(wall);
    const TStats c = Summarise(cpu);
    std::printf("%s: median %.2f ms (CPU %.2f ms), 95%% %.2f ms (CPU %.2f ms), max %.2f ms\n", qPrintable(what),
                w.Median, c.Median, w.P95, c.P95, w.Max);
}

void RunCase(const QString &name)
{
    const bool opened = name == QLatin1String("opened");
    QTemporaryDir dir;
    const QString dataDir = dir.filePath(QStringLiteral("Data"));
    const int pages = 10000;
    const QString text = MakePageText(212);
    qint64 textChars = 0;
    for (int i = 0; i < pages; ++i) {
        // Each page also holds a line of its own, so that some words are
        // found on one page only.
        const QString pageText = text + QStringLiteral("笔记编号 N%1\r\n").arg(i + 1);
        textChars += pageText.size();
        WritePage(dataDir, i, QStringLiteral("第%1页").arg(i + 1), pageText);
    }
    std::printf("== %s: %d pages, page text %.1f MB in all (UTF-16), platform %s\n", qPrintable(name), pages,
                textChars * 2 / 1048576.0, qPrintable(QGuiApplication::platformName()));

    TBenchProgram program;
    program.Start(dir.path());
    TPadWindow &window = program.Form->PadWindow();
    if (opened) {
        // Every 20th page opened, and the last one typed into.
        for (int i = 0; i < pages; i += 20)
            window.PageMemo(i);
        TPadMemo *last = window.PageMemo(pages - 1);
        last->moveCursor(QTextCursor::End);
        last->insertPlainText(QStringLiteral("unsaved words"));
    }
    TDesktopSearch search(window, {});

    const QList<std::pair<const char *, QString>> queries = {
        {"titles fill the list (\"页\")", QStringLiteral("页")},
        {"lines of the first page fill it (\"quick fox\")", QStringLiteral("quick fox")},
        {"a word on the last page only (\"N10000\")", QStringLiteral("N10000")},
        {"a Chinese word on the last page only (\"笔记编号 N9999\")", QStringLiteral("笔记编号 N9999")},
        {"a word no page holds (\"xyzzy\")", QStringLiteral("xyzzy")},
        {"Chinese no page holds (\"没有的词\")", QStringLiteral("没有的词")},
    };
    QStringList ids;
    for (const auto &[what, query] : queries) {
        std::vector<qint64> times;
        std::vector<qint64> cpu;
        int found = 0;
        for (int round = 0; round < 20; ++round) {
            QElapsedTimer t;
            t.start();
            const qint64 cpuStart = ThreadCpuNs();
            const QList<TDesktopSearchResult> results = search.Search(query);
            cpu.push_back(ThreadCpuNs() - cpuStart);
            times.push_back(t.nsecsElapsed());
            found = results.size();
            if (ids.isEmpty() && results.size() == 20)
                for (const TDesktopSearchResult &result : results)
                    ids << result.Id;
        }
        PrintBoth(QStringLiteral("%1, %2 results").arg(QString::fromUtf8(what)).arg(found), times, cpu);
    }

    // The shell then asks how each result reads; lines of the last pages
    // are the farthest to look up.
    QStringList farIds;
    for (const TDesktopSearchResult &result : search.Search(QStringLiteral("N99")))
        farIds << result.Id;
    for (const auto &[what, list] : {std::pair("names of 20 results on the first page", ids),
                                     std::pair("names of results on the last pages", farIds)}) {
        std::vector<qint64> times;
        std::vector<qint64> cpu;
        for (int round = 0; round < 20; ++round) {
            QElapsedTimer t;
            t.start();
            const qint64 cpuStart = ThreadCpuNs();
            for (const QString &id : list) {
                TDesktopSearchResult result;
                search.Describe(id, result);
            }
            cpu.push_back(ThreadCpuNs() - cpuStart);
            times.push_back(t.nsecsElapsed());
        }
        PrintBoth(QStringLiteral("%1 (%2)").arg(QString::fromLatin1(what)).arg(list.size()), times, cpu);
    }
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    return RunBenchCases(argc, argv, {QStringLiteral("many"), QStringLiteral("opened")}, RunCase);
}
