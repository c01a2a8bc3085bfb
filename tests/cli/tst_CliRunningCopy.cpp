#include "cli/CliRun.h"
#include "common/ProgramRunner.h"

#include <QtTest>

// The page and window commands while the program runs: the running copy
// does them on its window. It holds the data lock all the while, so a
// command that changed the files itself would fail with status 4.
class TestCliRunningCopy : public QObject {
    Q_OBJECT
private slots:
    void init();
    void pagesThroughTheWindow_data();
    void pagesThroughTheWindow();
    void addKeepsUnsavedEditsAsOneUndoStep();
    void windowCommands();
    void newPageStartArgument_data();
    void newPageStartArgument();
};

namespace {

// The real program in a folder of its own with a copy of jotterly-cli
// beside it, started in the tray: pages "购物", "工作" (the current one) and
// "机密", read-only.
class TRunningCopy {
public:
    explicit TRunningCopy(const QStringList &startArgs = {"/min"})
    {
        WritePage("a", 0, "购物", false, "milk");
        WritePage("b", 1, "工作", false, "todo");
        WritePage("c", 2, "机密", true, "secret");
        WriteBytes(Run.FilePath("Config.ini"), "[Config]\r\nPageIndex=1\r\n");
        FCli = Run.FilePath("jotterly-cli");
        QFile::copy(QStringLiteral(JOTTERLY_CLI), FCli);
        FEnv = QProcessEnvironment::systemEnvironment();
        FEnv.insert("TMPDIR", Run.FilePath("tmp"));
        Process = Run.Start(startArgs);
    }
    void WritePage(const QString &id, int order, const QString &title, bool readOnly, const QString &text)
    {
        WriteBytes(Run.FilePath("Data/" + id + ".txt"), PageFileBytes(order, title, readOnly, text));
    }
    TCliRun Cli(const QStringList &args, const QByteArray &input = QByteArray()) const
    {
        return RunCliAt(FCli, args, input, FEnv);
    }
    QString Cat(const QString &title) const { return QString::fromUtf8(Cli({"cat", title}).Out); }
    QStringList Files() const { return PagesIn(Run.FilePath("Data")); }

    TProgramRunner Run;
    QProcess *Process = nullptr;

private:
    QString FCli;
    QProcessEnvironment FEnv;
};

} // namespace

void TestCliRunningCopy::init()
{
    if (!TProgramRunner::HaveDisplay())
        QSKIP("needs the X server the test command starts");
}

void TestCliRunningCopy::pagesThroughTheWindow_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QString>("catTitle");
    QTest::addColumn<QString>("catOut");
    QTest::addColumn<QStringList>("files");  // once saved
    const QStringList unchanged = {"购物|0|milk", "工作|0|todo", "机密|1|secret"};

    QTest::newRow("add: the current page") << QStringList{"add", "more", "work"} << 0 << "" << "" << "工作"
                                           << "todo\nmore work\n"
                                           << QStringList{"购物|0|milk", "工作|0|todo\r\nmore work", "机密|1|secret"};
    QTest::newRow("add: a named page, from standard input")
        << QStringList{"add", "--page", "购物", "-"} << 0 << "" << "" << "购物" << "milk\nbread\nbutter\n"
        << QStringList{"购物|0|milk\r\nbread\r\nbutter", "工作|0|todo", "机密|1|secret"};
    QTest::newRow("new: title and text") << QStringList{"new", "--title", "想法", "a", "b"} << 0 << "" << ""
                                         << "想法" << "a b\n" << (unchanged + QStringList{"想法|0|a b"});
    QTest::newRow("new: the New command's title") << QStringList{"new"} << 0 << "" << "" << "新建页" << ""
                                                  << (unchanged + QStringList{"新建页|0|"});
    QTest::newRow("add: unknown page") << QStringList{"add", "--page", "无此页", "x"} << 2 << ""
                                       << "找不到页面“无此页”。\n" << "工作" << "todo\n" << unchanged;
    QTest::newRow("add: read-only page") << QStringList{"add", "--page", "机密", "x"} << 3 << ""
                                         << "页面“机密”是只读的。\n" << "机密" << "secret\n" << unchanged;
    QTest::newRow("cat: unknown page") << QStringList{"cat", "无此页"} << 2 << "" << "找不到页面“无此页”。\n"
                                       << "购物" << "milk\n" << unchanged;
    QTest::newRow("search: caseless, every page") << QStringList{"search", "T"} << 0
                                                  << "工作\t1\ttodo\n机密\t1\tsecret\n" << "" << "购物" << "milk\n"
                                                  << unchanged;
}

void TestCliRunningCopy::pagesThroughTheWindow()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(QString, catTitle);
    QFETCH(QString, catOut);
    QFETCH(QStringList, files);
    TRunningCopy copy;
    QTRY_VERIFY_WITH_TIMEOUT(copy.Run.IsListening(), 10000);

    const TCliRun run = copy.Cli(args, "bread\nbutter\n");
    QCOMPARE(QString::fromUtf8(run.Err), err);
    QCOMPARE(QString::fromUtf8(run.Out), out);
    QCOMPARE(run.Status, status);
    QCOMPARE(copy.Cat(catTitle), catOut);
    // The window saves what it was given as it saves typing.
    QTRY_COMPARE_WITH_TIMEOUT(copy.Files(), files, 10000);
}

// Text added while the user's typing is not saved yet joins it in the
// editor; one undo takes back the addition and nothing of the typing.
void TestCliRunningCopy::addKeepsUnsavedEditsAsOneUndoStep()
{
    TRunningCopy copy(QStringList{});
    const qint64 pid = copy.Process->processId();
    QTRY_VERIFY_WITH_TIMEOUT(TProgramRunner::WindowId(pid) != 0, 10000);
    // The addition comes right after the key, well before the periodic
    // save could write the typing.
    QVERIFY(TProgramRunner::PressKey(pid, "^Jotterly$", "x"));
    const TCliRun run = copy.Cli({"add", "bread"});
    QCOMPARE(run.Status, 0);
    QString both;
    QTRY_VERIFY_WITH_TIMEOUT((both = copy.Cat("工作")).contains('x'), 5000);
    QVERIFY2(both.endsWith("\nbread\n"), qPrintable(both));
    const QString typed = both.chopped(7);
    QVERIFY2(typed.size() == 5 && typed.count('x') == 1, qPrintable(typed));
    QTRY_COMPARE_WITH_TIMEOUT(copy.Files().value(1), QString("工作|0|" + typed + "\r\nbread"), 10000);

    QVERIFY(TProgramRunner::PressKey(pid, "^Jotterly$", "ctrl+z"));
    QTRY_COMPARE_WITH_TIMEOUT(copy.Cat("工作"), typed + "\n", 5000);
}

void TestCliRunningCopy::windowCommands()
{
    TRunningCopy copy;
    const qint64 pid = copy.Process->processId();
    QTRY_VERIFY_WITH_TIMEOUT(copy.Run.IsListening(), 10000);
    QCOMPARE(TProgramRunner::VisibleWindows(pid), 0);
    const QList<std::pair<QString, int>> steps = {{"show", 1}, {"show", 1}, {"hide", 0}, {"toggle", 1}, {"toggle", 0}};
    for (const auto &[command, shown] : steps) {
        const TCliRun run = copy.Cli({command});
        QCOMPARE(run.Status, 0);
        QCOMPARE(run.Err, QByteArray());
        QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(pid), shown, 5000);
    }
}

void TestCliRunningCopy::newPageStartArgument_data()
{
    QTest::addColumn<bool>("running");
    QTest::newRow("handed to the running copy") << true;
    QTest::newRow("starting the program") << false;
}

// "jotterly /new", the desktop entry's action: the window comes up on a new
// page as Ctrl+N makes it, the page others then add to by default.
void TestCliRunningCopy::newPageStartArgument()
{
    QFETCH(bool, running);
    TRunningCopy copy(QStringList{running ? "/min" : "/new"});
    const qint64 pid = copy.Process->processId();
    QTRY_VERIFY_WITH_TIMEOUT(copy.Run.IsListening(), 10000);
    if (running) {
        QCOMPARE(TProgramRunner::VisibleWindows(pid), 0);
        QProcess *second = copy.Run.Start({"/new"});
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(second->exitCode(), 0);
    }
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(pid), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(copy.Cli({"cat", "新建页"}).Status, 0, 5000);
    QCOMPARE(copy.Cli({"add", "first line"}).Status, 0);
    QCOMPARE(copy.Cat("新建页"), QString("first line\n"));
    QCOMPARE(copy.Cat("工作"), QString("todo\n"));
}

QTEST_MAIN(TestCliRunningCopy)
#include "tst_CliRunningCopy.moc"
