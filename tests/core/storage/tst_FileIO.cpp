#include "Exception.h"
#include "common/TestFiles.h"
#include "storage/FileIO.h"

#include <QTemporaryDir>
#include <QtTest>

class TestFileIO : public QObject {
    Q_OBJECT
private slots:
    void writeReplacesWholeFileAndLeavesNoTemp();
    void writeCreatesMissingDirectories();
    void failedWriteKeepsTarget_data();
    void failedWriteKeepsTarget();
    void decode_data();
    void decode();
    void listTextFilesSkipsWhatIsNotAPage();
    void renameNeverReplaces();
};

void TestFileIO::writeReplacesWholeFileAndLeavesNoTemp()
{
    QTemporaryDir dir;
    const QString f = dir.filePath("a.txt");
    WriteBytes(f, "a much longer old content");
    WriteFileReplacing(f, "new");
    QCOMPARE(ReadBytes(f), QByteArray("new"));
    QCOMPARE(Entries(dir.path()), QStringList{"a.txt"});
}

void TestFileIO::writeCreatesMissingDirectories()
{
    QTemporaryDir dir;
    const QString f = dir.filePath("x/y/z.ini");
    WriteFileReplacing(f, "k");
    QCOMPARE(ReadBytes(f), QByteArray("k"));
}

void TestFileIO::failedWriteKeepsTarget_data()
{
    QTest::addColumn<QString>("blocker");   // what is put in the way, relative to the target
    QTest::addColumn<bool>("blockerIsDir");
    // Root is not stopped by permission bits: block the paths themselves.
    QTest::newRow("directory where the .tmp goes") << QString(".tmp") << true;
    QTest::newRow("target is a directory") << QString() << true;
}

void TestFileIO::failedWriteKeepsTarget()
{
    QFETCH(QString, blocker);
    QFETCH(bool, blockerIsDir);
    QTemporaryDir dir;
    const QString f = dir.filePath("page.txt");
    if (!blocker.isEmpty())
        WriteBytes(f, "old");
    if (blockerIsDir) {
        QVERIFY(QDir().mkpath(f + blocker));
        WriteBytes(f + blocker + "/keep", "x");  // never removed by the cleanup
    }
    const QStringList before = Entries(dir.path());
    QVERIFY_THROWS_EXCEPTION(EOSError, WriteFileReplacing(f, "new"));
    QCOMPARE(Entries(dir.path()), before);
    if (!blocker.isEmpty())
        QCOMPARE(ReadBytes(f), QByteArray("old"));
    QVERIFY(QFileInfo::exists(f + blocker + "/keep"));
}

void TestFileIO::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const QString zh = QString::fromUtf8("购物\r\n牛奶");
    QTest::newRow("utf-16le bom") << Utf16LE(zh) << zh;
    QByteArray be("\xFE\xFF");
    for (QChar c : zh)
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    QTest::newRow("utf-16be bom") << be << zh;
    QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF") + zh.toUtf8() << zh;
    QTest::newRow("no bom is gb18030") << QByteArray("\xB9\xBA\xCE\xEF") << QString::fromUtf8("购物");
    QTest::newRow("valid utf-8 without bom stays utf-8") << zh.toUtf8() << zh;
    QTest::newRow("plain ascii") << QByteArray("abc\r\n") << QString("abc\r\n");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("bom only") << QByteArray("\xFF\xFE") << QString();
}

void TestFileIO::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(DecodeText(bytes), text);
}

void TestFileIO::listTextFilesSkipsWhatIsNotAPage()
{
    QTemporaryDir dir;
    for (const char *name : {"b.txt", "A.TXT", "a.txt", ".hidden.txt", "x.txt.tmp", "y.txt.deleting",
                             "y.txt.deleting3", "notes.text", "c.Txt"})
        WriteBytes(dir.filePath(name), "0");
    QDir().mkpath(dir.filePath("folder.txt"));
    QCOMPARE(ListTextFiles(dir.path()), (QStringList{"A.TXT", "a.txt", "b.txt", "c.Txt"}));
    QVERIFY(ListTextFiles(dir.filePath("missing")).isEmpty());
}

void TestFileIO::renameNeverReplaces()
{
    QTemporaryDir dir;
    WriteBytes(dir.filePath("a"), "a");
    WriteBytes(dir.filePath("b"), "b");
    QVERIFY(!RenameFile(dir.filePath("a"), dir.filePath("b")));
    QCOMPARE(ReadBytes(dir.filePath("b")), QByteArray("b"));
    QVERIFY(RenameFile(dir.filePath("a"), dir.filePath("c")));
    QCOMPARE(ReadBytes(dir.filePath("c")), QByteArray("a"));
}

QTEST_GUILESS_MAIN(TestFileIO)
#include "tst_FileIO.moc"
