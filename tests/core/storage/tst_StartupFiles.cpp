/*
 * Checks the steps taken before any page is shown, each on its own temporary directory.
 * TDataDirLock must hold the data directory for one copy of the program. RemoveLeftOverFiles must
 * clear temporary files from interrupted writes. MovedDataNotice and UnusableDataFolderNotice must
 * be non-empty only in the cases listed in their tables. Each test builds its file tree with
 * WriteBytes and reads it back with ReadBytes, ListTextFiles or QFileInfo, so no test depends on
 * another.
 */
#include "common/TestFiles.h"
#include "storage/DataDirLock.h"
#include "storage/FileIO.h"
#include "storage/StartupFiles.h"

#include <QTemporaryDir>
#include <QtTest>

// What the program settles in its directory before it shows a page: who
// owns the data directory, what killed writes left, where the pages went.
class TestStartupFiles : public QObject {
    Q_OBJECT
private slots:
    void lockKeepsSecondCopyOut();
    void lockWithoutDirectory();
    void leftOversRemoved();
    void movedDataNotice_data();
    void movedDataNotice();
    void unusableDataFolderNotice_data();
    void unusableDataFolderNotice();
};

void TestStartupFiles::lockKeepsSecondCopyOut()
{
    // QTemporaryDir removes itself and its contents when the test ends.
    QTemporaryDir dir;
    const QString data = dir.filePath("Data");
    {
        TDataDirLock first(data);  // creates the missing directory
        QCOMPARE(first.State(), TDataDirLock::dlsLocked);
        QVERIFY(QFileInfo(data).isDir());
        // A second open of the lock file stands for a second process: flock
        // locks belong to the open file, not to the process.
        TDataDirLock second(data);
        // The state is dlsHeldElsewhere, not dlsUnavailable: the directory exists and only the
        // lock is taken.
        QCOMPARE(second.State(), TDataDirLock::dlsHeldElsewhere);
        QVERIFY(ListTextFiles(data).isEmpty());  // the lock file is no page
    }
    // Both locks were destroyed at the closing brace, so the lock is free again for this one.
    TDataDirLock afterwards(data);
    QCOMPARE(afterwards.State(), TDataDirLock::dlsLocked);
}

void TestStartupFiles::lockWithoutDirectory()
{
    QTemporaryDir dir;
    // A plain file at the data path stops the lock from creating the directory.
    WriteBytes(dir.filePath("Data"), "a file where the page directory should be");
    TDataDirLock lock(dir.filePath("Data"));
    QCOMPARE(lock.State(), TDataDirLock::dlsUnavailable);
    QVERIFY(!lock.ErrorText().isEmpty());
    // The failed lock leaves the file's bytes as they were.
    QCOMPARE(ReadBytes(dir.filePath("Data")), QByteArray("a file where the page directory should be"));
}

void TestStartupFiles::leftOversRemoved()
{
    QTemporaryDir dir;
    // Removed: page .tmp files in Data and Data.recycle, the recycle index .tmp, and
    // Config.ini.tmp at the top. Kept: finished files, other .tmp names, Config.ini.tmp inside
    // Data, and .deleting files.
    const QStringList ours{"Data/{1}.txt.tmp", "Data/notes.txt.tmp", "Data.recycle/{2}.txt.tmp",
                           "Data.recycle/index.ini.tmp", "Config.ini.tmp"};
    const QStringList kept{"Data/{1}.txt",       "Data/user.tmp",      "Data/Config.ini.tmp",
                           "Data.recycle/index.ini", "other.ini.tmp", "jotterly.tmp", "Data/{3}.txt.deleting"};
    for (const QString &name : ours + kept)
        QVERIFY(WriteBytes(dir.filePath(name), "x"));
    // The result lists the full paths of removed files in no fixed order, so both lists are sorted
    // before comparing.
    QStringList removed = RemoveLeftOverFiles(dir.path());
    QStringList expected;
    for (const QString &name : ours)
        expected << dir.filePath(name);
    removed.sort();
    expected.sort();
    QCOMPARE(removed, expected);
    for (const QString &name : kept)
        QVERIFY2(QFileInfo::exists(dir.filePath(name)), qPrintable(name));
    QTemporaryDir empty;
    // A directory with nothing in it gives an empty list.
    QVERIFY(RemoveLeftOverFiles(empty.path()).isEmpty());
}

void TestStartupFiles::movedDataNotice_data()
{
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QStringList>("oldFiles");   // in the program directory's "Data"
    QTest::addColumn<bool>("noticed");
    QTest::newRow("moved, old pages there") << true << QStringList{"{A}.txt"} << true;
    // Page detection ignores the letter case of ".txt" and skips hidden names and temporary files.
    QTest::newRow("moved, a page in another letter case") << true << QStringList{"notes.TXT"} << true;
    QTest::newRow("moved, no old pages") << true << QStringList{} << false;
    QTest::newRow("moved, only what is no page") << true << QStringList{".hidden.txt", "x.txt.tmp"} << false;
    QTest::newRow("not moved") << false << QStringList{"{A}.txt"} << false;
}

void TestStartupFiles::movedDataNotice()
{
    QFETCH(bool, moved);
    QFETCH(QStringList, oldFiles);
    QFETCH(bool, noticed);
    QTemporaryDir program;
    QTemporaryDir fallback;
    for (const QString &name : oldFiles)
        WriteBytes(program.filePath("Data/" + name), "0");
    // The unmoved case adds a trailing slash, so both spellings of the program directory must
    // count as the same place.
    const QString appDir = moved ? fallback.path() : program.path() + "/";
    const QString notice = MovedDataNotice(program.path(), appDir);
    QCOMPARE(!notice.isEmpty(), noticed);
    if (noticed) {
        // The notice names the new Data folder first and the old one second, each on a line of its
        // own.
        QCOMPARE(notice, QStringLiteral("程序所在的目录不能写入，页面现在保存在：\n%1/Data\n\n"
                                        "程序目录中原有的页面没有显示，也没有任何改动，仍在：\n%2/Data")
                             .arg(fallback.path(), program.path()));
    }
}

void TestStartupFiles::unusableDataFolderNotice_data()
{
    QTest::addColumn<QString>("folder");  // relative to a temporary directory; "-" for no setting
    QTest::addColumn<bool>("noticed");
    QTest::newRow("no data folder set") << "-" << false;
    QTest::newRow("folder in use") << "synced" << false;
    QTest::newRow("folder missing (disk not mounted)") << "media/disk/notes" << true;
    QTest::newRow("a file, not a folder") << "file" << true;
}

// A data folder that cannot be used makes the run keep its pages beside the
// program; the user is told where both are.
void TestStartupFiles::unusableDataFolderNotice()
{
    QFETCH(QString, folder);
    QFETCH(bool, noticed);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("synced"));
    QVERIFY(WriteBytes(dir.filePath("file"), "x"));
    // "-" becomes an empty setting, which stands for no chosen data folder.
    const QString setting = folder == "-" ? QString() : dir.filePath(folder);
    const QString notice = UnusableDataFolderNotice(setting, dir.filePath("prog"));
    QCOMPARE(!notice.isEmpty(), noticed);
    if (noticed) {
        // Both the chosen folder and the fallback Data folder must appear, each ending a line.
        QVERIFY2(notice.contains(setting + "\n"), qPrintable(notice));
        QVERIFY2(notice.contains(dir.filePath("prog/Data") + "\n"), qPrintable(notice));
    }
}

QTEST_GUILESS_MAIN(TestStartupFiles)
#include "tst_StartupFiles.moc"
