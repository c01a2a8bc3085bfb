// Speed and memory of the main window over a large program directory:
//   many  — 1,000 pages of about 10 KB each;
//   large — one page of about 10 MB.
// For each: the time from creating the stores to the window shown and
// painted, the resident memory after that, the time to switch pages and the
// cost of one periodic-save tick with nothing changed and with one page
// changed; and opening the 10 MB page when it is not the first one shown
// (open). Each case runs in a process of its own so that its memory figure
// is its own. Run by hand: build/bench/ui/bench_MainForm [many|large|open]
// (offscreen unless DISPLAY is set).
#include "PageText.h"
#include "WindowBench.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// One page switch as Ctrl+Tab does it, painted.
qint64 TimeSwitch(TMainForm &form, QAction *next)
{
    QElapsedTimer t;
    t.start();
    next->trigger();
    form.repaint();
    return t.nsecsElapsed();
}

// Opening a 10 MB page the window has not shown yet (a small page is shown
// first): the time until it is painted, and the longest the UI thread went
// without handling its events meanwhile (a 5 ms timer measures the gaps).
void RunOpenCase()
{
    QTemporaryDir dir;
    const QString dataDir = dir.filePath(QStringLiteral("Data"));
    WritePages(dataDir, 1, QStringLiteral("small page"));
    // File names order the pages: the large one comes second.
    const QString text = MakePageText(200000);
    WritePageFile(QDir(dataDir).filePath(QStringLiteral("{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}.txt")), 1,
                  QStringLiteral("大页"), text);
    std::printf("== open: a %.1f KB page, not shown yet\n", (text.size() * 2 + 40) / 1024.0);
    TBenchProgram program;
    program.Start(dir.path());
    TMainForm &form = *program.Form;
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    form.SelectPage(0);
    form.repaint();
    QApplication::processEvents();
    sinceTick.start();
    ticker.start();
    QElapsedTimer t;
    t.start();
    // The page opens from a queued call, as a click on its tab would.
    bool opened = false;
    QTimer::singleShot(0, [&] {
        form.SelectPage(1);
        form.repaint();
        opened = true;
    });
    while (!opened)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 total = t.nsecsElapsed();
    // The stretch since the last tick counts too.
    longestGap = std::max(longestGap, sinceTick.nsecsElapsed());
    ticker.stop();
    std::printf("open the 10 MB page: %.1f ms until painted; the UI thread was never busy for longer than %.1f ms\n",
                Ms(total), Ms(longestGap));
    program.Stop();
    std::fflush(stdout);
}

void RunCase(const QString &name)
{
    const bool many = name == QLatin1String("many");
    QTemporaryDir dir;
    // About 10 KB per page file (UTF-16) and about 10 MB for the large one.
    const QString text = MakePageText(many ? 212 : 200000);
    const int pages = many ? 1000 : 1;
    WritePages(dir.filePath(QStringLiteral("Data")), pages, text);
    std::printf("== %s: %d page(s), page file %.1f KB each, platform %s\n", qPrintable(name), pages,
                (text.size() * 2 + 40) / 1024.0, qPrintable(QGuiApplication::platformName()));

    const qint64 rssBefore = StatusKB("VmRSS");
    TBenchProgram program;
    const qint64 startNs = program.Start(dir.path());
    const qint64 rssAfter = StatusKB("VmRSS");
    std::printf("start to window shown and painted: %.1f ms\n", Ms(startNs));
    std::printf("memory after start: VmRSS %lld KB (%lld KB more than before the stores), VmHWM %lld KB\n",
                rssAfter, rssAfter - rssBefore, StatusKB("VmHWM"));

    {
        // Where the start's time goes: reading the page files, and for a
        // large page filling its editor.
        QElapsedTimer t;
        t.start();
        TPageItems items;
        program.Data->GetPageList(items);
        std::printf("  of which reading all page files: %.1f ms\n", Ms(t.nsecsElapsed()));
        if (!many) {
            TPadMemo memo;
            t.restart();
            memo.SetText(items.front().PageText);
            std::printf("  of which filling the editor: %.1f ms\n", Ms(t.nsecsElapsed()));
        }
    }

    TMainForm &form = *program.Form;
    QAction *next = form.findChild<QAction *>(QStringLiteral("NextPageAction"));
    if (!many) {
        // A second page to switch to and from.
        form.findChild<QAction *>(QStringLiteral("NewPageAction"))->trigger();
        form.SaveTimerTimer();
    }
    const int switches = many ? 300 : 20;
    std::vector<qint64> first, again;
    // Walks forward through pages not shown yet, then over the same pages
    // again.
    for (int i = 0; i < switches; ++i)
        first.push_back(TimeSwitch(form, next));
    form.SelectPage(0);
    for (int i = 0; i < switches; ++i)
        again.push_back(TimeSwitch(form, next));
    const TStats s1 = Summarise(first), s2 = Summarise(again);
    std::printf("switch to a page shown for the first time: median %.2f ms, 95%% %.2f ms, max %.2f ms (%d switches)\n",
                s1.Median, s1.P95, s1.Max, switches);
    std::printf("switch to a page shown before: median %.2f ms, 95%% %.2f ms, max %.2f ms\n", s2.Median, s2.P95,
                s2.Max);

    // One key typed into the current page, painted.
    std::vector<qint64> keys;
    for (int i = 0; i < 50; ++i) {
        QElapsedTimer t;
        t.start();
        TypeOneKey(form.GetActiveMemo());
        form.repaint();
        keys.push_back(t.nsecsElapsed());
    }
    form.SaveTimerTimer();
    const TStats sk = Summarise(keys);
    std::printf("one key typed: median %.2f ms, max %.2f ms\n", sk.Median, sk.Max);

    // Periodic save with nothing changed.
    std::vector<qint64> idle;
    for (int i = 0; i < 1000; ++i) {
        QElapsedTimer t;
        t.start();
        form.SaveTimerTimer();
        idle.push_back(t.nsecsElapsed());
    }
    const TStats si = Summarise(idle);
    std::printf("save tick, nothing changed: median %.3f ms, 95%% %.3f ms, max %.3f ms\n", si.Median, si.P95, si.Max);

    // Periodic save after one key in the largest page shown.
    form.SelectPage(0);
    std::vector<qint64> changed;
    for (int i = 0; i < (many ? 50 : 10); ++i) {
        TypeOneKey(form.GetActiveMemo());
        QElapsedTimer t;
        t.start();
        form.SaveTimerTimer();
        changed.push_back(t.nsecsElapsed());
    }
    const TStats sc = Summarise(changed);
    std::printf("save tick, one page changed: median %.2f ms, max %.2f ms\n", sc.Median, sc.Max);

    program.Stop();
    std::printf("VmHWM at the end: %lld KB\n\n", StatusKB("VmHWM"));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    return RunBenchCases(argc, argv, {QStringLiteral("many"), QStringLiteral("large"), QStringLiteral("open")},
                         [](const QString &name) {
                             if (name == QLatin1String("open"))
                                 RunOpenCase();
                             else
                                 RunCase(name);
                         });
}
