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
// - every page file parses (FF FE, the four header lines, the text);
// - no page is lost or doubled (a page is in "Data" or in the bin, once);
// - a page's text is its old text, or the old text plus a part of what was
//   typed into it, and everything typed more than two seconds before the
//   kill is on disk;
// - titles are the old or the new one.
//
// Usage: crash_trials [--trials N] [--minutes M] [--seed S] [--big-mb M] [--keep] [--verbose]
// (--minutes stops early, after the trial that ends past that time).
// Exit status: 0 all trials passed, 1 a trial failed, 77 nothing to run on
// (no Xvfb or xdotool).

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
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
    // Length that must be on disk at a kill at killTime.
    int Required(qint64 killTime, qint64 graceMs) const
    {
        int required = 0;
        for (const auto &mark : Marks)
            if (mark.first <= killTime - graceMs)
                required = mark.second;
        return required;
    }
};

enum TScenario { scType, scTypeBig, scCreate, scDeleteToBin, scDeleteForGood, scRename, scMove, scShutdown, scCount };
const char *const ScenarioNames[scCount] = {"type",         "type-big-page", "create",  "delete-to-bin",
                                            "delete-for-good", "rename",     "move",    "shutdown"};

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
        if (Mask & IN_CREATE)
            kind = QStringLiteral("create");
        else if (Mask & IN_CLOSE_WRITE)
            kind = QStringLiteral("close-write");
        else if (Mask & IN_MOVED_TO)
            kind = QStringLiteral("rename-into-place");
        else
            kind = QStringLiteral("any-change");
        return QStringLiteral("after %1 %2%3 event(s) +%4 ms")
            .arg(Count)
            .arg(TmpOnly ? QStringLiteral(".tmp ") : QString(), kind)
            .arg(DelayMs);
    }
};

// Kills the process by its id from a thread of its own, so that the kill can
// land while the main thread is busy sending keys.
class TKiller {
public:
    void Arm(pid_t pid, const TKillPlan &plan, const QStringList &watchDirs)
    {
        FKilled = false;
        FKillTime = 0;
        FEventName.clear();
        FThread = std::thread([this, pid, plan, watchDirs] { Run(pid, plan, watchDirs); });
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
    qint64 KillTime() const { return FKillTime; }
    QString EventName() const { return FEventName; }
    ~TKiller() { Disarm(); }

private:
    void Kill(pid_t pid)
    {
        if (pid > 0)  // never 0 or -1: those would reach this whole process group
            ::kill(pid, SIGKILL);
        FKillTime = NowMs();
        FKilled = true;
    }
    void Run(pid_t pid, TKillPlan plan, QStringList watchDirs)
    {
        const qint64 start = NowMs();
        if (plan.Mode == TKillPlan::kmDelay) {
            while (!FStop && NowMs() - start < plan.DelayMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!FStop)
                Kill(pid);
            return;
        }
        const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        for (const QString &dir : watchDirs)
            ::inotify_add_watch(fd, QFile::encodeName(dir).constData(), plan.Mask);
        int seen = 0;
        alignas(inotify_event) char buffer[8192];
        while (!FStop) {
            if (NowMs() - start > plan.FallbackMs) {
                Kill(pid);
                break;
            }
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0)
                continue;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            bool hit = false;
            for (ssize_t i = 0; i < n && !hit;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + i);
                const QString name = event->len ? QString::fromLocal8Bit(event->name) : QString();
                i += sizeof(inotify_event) + event->len;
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
                Kill(pid);
                break;
            }
        }
        ::close(fd);
    }

    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FKilled{false};
    std::atomic<qint64> FKillTime{0};
    QString FEventName;
};

class TCrashTrials {
public:
    int Run(int trials, int minutes, quint32 seed, int bigMb, bool keep, bool verbose);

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
    void WaitProgramGone();
    bool Alive() const;

    // Disk state.
    bool ReadState(QMap<QString, TPage> &pages, QMap<QString, TPage> &bin, QStringList &corrupt);
    QStringList LeftOverTempFiles() const;
    void SeedPages(int bigMb);

    // One trial.
    bool Trial(int index);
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
    std::unique_ptr<QProcess> FXvfb;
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
};

// Children die with the trials, however these end.
void DieWithParent()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

bool TCrashTrials::StartX()
{
    FXvfb = std::make_unique<QProcess>();
    FXvfb->setChildProcessModifier(DieWithParent);
    FXvfb->setStandardErrorFile(FRoot->filePath(QStringLiteral("xvfb.log")));
    // The free display's number arrives on standard output.
    FXvfb->start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                          QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                          QStringLiteral("tcp")});
    if (!FXvfb->waitForStarted(10000))
        return false;
    QByteArray number;
    QElapsedTimer t;
    t.start();
    while (!number.contains('\n') && t.elapsed() < 20000 && FXvfb->state() == QProcess::Running) {
        FXvfb->waitForReadyRead(200);
        number += FXvfb->readAllStandardOutput();
    }
    if (!number.contains('\n'))
        return false;
    FDisplay = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    FEnv.insert(QStringLiteral("DISPLAY"), FDisplay);
    return true;
}

void TCrashTrials::StopX()
{
    if (FXvfb) {
        FXvfb->terminate();
        if (!FXvfb->waitForFinished(5000))
            FXvfb->kill();
        FXvfb->waitForFinished(5000);
    }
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

void TCrashTrials::WaitProgramGone()
{
    if (!FProgram)
        return;
    if (!FProgram->waitForFinished(15000)) {
        FProgram->kill();
        FProgram->waitForFinished(5000);
    }
    FPid = 0;
    const QByteArray output = FProgram->readAll();
    if (FVerbose && !output.isEmpty())
        Log(QStringLiteral("  program said: ") + QString::fromLocal8Bit(output).trimmed());
    FProgram.reset();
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
    QVector<TScenario> choices{scType, scType, scTypeBig, scTypeBig, scRename, scMove, scMove, scShutdown};
    if (FPages.size() < 8)
        choices << scCreate << scCreate;
    if (FPages.size() > 3)
        choices << scDeleteToBin << scDeleteToBin << scDeleteForGood;
    const TScenario scenario = choices.at(Pick(choices.size()));

    TKillPlan plan;
    if (scenario != scShutdown && Pick(2) == 0) {
        plan.Mode = TKillPlan::kmEvent;
        static const uint32_t masks[] = {IN_CREATE, IN_CLOSE_WRITE, IN_MOVED_TO,
                                         IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM};
        plan.Mask = masks[Pick(4)];
        plan.TmpOnly = plan.Mask != IN_MOVED_TO && Pick(2) == 0;
        plan.Count = 1 + Pick(scenario == scTypeBig || scenario == scType ? 3 : 4);
        plan.DelayMs = Pick(3) == 0 ? Pick(20) : 0;
        plan.FallbackMs = 1500 + Pick(3500);
    } else {
        plan.Mode = TKillPlan::kmDelay;
        plan.DelayMs = scenario == scShutdown ? 400 + Pick(1200) : 100 + Pick(3000);
    }
    const QString appDir = FAppDir;
    FKiller.Arm(FPid, plan, {FDataDir, FBinDir, appDir});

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
    const qint64 killTime = killed ? FKiller.KillTime() : NowMs();
    const QString killEvent = FKiller.EventName();
    WaitProgramGone();
    ReleaseKeys();
    // Ended on its own: only a SIGTERM does that, and it saves everything.
    const bool endedCleanly = !killed && terminated;
    if (!killed && !terminated)
        Fail(QStringLiteral("trial %1: the program ended by itself").arg(index));

    QMap<QString, TPage> pages, bin;
    QStringList corrupt;
    ReadState(pages, bin, corrupt);
    for (const QString &c : corrupt) {
        ++FCorrupt;
        Fail(QStringLiteral("trial %1: corrupt page file %2").arg(index).arg(c));
    }
    const qint64 grace = endedCleanly ? 1LL << 40 : 2000;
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
        const int required = typing.Required(killTime, grace);
        if (onDisk < required) {
            ++FLost;
            Fail(QStringLiteral("trial %1: %2 of %3 characters typed into %4 more than two seconds before the kill "
                                "are on disk")
                     .arg(index)
                     .arg(onDisk)
                     .arg(required)
                     .arg(before.Title));
        }
    }
    actedOn.removeDuplicates();
    if (actedOn.size() > 1) {
        ++FCorrupt;
        Fail(QStringLiteral("trial %1: one command changed %2 pages").arg(index).arg(actedOn.size()));
    }
    if (typedInto.isEmpty() && typing.Required(killTime, grace) > 0) {
        ++FLost;
        Fail(QStringLiteral("trial %1: %2 characters typed more than two seconds before the kill are in no page")
                 .arg(index)
                 .arg(typing.Required(killTime, grace)));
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
    for (const TPage &before : FBin)
        if (!bin.contains(before.Id)) {
            ++FLost;
            Fail(QStringLiteral("trial %1: page %2 left the bin").arg(index).arg(before.Title));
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
        } else if (now.Text.size() < newPageTyping.Required(killTime, grace)) {
            ++FLost;
            Fail(QStringLiteral("trial %1: text typed into the new page more than two seconds before the kill is "
                                "missing").arg(index));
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

    Log(QStringLiteral("trial %1: %2, kill %3%4%5 — %6 pages, %7 in the bin, %8 typed, %9")
            .arg(index, 4)
            .arg(QString::fromLatin1(ScenarioNames[scenario]), plan.Describe(),
                 killEvent.isEmpty() ? QString() : QStringLiteral(" (") + killEvent + QLatin1Char(')'),
                 endedCleanly ? QStringLiteral(", ended by SIGTERM") : QString())
            .arg(pages.size())
            .arg(bin.size())
            .arg(typing.Text.size() + newPageTyping.Text.size())
            .arg(FFailures.size() == failuresBefore ? QStringLiteral("ok") : QStringLiteral("FAILED")));
    FPages = pages;
    FBin = bin;
    return FFailures.size() == failuresBefore;
}

int TCrashTrials::Run(int trials, int minutes, quint32 seed, int bigMb, bool keep, bool verbose)
{
    FRng.seed(seed);
    FVerbose = verbose;
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        Log(QStringLiteral("crash trials: Xvfb or xdotool is missing; nothing run"));
        return 77;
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
        WaitProgramGone();
        if (!LeftOverTempFiles().isEmpty()) {
            ++FUnclean;
            Fail(QStringLiteral("left-over temporary files after the last start"));
        }
    } else {
        Fail(QStringLiteral("the last start: ") + failure);
        WaitProgramGone();
    }
    StopX();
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
        else if (a == QLatin1String("--keep"))
            keep = true;
        else if (a == QLatin1String("--verbose"))
            verbose = true;
        else {
            std::fprintf(stderr, "usage: crash_trials [--trials N] [--minutes M] [--seed S] [--big-mb M] [--keep] "
                                 "[--verbose]\n");
            return 2;
        }
    }
    TCrashTrials run;
    return run.Run(trials, minutes, seed, bigMb, keep, verbose);
}
