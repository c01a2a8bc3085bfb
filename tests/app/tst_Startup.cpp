#include "common/NonRoot.h"
#include "common/ProgramRunner.h"
#include "common/TestSetup.h"
#include "common/TestFiles.h"

#include "Version.h"
#include "storage/DataDirLock.h"

#include <QDirIterator>

#include <QStringDecoder>

#include <csignal>
#include <memory>

// The life of the process: single instance, "/min", hand-over and ending by
// signal. Needs a real X server with a tray host (the test command starts
// both).
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void init();
    void startShowsWindowUnlessMin_data();
    void startShowsWindowUnlessMin();
    void minStartKeepsTheTrayHint();
    void secondStartHandsOver_data();
    void secondStartHandsOver();
    void staleSocketDoesNotBlockStart();
    void terminationSignalEndsCleanly();
    void longLinePageNeverHoldsUpStart_data();
    void longLinePageNeverHoldsUpStart();
    void unsavedTextSurvivesFullDiskAtSignal();
    void keysTypedWhileABigPageOpensAreKept();
    void failedStartEndsAfterItsBox_data();
    void failedStartEndsAfterItsBox();
    void startSpeaksTheChosenLanguage_data();
    void startSpeaksTheChosenLanguage();
    void parentlessWindowsWearTheProgramIcon();
    void leftOverFilesRemovedAtStart();
    void secondSessionKeepsOff();
    void startWaitsForACommandLinesWrite();
    void movedDataDirectoryIsExplained();
    void unusableDataFolderIsExplained();
    void dataFolderMovedInSettingsWindow();
    void toggleStartShowsOrHides();
    void toggleWithoutRunningCopyStarts();
    void hotKeyTogglesTheProgram();
    void boundsSurviveRestart();
    void versionAndHelpLeaveRunningCopyAlone_data();
    void versionAndHelpLeaveRunningCopyAlone();
    void autostartEntryIsTheUsers();
};

void TestStartup::init()
{
    JOTTERLY_REQUIRE_X_SETUP(TProgramRunner::HaveDisplay(), "an X server");
}

void TestStartup::startShowsWindowUnlessMin_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("shown");
    QTest::newRow("no argument") << QStringList{} << true;
    QTest::newRow("/min hides in the tray") << QStringList{"/min"} << false;
    QTest::newRow("switch is case-sensitive") << QStringList{"/MIN"} << true;
    QTest::newRow("only the first argument counts") << QStringList{"x", "/min"} << true;
}

void TestStartup::startShowsWindowUnlessMin()
{
    QFETCH(QStringList, args);
    QFETCH(bool, shown);
    TProgramRunner run;
    QProcess *first = run.Start(args);
    if (shown) {
        QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(first->processId()), 1, 10000);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(run.IsListening(), 10000);
        QCOMPARE(TProgramRunner::VisibleWindows(first->processId()), 0);
    }
    QCOMPARE(first->state(), QProcess::Running);
    // A first start gives the user one empty page to write in.
    QTRY_COMPARE_WITH_TIMEOUT(QDir(run.FilePath("Data")).entryList({"*.txt"}, QDir::Files).size(), 1, 10000);
}

// The log-on start only leaves the window hidden: the one-time hint of how
// to get the window back belongs to the user's first hide.
void TestStartup::minStartKeepsTheTrayHint()
{
    TProgramRunner run;
    QProcess *p = run.Start({"/min"});
    QTRY_VERIFY_WITH_TIMEOUT(run.IsListening(), 10000);
    ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
    QVERIFY(p->waitForFinished(10000));
    QVERIFY(ReadBytes(run.FilePath("Config.ini")).contains("PromptMinToTray=True"));

    p = run.Start({"/min"});
    QTRY_VERIFY_WITH_TIMEOUT(run.IsListening(), 10000);
    for (int shown : {1, 0}) {
        QProcess *toggle = run.Start({"/toggle"});
        QVERIFY(toggle->waitForFinished(10000));
        QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(p->processId()), shown, 10000);
        if (shown)
            QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::ActiveWindow(), TProgramRunner::WindowId(p->processId()),
                                      10000);
    }
    ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
    QVERIFY(p->waitForFinished(10000));
    QVERIFY(ReadBytes(run.FilePath("Config.ini")).contains("PromptMinToTray=False"));
}

void TestStartup::secondStartHandsOver_data()
{
    QTest::addColumn<QStringList>("secondArgs");
    QTest::addColumn<bool>("firstShown");
    QTest::newRow("plain second start shows the first window") << QStringList{} << true;
    QTest::newRow("second start with /min changes nothing") << QStringList{"/min"} << false;
    QTest::newRow("/MIN is no switch: shows") << QStringList{"/MIN"} << true;
}

void TestStartup::secondStartHandsOver()
{
    QFETCH(QStringList, secondArgs);
    QFETCH(bool, firstShown);
    TProgramRunner run;
    QProcess *first = run.Start({"/min"});
    QTRY_VERIFY_WITH_TIMEOUT(run.IsListening(), 10000);
    QCOMPARE(TProgramRunner::VisibleWindows(first->processId()), 0);

    QProcess *second = run.Start(secondArgs);
    QVERIFY(second->waitForFinished(10000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    if (firstShown)
        QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(first->processId()), 1, 10000);
    else
        QCOMPARE(TProgramRunner::VisibleWindows(first->processId()), 0);
    QCOMPARE(first->state(), QProcess::Running);
}

void TestStartup::staleSocketDoesNotBlockStart()
{
    TProgramRunner run;
    QProcess *killed = run.Start({"/min"});
    QTRY_VERIFY_WITH_TIMEOUT(run.IsListening(), 10000);
    killed->kill();  // leaves its socket file behind
    killed->waitForFinished(5000);
    QProcess *fresh = run.Start();
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(fresh->processId()), 1, 10000);
}

void TestStartup::terminationSignalEndsCleanly()
{
    TProgramRunner run;
    QProcess *p = run.Start();
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(p->processId()), 1, 10000);
    ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
    QVERIFY(p->waitForFinished(10000));
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 0);
}

void TestStartup::longLinePageNeverHoldsUpStart_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("waitForWindow");  // else the signal comes while the program starts
    for (const char *platform : {"offscreen", "xcb"})
        for (int length : {64000, 1000000})
            QTest::addRow("%s, %d characters, signal during start", platform, length)
                << QString::fromLatin1(platform) << length << false;
    for (int length : {64000, 1000000})
        QTest::addRow("xcb, %d characters, window shows, then the signal", length) << "xcb" << length << true;
}

// A page of one very long line: the window shows and a termination signal
// is answered at once (the bounds here only guard against a hang; the
// timings are in bench_MainForm), and the page file stays as it was.
void TestStartup::longLinePageNeverHoldsUpStart()
{
    QFETCH(QString, platform);
    QFETCH(int, length);
    QFETCH(bool, waitForWindow);
    TProgramRunner run;
    QString line;
    for (int i = 0; i < length; ++i)
        line += QChar(u'a' + i % 26);
    const QByteArray page = Utf16LE("0\r\n长行\r\n0\r\n\r\n" + line);
    QVERIFY(WriteBytes(run.FilePath("Data/{LONG}.txt"), page));
    QProcess *p = run.Start({}, {{"QT_QPA_PLATFORM", platform}});
    // Listening comes before the window is made.
    QTRY_VERIFY_WITH_TIMEOUT(run.IsListening(), 10000);
    if (waitForWindow)
        QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(p->processId()), 1, 5000);
    ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
    QVERIFY(p->waitForFinished(5000));
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 0);
    QCOMPARE(QDir(run.FilePath("Data")).entryList({"*.txt"}, QDir::Files), QStringList{"{LONG}.txt"});
    QCOMPARE(ReadBytes(run.FilePath("Data/{LONG}.txt")), page);
    // The settings were saved on the way out.
    QVERIFY(QFileInfo::exists(run.FilePath("Config.ini")));
}

// Switching to a large page and typing at once: the page opens on a worker
// thread while the keys arrive, and every key lands in that page, in order,
// where its caret opens (at the start).
void TestStartup::keysTypedWhileABigPageOpensAreKept()
{
    TProgramRunner run;
    QString big;
    // About 8 MB in the page file: lines of a usual length.
    const QString line = QStringLiteral("0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789\r\n");
    while (big.size() < 4 * 1024 * 1024)
        big += line;
    QVERIFY(WriteBytes(run.FilePath("Data/{A}.txt"), Utf16LE("0\r\n短\r\n0\r\n\r\nx")));
    QVERIFY(WriteBytes(run.FilePath("Data/{B}.txt"), Utf16LE("1\r\n大\r\n0\r\n\r\n" + big)));
    QProcess *p = run.Start();
    const qint64 pid = p->processId();
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(pid), 1, 10000);
    const QString typed = QStringLiteral("typedwhileopening19");
    // One xdotool run: the switch and the keys follow each other at once.
    const QString window = TProgramRunner::VisibleWindowIds(pid).value(0);
    QProcess x;
    x.start(QStringLiteral("xdotool"), {"key", "--window", window, "alt+2", "type", "--window", window, "--delay", "5",
                                        typed});
    QVERIFY(x.waitForFinished(30000));
    QCOMPARE(x.exitCode(), 0);
    const auto pageText = [&run] {
        const QByteArray bytes = ReadBytes(run.FilePath("Data/{B}.txt"));
        QStringDecoder decode(QStringConverter::Utf16LE);
        return QString(decode(bytes.mid(2))).section(QStringLiteral("\r\n"), 4);
    };
    QTRY_VERIFY_WITH_TIMEOUT(pageText().size() == big.size() + typed.size(), 30000);
    QCOMPARE(pageText().left(typed.size() + 10), typed + big.left(10));
    QVERIFY(pageText() == typed + big);
    // The page the user left got none of them.
    QCOMPARE(ReadBytes(run.FilePath("Data/{A}.txt")), Utf16LE("0\r\n短\r\n0\r\n\r\nx"));
}

void TestStartup::unsavedTextSurvivesFullDiskAtSignal()
{
    TProgramRunner run;
    const QByteArray page = Utf16LE("0\r\n日记\r\n0\r\n\r\nold");
    QVERIFY(WriteBytes(run.FilePath("Data/{P}.txt"), page));
    QVERIFY(QDir().mkpath(run.FilePath("run")));
    QVERIFY(QFile::setPermissions(run.FilePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The state directory does not exist yet, as on a fresh account.
    const QMap<QString, QString> env{{"XDG_RUNTIME_DIR", run.FilePath("run")},
                                     {"XDG_STATE_HOME", run.FilePath("home/state")}};
    QProcess *p = run.Start({}, env);
    QTRY_VERIFY_WITH_TIMEOUT(TProgramRunner::WindowId(p->processId()) != 0, 10000);
    // From now on the page cannot be written, as on a full disk.
    const QString blocker = run.FilePath("Data/{P}.txt.tmp");
    QVERIFY(QDir().mkpath(blocker));
    QVERIFY(TProgramRunner::PressKey(p->processId(), "^Jotterly$", "x"));
    // The periodic save fails and says so; the log-out comes meanwhile.
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(p->processId(), "^错误$"), 1, 10000);
    ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
    QVERIFY(p->waitForFinished(10000));
    QCOMPARE(p->exitCode(), 0);
    QCOMPARE(ReadBytes(run.FilePath("Data/{P}.txt")), page);
    // Kept where a log-out does not empty it: not in the runtime directory.
    const QString userFolder = QStringLiteral("jotterly-rescue-%1").arg(::geteuid());
    QCOMPARE(Entries(run.FilePath("run")), QStringList());
    QDirIterator kept(run.FilePath("home/state/" + userFolder), {"{P}.txt"}, QDir::Files, QDirIterator::Subdirectories);
    QVERIFY(kept.hasNext());

    // The next start, with room again, gives the text back as a page and
    // says where it was kept.
    QVERIFY(QDir(blocker).removeRecursively());
    QProcess *again = run.Start({"/min"}, env);
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(again->processId(), "^提示$"), 1, 10000);
    QVERIFY(TProgramRunner::PressKey(again->processId(), "^提示$", "Return"));
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(again->processId(), "^提示$"), 0, 10000);
    ::kill(static_cast<pid_t>(again->processId()), SIGTERM);
    QVERIFY(again->waitForFinished(10000));
    QStringList titles;
    QString restored;
    for (const QString &name : QDir(run.FilePath("Data")).entryList({"*.txt"}, QDir::Files)) {
        const QByteArray bytes = ReadBytes(run.FilePath("Data/" + name));
        const QString all = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                                               (bytes.size() - 2) / 2);
        titles << all.section("\r\n", 1, 1);
        if (titles.last() == QStringLiteral("恢复的页面：日记"))
            restored = all.section("\r\n", 4);
    }
    titles.sort();
    QCOMPARE(titles, (QStringList{QStringLiteral("恢复的页面：日记"), QStringLiteral("日记")}));
    QVERIFY2(restored.contains('x') && restored.contains("old"), qPrintable(restored));
    QCOMPARE(ReadBytes(run.FilePath("Data/{P}.txt")), page);
}

void TestStartup::failedStartEndsAfterItsBox_data()
{
    QTest::addColumn<bool>("signal");
    QTest::newRow("box answered: ends with status 1") << false;
    QTest::newRow("SIGTERM while the box is open: quits") << true;
}

void TestStartup::failedStartEndsAfterItsBox()
{
    QFETCH(bool, signal);
    TProgramRunner run;
    const QByteArray blocker = "a file where the page directory should be";
    QVERIFY(WriteBytes(run.FilePath("Data"), blocker));
    QProcess *p = run.Start();
    // "创建页面失败：…" in an error box.
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(p->processId(), "^错误$"), 1, 10000);
    if (signal)
        ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
    else
        QVERIFY(TProgramRunner::PressKey(p->processId(), "^错误$", "Return"));
    QVERIFY(p->waitForFinished(10000));
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), signal ? 0 : 1);
    QCOMPARE(ReadBytes(run.FilePath("Data")), blocker);
}

void TestStartup::startSpeaksTheChosenLanguage_data()
{
    QTest::addColumn<QString>("setting");    // "Language" in "Config.ini"
    QTest::addColumn<QString>("lang");       // the desktop's LANG
    QTest::addColumn<QString>("languages");  // and LANGUAGE
    QTest::addColumn<QString>("boxTitle");
    QTest::newRow("English chosen, C locale") << "en" << "C.UTF-8" << "" << "^Error$";
    QTest::newRow("English desktop") << "" << "en_US.UTF-8" << "" << "^Error$";
    QTest::newRow("English desktop languages") << "" << "C.UTF-8" << "en_GB:en" << "^Error$";
    QTest::newRow("untranslated desktop language") << "" << "de_DE.UTF-8" << "" << "^Error$";
    // This machine's C library knows only the C locales: the desktop's
    // languages say English, so that the Chinese title stays readable.
    QTest::newRow("Chinese chosen, English desktop") << "zh_CN" << "C.UTF-8" << "en_US:en" << "^错误$";
    QTest::newRow("C locale keeps the Chinese texts") << "" << "C.UTF-8" << "" << "^错误$";
}

// The start's first box already speaks the language of the setting, or of
// the desktop when the setting leaves it open.
void TestStartup::startSpeaksTheChosenLanguage()
{
    QFETCH(QString, setting);
    QFETCH(QString, lang);
    QFETCH(QString, languages);
    QFETCH(QString, boxTitle);
    TProgramRunner run;
    if (!setting.isEmpty())
        QVERIFY(WriteBytes(run.FilePath("Config.ini"), "[Config]\r\nLanguage=" + setting.toLatin1() + "\r\n"));
    QVERIFY(WriteBytes(run.FilePath("Data"), "a file where the page directory should be"));
    QProcess *p = run.Start({}, {{"LANG", lang}, {"LANGUAGE", languages}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}});
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(p->processId(), boxTitle), 1, 10000);
    QVERIFY(TProgramRunner::PressKey(p->processId(), boxTitle, "Return"));
    QVERIFY(p->waitForFinished(10000));
}

// The desktop shows the program's icon in the title bar and taskbar entry of
// a window without a parent as of the main window, not a generic one.
void TestStartup::parentlessWindowsWearTheProgramIcon()
{
    const auto iconOf = [](qint64 pid, const QString &title) {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"),
                    {QStringLiteral("-id"), TProgramRunner::WindowIds(pid, title).value(0), QStringLiteral("_NET_WM_ICON")});
        xprop.waitForFinished(5000);
        // Every size of the icon, drawn by xprop in characters.
        return QString::fromLatin1(xprop.readAllStandardOutput()).section(QLatin1Char('='), 1);
    };
    TProgramRunner run;
    QProcess *first = run.Start();
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(first->processId()), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(run.IsListening(), 10000);
    const QString programIcon = iconOf(first->processId(), QStringLiteral("^Jotterly$"));
    QVERIFY2(programIcon.contains(QLatin1String("Icon (")), qPrintable(programIcon.left(200)));
    // "Jotterly 已在另一个会话中运行。", shown before any other window exists.
    QDir().mkpath(run.FilePath("other-session"));
    QProcess *second = run.Start({}, {{"TMPDIR", run.FilePath("other-session")}});
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(second->processId(), "^提示$"), 1, 10000);
    QVERIFY(iconOf(second->processId(), QStringLiteral("^提示$")) == programIcon);
}

void TestStartup::leftOverFilesRemovedAtStart()
{
    TProgramRunner run;
    const QStringList ours{"Data/{A}.txt.tmp", "Data.recycle/{B}.txt.tmp", "Data.recycle/index.ini.tmp",
                           "Config.ini.tmp"};
    const QStringList theirs{"Data/notes.tmp", "Data/{C}.txt", "mine.ini.tmp"};
    for (const QString &name : ours + theirs)
        QVERIFY(WriteBytes(run.FilePath(name), Utf16LE("0\r\nkept\r\n0\r\n\r\n")));
    QProcess *p = run.Start({"/min"});
    QTRY_VERIFY_WITH_TIMEOUT(run.IsListening(), 10000);
    for (const QString &name : ours)
        QVERIFY2(!QFileInfo::exists(run.FilePath(name)), qPrintable(name));
    for (const QString &name : theirs)
        QVERIFY2(QFileInfo::exists(run.FilePath(name)), qPrintable(name));
    QCOMPARE(p->state(), QProcess::Running);
}

void TestStartup::secondSessionKeepsOff()
{
    // A second session of the same user (another display, or Wayland beside
    // X11) cannot reach the first copy's socket, but shares its files.
    TProgramRunner run;
    QProcess *first = run.Start({"/min"});
    QTRY_VERIFY_WITH_TIMEOUT(run.IsListening(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(Entries(run.FilePath("Data")).filter(".txt").size(), 1, 10000);
    // The first copy may still be writing its first page; the files are
    // compared once it is done.
    QTRY_VERIFY_WITH_TIMEOUT(Entries(run.FilePath("Data")).filter(".tmp").isEmpty(), 10000);
    QMap<QString, QByteArray> before;
    for (const QString &name : Entries(run.FilePath("Data")))
        before[name] = ReadBytes(run.FilePath("Data/" + name));
    const QByteArray config = ReadBytes(run.FilePath("Config.ini"));

    QDir().mkpath(run.FilePath("other-session"));
    QProcess *second = run.Start({}, {{"TMPDIR", run.FilePath("other-session")}});
    // "Jotterly 已在另一个会话中运行。" in an information box.
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(second->processId(), "^提示$"), 1, 10000);
    QCOMPARE(TProgramRunner::VisibleWindows(second->processId()), 0);
    QVERIFY(TProgramRunner::PressKey(second->processId(), "^提示$", "Return"));
    QVERIFY(second->waitForFinished(10000));
    QCOMPARE(second->exitCode(), 1);
    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(ReadBytes(run.FilePath("Config.ini")), config);
    QCOMPARE(Entries(run.FilePath("Data")), QStringList(before.keys()));
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QCOMPARE(ReadBytes(run.FilePath("Data/" + it.key())), it.value());
}

// jotterly-cli holds the data folder only while it writes a page: a start
// in that moment waits for it instead of saying that another session runs.
void TestStartup::startWaitsForACommandLinesWrite()
{
    TProgramRunner run;
    auto command = std::make_unique<TDataDirLock>(run.FilePath("Data"), TDataDirLock::dlhCommand);
    QCOMPARE(command->State(), TDataDirLock::dlsLocked);
    QProcess program;
    program.setProcessEnvironment(run.Environment());
    program.start(run.FilePath("jotterly"), {"/min"});
    QVERIFY(program.waitForStarted());
    QByteArray err;
    QTRY_VERIFY_WITH_TIMEOUT((err += program.readAllStandardError()).contains("waiting for the data directory"),
                             10000);
    command.reset();
    QTRY_VERIFY_WITH_TIMEOUT(run.IsListening(), 10000);
    QCOMPARE(program.state(), QProcess::Running);
    QCOMPARE(TProgramRunner::VisibleWindows(program.processId(), "^提示$"), 0);
    program.kill();
    program.waitForFinished(5000);
}

void TestStartup::movedDataDirectoryIsExplained()
{
    // The program directory cannot be written to: the program keeps its
    // files in the user's data directory and says where the old pages are.
    // Root writes anywhere, so it runs as nobody then.
    std::unique_ptr<QTemporaryDir> base = NobodyReachableTempDir();
    if (!base)
        QSKIP("no temporary directory another user can reach");
    const bool root = ::geteuid() == 0;
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    QString setpriv;
    if (root && !NobodyAccount(uid, gid, setpriv))
        QSKIP("runs as root, and setpriv or the user nobody is missing");
    QDir top(base->path());
    for (const char *sub : {"prog/Data", "home", "tmp", "run"})
        QVERIFY(top.mkpath(QString::fromLatin1(sub)));
    const QString exe = top.filePath("prog/jotterly");
    QVERIFY(QFile::copy(QStringLiteral(JOTTERLY_EXE), exe));
    QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ExeOwner | QFile::ExeOther | QFile::ReadOther);
    const QByteArray oldPage = Utf16LE("0\r\n旧页面\r\n0\r\n\r\n旧笔记");
    QVERIFY(WriteBytes(top.filePath("prog/Data/{OLD}.txt"), oldPage));
    for (const char *sub : {"home", "tmp", "run"})
        QVERIFY(::chown(QFile::encodeName(top.filePath(QString::fromLatin1(sub))).constData(), uid, gid) == 0);
    ::chmod(QFile::encodeName(top.filePath("run")).constData(), 0700);
    if (!root)
        ::chmod(QFile::encodeName(top.filePath("prog")).constData(), 0555);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", top.filePath("home"));
    env.insert("XDG_DATA_HOME", top.filePath("home/data"));
    env.insert("XDG_CONFIG_HOME", top.filePath("home/config"));
    env.insert("TMPDIR", top.filePath("tmp"));
    env.insert("XDG_RUNTIME_DIR", top.filePath("run"));
    env.insert("QT_QPA_PLATFORM", "xcb");
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    if (root)
        p.start(setpriv, AsNobodyArguments(uid, gid, exe, {}));
    else
        p.start(exe, QStringList());
    QVERIFY(p.waitForStarted(10000));
    const QString fallbackData = top.filePath("home/data/Jotterly/Data");
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(p.processId(), "^提示$"), 1, 10000);
    // A fresh page lives in the user's data directory; the old one is untouched.
    QCOMPARE(QDir(fallbackData).entryList({"*.txt"}, QDir::Files).size(), 1);
    QCOMPARE(Entries(top.filePath("prog/Data")), QStringList{"{OLD}.txt"});
    QCOMPARE(ReadBytes(top.filePath("prog/Data/{OLD}.txt")), oldPage);
    QVERIFY(TProgramRunner::PressKey(p.processId(), "^提示$", "Return"));
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(p.processId(), "^提示$"), 0, 10000);
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(top.filePath("prog/Config.ini")));
    QVERIFY(QFileInfo::exists(top.filePath("home/data/Jotterly/Config.ini")));
    ::chmod(QFile::encodeName(top.filePath("prog")).constData(), 0755);
}

// The settings name a data folder on a disk that is not mounted: the run
// keeps its pages beside the program, says so, and creates nothing where the
// disk would appear.
void TestStartup::unusableDataFolderIsExplained()
{
    TProgramRunner run;
    const QString missing = run.FilePath("media/disk/notes");
    QVERIFY(WriteBytes(run.FilePath("Config.ini"), "[Config]\r\nDataDirectory=" + missing.toUtf8() + "\r\n"));
    QProcess *p = run.Start();
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(p->processId(), "^警告$"), 1, 10000);
    QVERIFY(TProgramRunner::PressKey(p->processId(), "^警告$", "Return"));
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(p->processId(), "^警告$"), 0, 10000);
    QCOMPARE(QDir(run.FilePath("Data")).entryList({"*.txt"}, QDir::Files).size(), 1);
    QVERIFY(!QFileInfo::exists(run.FilePath("media")));
    ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
    QVERIFY(p->waitForFinished(10000));
    // The setting stays: the folder is used again once it is back.
    QVERIFY(ReadBytes(run.FilePath("Config.ini")).contains("DataDirectory=" + missing.toUtf8()));
}

// The user chooses an empty folder as the data folder in the settings
// window and lets the pages move. The running copy keeps them (and what is
// typed after OK) in the old folder until it ends; the next start moves the
// pages and the bin before it reads them, and shows them from there.
void TestStartup::dataFolderMovedInSettingsWindow()
{
    TProgramRunner run;
    const QString notes = run.FilePath("notes");
    QVERIFY(QDir().mkpath(notes));
    const QByteArray first = Utf16LE("0\r\n第一页\r\n0\r\n\r\n旧笔记");
    const QByteArray second = Utf16LE("1\r\nTodo\r\n0\r\n\r\nmilk");
    const QByteArray binned = Utf16LE("0\r\n删掉的\r\n0\r\n\r\ngone");
    const QByteArray index = "\xEF\xBB\xBF[Recycle]\r\nCount=1\r\n\r\n[Item0]\r\nRecycleId=1\r\nFileName={C}.txt\r\n"
                             "Title=删掉的\r\nDeletedAt=2024-05-01 09:00:00\r\nOriginalIndex=0\r\n\r\n";
    QVERIFY(WriteBytes(run.FilePath("Data/{A}.txt"), first));
    QVERIFY(WriteBytes(run.FilePath("Data/{B}.txt"), second));
    QVERIFY(WriteBytes(run.FilePath("Data.recycle/{C}.txt"), binned));
    QVERIFY(WriteBytes(run.FilePath("Data.recycle/index.ini"), index));

    QProcess *p = run.Start();
    QTRY_VERIFY_WITH_TIMEOUT(TProgramRunner::WindowId(p->processId()) != 0, 10000);
    QVERIFY(TProgramRunner::PressKey(p->processId(), "^Jotterly$", "F8"));
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(p->processId(), "^设置$"), 1, 10000);
    // From the first check box to the data folder field.
    for (int i = 0; i < 5; ++i)
        QVERIFY(TProgramRunner::PressKey(p->processId(), "^设置$", "Tab"));
    QVERIFY(TProgramRunner::TypeText(p->processId(), "^设置$", notes));
    QVERIFY(TProgramRunner::PressKey(p->processId(), "^设置$", "Return"));
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(p->processId(), "^确认$"), 1, 10000);
    QVERIFY(TProgramRunner::PressKey(p->processId(), "^确认$", "Return"));
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(p->processId(), "^设置$"), 0, 10000);
    // Typed after OK, into the first page, still held by the old folder.
    QTRY_VERIFY_WITH_TIMEOUT(TProgramRunner::InFrontAfterAsking(TProgramRunner::WindowId(p->processId())), 10000);
    QVERIFY(TProgramRunner::TypeText(p->processId(), "^Jotterly$", "after OK "));
    ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
    QVERIFY(p->waitForFinished(10000));
    QCOMPARE(p->exitCode(), 0);
    const QByteArray settings = ReadBytes(run.FilePath("Config.ini"));
    QVERIFY(settings.contains("\r\nDataDirectory=" + notes.toUtf8() + "\r\n"));
    QVERIFY(settings.contains("\r\nMoveDataFrom=" + run.Dir().toUtf8() + "/\r\n"));
    QVERIFY(ReadBytes(run.FilePath("Data/{A}.txt")).contains(Utf16LE("after OK ", false)));
    const QByteArray typedFirst = ReadBytes(run.FilePath("Data/{A}.txt"));

    p = run.Start();
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(p->processId(), "^提示$"), 1, 10000);
    QVERIFY(TProgramRunner::PressKey(p->processId(), "^提示$", "Return"));
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(p->processId(), "^提示$"), 0, 10000);
    // Every page and the bin arrived as they were; none is left behind and
    // no fresh page was made.
    QCOMPARE(QDir(notes + "/Data").entryList({"*.txt"}, QDir::Files), (QStringList{"{A}.txt", "{B}.txt"}));
    QCOMPARE(ReadBytes(notes + "/Data/{A}.txt"), typedFirst);
    QCOMPARE(ReadBytes(notes + "/Data/{B}.txt"), second);
    QCOMPARE(ReadBytes(notes + "/Data.recycle/{C}.txt"), binned);
    QCOMPARE(ReadBytes(notes + "/Data.recycle/index.ini"), index);
    QCOMPARE(QDir(run.FilePath("Data")).entryList({"*.txt"}, QDir::Files), QStringList());
    QVERIFY(!QFileInfo::exists(run.FilePath("Data.recycle")));
    // The running copy holds the new folder.
    QCOMPARE(TDataDirLock(notes + "/Data").State(), TDataDirLock::dlsHeldElsewhere);
    QCOMPARE(TDataDirLock(run.FilePath("Data")).State(), TDataDirLock::dlsLocked);
    QVERIFY(ReadBytes(run.FilePath("Config.ini")).contains("\r\nMoveDataFrom=\r\n"));
    ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
    QVERIFY(p->waitForFinished(10000));
    QCOMPARE(p->exitCode(), 0);
    QCOMPARE(QDir(notes + "/Data").entryList({"*.txt"}, QDir::Files), (QStringList{"{A}.txt", "{B}.txt"}));
}

void TestStartup::toggleStartShowsOrHides()
{
    TProgramRunner run;
    QProcess *first = run.Start();
    QTRY_VERIFY_WITH_TIMEOUT(TProgramRunner::WindowId(first->processId()) != 0, 10000);
    const qulonglong window = TProgramRunner::WindowId(first->processId());
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::ActiveWindow(), window, 10000);

    // In front: "/toggle" hides it.
    QProcess *toggle = run.Start({"/toggle"});
    QVERIFY(toggle->waitForFinished(10000));
    QCOMPARE(toggle->exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(first->processId()), 0, 10000);
    // Hidden: "/toggle" shows it, in front.
    toggle = run.Start({"/toggle"});
    QVERIFY(toggle->waitForFinished(10000));
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(first->processId()), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::ActiveWindow(), window, 10000);
    QCOMPARE(first->state(), QProcess::Running);
}

void TestStartup::toggleWithoutRunningCopyStarts()
{
    TProgramRunner run;
    QProcess *p = run.Start({"/toggle"});
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(p->processId()), 1, 10000);
    QCOMPARE(p->state(), QProcess::Running);
}

void TestStartup::hotKeyTogglesTheProgram()
{
    TProgramRunner run;
    QProcess *p = run.Start();
    QTRY_VERIFY_WITH_TIMEOUT(TProgramRunner::WindowId(p->processId()) != 0, 10000);
    const qulonglong window = TProgramRunner::WindowId(p->processId());
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::ActiveWindow(), window, 10000);
    QCOMPARE(QProcess::execute("xdotool", {"key", "alt+z"}), 0);
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(p->processId()), 0, 10000);
    QCOMPARE(QProcess::execute("xdotool", {"key", "alt+z"}), 0);
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(p->processId()), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::ActiveWindow(), window, 10000);
}

void TestStartup::boundsSurviveRestart()
{
    TProgramRunner run;
    QProcess *p = run.Start();
    QTRY_VERIFY_WITH_TIMEOUT(TProgramRunner::WindowId(p->processId()) != 0, 10000);
    qulonglong window = TProgramRunner::WindowId(p->processId());
    QCOMPARE(QProcess::execute("xdotool", {"windowsize", QString::number(window), "500", "300"}), 0);
    QCOMPARE(QProcess::execute("xdotool", {"windowmove", QString::number(window), "150", "210"}), 0);
    QTRY_VERIFY_WITH_TIMEOUT(TProgramRunner::FrameGeometry(window).x() < 200
                                 && TProgramRunner::FrameGeometry(window).width() < 600, 10000);
    const QRect moved = TProgramRunner::FrameGeometry(window);
    ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
    QVERIFY(p->waitForFinished(10000));

    QProcess *again = run.Start();
    QTRY_VERIFY_WITH_TIMEOUT(TProgramRunner::WindowId(again->processId()) != 0, 10000);
    window = TProgramRunner::WindowId(again->processId());
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::FrameGeometry(window), moved, 10000);
}

void TestStartup::versionAndHelpLeaveRunningCopyAlone_data()
{
    QTest::addColumn<QString>("arg");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");  // start of standard output
    QTest::addColumn<QString>("err");  // start of standard error
    const QString usage = "usage: jotterly [/min | /toggle | /new]\n";
    QTest::newRow("--version") << "--version" << 0 << QStringLiteral("jotterly %1\n").arg(JotterlyVersion) << "";
    QTest::newRow("--help") << "--help" << 0 << usage << "";
    QTest::newRow("-h") << "-h" << 0 << usage << "";
    // A mistake of the caller: the usage on standard error, never an abort.
    QTest::newRow("unknown long option") << "--bogus" << 2 << "" << "jotterly: unknown option --bogus\n" + usage;
    QTest::newRow("unknown short option") << "-x" << 2 << "" << "jotterly: unknown option -x\n" + usage;
    QTest::newRow("a Qt option's name as a prefix only")
        << "-platformx" << 2 << "" << "jotterly: unknown option -platformx\n" + usage;
}

// They answer and end at once, before any display or running copy is
// involved: without a display, getting as far as a hand-over would fail.
void TestStartup::versionAndHelpLeaveRunningCopyAlone()
{
    QFETCH(QString, arg);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    TProgramRunner run;
    QProcess *first = run.Start({"/min"});
    QTRY_VERIFY_WITH_TIMEOUT(run.IsListening(), 10000);

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", run.FilePath("tmp"));
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    p.setProcessEnvironment(env);
    p.start(run.FilePath("jotterly"), {arg});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), status);
    const QString stdOut = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.startsWith(out), qPrintable(stdOut));
    const QString stdErr = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.isEmpty() ? stdErr.isEmpty() : stdErr.startsWith(err), qPrintable(stdErr));
    QCOMPARE(first->state(), QProcess::Running);
}

// Written at the very first start only; a user's "disable" and a user's
// deletion survive every later start.
void TestStartup::autostartEntryIsTheUsers()
{
    TProgramRunner run;
    const QMap<QString, QString> env{{"XDG_CONFIG_HOME", run.FilePath("config")}};
    const QString entry = run.FilePath("config/autostart/jotterly.desktop");
    const auto startAndEnd = [&] {
        QProcess *p = run.Start({"/min"}, env);
        QTRY_VERIFY_WITH_TIMEOUT(run.IsListening(), 10000);
        ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
        QVERIFY(p->waitForFinished(10000));
    };

    startAndEnd();
    if (QTest::currentTestFailed())
        return;
    const QByteArray written = ReadBytes(entry);
    QVERIFY2(written.contains("\nExec=\"" + QFile::encodeName(run.FilePath("jotterly")) + "\" /min\n"), written);
    QVERIFY(ReadBytes(run.FilePath("Config.ini")).contains("RunOnStartup=True"));

    // Disabled in the desktop's settings: it stays so, and reads as off.
    const QByteArray disabled = written + "Hidden=true\n";
    QVERIFY(WriteBytes(entry, disabled));
    startAndEnd();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(ReadBytes(entry), disabled);
    QVERIFY(ReadBytes(run.FilePath("Config.ini")).contains("RunOnStartup=False"));

    // Deleted: it does not come back.
    QVERIFY(QFile::remove(entry));
    startAndEnd();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!QFileInfo::exists(entry));
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_Startup.moc"
