// Speed of the search bar over a large program directory:
//   many  — 10,000 pages of about 10 KB each;
//   large — one page of about 10 MB (and a small second page).
// For each: the memory the window holds before the bar opens, after it
// opened and the window idled, and after typing; the time the UI thread
// spends on one key typed into the search field until the filter it asks
// for is shown and painted (its CPU time, and the time until the tabs show
// the result), for words typed letter by letter (each key narrows the
// previous text) and for a key that no page matches (a letter after a word
// every page holds), and the key that takes it back; one step to the next
// match (Enter). Each case runs in a process of its own.
// Run by hand: build/bench/ui/bench_GlobalSearch [many|large]
// (offscreen unless DISPLAY is set).
#include "PageText.h"
#include "WindowBench.h"
#include "mainwindow/GlobalSearch.h"
#include "mainwindow/SearchBar.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <ctime>

namespace {

qint64 ThreadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct TKeyTimes {
    std::vector<qint64> Cpu;   // the UI thread's CPU time
    std::vector<qint64> Wall;  // until the result is shown
};

// One key into the field as the keyboard sends it, until the window shows
// the filter it asks for and has painted.
void TimeKey(TMainForm &form, TGlobalSearch &search, int key, const QString &text, TKeyTimes &times)
{
    QElapsedTimer wall;
    wall.start();
    const qint64 cpu = ThreadCpuNs();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(search.Bar()->Field(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(search.Bar()->Field(), &release);
    // Sleeps until the worker's result arrives: processEvents with a time
    // limit would spin, and its spinning would count as the UI thread's work.
    while (search.IsScanning())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    form.repaint();
    times.Cpu.push_back(ThreadCpuNs() - cpu);
    times.Wall.push_back(wall.nsecsElapsed());
    if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
        std::printf("  \"%s\": %.2f ms CPU, %.2f ms shown, tabs %d\n", qPrintable(search.Bar()->Field()->text()),
                    Ms(times.Cpu.back()), Ms(times.Wall.back()), form.Pages().TabCount());
}

void TypeChar(TMainForm &form, TGlobalSearch &search, QChar ch, TKeyTimes &times)
{
    TimeKey(form, search, Qt::Key_unknown, QString(ch), times);
}

void Backspace(TMainForm &form, TGlobalSearch &search, TKeyTimes &times)
{
    TimeKey(form, search, Qt::Key_Backspace, QString(), times);
}

void PrintKeys(const char *what, const TKeyTimes &times)
{
    const TStats cpu = Summarise(times.Cpu);
    const TStats wall = Summarise(times.Wall);
    std::printf("%s (%zu keys): UI thread median %.2f ms, 95%% %.2f ms, max %.2f ms; "
                "shown after median %.2f ms, 95%% %.2f ms\n",
                what, times.Cpu.size(), cpu.Median, cpu.P95, cpu.Max, wall.Median, wall.P95);
}

// Lets the window idle for a while, as a user reading the bar would.
void Idle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

void OpenBar(TMainForm &form)
{
    form.findChild<QAction *>(QStringLiteral("GlobalSearchAction"))->trigger();
    form.repaint();
}

void RunCase(const QString &name)
{
    const bool many = name == QLatin1String("many");
    QTemporaryDir dir;
    const QString dataDir = dir.filePath(QStringLiteral("Data"));
    const int pages = many ? 10000 : 2;
    const QString text = MakePageText(many ? 212 : 200000);
    qint64 textChars = 0;
    for (int i = 0; i < pages; ++i) {
        // Each page also holds a line of its own, so that some words
        // narrow the pages down to a few.
        const QString pageText = many || i == 0 ? text + QStringLiteral("笔记编号 N%1\r\n").arg(i + 1)
                                                : QStringLiteral("a small page\r\n");
        textChars += pageText.size();
        WritePage(dataDir, i, QStringLiteral("第%1页").arg(i + 1), pageText);
    }
    std::printf("== %s: %d page(s), page text %.1f MB in all (UTF-16), largest page file %.1f KB, platform %s\n",
                qPrintable(name), pages, textChars * 2 / 1048576.0, (text.size() * 2 + 40) / 1024.0,
                qPrintable(QGuiApplication::platformName()));

    TBenchProgram program;
    program.Start(dir.path());
    TMainForm *form = program.Form.get();
    TGlobalSearch &search = *form->GlobalSearch();
    QLineEdit *field = search.Bar()->Field();
    Idle(1000);

    const qint64 rssBefore = StatusKB("VmRSS");
    OpenBar(*form);
    Idle(3000);
    const qint64 rssOpen = StatusKB("VmRSS");
    std::printf("memory: %.1f MB before the bar opens, %.1f MB after it opened and the window idled 3 s "
                "(+%.1f MB, +%.1f %%)\n",
                rssBefore / 1024.0, rssOpen / 1024.0, (rssOpen - rssBefore) / 1024.0,
                100.0 * (rssOpen - rssBefore) / rssBefore);

    // Words typed letter by letter into an empty field; the bar is closed
    // between words, so that nothing found for an earlier word helps.
    const QStringList words = many ? QStringList{QStringLiteral("quick"), QStringLiteral("fox 中文"),
                                                 QStringLiteral("测试 4"), QStringLiteral("笔记编号 N9999"),
                                                 QStringLiteral("第212行"), QStringLiteral("n12")}
                                   : QStringList{QStringLiteral("quick"), QStringLiteral("fox 中文"),
                                                 QStringLiteral("第199999行"), QStringLiteral("n1")};
    TKeyTimes firstKeys;
    TKeyTimes narrowing;
    for (int round = 0; round < 3; ++round) {
        for (const QString &word : words) {
            search.CloseSearch();
            OpenBar(*form);
            TypeChar(*form, search, word.at(0), firstKeys);
            for (int i = 1; i < word.size(); ++i)
                TypeChar(*form, search, word.at(i), narrowing);
        }
    }
    PrintKeys("first key of a word", firstKeys);
    PrintKeys("next keys of a word (narrowing)", narrowing);
    std::printf("  status after \"%s\": %s\n", qPrintable(field->text()),
                qPrintable(search.Bar()->StatusLabel()->text()));

    // A key no page matches, after a word every page holds, and back.
    search.CloseSearch();
    OpenBar(*form);
    TKeyTimes unused;
    for (const QChar ch : QStringLiteral("fox"))
        TypeChar(*form, search, ch, unused);
    // Each time another letter no page holds, so that no earlier result
    // answers it.
    TKeyTimes none;
    TKeyTimes back;
    for (const QChar ch : QStringLiteral("ABDEGHJLMPRSTVWYZ")) {
        TypeChar(*form, search, ch, none);
        Backspace(*form, search, back);
    }
    PrintKeys("key that matches nothing (\"foxA\", \"foxB\", …)", none);
    std::printf("  status: %s\n", qPrintable(search.Bar()->StatusLabel()->text()));
    PrintKeys("backspace back to \"fox\"", back);
    const qint64 rssTyped = StatusKB("VmRSS");
    std::printf("memory after typing: %.1f MB (+%.1f MB, +%.1f %% over the closed bar)\n", rssTyped / 1024.0,
                (rssTyped - rssBefore) / 1024.0, 100.0 * (rssTyped - rssBefore) / rssBefore);

    // Stepping: "fox" matches on every line.
    std::vector<qint64> steps;
    for (int i = 0; i < (many ? 1000 : 300); ++i) {
        QElapsedTimer t;
        t.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(field, &press);
        form->repaint();
        steps.push_back(t.nsecsElapsed());
    }
    Print("step to the next match (Enter)", steps);
    std::printf("  status %s\n", qPrintable(search.Bar()->StatusLabel()->text()));

    std::printf("VmHWM at the end: %lld KB\n\n", StatusKB("VmHWM"));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    return RunBenchCases(argc, argv, {QStringLiteral("many"), QStringLiteral("large")}, RunCase);
}
