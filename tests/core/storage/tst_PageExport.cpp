/*
 * Tests how pages are written out as files: SanitizeFileName turns a title into a file name stem,
 * TPageExporter writes each page as a new UTF-8 file with a byte order mark next to whatever the
 * folder already holds, IsDirectoryEmpty checks a folder, and SaveTextToFile writes UTF-16LE text
 * with CR LF line ends over an existing file. Each test works in its own QTemporaryDir and
 * compares the folder's entries before and after, so any left-over or replaced file shows up.
 * Failures are expected as EOSError, whose message gives the reason followed by the path in
 * parentheses.
 */
#include "Exception.h"
#include "common/TestFiles.h"
#include "storage/PageExport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// Pages written out to the user's files: file names from titles, never
// replacing anything, and the bytes of both kinds of file.
class TestPageExport : public QObject {
    Q_OBJECT
private slots:
    void sanitize_data();
    void sanitize();
    void exportNames_data();
    void exportNames();
    void exportWritesUtf8WithMark();
    void exportTwiceWritesSiblings();
    void exportIntoMissingFolderFails();
    void directoryEmpty_data();
    void directoryEmpty();
    void saveBytes_data();
    void saveBytes();
    void saveReplacesWholeFileKeepingItsMode();
    void failedSaveKeepsEverything_data();
    void failedSaveKeepsEverything();
};

void TestPageExport::sanitize_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("stem");
    QTest::newRow("slash") << "a/b" << "a_b";
    QTest::newRow("every forbidden character") << "a<b>c:d\"e/f\\g|h?i*j" << "a_b_c_d_e_f_g_h_i_j";
    QTest::newRow("control character inside") << "tab\tinside" << "tab_inside";
    QTest::newRow("blanks and controls trimmed") << " \t 标题 \r\n" << "标题";
    QTest::newRow("trailing dots and blanks") << "name. . " << "name";
    QTest::newRow("only dots and blanks") << ". . ." << "未命名页面";
    QTest::newRow("empty") << "" << "未命名页面";
    QTest::newRow("reserved name before a dot") << "con.txt" << "_con.txt";
    QTest::newRow("reserved name alone") << "CON" << "_CON";
    QTest::newRow("reserved port") << "com1" << "_com1";
    QTest::newRow("reserved printer port") << "LPT9.log" << "_LPT9.log";
    QTest::newRow("not reserved: COM10") << "COM10" << "COM10";
    QTest::newRow("not reserved: console") << "console" << "console";
    // Stems are cut to 180 characters, so 200 x's come back as 180.
    QTest::newRow("200 characters") << QString(200, 'x') << QString(180, 'x');
    // The cut at 180 keeps 179 a's and the blank, and the trailing blank is then trimmed like any
    // other, leaving 179 characters.
    QTest::newRow("cut leaves a trailing blank") << QString(179, 'a') + " " + QString(20, 'b') << QString(179, 'a');
    // 179 a's plus one surrogate pair make 181 code units; a cut at 180 would split the pair, so
    // the whole pair goes.
    QTest::newRow("cut never splits a surrogate pair") << QString(179, 'a') + QStringLiteral("😀") << QString(179, 'a');
    // 255 bytes make a name: 79 Chinese characters (237 bytes) leave room for
    // "_", "(2).txt" and more.
    QTest::newRow("long Chinese title fits the byte limit") << QString(200, QChar(0x4E2D)) << QString(79, QChar(0x4E2D));
}

void TestPageExport::sanitize()
{
    QFETCH(QString, title);
    QFETCH(QString, stem);
    QCOMPARE(SanitizeFileName(title), stem);
    // Every stem must leave room for the longest numbered suffix within a 255-byte name: 79
    // Chinese characters take 237 bytes, and "(2147483647).txt" adds 16, for 253.
    QVERIFY(QFile::encodeName(stem + "(2147483647).txt").size() <= 255);
}

void TestPageExport::exportNames_data()
{
    QTest::addColumn<QStringList>("existing");  // entries before the export; "/" ends a folder, "@" a dangling link
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("written");
    // The second "a/b" gets "(2)"; "con.txt" first gains the "_" prefix and then the exporter's
    // own ".txt", giving "_con.txt.txt".
    QTest::newRow("a/b twice and con.txt") << QStringList() << QStringList{"a/b", "a/b", "con.txt"}
                                           << QStringList{"a_b.txt", "a_b(2).txt", "_con.txt.txt"};
    QTest::newRow("names of one run compared ignoring case") << QStringList() << QStringList{"Notes", "NOTES"}
                                                             << QStringList{"Notes.txt", "NOTES(2).txt"};
    // "x.txt" is taken and "x(2).txt" is a folder, so numbering goes on to 3: any entry under a
    // name blocks it, not just files.
    QTest::newRow("existing file and folder skipped") << QStringList{"x.txt", "x(2).txt/"} << QStringList{"x"}
                                                      << QStringList{"x(3).txt"};
    // A link to nothing would not count as existing if the target were followed, yet its name is
    // still skipped.
    QTest::newRow("dangling link is an entry too") << QStringList{"y.txt@"} << QStringList{"y"}
                                                   << QStringList{"y(2).txt"};
    QTest::newRow("dots and blanks only") << QStringList() << QStringList{" . ", "..."}
                                          << QStringList{"未命名页面.txt", "未命名页面(2).txt"};
}

void TestPageExport::exportNames()
{
    QFETCH(QStringList, existing);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, written);
    QTemporaryDir dir;
    for (QString entry : existing) {
        if (entry.endsWith('/'))
            QVERIFY(QDir(dir.path()).mkdir(entry.chopped(1)));
        else if (entry.endsWith('@'))
            QVERIFY(QFile::link(dir.filePath("nowhere"), dir.filePath(entry.chopped(1))));
        else
            QVERIFY(WriteBytes(dir.filePath(entry), "old"));
    }
    TPageExporter exporter(dir.path());
    QStringList names;
    for (const QString &title : titles)
        names << QFileInfo(exporter.ExportPage(title, QStringLiteral("text"))).fileName();
    QCOMPARE(names, written);
    // Count grows by one for each page this exporter wrote.
    QCOMPARE(exporter.Count(), titles.size());
    // Files that were there keep their old bytes, so no row replaced one.
    for (QString entry : existing)
        if (!entry.endsWith('/') && !entry.endsWith('@'))
            QCOMPARE(ReadBytes(dir.filePath(entry)), QByteArray("old"));
}

void TestPageExport::exportWritesUtf8WithMark()
{
    QTemporaryDir dir;
    TPageExporter exporter(dir.path());
    const QString path = exporter.ExportPage(QStringLiteral("购物"), QStringLiteral("牛奶\r\n面包\r\n"));
    exporter.Finish();
    QCOMPARE(path, dir.filePath(QStringLiteral("购物.txt")));
    // The UTF-8 mark EF BB BF comes first, and the text follows with its CR LF line ends
    // unchanged.
    QCOMPARE(ReadBytes(path), QByteArray("\xEF\xBB\xBF") + QStringLiteral("牛奶\r\n面包\r\n").toUtf8());
    QCOMPARE(QFileInfo(path).permissions() & QFile::WriteOwner, QFile::WriteOwner);
}

void TestPageExport::exportTwiceWritesSiblings()
{
    QTemporaryDir dir;
    QVERIFY(IsDirectoryEmpty(dir.path()));
    // The second exporter sees the first run's files and numbers its own names "(2)" instead of
    // replacing them.
    for (const QString &text : {QStringLiteral("first"), QStringLiteral("second")}) {
        TPageExporter exporter(dir.path());
        exporter.ExportPage(QStringLiteral("甲"), text);
        exporter.ExportPage(QStringLiteral("乙"), text);
        QVERIFY(!IsDirectoryEmpty(dir.path()));
    }
    QCOMPARE(Entries(dir.path()), (QStringList{"乙(2).txt", "乙.txt", "甲(2).txt", "甲.txt"}));
    QCOMPARE(ReadBytes(dir.filePath("甲.txt")), QByteArray("\xEF\xBB\xBF" "first"));
    QCOMPARE(ReadBytes(dir.filePath("甲(2).txt")), QByteArray("\xEF\xBB\xBF" "second"));
}

void TestPageExport::exportIntoMissingFolderFails()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("gone");
    TPageExporter exporter(missing);
    try {
        exporter.ExportPage(QStringLiteral("a"), QStringLiteral("x"));
        QFAIL("no error raised");
    } catch (const EOSError &e) {
        // The message is the system's reason for ENOENT followed by the full file name it tried,
        // here "gone/a.txt".
        QCOMPARE(e.Message(), QStringLiteral("%1 (%2)").arg(QString::fromLocal8Bit(strerror(ENOENT)), missing + "/a.txt"));
    }
    // A failed export is not counted and leaves no entry, not even the missing folder.
    QCOMPARE(exporter.Count(), 0);
    QCOMPARE(Entries(dir.path()), QStringList());
}

void TestPageExport::directoryEmpty_data()
{
    QTest::addColumn<QString>("entry");  // what the directory holds; "/" ends a folder
    QTest::addColumn<bool>("empty");
    QTest::newRow("nothing") << QString() << true;
    QTest::newRow("hidden file") << ".hidden" << false;
    QTest::newRow("folder") << "sub/" << false;
    // "!" marks the row that points the check at a folder that does not exist.
    QTest::newRow("missing directory counts as not empty") << "!" << false;
}

void TestPageExport::directoryEmpty()
{
    QFETCH(QString, entry);
    QFETCH(bool, empty);
    QTemporaryDir dir;
    QString path = dir.path();
    if (entry == "!")
        path = dir.filePath("missing");
    else if (entry.endsWith('/'))
        QVERIFY(QDir(path).mkdir(entry.chopped(1)));
    else if (!entry.isEmpty())
        QVERIFY(WriteBytes(dir.filePath(entry), "x"));
    QCOMPARE(IsDirectoryEmpty(path), empty);
}

void TestPageExport::saveBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // An empty page is only the UTF-16LE mark FF FE, with no line break after it.
    QTest::newRow("empty page: the mark only") << QString() << QByteArray("\xFF\xFE");
    // The last line gets CR LF too, so "a" becomes "a\r\n".
    QTest::newRow("one line gets its line break") << "a" << Utf16LE("a\r\n");
    QTest::newRow("every line ends with CR LF") << "a\r\nb" << Utf16LE("a\r\nb\r\n");
    // Text that already ends in CR LF gains no second break.
    QTest::newRow("final break opens no line") << "a\r\n" << Utf16LE("a\r\n");
    QTest::newRow("empty last line kept") << "a\r\n\r\n" << Utf16LE("a\r\n\r\n");
    // Each lone LF and each lone CR is written as CR LF.
    QTest::newRow("lone LF and CR become CR LF") << "a\nb\rc" << Utf16LE("a\r\nb\r\nc\r\n");
    // A character outside the basic plane is written as its surrogate pair.
    QTest::newRow("Chinese and a surrogate pair") << QStringLiteral("中文😀") << Utf16LE(QStringLiteral("中文😀\r\n"));
}

void TestPageExport::saveBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath("page.txt");
    SaveTextToFile(path, text);
    QCOMPARE(ReadBytes(path), bytes);
}

void TestPageExport::saveReplacesWholeFileKeepingItsMode()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("private.txt");
    QVERIFY(WriteBytes(path, QByteArray(1000, 'o')));
    // The file is made owner-only before the save so that the check below shows the replacement
    // kept these permission bits.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    SaveTextToFile(path, QStringLiteral("新"));
    QCOMPARE(ReadBytes(path), Utf16LE(QStringLiteral("新\r\n")));
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Only the permission bits are compared; the file type bits are masked off with 07777.
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
    // No temporary file is left beside the saved one.
    QCOMPARE(Entries(dir.path()), QStringList{"private.txt"});
}

void TestPageExport::failedSaveKeepsEverything_data()
{
    QTest::addColumn<QString>("target");  // relative to the directory
    QTest::newRow("target is a folder") << "folder";
    // The missing folder is not created; the save throws instead.
    QTest::newRow("folder of the target is missing") << "missing/page.txt";
}

void TestPageExport::failedSaveKeepsEverything()
{
    QFETCH(QString, target);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    QVERIFY(WriteBytes(dir.filePath("folder/keep.txt"), "keep"));
    const QStringList before = Entries(dir.path());
    const QString path = dir.filePath(target);
    try {
        SaveTextToFile(path, QStringLiteral("text"));
        QFAIL("no error raised");
    } catch (const EOSError &e) {
        // Only the ending is checked: the reason before the path differs between the two rows.
        QVERIFY2(e.Message().endsWith(QStringLiteral("(%1)").arg(path)), qPrintable(e.Message()));
    }
    QCOMPARE(Entries(dir.path()), before);
    // When the target is a folder, its contents stay as they were and nothing is written into it.
    QCOMPARE(Entries(dir.filePath("folder")), QStringList{"keep.txt"});
    QCOMPARE(ReadBytes(dir.filePath("folder/keep.txt")), QByteArray("keep"));
}

QTEST_GUILESS_MAIN(TestPageExport)
#include "tst_PageExport.moc"
