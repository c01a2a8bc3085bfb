// Crash trials: drives the real program on a private X server, kills it with
// SIGKILL at random moments and right after file events (inotify), and looks
// at what is left on disk each time.
//
// Each trial starts the program on the pages the previous one left (so every
// start is a restart after a kill), checks that the start renumbered them
// cleanly and removed the left-over temporary files, runs one scenario
// (typing, typing into a multi-megabyte page across its periodic saves,
// creating, deleting to the bin or for good, renaming, moving, shutting down)
// and kills the program in the middle of it. Then:
// - the program ended by the kill (or with 0 after a SIGTERM), not otherwise;
// - every page file parses (FF FE, the four header lines, the text);
// - no page is lost or doubled (a page is in "Data" or in the bin, once);
// - a page's text is its old text, or the old text plus a part of what was
//   typed into it, and its last completed save (the rename of its file into
//   place) holds everything typed before the save ahead of that one;
// - titles are the old or the new one; a page in the bin keeps the title and
//   text it had.
// A series must have killed at least once right after the file event the
// kill waited for; kills whose event never came (killed on the clock
// instead) and kills that cut a write short are counted.
//
// Usage: crash_trials [--trials N] [--minutes M] [--seed S] [--big-mb M] [--cycle] [--keep] [--verbose]
// (--minutes stops early, after the trial that ends past that time; --cycle
// takes the scenarios and kill modes in turn instead of at random, so that a
// short series has each of them).
// Exit status: 0 all trials passed, 1 a trial failed, 77 nothing to run on
// (no Xvfb or xdotool) unless the test command says it provides them.

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include "common/PrivateDisplay.h"
#include "common/TestSetup.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <memory>
#include <poll.h>
#include <random>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>

namespace {

qint64 NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const QString CRLF = QStringLiteral("\r\n");

struct TPage {
    QString Id;
    int Order = -1;
    QString Title;
    bool ReadOnly = false;
    QString Text;
};

QByteArray EncodePage(const TPage &page)
{
    const QString all = QString::number(page.Order) + CRLF + page.Title + CRLF + (page.ReadOnly ? "1" : "0") + CRLF
        + CRLF + page.Text;
    QByteArray bytes(2 + all.size() * 2, Qt::Uninitialized);
    bytes[0] = '\xFF';
    bytes[1] = '\xFE';
    qToLittleEndian<char16_t>(all.utf16(), all.size(), bytes.data() + 2);
    return bytes;
}

// The page file format, read strictly and without the program's code.
bool ParsePage(const QByteArray &bytes, TPage &page, QString &why)
{
    if (!bytes.startsWith("\xFF\xFE")) {
        why = QStringLiteral("no FF FE mark (%1 bytes)").arg(bytes.size());
        return false;
    }
    if (bytes.size() % 2 != 0) {
        why = QStringLiteral("odd byte count %1").arg(bytes.size());
        return false;
    }
    QStringDecoder decode(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
    const QString all = decode(QByteArrayView(bytes).sliced(2));
    QStringList header;
    qsizetype pos = 0;
    for (int i = 0; i < 4; ++i) {
        const qsizetype end = all.indexOf(CRLF, pos);
        if (end < 0) {
            why = QStringLiteral("header line %1 unfinished").arg(i + 1);
            return false;
        }
        header << all.mid(pos, end - pos);
        pos = end + 2;
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(header[0]).hasMatch()) {
        why = QStringLiteral("line 1 is no order number: %1").arg(header[0].left(40));
        return false;
    }
    if (header[1].contains(QLatin1Char('\r')) || header[1].contains(QLatin1Char('\n'))) {
        why = QStringLiteral("title with a line break");
        return false;
    }
    if (header[2] != QLatin1String("0") && header[2] != QLatin1String("1")) {
        why = QStringLiteral("line 3 is no flag: %1").arg(header[2].left(40));
        return false;
    }
    if (!header[3].isEmpty()) {
        why = QStringLiteral("line 4 is not empty");
        return false;
    }
    page.Order = header[0].toInt();
    page.Title = header[1];
    page.ReadOnly = header[2] == QLatin1String("1");
    page.Text = all.mid(pos);
    return true;
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What was typed into one page, and when each part had been sent.
struct TTyping {
    QString Text;
    QVector<QPair<qint64, int>> Marks;  // time the part was sent, length typed up to then
    void Add(const QString &part)
    {
        Text += part;
        Marks.append({NowMs(), int(Text.size())});
    }
    // Length typed before a time (0: none).
    int Before(qint64 time) const
    {
        int length = 0;
        for (const auto &mark : Marks)
            if (mark.first < time)
                length = mark.second;
        return length;
    }
};

enum TScenario { scType, scTypeBig, scCreate, scDeleteToBin, scDeleteForGood, scRename, scMove, scShutdown, scCount };
const char *const ScenarioNames[scCount] = {"type",         "type-big-page", "create",  "delete-to-bin",
                                            "delete-for-good", "rename",     "move",    "shutdown"};

// The file events a kill can wait for: a name appears (the ".tmp" file of a
// write), a written file is closed, a file is renamed into place, any change.
const uint32_t KillMasks[] = {IN_CREATE, IN_CLOSE_WRITE, IN_MOVED_TO,
                              IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM};
// On the clock, or after one of those events.
constexpr int KillModeCount = 1 + int(std::size(KillMasks));
const char *const KillModeNames[KillModeCount] = {"timed", "create", "close-write", "rename-into-place",
                                                  "any-change"};

// The kill: after a delay, or right after the n-th file event of a kind.
struct TKillPlan {
    enum TMode { kmDelay, kmEvent } Mode = kmDelay;
    int DelayMs = 0;       // kmDelay: after arming; kmEvent: after the event
    uint32_t Mask = 0;     // kmEvent: inotify events that count
    bool TmpOnly = false;  // kmEvent: only events on "*.tmp" names
    int Count = 1;
    int FallbackMs = 6000; // kmEvent: kill anyway after this long
    QString Describe() const
    {
        if (Mode == kmDelay)
            return QStringLiteral("after %1 ms").arg(DelayMs);
        QString kind;
        for (int i = 0; i < int(std::size(KillMasks)); ++i)
            if (Mask == KillMasks[i])
                kind = QString::fromLatin1(KillModeNames[i + 1]);
        return QStringLiteral("after %1 %2%3 event(s) +%4 ms")
            .arg(Count)
            .arg(TmpOnly ? QStringLiteral(".tmp ") : QString(), kind)
            .arg(DelayMs);
    }
};

// Kills the process by its id from a thread of its own, so that the kill can
// land while the main thread is busy sending keys. Meanwhile it notes when
// each page file was renamed into place: a completed save.
class TKiller {
public:
    void Arm(pid_t pid, const TKillPlan &plan, const QStringList &watchDirs, const QString &pageDir)
    {
        FKilled = false;
        FOnEvent = false;
        FFellBack = false;
        FEventName.clear();
        FSaves.clear();
        FThread = std::thread([this, pid, plan, watchDirs, pageDir] { Run(pid, plan, watchDirs, pageDir); });
    }
    void Disarm()
    {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
        FStop = false;
    }
    void Reset() { FKilled = false; }
    bool Killed() const { return FKilled; }
    // The kill followed the planned file event, not the fallback clock.
    bool OnEvent() const { return FOnEvent; }
    // The planned file event never came: the kill fell back to the clock.
    bool FellBack() const { return FFellBack; }
    // Read only after Disarm.
    QString EventName() const { return FEventName; }
    // When the page file of that name was last renamed into place, and when
    // the time before; 0 for none.
    QPair<qint64, qint64> LastSaves(const QString &fileName) const
    {
        const QVector<qint64> times = FSaves.value(fileName);
        return {times.value(times.size() - 1), times.value(times.size() - 2)};
    }
    ~TKiller() { Disarm(); }

private:
    void Kill(pid_t pid)
    {
        if (pid > 0)  // never 0 or -1: those would reach this whole process group
            ::kill(pid, SIGKILL);
        FKilled = true;
    }
    void Run(pid_t pid, TKillPlan plan, QStringList watchDirs, QString pageDir)
    {
        const qint64 start = NowMs();
        const bool onEvent = plan.Mode == TKillPlan::kmEvent;
        const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        int pageWatch = -1;
        for (const QString &dir : watchDirs) {
            const uint32_t mask = (onEvent ? plan.Mask : 0) | (dir == pageDir ? IN_MOVED_TO : 0);
            if (mask == 0)
                continue;
            const int wd = ::inotify_add_watch(fd, QFile::encodeName(dir).constData(), mask);
            if (dir == pageDir)
                pageWatch = wd;
        }
        int seen = 0;
        alignas(inotify_event) char buffer[8192];
        while (!FStop) {
            const qint64 now = NowMs();
            if (!onEvent && now - start >= plan.DelayMs) {
                Kill(pid);
                break;
            }
            if (onEvent && now - start > plan.FallbackMs) {
                FFellBack = true;
                Kill(pid);
                break;
            }
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 1) <= 0)
                continue;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            const qint64 readTime = NowMs();
            bool hit = false;
            for (ssize_t i = 0; i < n && !hit;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + i);
                const QString name = event->len ? QString::fromLocal8Bit(event->name) : QString();
                i += sizeof(inotify_event) + event->len;
                if (event->wd == pageWatch && (event->mask & IN_MOVED_TO) && name.endsWith(QLatin1String(".txt")))
                    FSaves[name].append(readTime);
                if (!onEvent || !(event->mask & plan.Mask))
                    continue;
                if (plan.TmpOnly && !name.endsWith(QLatin1String(".tmp")))
                    continue;
                if (name.startsWith(QLatin1Char('.')))
                    continue;  // the lock file
                if (++seen >= plan.Count) {
                    hit = true;
                    FEventName = name;
                }
            }
            if (hit) {
                if (plan.DelayMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(plan.DelayMs));
                FOnEvent = true;
                Kill(pid);
                break;
            }
        }
        ::close(fd);
    }

    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FKilled{false};
    std::atomic<bool> FOnEvent{false};
    std::atomic<bool> FFellBack{false};
    // Written by the thread, read once it has been joined.
    QString FEventName;
    QHash<QString, QVector<qint64>> FSaves;
};

class TCrashTrials {
public:
    int Run(int trials, int minutes, quint32 seed, int bigMb, bool cycle, bool keep, bool verbose);

private:
    // The private X server.
    bool StartX();
    void StopX();
    QString Xdo(const QStringList &args, int timeoutMs = 10000);
    QStringList Windows(const QString &namePattern);
    bool WaitWindow(const QString &namePattern, int timeoutMs, QString *id = nullptr);
    void ReleaseKeys();

    // The program.
    bool StartProgram(QString &failure);
    // Waits for the program's end and says how it ended: "SIGKILL",
    // "exit 0", "signal 11", ….
    QString WaitProgramGone();
    bool Alive() const;

    // Disk state.
    bool ReadState(QMap<QString, TPage> &pages, QMap<QString, TPage> &bin, QStringList &corrupt);
    QStringList LeftOverTempFiles() const;
    void SeedPages(int bigMb);

    // One trial.
    bool Trial(int index);
    // A page in the bin holds the title and text it had when it went there.
    void CompareBinPage(int index, const TPage &held, const TPage &inBin);
    void RunScenario(TScenario scenario, TTyping &typing, TTyping &newPageTyping, QString &target, QString &newTitle,
                     bool &terminated);
    bool SelectPage(const QString &id);
    void FocusEditor();
    void TypeFor(TTyping &typing, int durationMs);
    bool StopNow() const { return FKiller.Killed(); }
    int Pick(int n) { return int(FRng() % quint32(n)); }
    QString PageAt(int order) const;
    QString BigPage() const;

    void Log(const QString &line) { std::printf("%s\n", qPrintable(line)); std::fflush(stdout); }
    void Fail(const QString &line)
    {
        FFailures << line;
        Log(QStringLiteral("  FAIL: ") + line);
    }

    std::mt19937 FRng;
    bool FVerbose = false;
    std::unique_ptr<QTemporaryDir> FRoot;
    QString FAppDir, FDataDir, FBinDir, FExe;
    QProcessEnvironment FEnv;
    TPrivateDisplay FX;
    QString FDisplay;
    std::unique_ptr<QProcess> FProgram;
    pid_t FPid = 0;  // kept: QProcess forgets it once the process has ended
    QString FWindow;
    TKiller FKiller;

    QMap<QString, TPage> FPages;  // by id, as the last trial left them
    QMap<QString, TPage> FBin;
    QString FBigId;
    QStringList FFailures;
    int FLost = 0, FCorrupt = 0, FDoubled = 0, FUnclean = 0;
    int FDisplayRetries = 0;
    int FOtherPage = 0;  // commands that acted on another page than the one the keys selected
    bool FCycle = false;  // scenarios and kill modes in turn rather than at random
    int FScenarioRuns[scCount] = {};
    int FKillModeRuns[KillModeCount] = {};
    int FEventKills = 0;     // kills that followed the file event they waited for
    int FFellBackKills = 0;  // kills whose file event never came, made on the clock instead
    int FWriteKills = 0;     // kills that cut a write short (its ".tmp" file was left)
    int FSaveChecks = 0;     // pages whose text was held against a completed save
};

// Children die with the trials, however these end.
void DieWithParent()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

bool TCrashTrials::StartX()
{
    if (!FX.Start(FRoot->filePath(QStringLiteral("xvfb.log"))))
        return false;
    FDisplay = FX.Display();
    FEnv.insert(QStringLiteral("DISPLAY"), FDisplay);
    return true;
}

void TCrashTrials::StopX()
{
    FX.Stop();
}

QString TCrashTrials::Xdo(const QStringList &args, int timeoutMs)
{
    QProcess x;
    x.setProcessEnvironment(FEnv);
    x.start(QStringLiteral("xdotool"), args);
    x.waitForFinished(timeoutMs);
    return QString::fromLocal8Bit(x.readAllStandardOutput());
}

QStringList TCrashTrials::Windows(const QString &namePattern)
{
    if (!FProgram)
        return {};
    return Xdo({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                QStringLiteral("--pid"), QString::number(FPid), QStringLiteral("--name"), namePattern})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool TCrashTrials::WaitWindow(const QString &namePattern, int timeoutMs, QString *id)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs && !StopNow() && Alive()) {
        const QStringList ids = Windows(namePattern);
        if (!ids.isEmpty()) {
            if (id)
                *id = ids.first();
            return true;
        }
        QThread::msleep(20);
    }
    return false;
}

void TCrashTrials::ReleaseKeys()
{
    Xdo({QStringLiteral("keyup"), QStringLiteral("Return"), QStringLiteral("Shift_L"), QStringLiteral("Alt_L"),
         QStringLiteral("Control_L"), QStringLiteral("Delete")});
}

bool TCrashTrials::Alive() const
{
    return FProgram && FPid > 0 && FProgram->state() != QProcess::NotRunning && !FKiller.Killed();
}

bool TCrashTrials::StartProgram(QString &failure)
{
    FKiller.Reset();
    for (int attempt = 1;; ++attempt) {
        FProgram = std::make_unique<QProcess>();
        FProgram->setChildProcessModifier(DieWithParent);
        FProgram->setProcessEnvironment(FEnv);
        FProgram->setProcessChannelMode(QProcess::MergedChannels);
        FProgram->setWorkingDirectory(FAppDir);
        FProgram->start(FExe, QStringList());
        if (!FProgram->waitForStarted(10000) || FProgram->processId() <= 0) {
            failure = QStringLiteral("the program did not start");
            return false;
        }
        FPid = pid_t(FProgram->processId());
        // On this shared machine the X server now and then refuses a
        // connection; such a start ends before it touches any file.
        if (FProgram->waitForFinished(300) || FProgram->state() == QProcess::NotRunning) {
            const QString output = QString::fromLocal8Bit(FProgram->readAll());
            if (output.contains(QLatin1String("could not connect to display")) && attempt < 5) {
                ++FDisplayRetries;
                QThread::msleep(300);
                continue;
            }
            failure = QStringLiteral("the program ended at start: ") + output;
            return false;
        }
        break;
    }
    if (!WaitWindow(QStringLiteral("^Jotterly$"), 30000, &FWindow)) {
        failure = QStringLiteral("no window within 30 s: ") + QString::fromLocal8Bit(FProgram->readAll());
        QStringList names;
        for (const QString &id : Windows(QStringLiteral(".*")))
            names << Xdo({QStringLiteral("getwindowname"), id}).trimmed();
        failure += QStringLiteral(" [windows: %1]").arg(names.join(QStringLiteral(", ")));
        QProcess probe;
        probe.setProcessEnvironment(FEnv);
        probe.setProcessChannelMode(QProcess::MergedChannels);
        probe.start(QStringLiteral("xdpyinfo"), {QStringLiteral("-queryExtensions")});
        probe.waitForFinished(10000);
        failure += QStringLiteral(" [xdpyinfo: %1]").arg(QString::fromLocal8Bit(probe.readAll()).left(120));
        if (FVerbose && !QStandardPaths::findExecutable(QStringLiteral("gdb")).isEmpty()) {
            QProcess gdb;
            gdb.start(QStringLiteral("gdb"), {QStringLiteral("-batch"), QStringLiteral("-p"), QString::number(FPid),
                                               QStringLiteral("-ex"), QStringLiteral("thread apply all bt 25")});
            gdb.waitForFinished(60000);
            failure += QStringLiteral("\n") + QString::fromLocal8Bit(gdb.readAllStandardOutput());
        }
        return false;
    }
    // Keys go to the window with the keyboard focus, and the program takes
    // its shortcuts only once it knows it is active; there is no window
    // manager to see to either. A click into the page activates it.
    Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), FWindow}, 5000);
    FocusEditor();
    QThread::msleep(200);
    // A box at start would mean it found something it could not read.
    const QStringList all = Windows(QStringLiteral("."));
    if (all.size() > 1) {
        failure = QStringLiteral("a box at start (%1 windows)").arg(all.size());
        return false;
    }
    return true;
}

QString TCrashTrials::WaitProgramGone()
{
    if (!FProgram)
        return QString();
    QString end;
    // Once it has ended, waiting for it again says false.
    if (FProgram->state() != QProcess::NotRunning && !FProgram->waitForFinished(15000)) {
        end = QStringLiteral("still running after 15 s");
        FProgram->kill();
        FProgram->waitForFinished(5000);
    } else if (FProgram->exitStatus() == QProcess::CrashExit) {
        // QProcess keeps the number of the signal that ended it.
        end = FProgram->exitCode() == SIGKILL ? QStringLiteral("SIGKILL")
                                              : QStringLiteral("signal %1").arg(FProgram->exitCode());
    } else {
        end = QStringLiteral("exit %1").arg(FProgram->exitCode());
    }
    FPid = 0;
    const QByteArray output = FProgram->readAll();
    if (FVerbose && !output.isEmpty())
        Log(QStringLiteral("  program said: ") + QString::fromLocal8Bit(output).trimmed());
    FProgram.reset();
    return end;
}

bool TCrashTrials::ReadState(QMap<QString, TPage> &pages, QMap<QString, TPage> &bin, QStringList &corrupt)
{
    pages.clear();
    bin.clear();
    const auto read = [&](const QString &dir, QMap<QString, TPage> &into) {
        for (const QFileInfo &info : QDir(dir).entryInfoList({QStringLiteral("*.txt")}, QDir::Files)) {
            TPage page;
            QString why;
            if (!ParsePage(ReadAll(info.filePath()), page, why)) {
                corrupt << QStringLiteral("%1: %2").arg(info.fileName(), why);
                continue;
            }
            page.Id = info.completeBaseName();
            into.insert(page.Id, page);
        }
    };
    read(FDataDir, pages);
    read(FBinDir, bin);
    return corrupt.isEmpty();
}

QStringList TCrashTrials::LeftOverTempFiles() const
{
    QStringList left;
    for (const QString &dir : {FDataDir, FBinDir, FAppDir})
        for (const QString &name : QDir(dir).entryList({QStringLiteral("*.tmp")}, QDir::Files))
            left << QDir(dir).filePath(name);
    return left;
}

void TCrashTrials::SeedPages(int bigMb)
{
    QDir().mkpath(FDataDir);
    QString big;
    const QString line = QStringLiteral("第%1行 the quick brown fox jumps over the lazy dog 0123456789\r\n");
    for (int i = 0; big.size() * 2 < bigMb * 1024 * 1024; ++i)
        big += line.arg(i);
    const QList<TPage> seed{
        {QStringLiteral("{00000000-0000-0000-0000-00000000000A}"), 0, QStringLiteral("甲"), false, QStringLiteral("第一页")},
        {QStringLiteral("{00000000-0000-0000-0000-00000000000B}"), 1, QStringLiteral("big"), false, big},
        {QStringLiteral("{00000000-0000-0000-0000-00000000000C}"), 2, QStringLiteral("丙"), false, QStringLiteral("c")},
        {QStringLiteral("{00000000-0000-0000-0000-00000000000D}"), 3, QStringLiteral("丁"), false, QStringLiteral("d\r\nd")},
    };
    for (const TPage &page : seed) {
        QFile f(FDataDir + page.Id + QStringLiteral(".txt"));
        f.open(QIODevice::WriteOnly);
        f.write(EncodePage(page));
        FPages.insert(page.Id, page);
    }
    FBigId = seed[1].Id;
}

QString TCrashTrials::BigPage() const
{
    // The seeded multi-megabyte page, or the longest one should it be gone.
    if (FPages.contains(FBigId))
        return FBigId;
    QString id;
    for (const TPage &page : FPages)
        if (page.Order <= 8 && (id.isEmpty() || page.Text.size() > FPages[id].Text.size()))
            id = page.Id;
    return id;
}

QString TCrashTrials::PageAt(int order) const
{
    for (const TPage &page : FPages)
        if (page.Order == order)
            return page.Id;
    return QString();
}

bool TCrashTrials::SelectPage(const QString &id)
{
    const int order = FPages.value(id).Order;
    if (order < 0 || order > 8)
        return false;
    Xdo({QStringLiteral("key"), QStringLiteral("alt+%1").arg(order + 1)});
    return true;
}

void TCrashTrials::FocusEditor()
{
    const QString shell = Xdo({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), FWindow});
    int x = 0, y = 0, w = 0, h = 0;
    for (const QString &line : shell.split(QLatin1Char('\n'))) {
        const QString value = line.section(QLatin1Char('='), 1);
        if (line.startsWith(QLatin1String("X=")))
            x = value.toInt();
        else if (line.startsWith(QLatin1String("Y=")))
            y = value.toInt();
        else if (line.startsWith(QLatin1String("WIDTH=")))
            w = value.toInt();
        else if (line.startsWith(QLatin1String("HEIGHT=")))
            h = value.toInt();
    }
    Xdo({QStringLiteral("mousemove"), QString::number(x + w / 2), QString::number(y + h / 2 + 20),
         QStringLiteral("click"), QStringLiteral("1")});
    Xdo({QStringLiteral("key"), QStringLiteral("ctrl+End")});
}

void TCrashTrials::TypeFor(TTyping &typing, int durationMs)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < durationMs && !StopNow()) {
        if (Pick(6) == 0) {
            Xdo({QStringLiteral("key"), QStringLiteral("Return")});
            typing.Add(CRLF);
        } else {
            QString chunk;
            const int n = 2 + Pick(8);
            for (int i = 0; i < n; ++i)
                chunk += QLatin1Char(alphabet[Pick(int(sizeof alphabet) - 1)]);
            Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("6"), chunk});
            typing.Add(chunk);
        }
        if (Pick(3) == 0)
            QThread::msleep(50 + Pick(400));
    }
}

void TCrashTrials::RunScenario(TScenario scenario, TTyping &typing, TTyping &newPageTyping, QString &target,
                               QString &newTitle, bool &terminated)
{
    const auto nonEmptyPage = [this] {
        QStringList ids;
        // The big page stays, for the trials that type into it.
        for (const TPage &page : FPages)
            if (!page.Text.isEmpty() && page.Order <= 8 && page.Id != FBigId)
                ids << page.Id;
        return ids.isEmpty() ? QString() : ids.at(Pick(ids.size()));
    };
    switch (scenario) {
    case scType:
    case scTypeBig:
    case scShutdown: {
        target = scenario == scTypeBig ? BigPage() : PageAt(Pick(qMin(9, int(FPages.size()))));
        SelectPage(target);
        FocusEditor();
        TypeFor(typing, scenario == scShutdown ? 300 + Pick(900) : 700 + Pick(2300));
        if (scenario == scShutdown && !StopNow() && FProgram->state() != QProcess::NotRunning) {
            ::kill(FPid, SIGTERM);
            terminated = true;
        }
        break;
    }
    case scCreate:
        Xdo({QStringLiteral("key"), QStringLiteral("ctrl+n")});
        TypeFor(newPageTyping, 200 + Pick(1500));
        break;
    case scDeleteToBin:
    case scDeleteForGood: {
        target = nonEmptyPage();
        SelectPage(target);
        Xdo({QStringLiteral("key"), scenario == scDeleteToBin ? QStringLiteral("alt+Delete")
                                                               : QStringLiteral("shift+alt+Delete")});
        // The question, Yes focused.
        if (WaitWindow(QStringLiteral("^确认$"), 5000))
            Xdo({QStringLiteral("key"), QStringLiteral("Return")});
        break;
    }
    case scRename: {
        target = PageAt(Pick(qMin(9, int(FPages.size()))));
        SelectPage(target);
        Xdo({QStringLiteral("key"), QStringLiteral("F2")});
        if (WaitWindow(QStringLiteral("^修改页面标题$"), 5000)) {
            newTitle = QStringLiteral("t%1").arg(FRng() % 100000);
            Xdo({QStringLiteral("key"), QStringLiteral("ctrl+a")});
            Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("6"), newTitle});
            Xdo({QStringLiteral("key"), QStringLiteral("Return")});
        }
        break;
    }
    case scMove: {
        target = PageAt(Pick(qMin(9, int(FPages.size()))));
        SelectPage(target);
        Xdo({QStringLiteral("key"), Pick(2) ? QStringLiteral("shift+alt+Right") : QStringLiteral("shift+alt+Left")});
        break;
    }
    case scCount:
        break;
    }
}

void TCrashTrials::CompareBinPage(int index, const TPage &held, const TPage &inBin)
{
    if (inBin.Title == held.Title && inBin.Text == held.Text)
        return;
    ++FCorrupt;
    Fail(QStringLiteral("trial %1: page %2 in the bin holds title %3 and %4 characters, it held %5 characters")
             .arg(index)
             .arg(held.Title, inBin.Title)
             .arg(inBin.Text.size())
             .arg(held.Text.size()));
}

bool TCrashTrials::Trial(int index)
{
    const int failuresBefore = FFailures.size();
    // The start is the restart after the previous kill.
    QString failure;
    if (!StartProgram(failure)) {
        Fail(QStringLiteral("trial %1: %2").arg(index).arg(failure));
        WaitProgramGone();
        return false;
    }
    {
        QMap<QString, TPage> pages, bin;
        QStringList corrupt;
        ReadState(pages, bin, corrupt);
        QList<int> orders;
        for (const TPage &page : pages)
            orders << page.Order;
        std::sort(orders.begin(), orders.end());
        bool clean = corrupt.isEmpty() && pages.keys() == FPages.keys() && bin.keys() == FBin.keys();
        for (int i = 0; clean && i < orders.size(); ++i)
            clean = orders[i] == i;
        for (auto it = pages.cbegin(); clean && it != pages.cend(); ++it)
            clean = it->Text == FPages[it.key()].Text && it->Title == FPages[it.key()].Title;
        const QStringList left = LeftOverTempFiles();
        if (!clean || !left.isEmpty()) {
            ++FUnclean;
            Fail(QStringLiteral("trial %1: the restart did not renumber cleanly (%2 pages, orders %3, %4 left-over "
                                "temporary files %5)")
                     .arg(index)
                     .arg(pages.size())
                     .arg(QStringList([&] {
                              QStringList s;
                              for (int o : orders)
                                  s << QString::number(o);
                              return s;
                          }())
                              .join(QLatin1Char(',')))
                     .arg(left.size())
                     .arg(corrupt.join(QStringLiteral("; "))));
        }
        FPages = pages;
        FBin = bin;
    }

    // Keep between three and eight pages.
    const bool mayCreate = FPages.size() < 8;
    const bool mayDelete = FPages.size() > 3;
    TScenario scenario;
    int killMode;  // 0: on the clock; else after an event of KillMasks[killMode - 1]
    if (FCycle) {
        // In turn, each deletion after a creation, so that the number of
        // pages stays about where it is.
        static const TScenario cycle[] = {scType,   scCreate,        scDeleteToBin, scTypeBig, scRename,
                                          scCreate, scDeleteForGood, scMove,        scShutdown};
        scenario = cycle[(index - 1) % int(std::size(cycle))];
        if (scenario == scCreate && !mayCreate)
            scenario = scDeleteToBin;
        else if ((scenario == scDeleteToBin || scenario == scDeleteForGood) && !mayDelete)
            scenario = scCreate;
        killMode = scenario == scShutdown ? 0 : (index - 1) % KillModeCount;
    } else {
        QVector<TScenario> choices{scType, scType, scTypeBig, scTypeBig, scRename, scMove, scMove, scShutdown};
        if (mayCreate)
            choices << scCreate << scCreate;
        if (mayDelete)
            choices << scDeleteToBin << scDeleteToBin << scDeleteForGood;
        scenario = choices.at(Pick(choices.size()));
        killMode = scenario != scShutdown && Pick(2) == 0 ? 1 + Pick(KillModeCount - 1) : 0;
    }
    ++FScenarioRuns[scenario];
    ++FKillModeRuns[killMode];

    TKillPlan plan;
    if (killMode > 0) {
        plan.Mode = TKillPlan::kmEvent;
        plan.Mask = KillMasks[killMode - 1];
        plan.TmpOnly = plan.Mask != IN_MOVED_TO && Pick(2) == 0;
        plan.Count = 1 + Pick(scenario == scTypeBig || scenario == scType ? 3 : 4);
        plan.DelayMs = Pick(3) == 0 ? Pick(20) : 0;
        plan.FallbackMs = 1500 + Pick(3500);
    } else {
        plan.Mode = TKillPlan::kmDelay;
        plan.DelayMs = scenario == scShutdown ? 400 + Pick(1200) : 100 + Pick(3000);
    }
    const QString appDir = FAppDir;
    FKiller.Arm(FPid, plan, {FDataDir, FBinDir, appDir}, FDataDir);

    TTyping typing, newPageTyping;
    QString target, newTitle;
    bool terminated = false;
    RunScenario(scenario, typing, newPageTyping, target, newTitle, terminated);
    // Wait for the kill (or the end after SIGTERM).
    QElapsedTimer wait;
    wait.start();
    while (!FKiller.Killed() && wait.elapsed() < 10000)
        if (FProgram->waitForFinished(5))
            break;
    FKiller.Disarm();
    const bool killed = FKiller.Killed();
    const QString killEvent = FKiller.EventName();
    const QString end = WaitProgramGone();
    ReleaseKeys();
    // Only the kill ends it, or a SIGTERM, after which it saves everything
    // and exits with 0; a crash or any other end is a failure.
    const bool endedCleanly = terminated && end == QLatin1String("exit 0");
    if (!endedCleanly && !(killed && end == QLatin1String("SIGKILL")))
        Fail(QStringLiteral("trial %1: the program ended with %2%3")
                 .arg(index)
                 .arg(end, killed ? QStringLiteral(" (killed)") : terminated ? QStringLiteral(" (after SIGTERM)")
                                                                             : QString()));
    if (FKiller.OnEvent())
        ++FEventKills;
    if (FKiller.FellBack())
        ++FFellBackKills;
    // A write the kill cut short leaves its ".tmp" file for the next start.
    const QStringList cutWrites = LeftOverTempFiles();
    if (!cutWrites.isEmpty())
        ++FWriteKills;
    // What the page's last completed save must hold: everything typed
    // before the save ahead of it completed, since the program had received
    // it by then; after a SIGTERM, everything typed.
    const auto required = [&](const TTyping &typed, const QString &id) {
        if (endedCleanly)
            return int(typed.Text.size());
        return typed.Before(FKiller.LastSaves(id + QStringLiteral(".txt")).second);
    };

    QMap<QString, TPage> pages, bin;
    QStringList corrupt;
    ReadState(pages, bin, corrupt);
    for (const QString &c : corrupt) {
        ++FCorrupt;
        Fail(QStringLiteral("trial %1: corrupt page file %2").arg(index).arg(c));
    }
    // Every page the trial began with is in "Data" or in the bin, once. The
    // keys select the page a command acts on, but nothing outside the
    // program tells which page is current when they arrive: any one page may
    // be the one the command changed, and no more than one.
    const bool deleting = scenario == scDeleteToBin || scenario == scDeleteForGood;
    QStringList actedOn;
    QString typedInto;
    for (const TPage &before : FPages) {
        const bool inData = pages.contains(before.Id);
        const bool inBin = bin.contains(before.Id);
        if (inData && inBin) {
            ++FDoubled;
            Fail(QStringLiteral("trial %1: page %2 is both a page and in the bin").arg(index).arg(before.Title));
            continue;
        }
        if (!inData) {
            // Into the bin, or for good (an empty page goes without a
            // question, so for good even from Alt+Del).
            const bool fine =
                deleting && (inBin ? scenario == scDeleteToBin : scenario == scDeleteForGood || before.Text.isEmpty());
            if (fine) {
                actedOn << before.Id;
                if (inBin)
                    CompareBinPage(index, before, bin[before.Id]);
            } else {
                ++FLost;
                Fail(QStringLiteral("trial %1: page %2 is gone%3")
                         .arg(index)
                         .arg(before.Title, inBin ? QStringLiteral(" (into the bin)") : QString()));
            }
            continue;
        }
        const TPage &now = pages[before.Id];
        if (now.Title != before.Title) {
            if (scenario == scRename && !newTitle.isEmpty() && now.Title == newTitle) {
                actedOn << before.Id;
            } else {
                ++FCorrupt;
                Fail(QStringLiteral("trial %1: title %2 became %3").arg(index).arg(before.Title, now.Title));
            }
        }
        if (now.Text == before.Text)
            continue;
        const QString tail = now.Text.mid(before.Text.size());
        if (typing.Text.isEmpty() || now.Text.left(before.Text.size()) != before.Text
            || typing.Text.left(tail.size()) != tail) {
            ++FCorrupt;
            Fail(QStringLiteral("trial %1: text of %2 is neither old nor old plus typed (old %3, now %4, typed %5 "
                                "characters; now ends with \"%6\", typed \"%7\")")
                     .arg(index)
                     .arg(before.Title)
                     .arg(before.Text.size())
                     .arg(now.Text.size())
                     .arg(typing.Text.size())
                     .arg(now.Text.right(30), typing.Text.left(60)));
            continue;
        }
        actedOn << before.Id;
        typedInto = before.Id;
        const int onDisk = int(tail.size());
        const int need = required(typing, before.Id);
        if (need > 0)
            ++FSaveChecks;
        if (onDisk < need) {
            ++FLost;
            Fail(QStringLiteral("trial %1: %2 of %3 characters typed into %4 before its last completed save "
                                "are on disk")
                     .arg(index)
                     .arg(onDisk)
                     .arg(need)
                     .arg(before.Title));
        }
    }
    actedOn.removeDuplicates();
    if (actedOn.size() > 1) {
        ++FCorrupt;
        Fail(QStringLiteral("trial %1: one command changed %2 pages").arg(index).arg(actedOn.size()));
    }
    if (typedInto.isEmpty()) {
        // A completed save of whichever page the keys reached must hold them.
        int need = 0;
        for (const TPage &before : FPages)
            need = qMax(need, required(typing, before.Id));
        if (need > 0) {
            ++FSaveChecks;
            ++FLost;
            Fail(QStringLiteral("trial %1: %2 characters typed before a completed save are in no page")
                     .arg(index)
                     .arg(need));
        }
    }
    if (!target.isEmpty() && !actedOn.isEmpty() && actedOn.first() != target) {
        ++FOtherPage;
        Log(QStringLiteral("  note: trial %1 acted on page %2 (position %3), the keys selected %4 (position %5)")
                .arg(index)
                .arg(FPages[actedOn.first()].Title)
                .arg(FPages[actedOn.first()].Order)
                .arg(FPages[target].Title)
                .arg(FPages[target].Order));
    }
    for (const TPage &before : FBin) {
        if (!bin.contains(before.Id)) {
            ++FLost;
            Fail(QStringLiteral("trial %1: page %2 left the bin").arg(index).arg(before.Title));
        } else {
            CompareBinPage(index, before, bin[before.Id]);
        }
    }
    // New pages: only the one the trial made.
    int added = 0;
    for (const TPage &now : pages) {
        if (FPages.contains(now.Id))
            continue;
        ++added;
        const bool fine = scenario == scCreate && now.Title.startsWith(QStringLiteral("新建页"))
            && newPageTyping.Text.left(now.Text.size()) == now.Text;
        if (!fine) {
            ++FDoubled;
            Fail(QStringLiteral("trial %1: unexpected page %2 (%3 characters)").arg(index).arg(now.Title).arg(now.Text.size()));
        } else {
            const int need = required(newPageTyping, now.Id);
            if (need > 0)
                ++FSaveChecks;
            if (now.Text.size() < need) {
                ++FLost;
                Fail(QStringLiteral("trial %1: %2 of %3 characters typed into the new page before its last completed "
                                    "save are on disk")
                         .arg(index)
                         .arg(now.Text.size())
                         .arg(need));
            }
        }
    }
    if (added > 1) {
        ++FDoubled;
        Fail(QStringLiteral("trial %1: %2 new pages from one command").arg(index).arg(added));
    }
    for (const TPage &now : bin)
        if (!FBin.contains(now.Id) && !(actedOn.contains(now.Id) && scenario == scDeleteToBin)) {
            ++FDoubled;
            Fail(QStringLiteral("trial %1: unexpected page %2 in the bin").arg(index).arg(now.Title));
        }

    QString how = killEvent.isEmpty() ? QString() : QStringLiteral(" (") + killEvent + QLatin1Char(')');
    if (FKiller.FellBack())
        how += QStringLiteral(" — no such event: killed on the clock after %1 ms").arg(plan.FallbackMs);
    if (!cutWrites.isEmpty())
        how += QStringLiteral(", during a write (%1)").arg(QFileInfo(cutWrites.first()).fileName());
    if (endedCleanly)
        how += QStringLiteral(", ended by SIGTERM");
    Log(QStringLiteral("trial %1: %2, kill %3%4 — %5 pages, %6 in the bin, %7 typed, %8")
            .arg(index, 4)
            .arg(QString::fromLatin1(ScenarioNames[scenario]), plan.Describe(), how)
            .arg(pages.size())
            .arg(bin.size())
            .arg(typing.Text.size() + newPageTyping.Text.size())
            .arg(FFailures.size() == failuresBefore ? QStringLiteral("ok") : QStringLiteral("FAILED")));
    FPages = pages;
    FBin = bin;
    return FFailures.size() == failuresBefore;
}

int TCrashTrials::Run(int trials, int minutes, quint32 seed, int bigMb, bool cycle, bool keep, bool verbose)
{
    FRng.seed(seed);
    FCycle = cycle;
    FVerbose = verbose;
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        Log(QStringLiteral("crash trials: Xvfb or xdotool is missing; nothing run"));
        return TestCommandProvidesX() ? 1 : 77;
    }
    FRoot = std::make_unique<QTemporaryDir>();
    FRoot->setAutoRemove(!keep);
    FAppDir = FRoot->filePath(QStringLiteral("program/"));
    FDataDir = FAppDir + QStringLiteral("Data/");
    FBinDir = FAppDir + QStringLiteral("Data.recycle/");
    QDir().mkpath(FAppDir);
    FExe = FAppDir + QStringLiteral("jotterly");
    QFile::copy(QStringLiteral(JOTTERLY_EXE), FExe);
    QFile::setPermissions(FExe, QFile::permissions(FExe) | QFile::ExeOwner);
    for (const char *sub : {"home", "tmp", "run"})
        QDir().mkpath(FRoot->filePath(QString::fromLatin1(sub)));
    QFile::setPermissions(FRoot->filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    FEnv = QProcessEnvironment::systemEnvironment();
    FEnv.insert(QStringLiteral("HOME"), FRoot->filePath("home"));
    FEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), FRoot->filePath("home/config"));
    FEnv.insert(QStringLiteral("XDG_DATA_HOME"), FRoot->filePath("home/data"));
    FEnv.insert(QStringLiteral("TMPDIR"), FRoot->filePath("tmp"));
    FEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), FRoot->filePath("run"));
    FEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    FEnv.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + FRoot->filePath("no-bus"));
    FEnv.remove(QStringLiteral("WAYLAND_DISPLAY"));
    FEnv.remove(QStringLiteral("SESSION_MANAGER"));
    if (!StartX()) {
        Log(QStringLiteral("crash trials: the X server did not start"));
        return 1;
    }
    SeedPages(bigMb);
    Log(QStringLiteral("crash trials: %1 trials, seed %2, big page %3 MB, directory %4, display %5")
            .arg(trials)
            .arg(seed)
            .arg(bigMb)
            .arg(FAppDir, FDisplay));
    QElapsedTimer clock;
    clock.start();
    int passed = 0;
    int run = 0;
    for (int i = 1; i <= trials; ++i) {
        if (minutes > 0 && clock.elapsed() > qint64(minutes) * 60000) {
            Log(QStringLiteral("crash trials: time is up after %1 trials").arg(run));
            break;
        }
        ++run;
        if (Trial(i))
            ++passed;
    }
    // The last restart, checked as every other one.
    QString failure;
    if (StartProgram(failure)) {
        FProgram->terminate();
        const QString end = WaitProgramGone();
        if (end != QLatin1String("exit 0"))
            Fail(QStringLiteral("the last start ended with %1 after SIGTERM").arg(end));
        if (!LeftOverTempFiles().isEmpty()) {
            ++FUnclean;
            Fail(QStringLiteral("left-over temporary files after the last start"));
        }
    } else {
        Fail(QStringLiteral("the last start: ") + failure);
        WaitProgramGone();
    }
    StopX();
    // A series that never killed on a file event, or never held a page
    // against a completed save, did not test what it is for.
    if (FEventKills == 0)
        Fail(QStringLiteral("no kill followed the file event it waited for"));
    if (FSaveChecks == 0)
        Fail(QStringLiteral("no typed text was held against a completed save"));
    if (FCycle) {
        for (int i = 0; i < scCount; ++i)
            if (run >= scCount && FScenarioRuns[i] == 0)
                Fail(QStringLiteral("scenario %1 never ran").arg(QString::fromLatin1(ScenarioNames[i])));
        for (int i = 0; i < KillModeCount; ++i)
            if (run >= KillModeCount && FKillModeRuns[i] == 0)
                Fail(QStringLiteral("kill mode %1 never ran").arg(QString::fromLatin1(KillModeNames[i])));
    }
    Log(QStringLiteral("crash trials: kills on a file event %1, killed on the clock because the event never came "
                       "%2, kills during a write %3")
            .arg(FEventKills)
            .arg(FFellBackKills)
            .arg(FWriteKills));
    Log(QStringLiteral("crash trials: %1 trials in %2 s: %3 passed; lost %4, corrupt %5, doubled %6, unclean "
                       "restarts %7 (starts repeated because the X server refused them: %8; commands that "
                       "acted on another page than the selected one: %9)")
            .arg(run)
            .arg(clock.elapsed() / 1000)
            .arg(passed)
            .arg(FLost)
            .arg(FCorrupt)
            .arg(FDoubled)
            .arg(FUnclean)
            .arg(FDisplayRetries)
            .arg(FOtherPage));
    if (!FFailures.isEmpty() && keep)
        Log(QStringLiteral("kept: ") + FRoot->path());
    return FFailures.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int trials = 30;
    int minutes = 0;
    quint32 seed = quint32(QDateTime::currentMSecsSinceEpoch());
    int bigMb = 2;
    bool cycle = false;
    bool keep = false;
    bool verbose = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args.at(i);
        const QString next = i + 1 < args.size() ? args.at(i + 1) : QString();
        if (a == QLatin1String("--trials"))
            trials = next.toInt(), ++i;
        else if (a == QLatin1String("--minutes"))
            minutes = next.toInt(), ++i;
        else if (a == QLatin1String("--seed"))
            seed = next.toUInt(), ++i;
        else if (a == QLatin1String("--big-mb"))
            bigMb = next.toInt(), ++i;
        else if (a == QLatin1String("--cycle"))
            cycle = true;
        else if (a == QLatin1String("--keep"))
            keep = true;
        else if (a == QLatin1String("--verbose"))
            verbose = true;
        else {
            std::fprintf(stderr, "usage: crash_trials [--trials N] [--minutes M] [--seed S] [--big-mb M] [--cycle] "
                                 "[--keep] [--verbose]\n");
            return 2;
        }
    }
    TCrashTrials run;
    return run.Run(trials, minutes, seed, bigMb, cycle, keep, verbose);
}
