// The start with many pages, beside the cost of merely reading the same
// files: 1k, 10k, 20k and 50k pages of about 10 KB each. For each: the CPU
// time (user + system) from creating the stores to the window shown and
// painted, in all and per page, and the CPU time `cat` takes to read the same
// page files (run as child processes; their CPU comes from wait4), with the
// ratio of the two. Both read a warm page cache: the files were just written,
// and `cat` reads them once before it is timed. Then the CPU time from the
// window shown to the program settled (the first reminder check has read the
// pages), beside the start's. Then the resident memory the pages added, per page,
// beside the page text it holds, and the CPU time taking the window down.
// Each case runs in a process of its own.
// Run by hand: build/bench/ui/bench_Startup [1k|10k|20k|50k]
// (offscreen unless DISPLAY is set).
#include "PageText.h"
#include "WindowBench.h"
#include "mainwindow/ReminderController.h"

#include <QMap>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

namespace {

double CpuMs(const rusage &usage)
{
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double OwnCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return CpuMs(usage);
}

// The CPU time `cat` takes to read these files to /dev/null, in as many runs
// as the argument list needs.
double CatCpuMs(const QStringList &files)
{
    constexpr int FilesPerRun = 2000;
    double total = 0;
    for (int from = 0; from < files.size(); from += FilesPerRun) {
        std::vector<QByteArray> args{QByteArray("cat")};
        for (int i = from; i < std::min<int>(files.size(), from + FilesPerRun); ++i)
            args.push_back(QFile::encodeName(files.at(i)));
        std::vector<char *> argv;
        for (QByteArray &arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        if (posix_spawnp(&pid, "cat", &actions, nullptr, argv.data(), environ) != 0)
            qFatal("cannot start cat");
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            qFatal("cat failed");
        total += CpuMs(usage);
    }
    return total;
}

void RunCase(int pages)
{
    QTemporaryDir dir;
    const QString dataDir = dir.filePath(QStringLiteral("Data"));
    // About 10 KB per page file (UTF-16).
    const QString text = MakePageText(212);
    WritePages(dataDir, pages, text);
    QStringList files;
    for (const QString &name : QDir(dataDir).entryList(QDir::Files))
        files << QDir(dataDir).filePath(name);
    qint64 fileBytes = 0;
    for (const QString &file : files)
        fileBytes += QFileInfo(file).size();
    std::printf("== %d pages, %.1f KB per page file, platform %s\n", pages, fileBytes / 1024.0 / pages,
                qPrintable(QGuiApplication::platformName()));

    CatCpuMs(files);  // the page cache holds every file from here on
    const double catMs = CatCpuMs(files);

    const qint64 rssBefore = StatusKB("VmRSS");
    TBenchProgram program;
    const double cpuBefore = OwnCpuMs();
    const qint64 wallNs = program.Start(dir.path());
    const double cpuMs = OwnCpuMs() - cpuBefore;
    const qint64 rssAfter = StatusKB("VmRSS");
    if (program.Data->GetPageCount() != pages)
        qFatal("the window lists %d pages, not %d", program.Data->GetPageCount(), pages);

    std::printf("start to the window shown: %.0f ms CPU (%.0f ms wall), %.1f µs CPU per page\n", cpuMs, Ms(wallNs),
                cpuMs * 1e3 / pages);
    std::printf("cat of the same files: %.0f ms CPU, %.1f µs per page; start / cat: %.2f (goal ≤ 2)\n", catMs,
                catMs * 1e3 / pages, cpuMs / catMs);

    // What the program does once the window is up, until it is settled: the
    // event loop runs as in the program until the reminder check, which
    // comes a moment after the start, has read the pages. On a slow machine
    // that check may come before the window shows; its cost is then told by
    // a check that reads every page again.
    TReminderController &reminders = *program.Form->Reminders();
    const bool checkedBeforeShown = reminders.ScannedPageCount() > 0;
    const double settleBefore = OwnCpuMs();
    {
        // Waiting as the program does, in the event loop; a look every 20 ms
        // tells when the check came.
        QEventLoop loop;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &loop, [&] {
            if (reminders.ScannedPageCount() > 0)
                loop.quit();
        });
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        look.start(20);
        if (reminders.ScannedPageCount() == 0)
            loop.exec();
    }
    if (reminders.ScannedPageCount() == 0)
        qFatal("no reminder check within 30 s");
    double settledMs = OwnCpuMs() - settleBefore;
    if (checkedBeforeShown) {
        const double checkBefore = OwnCpuMs();
        reminders.RescanReminders(true);
        settledMs += OwnCpuMs() - checkBefore;
    }
    std::printf("shown to settled (the first reminder check reads %d pages%s): %.0f ms CPU; after / start: %.2f "
                "(goal ≤ 0.1), after / cat: %.2f\n",
                program.Data->GetPageCount(), checkedBeforeShown ? ", came before the window, timed again" : "",
                settledMs, settledMs / cpuMs, settledMs / catMs);
    // The check alone, reading every page again.
    const double rescanBefore = OwnCpuMs();
    reminders.RescanReminders(true);
    std::printf("a reminder check reading every page: %.0f ms CPU\n", OwnCpuMs() - rescanBefore);
    // The page text as the program holds it: UTF-16, as in the file.
    const double textKB = text.size() * 2 / 1024.0;
    const double perPageKB = double(rssAfter - rssBefore) / pages;
    std::printf("memory: VmRSS +%lld KB, %.1f KB per page for %.1f KB of page text (%.2f×)\n",
                rssAfter - rssBefore, perPageKB, textKB, perPageKB / textKB);
    const double stopBefore = OwnCpuMs();
    program.Stop();
    std::printf("window and stores gone: %.0f ms CPU\n\n", OwnCpuMs() - stopBefore);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    const QMap<QString, int> counts{{QStringLiteral("1k"), 1000},
                                    {QStringLiteral("10k"), 10000},
                                    {QStringLiteral("20k"), 20000},
                                    {QStringLiteral("50k"), 50000}};
    const QStringList cases{QStringLiteral("1k"), QStringLiteral("10k"), QStringLiteral("20k"), QStringLiteral("50k")};
    return RunBenchCases(argc, argv, cases, [&counts](const QString &name) {
        if (!counts.contains(name))
            qFatal("no case %s", qPrintable(name));
        RunCase(counts.value(name));
    });
}
