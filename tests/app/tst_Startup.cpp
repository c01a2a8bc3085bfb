#include "common/ProgramRunner.h"

#include "Version.h"

#include <csignal>

// The life of the process: single instance, "/min", hand-over and ending by
// signal. Needs a real X server with a tray host (the test command starts
// both).
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void init();
    void startShowsWindowUnlessMin_data();
    void startShowsWindowUnlessMin();
    void secondStartHandsOver_data();
    void secondStartHandsOver();
    void staleSocketDoesNotBlockStart();
    void terminationSignalEndsCleanly();
    void toggleStartShowsOrHides();
    void toggleWithoutRunningCopyStarts();
    void hotKeyTogglesTheProgram();
    void boundsSurviveRestart();
    void versionAndHelpLeaveRunningCopyAlone_data();
    void versionAndHelpLeaveRunningCopyAlone();
};

void TestStartup::init()
{
    if (!TProgramRunner::HaveDisplay())
        QSKIP("needs an X server (run through scripts/test.sh)");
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
    QTest::addColumn<QString>("out");  // start of standard output
    QTest::newRow("--version") << "--version" << QStringLiteral("jotterly %1\n").arg(JotterlyVersion);
    QTest::newRow("--help") << "--help" << "usage: jotterly [/min | /toggle]\n";
    QTest::newRow("-h") << "-h" << "usage: jotterly [/min | /toggle]\n";
}

// They answer and end at once, before any display or running copy is
// involved: without a display, getting as far as a hand-over would fail.
void TestStartup::versionAndHelpLeaveRunningCopyAlone()
{
    QFETCH(QString, arg);
    QFETCH(QString, out);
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
    QCOMPARE(p.exitCode(), 0);
    const QString stdOut = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(stdOut.startsWith(out), qPrintable(stdOut));
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()), QString());
    QCOMPARE(first->state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_Startup.moc"
