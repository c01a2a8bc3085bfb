#include "cli/CliRun.h"
#include "common/TestFiles.h"
#include "storage/DataDirLock.h"

#include <QTemporaryDir>
#include <QtTest>

// The page commands with no copy of the program running: they read and
// write the page files of the data folder beside a copy of jotterly-cli.
class TestCliPageCommands : public QObject {
    Q_OBJECT
private slots:
    void onFiles_data();
    void onFiles();
    void dataLockHeldElsewhere_data();
    void dataLockHeldElsewhere();
    void addWritesThePageFileWhole();
    void addLeavesLongLinePagesAlone();
    void addLeavesUnreadablePagesAlone_data();
    void addLeavesUnreadablePagesAlone();
};

namespace {

// A copy of jotterly-cli in a folder of its own, its pages in "Data" there:
// "购物" (twice: the first in page order counts), "工作" (the page last
// selected), and "机密", read-only.
class TCliFolder {
public:
    TCliFolder()
    {
        FCli = FDir.filePath("jotterly-cli");
        QFile::copy(QStringLiteral(JOTTERLY_CLI), FCli);
        QDir().mkpath(FDir.filePath("tmp"));
        FEnv = QProcessEnvironment::systemEnvironment();
        FEnv.insert("TMPDIR", FDir.filePath("tmp"));
        WritePage("a", 0, "购物", false, "milk\r\nEggs");
        WritePage("b", 1, "工作", false, "todo: call Bob\r\n");
        WritePage("c", 2, "机密", true, "secret");
        WritePage("d", 3, "购物", false, "second list");
        WriteBytes(FDir.filePath("Config.ini"), "[Config]\r\nPageIndex=1\r\n");
    }
    void WritePage(const QString &id, int order, const QString &title, bool readOnly, const QString &text)
    {
        WriteBytes(FDir.filePath("Data/" + id + ".txt"), PageFileBytes(order, title, readOnly, text));
    }
    TCliRun Run(const QStringList &args, const QByteArray &input = QByteArray()) const
    {
        return RunCliAt(FCli, args, input, FEnv);
    }
    QString DataDir() const { return FDir.filePath("Data"); }
    QStringList Pages() const { return PagesIn(DataDir()); }

private:
    QTemporaryDir FDir;
    QString FCli;
    QProcessEnvironment FEnv;
};

const QStringList InitialPages = {"购物|0|milk\r\nEggs", "工作|0|todo: call Bob\r\n", "机密|1|secret",
                                  "购物|0|second list"};

QStringList Changed(int index, const QString &page)
{
    QStringList pages = InitialPages;
    if (index < pages.size())
        pages[index] = page;
    else
        pages << page;
    return pages;
}

} // namespace

void TestCliPageCommands::onFiles_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QStringList>("pages");

    QTest::newRow("add: words on a new line of the first page so titled")
        << QStringList{"add", "--page", "购物", "whole", "bread"} << QByteArray() << 0 << "" << ""
        << Changed(0, "购物|0|milk\r\nEggs\r\nwhole bread");
    QTest::newRow("add: without a page, the one last selected; its final break is the new line's start")
        << QStringList{"add", "call Alice"} << QByteArray() << 0 << "" << ""
        << Changed(1, "工作|0|todo: call Bob\r\ncall Alice");
    QTest::newRow("add: standard input, its lines in CR LF and the last break dropped")
        << QStringList{"add", "--page", "工作", "-"} << QByteArray("one\ntwo\r\n三\n") << 0 << "" << ""
        << Changed(1, "工作|0|todo: call Bob\r\none\r\ntwo\r\n三");
    QTest::newRow("add: after -- an option is text")
        << QStringList{"add", "--page", "工作", "--", "--page", "-"} << QByteArray() << 0 << "" << ""
        << Changed(1, "工作|0|todo: call Bob\r\n--page -");
    QTest::newRow("add: unknown page") << QStringList{"add", "--page", "无此页", "x"} << QByteArray() << 2 << ""
                                       << "找不到页面“无此页”。\n" << InitialPages;
    QTest::newRow("add: read-only page") << QStringList{"add", "--page", "机密", "x"} << QByteArray() << 3 << ""
                                         << "页面“机密”是只读的。\n" << InitialPages;
    QTest::newRow("new: title and text") << QStringList{"new", "--title", "想法", "a", "b"} << QByteArray() << 0
                                         << "" << "" << Changed(4, "想法|0|a b");
    QTest::newRow("new: the New command's title, no text")
        << QStringList{"new"} << QByteArray() << 0 << "" << "" << Changed(4, "新建页|0|");
    QTest::newRow("new: standard input") << QStringList{"new", "--title", "输入", "-"} << QByteArray("x\r\ny\n") << 0
                                         << "" << "" << Changed(4, "输入|0|x\r\ny");
    QTest::newRow("new: a title stays on one line") << QStringList{"new", "--title", "a\nb"} << QByteArray() << 0
                                                    << "" << "" << Changed(4, "a b|0|");
    QTest::newRow("cat: the first page so titled, LF breaks, a final one added")
        << QStringList{"cat", "购物"} << QByteArray() << 0 << "milk\nEggs\n" << "" << InitialPages;
    QTest::newRow("cat: unknown page") << QStringList{"cat", "Nope"} << QByteArray() << 2 << ""
                                       << "找不到页面“Nope”。\n" << InitialPages;
    QTest::newRow("search: caseless, lines numbered from 1, every page")
        << QStringList{"search", "EGGS"} << QByteArray() << 0 << "购物\t2\tEggs\n" << "" << InitialPages;
    QTest::newRow("search: several pages and the read-only one")
        << QStringList{"search", "s"} << QByteArray() << 0
        << "购物\t2\tEggs\n机密\t1\tsecret\n购物\t1\tsecond list\n" << "" << InitialPages;
    QTest::newRow("hide: no window to hide") << QStringList{"hide"} << QByteArray() << 0 << "" << "" << InitialPages;
    // show and toggle start the program beside jotterly-cli: this copy has none.
    QTest::newRow("show: no program to start") << QStringList{"show"} << QByteArray() << 1 << ""
                                               << "无法启动 Jotterly。\n" << InitialPages;
    // As grep: no line found is status 1, without a message.
    QTest::newRow("search: nothing found") << QStringList{"search", "zzz"} << QByteArray() << 1 << "" << ""
                                           << InitialPages;
    // Standard input is a pipe here, never a terminal: no text means the
    // text comes from it, as with "-".
    QTest::newRow("add: no text reads standard input")
        << QStringList{"add", "--page", "购物"} << QByteArray("bread\n") << 0 << "" << ""
        << Changed(0, "购物|0|milk\r\nEggs\r\nbread");
    QTest::newRow("add: no page and no text, standard input to the page last selected")
        << QStringList{"add"} << QByteArray("call Alice") << 0 << "" << ""
        << Changed(1, "工作|0|todo: call Bob\r\ncall Alice");
}

void TestCliPageCommands::onFiles()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(QStringList, pages);
    TCliFolder folder;
    const TCliRun run = folder.Run(args, input);
    QCOMPARE(QString::fromUtf8(run.Err), err);
    QCOMPARE(QString::fromUtf8(run.Out), out);
    QCOMPARE(run.Status, status);
    QCOMPARE(folder.Pages(), pages);
}

void TestCliPageCommands::dataLockHeldElsewhere_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err");
    // The lock file names the holder: this test, as a program.
    const QString held = QString("Jotterly 已在另一个会话中运行。数据目录由 Jotterly（进程 %1）使用。\n")
                             .arg(QCoreApplication::applicationPid());
    QTest::newRow("add refused") << QStringList{"add", "--page", "工作", "x"} << 4 << held;
    QTest::newRow("new refused") << QStringList{"new", "--title", "t"} << 4 << held;
    // Reading writes nothing, so it needs no lock.
    QTest::newRow("cat reads") << QStringList{"cat", "机密"} << 0 << "";
}

// A copy of the program in another session holds the data folder.
void TestCliPageCommands::dataLockHeldElsewhere()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, err);
    TCliFolder folder;
    const TDataDirLock other(folder.DataDir());
    QCOMPARE(other.State(), TDataDirLock::dlsLocked);
    const TCliRun run = folder.Run(args);
    QCOMPARE(QString::fromUtf8(run.Err), err);
    QCOMPARE(run.Status, status);
    QCOMPARE(folder.Pages(), InitialPages);
}

// The page file is rewritten in the program's own format, and no
// temporary file is left behind.
void TestCliPageCommands::addWritesThePageFileWhole()
{
    TCliFolder folder;
    QCOMPARE(folder.Run({"add", "--page", "机密", "x"}).Status, 3);
    QCOMPARE(folder.Run({"add", "--page", "工作", "更多"}).Status, 0);
    QCOMPARE(ReadBytes(folder.DataDir() + "/b.txt"), Utf16LE("1\r\n工作\r\n0\r\n\r\ntodo: call Bob\r\n更多"));
    QCOMPARE(Entries(folder.DataDir()).filter(".tmp"), QStringList());
}

// A page with a line too long for the editor is shown read-only and its
// file never rewritten; the command line keeps off it as well.
void TestCliPageCommands::addLeavesLongLinePagesAlone()
{
    TCliFolder folder;
    const QString longLine(10001, QLatin1Char('a'));
    folder.WritePage("e", 4, "长行", false, longLine + "\r\nshort");
    const QByteArray before = ReadBytes(folder.DataDir() + "/e.txt");
    const TCliRun run = folder.Run({"add", "--page", "长行", "x"});
    QCOMPARE(QString::fromUtf8(run.Err), QString("页面“长行”是只读的。\n"));
    QCOMPARE(run.Status, 3);
    QCOMPARE(ReadBytes(folder.DataDir() + "/e.txt"), before);
    // A line of exactly the limit is still edited.
    folder.WritePage("e", 4, "长行", false, longLine.chopped(1));
    QCOMPARE(folder.Run({"add", "--page", "长行", "x"}).Status, 0);
}

void TestCliPageCommands::addLeavesUnreadablePagesAlone_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("the page last selected") << QStringList{"add", "x"};
    // It goes by its id, as the window shows it.
    QTest::newRow("named by its id") << QStringList{"add", "--page", "e", "x"};
}

// A page whose file cannot be read without loss (here an odd number of
// UTF-16 bytes) is shown read-only; a write would put an empty page in place
// of its title and text.
void TestCliPageCommands::addLeavesUnreadablePagesAlone()
{
    QFETCH(QStringList, args);
    TCliFolder folder;
    const QByteArray unreadable = PageFileBytes(4, "日记", false, "private") + "\x01";
    QVERIFY(WriteBytes(folder.DataDir() + "/e.txt", unreadable));
    QVERIFY(WriteBytes(folder.DataDir() + "/../Config.ini", "[Config]\r\nPageIndex=4\r\n"));
    const TCliRun run = folder.Run(args);
    QCOMPARE(QString::fromUtf8(run.Err), QString("页面“e”是只读的。\n"));
    QCOMPARE(run.Status, 3);
    QCOMPARE(ReadBytes(folder.DataDir() + "/e.txt"), unreadable);
    QCOMPARE(Entries(folder.DataDir()).filter(".tmp"), QStringList());
}

QTEST_GUILESS_MAIN(TestCliPageCommands)
#include "tst_CliPageCommands.moc"
