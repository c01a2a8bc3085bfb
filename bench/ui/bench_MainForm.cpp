// Speed and memory of the main window over a large program directory:
//   many  — 1,000 pages of about 10 KB each;
//   large — one page of about 10 MB.
// For each: the time from creating the stores to the window shown and
// painted, the resident memory after that, the time to switch pages and the
// cost of one periodic-save tick with nothing changed and with one page
// changed; and opening the 10 MB page when it is not the first one shown
// (open); and pages holding one line of 64,000, 256,000 or 1,000,000
// characters (line64k, line256k, line1m): the start, opening one, typing into
// it. Each case runs in a process of its own so that its memory figure is its
// own. Run by hand: build/bench/ui/bench_MainForm
// [many|large|open|line64k|line256k|line1m] (offscreen unless DISPLAY is set).
#include "PageText.h"
#include "WindowBench.h"
#include "controls/Layer.h"

#include <QAction>
#include <QMap>
#include <QPlainTextEdit>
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

// How long opening a page the window has not shown yet takes until it is
// painted, and the longest the UI thread went without handling its events
// meanwhile (a 5 ms timer measures the gaps).
struct TOpenTimes {
    qint64 TotalNs = 0;
    qint64 LongestGapNs = 0;
};

TOpenTimes TimeOpen(TMainForm &form, int pageIndex)
{
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    sinceTick.start();
    ticker.start();
    QElapsedTimer t;
    t.start();
    // The page opens from a queued call, as a click on its tab would.
    bool opened = false;
    QTimer::singleShot(0, [&] {
        form.Pages().SelectPage(pageIndex);
        form.repaint();
        opened = true;
    });
    while (!opened)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 total = t.nsecsElapsed();
    // The stretch since the last tick counts too.
    longestGap = std::max(longestGap, sinceTick.nsecsElapsed());
    ticker.stop();
    return {total, longestGap};
}

// Opening a 10 MB page the window has not shown yet (a small page is shown
// first).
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
    form.Pages().SelectPage(0);
    form.repaint();
    QApplication::processEvents();
    const TOpenTimes open = TimeOpen(form, 1);
    std::printf("open the 10 MB page: %.1f ms until painted; the UI thread was never busy for longer than %.1f ms\n",
                Ms(open.TotalNs), Ms(open.LongestGapNs));
    program.Stop();
    std::fflush(stdout);
}

// Pages holding one line of length characters (no line break, no space):
// the start with such a page first, opening one not shown yet, and keys
// typed into it (into whatever shows the page: the editor, or the view of a
// page with lines too long for it).
void RunLongLineCase(int length)
{
    QTemporaryDir dir;
    const QString dataDir = dir.filePath(QStringLiteral("Data"));
    QString line;
    line.reserve(length);
    for (int i = 0; i < length; ++i)
        line += QChar(u'a' + i % 26);
    QDir().mkpath(dataDir);
    // File names order the pages: long, small, long.
    WritePageFile(QDir(dataDir).filePath(QStringLiteral("{A}.txt")), 0, QStringLiteral("长行"), line);
    WritePageFile(QDir(dataDir).filePath(QStringLiteral("{B}.txt")), 1, QStringLiteral("小页"), QStringLiteral("small"));
    WritePageFile(QDir(dataDir).filePath(QStringLiteral("{C}.txt")), 2, QStringLiteral("长行2"), line);
    std::printf("== a line of %d characters, platform %s\n", length, qPrintable(QGuiApplication::platformName()));
    std::fflush(stdout);
    TBenchProgram program;
    const qint64 startNs = program.Start(dir.path());
    std::printf("start to window first painted: %.1f ms; shown and painted with the long page first: %.1f ms\n",
                Ms(program.FirstPaintNs), Ms(startNs));
    std::fflush(stdout);
    TMainForm &form = *program.Form;
    form.Pages().SelectPage(1);
    form.repaint();
    QApplication::processEvents();
    const TOpenTimes open = TimeOpen(form, 2);
    std::printf("open a long page not shown yet: %.1f ms until painted; the UI thread was never busy for longer "
                "than %.1f ms\n",
                Ms(open.TotalNs), Ms(open.LongestGapNs));
    std::fflush(stdout);
    auto *shown = form.Pages().PageLayer(2)->findChild<QPlainTextEdit *>();
    std::vector<qint64> keys;
    for (int i = 0; shown && i < 10; ++i) {
        QElapsedTimer t;
        t.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(shown, &press);
        form.repaint();
        keys.push_back(t.nsecsElapsed());
    }
    Print("one key typed into the long page, painted", keys);
    std::printf("the long page as shown is %s\n\n", shown && shown->isReadOnly() ? "read-only" : "editable");
    program.Stop();
    std::fflush(stdout);
}

void RunCase(const QString &name)
{
    // "many": 1,000 pages; "many10k": 10,000 pages of the same size.
    const bool many = name.startsWith(QLatin1String("many"));
    QTemporaryDir dir;
    // About 10 KB per page file (UTF-16) and about 10 MB for the large one.
    const QString text = MakePageText(many ? 212 : 200000);
    const int pages = name == QLatin1String("many10k") ? 10000 : many ? 1000 : 1;
    WritePages(dir.filePath(QStringLiteral("Data")), pages, text);
    std::printf("== %s: %d page(s), page file %.1f KB each, platform %s\n", qPrintable(name), pages,
                (text.size() * 2 + 40) / 1024.0, qPrintable(QGuiApplication::platformName()));

    const qint64 rssBefore = StatusKB("VmRSS");
    TBenchProgram program;
    const qint64 startNs = program.Start(dir.path());
    const qint64 rssAfter = StatusKB("VmRSS");
    std::printf("start to window first painted: %.1f ms; shown and painted with its page: %.1f ms\n",
                Ms(program.FirstPaintNs), Ms(startNs));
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
    form.Pages().SelectPage(0);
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
        TypeOneKey(form.Pages().ActiveMemo());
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
    form.Pages().SelectPage(0);
    std::vector<qint64> changed;
    for (int i = 0; i < (many ? 50 : 10); ++i) {
        TypeOneKey(form.Pages().ActiveMemo());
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
    const QMap<QString, int> lineLengths{
        {QStringLiteral("line64k"), 64000}, {QStringLiteral("line256k"), 256000}, {QStringLiteral("line1m"), 1000000}};
    return RunBenchCases(argc, argv,
                         {QStringLiteral("many"), QStringLiteral("many10k"), QStringLiteral("large"), QStringLiteral("open"),
                          QStringLiteral("line64k"), QStringLiteral("line256k"), QStringLiteral("line1m")},
                         [&lineLengths](const QString &name) {
                             if (name == QLatin1String("open"))
                                 RunOpenCase();
                             else if (lineLengths.contains(name))
                                 RunLongLineCase(lineLengths.value(name));
                             else
                                 RunCase(name);
                         });
}
