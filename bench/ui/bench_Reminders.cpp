// Speed of the main window's reminders over a large program directory:
//   many  — 1,000 pages of about 10 KB each;
//   large — one page of about 10 MB.
// For each: the first full rescan, a rescan after one key typed into a page
// (the editor shown), the key itself, and the five-second tick with nothing
// changed, which must read no page text. Each case runs in a process of its
// own. Run by hand: build/bench/ui/bench_Reminders [many|large]
// (offscreen unless DISPLAY is set).
#include "PageText.h"
#include "WindowBench.h"
#include "mainwindow/ReminderController.h"

#include <QTemporaryDir>

namespace {

void RunCase(const QString &name)
{
    const bool many = name == QLatin1String("many");
    QTemporaryDir dir;
    // A reminder near the top of every page and one in the middle of it.
    const int lines = many ? 212 : 200000;
    QString text = MakePageText(lines);
    text.insert(0, QStringLiteral("@提醒 2030-01-01 09:00 开头\r\n"));
    text.insert(text.size() / 2 - (text.size() / 2) % 2, QStringLiteral("\r\n  @remind 2030-01-02 10:00 middle\r\n"));
    const int pages = many ? 1000 : 1;
    WritePages(dir.filePath(QStringLiteral("Data")), pages, text);
    std::printf("== %s: %d page(s) of %.1f KB (page file), platform %s\n", qPrintable(name), pages,
                (text.size() * 2 + 40) / 1024.0, qPrintable(QGuiApplication::platformName()));

    TBenchProgram program;
    program.Start(dir.path());
    TMainForm *form = program.Form.get();
    TReminderController &r = *form->Reminders();

    QElapsedTimer t;
    t.start();
    r.RescanReminders(false);
    std::printf("first rescan (every page read): %.2f ms, %zu reminders\n", Ms(t.nsecsElapsed()),
                r.ReminderManager().Items().size());
    t.restart();
    r.RescanReminders(true);
    std::printf("forced rescan (the reminder list, every page read again): %.2f ms\n", Ms(t.nsecsElapsed()));

    // Keys in the page shown; the page's editor exists, its text is read
    // back from the editor.
    form->Pages().SelectPage(pages / 2);
    TPadMemo *memo = form->Pages().ActiveMemo();
    memo->SetSel(0, 0);
    r.RescanReminders(false);
    std::vector<qint64> afterKey, keys;
    for (int i = 0; i < 30; ++i) {
        t.restart();
        TypeOneKey(memo);
        keys.push_back(t.nsecsElapsed());
        t.restart();
        r.RescanReminders(false);
        afterKey.push_back(t.nsecsElapsed());
    }
    const TStats k = Summarise(afterKey);
    const TStats kt = Summarise(keys);
    std::printf("rescan after one key: median %.2f ms, max %.2f ms\n", k.Median, k.Max);
    std::printf("  the key itself (editor and the page's reminder lines kept up to date): median %.2f ms, max %.2f ms\n",
                kt.Median, kt.Max);

    const int scanned = r.ScannedPageCount();
    std::vector<qint64> idle;
    for (int i = 0; i < 1000; ++i) {
        t.restart();
        r.ReminderTimerTimer();
        idle.push_back(t.nsecsElapsed());
    }
    const TStats s = Summarise(idle);
    std::printf("tick with nothing changed: median %.4f ms, max %.4f ms, page texts read: %d\n", s.Median, s.Max,
                r.ScannedPageCount() - scanned);

    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    return RunBenchCases(argc, argv, {QStringLiteral("many"), QStringLiteral("large")}, RunCase);
}
