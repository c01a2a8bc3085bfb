#include "cli/CliRun.h"
#include "common/TestFiles.h"

#include <QTemporaryDir>
#include <QtTest>

class TestCliPages : public QObject {
    Q_OBJECT
private slots:
    void listsMixedDirectoryInProgramOrderWithoutWriting();
    void missingDirectoryListsNothing();
    void readOnlyAsAddTreatsThePage_data();
    void readOnlyAsAddTreatsThePage();
    void withoutDirFollowsDataFolderSetting_data();
    void withoutDirFollowsDataFolderSetting();
};

void TestCliPages::listsMixedDirectoryInProgramOrderWithoutWriting()
{
    QTemporaryDir dir;
    const QString d = dir.path() + "/";
    // Order numbers 3 (UTF-16, 4 lines), 1 (older 3-line header), 1 again
    // (UTF-8 with BOM: its number is not read, so its key is its position),
    // 0 (GB18030 without BOM), an empty file and a text without the page
    // header, which is all page text under its file's name.
    WriteBytes(d + "a.txt", Utf16LE("3\r\n四行\r\n1\r\n\r\ntext"));
    WriteBytes(d + "b.txt", Utf16LE("1\r\n三行\r\n\r\ntext"));
    WriteBytes(d + "c.txt", QByteArray("\xEF\xBB\xBF") + QString("1\r\nutf8\r\n0\r\n\r\n").toUtf8());
    WriteBytes(d + "d.txt", QByteArray("0\r\n\xB9\xBA\xCE\xEF\r\n0\r\n\r\n"));
    WriteBytes(d + "e.txt", QByteArray());
    WriteBytes(d + "my notes.txt", QByteArray("notes\r\nsecond line\r\n1\r\n"));
    const QStringList before = Entries(d);
    QMap<QString, QByteArray> bytes;
    for (const QString &name : before)
        bytes[name] = ReadBytes(d + name);

    const TCliRun run = RunCli({"pages", d});
    QCOMPARE(run.Status, 0);
    const QString out = QString::fromUtf8(run.Out);
    // Keys: a=3, b=1, c=2 (position), d=0, e=4 (position), "my notes"=5 (position).
    QCOMPARE(out, QString("0\td\t0\t购物\n"
                          "1\tb\t0\t三行\n"
                          "2\tc\t0\tutf8\n"
                          "3\ta\t1\t四行\n"
                          "4\te\t0\t\n"
                          "5\tmy notes\t0\tmy notes\n"));
    QCOMPARE(Entries(d), before);
    for (auto it = bytes.cbegin(); it != bytes.cend(); ++it)
        QCOMPARE(ReadBytes(d + it.key()), it.value());
}

void TestCliPages::readOnlyAsAddTreatsThePage_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("listed");
    const QString longLine(10001, QLatin1Char('a'));
    QTest::newRow("editable") << PageFileBytes(0, "页", false, "text") << "0\tp\t0\t页\n";
    QTest::newRow("marked read-only") << PageFileBytes(0, "页", true, "text") << "0\tp\t1\t页\n";
    QTest::newRow("a line too long to edit")
        << PageFileBytes(0, "页", false, "x\r\n" + longLine) << "0\tp\t1\t页\n";
    QTest::newRow("a line just short enough") << PageFileBytes(0, "页", false, longLine.chopped(1))
                                              << "0\tp\t0\t页\n";
    QTest::newRow("unreadable: an odd number of UTF-16 bytes")
        << PageFileBytes(0, "页", false, "text") + "\x01" << "0\tp\t1\t\n";
}

// The read-only column says whether add would write the page.
void TestCliPages::readOnlyAsAddTreatsThePage()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, listed);
    QTemporaryDir dir;
    QVERIFY(WriteBytes(dir.filePath("p.txt"), file));
    const TCliRun run = RunCli({"pages", dir.path()});
    QCOMPARE(QString::fromUtf8(run.Out), listed);
    QCOMPARE(run.Status, 0);
}

void TestCliPages::missingDirectoryListsNothing()
{
    QTemporaryDir dir;
    const TCliRun run = RunCli({"pages", dir.filePath("none")});
    QCOMPARE(run.Out, QByteArray());
    QCOMPARE(run.Status, 0);
}

void TestCliPages::withoutDirFollowsDataFolderSetting_data()
{
    QTest::addColumn<QString>("config");  // "<sync>" stands for the other folder
    QTest::addColumn<QString>("listed");
    QTest::newRow("no settings file: its own folder") << QString() << "0\town\t0\town\n";
    QTest::newRow("empty setting: its own folder") << "DataDirectory=\r\n" << "0\town\t0\town\n";
    QTest::newRow("set: that folder") << "DataDirectory=<sync>\r\n" << "0\tsynced\t0\tsynced\n";
    QTest::newRow("missing folder: its own") << "DataDirectory=<sync>/gone\r\n" << "0\town\t0\town\n";
}

// Without a directory the command reads the pages where the program keeps
// them: a copy of it in a folder of its own, with its settings file there.
void TestCliPages::withoutDirFollowsDataFolderSetting()
{
    QFETCH(QString, config);
    QFETCH(QString, listed);
    QTemporaryDir program;
    QTemporaryDir sync;
    const QString cli = program.filePath("jotterly-cli");
    QVERIFY(QFile::copy(QStringLiteral(JOTTERLY_CLI), cli));
    QVERIFY(QDir().mkpath(program.filePath("Data")) && QDir().mkpath(sync.filePath("Data")));
    QVERIFY(WriteBytes(program.filePath("Data/own.txt"), QByteArray("0\r\nown\r\n0\r\n\r\n")));
    QVERIFY(WriteBytes(sync.filePath("Data/synced.txt"), QByteArray("0\r\nsynced\r\n0\r\n\r\n")));
    if (!config.isEmpty())
        QVERIFY(WriteBytes(program.filePath("Config.ini"),
                           "[Config]\r\n" + config.replace("<sync>", sync.path()).toUtf8()));

    const TCliRun run = RunCliAt(cli, {"pages"});
    QCOMPARE(run.Status, 0);
    QCOMPARE(QString::fromUtf8(run.Out), listed);
}

QTEST_GUILESS_MAIN(TestCliPages)
#include "tst_CliPages.moc"
