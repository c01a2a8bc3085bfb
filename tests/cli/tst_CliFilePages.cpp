/*
 * Drives TFilePages, the page-command code behind jotterly-cli, inside the test's own process, so
 * a hook can play another writer at the moment between add reading a page and writing it. Each
 * test builds a TDataFolder with two pages, parses an add command line into a TPageCommand, passes
 * it to Run, then checks the TRemoteReply's status and message and the bytes of the page files.
 * One test hands TFilePages a hook that runs before each of add's writes. The other holds the
 * folder with a command's TDataDirLock and hands it a wait callback that is asked whether to keep
 * waiting.
 */
#include "FilePages.h"

#include "cli/CliRun.h"
#include "common/TestFiles.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <cstdio>

// jotterly-cli's page commands on the page files, run here in the test's
// own process, so that the test can be the other writer at the very moment
// between reading a page and replacing its file.
class TestCliFilePages : public QObject {
    Q_OBJECT
private slots:
    void addKeepsWhatOthersWriteMeanwhile_data();
    void addKeepsWhatOthersWriteMeanwhile();
    void addWaitsForAnotherCommandsWrite_data();
    void addWaitsForAnotherCommandsWrite();
};

namespace {

// The start of the message for a data folder held elsewhere; the rows append the part that names
// the holder.
const QString Held = QStringLiteral("Jotterly 已在另一个会话中运行。");

// Turns a jotterly-cli argument list into the command that TFilePages::Run takes.
TPageCommand Command(const QStringList &args)
{
    TPageCommand command;
    TPageCommand::Parse(args, command);
    return command;
}

// A data folder with two pages: "购物" (milk) in a.txt and "工作" in b.txt.
class TDataFolder {
public:
    // a.txt is the page add targets; b.txt is a second page that must come through every run
    // unchanged.
    TDataFolder()
    {
        WriteBytes(PageFile(), PageFileBytes(0, "购物", false, "milk"));
        WriteBytes(Path() + "/b.txt", PageFileBytes(1, "工作", false, "todo"));
    }
    QString Path() const { return FDir.filePath("Data"); }
    QString PageFile() const { return Path() + "/a.txt"; }

private:
    QTemporaryDir FDir;
};

} // namespace

// With one outside write, add sees the change, reads the page again and adds after "outer 1", so
// the hook runs twice; when every one of WriteAttempts writes is preceded by a change, add gives
// up with status 5 and the file keeps the last outside text.
void TestCliFilePages::addKeepsWhatOthersWriteMeanwhile_data()
{
    QTest::addColumn<int>("outsideWrites");  // how many of add's writes another program comes before
    QTest::addColumn<bool>("replacing");     // it replaces the file, or writes it in place
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QString>("text");  // the page's text afterwards
    const int attempts = TFilePages::WriteAttempts;
    QTest::newRow("nobody else") << 0 << false << 0 << "" << "milk\r\nx";
    QTest::newRow("written in place: read again, added after it")
        << 1 << false << 0 << "" << "milk\r\nouter 1\r\nx";
    QTest::newRow("replaced: read again, added after it") << 1 << true << 0 << "" << "milk\r\nouter 1\r\nx";
    QTest::newRow("changed before every write but the last")
        << attempts - 1 << false << 0 << "" << QString("milk\r\nouter %1\r\nx").arg(attempts - 1);
    QTest::newRow("changed before every write: refused, the last outside version kept")
        << attempts << true << 5 << "页面“购物”的文件在写入时一再被其他程序改动，文本没有添加。\n"
        << QString("milk\r\nouter %1").arg(attempts);
}

void TestCliFilePages::addKeepsWhatOthersWriteMeanwhile()
{
    QFETCH(int, outsideWrites);
    QFETCH(bool, replacing);
    QFETCH(int, status);
    QFETCH(QString, err);
    QFETCH(QString, text);
    const TDataFolder folder;
    int calls = 0;
    bool lockHeld = true;
    TFilePages pages(folder.Path(), TDataDirLock::TWait(), [&](const QString &fileName) {
        QCOMPARE(fileName, folder.PageFile());
        ++calls;
        // The write holds the data folder, as a command line.
        const TDataDirLock probe(folder.Path());
        lockHeld = lockHeld && probe.State() == TDataDirLock::dlsHeldElsewhere
                   && probe.Holder() == TDataDirLock::dlhCommand;
        // Calls past outsideWrites leave the file alone, so that write goes through.
        if (calls > outsideWrites)
            return;
        const QByteArray outside = PageFileBytes(0, "购物", false, QString("milk\r\nouter %1").arg(calls));
        // Renaming a file over the page gives it a new file, where the other branch rewrites the
        // same file; add must notice both.
        if (replacing) {
            WriteBytes(fileName + ".theirs", outside);
            std::rename(QFile::encodeName(fileName + ".theirs").constData(), QFile::encodeName(fileName).constData());
        } else {
            WriteBytes(fileName, outside);
        }
    });
    const TRemoteReply reply = pages.Run(Command({"add", "--page", "购物", "x"}));
    QCOMPARE(reply.Err, err);
    QCOMPARE(reply.Status, status);
    QCOMPARE(ReadBytes(folder.PageFile()), PageFileBytes(0, "购物", false, text));
    // One call more than the outside writes, capped at WriteAttempts: 1 outside write gives 2
    // calls.
    QCOMPARE(calls, qMin(outsideWrites + 1, TFilePages::WriteAttempts));
    QVERIFY(lockHeld);
    // No temporary file is left over, and the other page is untouched.
    QCOMPARE(Entries(folder.Path()).filter(".tmp"), QStringList());
    QCOMPARE(ReadBytes(folder.Path() + "/b.txt"), PageFileBytes(1, "工作", false, "todo"));
    // The lock ends with the command.
    QCOMPARE(TDataDirLock(folder.Path()).State(), TDataDirLock::dlsLocked);
}

void TestCliFilePages::addWaitsForAnotherCommandsWrite_data()
{
    QTest::addColumn<bool>("letsGo");  // the other command line ends its write while add waits
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QString>("text");
    // The holding lock lives in this process, so the message names this test's pid, and
    // jotterly-cli because the lock is taken as dlhCommand.
    const QString pid = QString::number(QCoreApplication::applicationPid());
    QTest::newRow("it lets go: added") << true << 0 << "" << "milk\r\nx";
    QTest::newRow("it keeps the folder: refused, naming it")
        << false << 4 << Held + "数据目录由 jotterly-cli（进程 " + pid + "）使用。\n" << "milk";
}

void TestCliFilePages::addWaitsForAnotherCommandsWrite()
{
    QFETCH(bool, letsGo);
    QFETCH(int, status);
    QFETCH(QString, err);
    QFETCH(QString, text);
    const TDataFolder folder;
    // Held through a unique_ptr so the wait callback can release it in the middle of add's wait.
    auto other = std::make_unique<TDataDirLock>(folder.Path(), TDataDirLock::dlhCommand);
    QCOMPARE(other->State(), TDataDirLock::dlsLocked);
    int tries = 0;
    // The callback gets the try number and returns whether to keep waiting; returning false at 3
    // makes add refuse with status 4. With letsGo the lock is dropped on the first call, so the
    // next try succeeds and tries stays 1.
    TFilePages pages(folder.Path(), [&](int n) {
        tries = n;
        if (letsGo)
            other.reset();
        return n < 3;
    });
    const TRemoteReply reply = pages.Run(Command({"add", "--page", "购物", "x"}));
    QCOMPARE(reply.Err, err);
    QCOMPARE(reply.Status, status);
    QCOMPARE(tries, letsGo ? 1 : 3);
    QCOMPARE(ReadBytes(folder.PageFile()), PageFileBytes(0, "购物", false, text));
}

QTEST_GUILESS_MAIN(TestCliFilePages)
#include "tst_CliFilePages.moc"
