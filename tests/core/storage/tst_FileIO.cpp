#include "Exception.h"
#include "common/TestFiles.h"
#include "storage/FileIO.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Watches the write path's system calls while it lives, as "open <path>",
// "write <path>" (a run of writes once), "sync <path>", "close <path>" and
// "rename <from> <to>", the paths relative to root ("." for root itself). A
// fault can be put into one call. The system's own calls come back at the end.
struct TCallLog {
    TFileCalls Saved = FileCalls();
    QDir Root;
    QStringList Calls;
    QHash<int, QString> Names;
    qint64 Written = 0;  // bytes the writes took before any fault

    // Faults: the call fails with this errno (after doing its work, for
    // close, so that no descriptor is left open).
    int SyncError = 0, CloseError = 0, RenameError = 0;
    qint64 DiskFullAfter = -1;  // writes fail with ENOSPC once this many bytes are written

    explicit TCallLog(const QString &root) : Root(root)
    {
        const TFileCalls system = SystemFileCalls();
        FileCalls().Open = [this, system](const char *path, int flags, mode_t mode) {
            const int fd = system.Open(path, flags, mode);
            const QString name = Name(path);
            Calls << "open " + name;
            if (fd >= 0)
                Names.insert(fd, name);
            return fd;
        };
        FileCalls().Write = [this, system](int fd, const char *data, size_t size) -> ssize_t {
            const QString entry = "write " + Names.value(fd);
            if (Calls.isEmpty() || Calls.last() != entry)
                Calls << entry;
            if (DiskFullAfter >= 0) {
                if (Written >= DiskFullAfter) {
                    errno = ENOSPC;
                    return -1;
                }
                size = std::min<size_t>(size, size_t(DiskFullAfter - Written));
            }
            const ssize_t n = system.Write(fd, data, size);
            if (n > 0)
                Written += n;
            return n;
        };
        FileCalls().Sync = [this, system](int fd) {
            Calls << "sync " + Names.value(fd);
            return Fail(SyncError, system.Sync(fd));
        };
        FileCalls().Close = [this, system](int fd) {
            Calls << "close " + Names.take(fd);
            return Fail(CloseError, system.Close(fd));
        };
        FileCalls().Rename = [this, system](const char *from, const char *to) {
            Calls << "rename " + Name(from) + " " + Name(to);
            return RenameError ? Fail(RenameError, -1) : system.Rename(from, to);
        };
    }
    ~TCallLog() { FileCalls() = Saved; }

    QString Name(const char *path) const { return QDir::cleanPath(Root.relativeFilePath(QFile::decodeName(path))); }
    static int Fail(int error, int result)
    {
        if (!error)
            return result;
        errno = error;
        return -1;
    }
};

// Lowers the largest file size this process may write, with SIGXFSZ
// ignored so that a write past it fails with EFBIG instead of ending the
// process; both come back at the end.
struct TFileSizeLimit {
    rlimit Saved{};
    void (*SavedHandler)(int) = SIG_DFL;

    explicit TFileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &Saved);
        SavedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = Saved;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~TFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &Saved);
        std::signal(SIGXFSZ, SavedHandler);
    }
};

} // namespace

class TestFileIO : public QObject {
    Q_OBJECT
private slots:
    void writeReplacesWholeFileAndLeavesNoTemp();
    void writeCreatesMissingDirectories();
    void failedWriteKeepsTarget_data();
    void failedWriteKeepsTarget();
    void writeCallOrder_data();
    void writeCallOrder();
    void linkLeadingNowhereIsKept();
    void failureMidWayKeepsTarget_data();
    void failureMidWayKeepsTarget();
    void decode_data();
    void decode();
    void decodeExactRefusesLoss_data();
    void decodeExactRefusesLoss();
    void decodeExactKeepsPairsAndReplacementCharacters();
    void readErrorNamesFileAndReason();
    void leftOverTempFiles();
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

void TestFileIO::writeCallOrder_data()
{
    // What page.txt is a symbolic link to, in the directory ("./": the link
    // holds the relative path); empty: no link.
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("existing");    // the file to replace is there already
    QTest::addColumn<QString>("replaced"); // the file the write replaces, relative to the directory
    QTest::newRow("new file") << "" << false << "page.txt";
    QTest::newRow("replacing a file") << "" << true << "page.txt";
    QTest::newRow("through a link") << "outside/real.txt" << true << "outside/real.txt";
    QTest::newRow("through a relative link") << "./outside/real.txt" << true << "outside/real.txt";
    QTest::newRow("through a link to a link") << "outside/middle.txt" << true << "outside/real.txt";
}

void TestFileIO::writeCallOrder()
{
    // The text is on disk before the rename makes it the file's, and the
    // rename is on disk before the write returns.
    QFETCH(QString, link);
    QFETCH(bool, existing);
    QFETCH(QString, replaced);
    QTemporaryDir dir;
    const QString f = dir.filePath("page.txt");
    if (existing)
        WriteBytes(dir.filePath(replaced), "old");
    if (link.contains("middle"))
        QVERIFY(QFile::link(dir.filePath(replaced), dir.filePath(link)));
    if (!link.isEmpty())
        QVERIFY(QFile::link(link.startsWith("./") ? link : dir.filePath(link), f));
    {
        TCallLog log(dir.path());
        WriteFileReplacing(f, QByteArray(300000, 'n'));
        const QString tmp = replaced + ".tmp";
        const QString replacedDir = QFileInfo(replaced).path();
        QCOMPARE(log.Calls, (QStringList{"open " + tmp, "write " + tmp, "sync " + tmp, "close " + tmp,
                                         "rename " + tmp + " " + replaced, "open " + replacedDir,
                                         "sync " + replacedDir, "close " + replacedDir}));
    }
    QCOMPARE(ReadBytes(f), QByteArray(300000, 'n'));
    // A link stays a link.
    QCOMPARE(QFileInfo(f).isSymLink(), !link.isEmpty());
    QVERIFY(!QFileInfo::exists(dir.filePath(replaced + ".tmp")));
}

void TestFileIO::linkLeadingNowhereIsKept()
{
    // A link is never replaced, also when its file has gone.
    QTemporaryDir dir;
    const QString f = dir.filePath("page.txt");
    QVERIFY(QFile::link(dir.filePath("gone/real.txt"), f));
    QVERIFY_THROWS_EXCEPTION(EOSError, WriteFileReplacing(f, "new"));
    QCOMPARE(QFileInfo(f).symLinkTarget(), dir.filePath("gone/real.txt"));
    QCOMPARE(Entries(dir.path()), QStringList{"page.txt"});
}

void TestFileIO::failureMidWayKeepsTarget_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("linked");  // the target is reached through a symbolic link
    QTest::newRow("file size limit reached while writing") << "size" << int(EFBIG) << false;
    QTest::newRow("file size limit, through a link") << "size" << int(EFBIG) << true;
    QTest::newRow("disk full while writing") << "disk full" << int(ENOSPC) << false;
    QTest::newRow("flush to disk fails") << "sync" << int(EIO) << false;
    QTest::newRow("close fails") << "close" << int(EIO) << false;
    QTest::newRow("rename fails") << "rename" << int(EXDEV) << false;
    QTest::newRow("rename fails, through a link") << "rename" << int(EXDEV) << true;
}

void TestFileIO::failureMidWayKeepsTarget()
{
    // Part of the text is written, or all of it, and then the write fails:
    // the old text stays, nothing is left behind, and the error says why.
    QFETCH(QString, fault);
    QFETCH(int, error);
    QFETCH(bool, linked);
    QTemporaryDir dir;
    const QString f = dir.filePath("page.txt");
    const QString target = linked ? dir.filePath("outside/real.txt") : f;
    WriteBytes(target, "old");
    if (linked)
        QVERIFY(QFile::link(target, f));
    const QStringList before = Entries(dir.path());
    QString message;
    qint64 written = 0;
    {
        TCallLog log(dir.path());
        log.SyncError = fault == "sync" ? error : 0;
        log.CloseError = fault == "close" ? error : 0;
        log.RenameError = fault == "rename" ? error : 0;
        log.DiskFullAfter = fault == "disk full" ? 10000 : -1;
        std::optional<TFileSizeLimit> limit;
        if (fault == "size")
            limit.emplace(10000);
        try {
            WriteFileReplacing(f, QByteArray(300000, 'n'));
        } catch (const EOSError &e) {
            message = e.Message();
        }
        limit.reset();
        written = log.Written;
        // It failed before the rename made the new text the file's.
        QVERIFY2(!log.Calls.contains(QRegularExpression("^rename")) || fault == "rename",
                 qPrintable(log.Calls.join(", ")));
    }
    QVERIFY2(message.startsWith(QString::fromLocal8Bit(strerror(error)) + " ("), qPrintable(message));
    QVERIFY(written >= (fault == "size" || fault == "disk full" ? 10000 : 300000));
    QCOMPARE(ReadBytes(target), QByteArray("old"));
    QCOMPARE(Entries(dir.path()), before);
    if (linked) {
        QVERIFY(QFileInfo(f).isSymLink());
        QCOMPARE(Entries(dir.filePath("outside")), QStringList{"real.txt"});
    }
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
    // Found by fuzzing: a second mark is text, not another mark to drop.
    QTest::newRow("utf-16le, second mark kept") << QByteArray("\xFF\xFE\xFF\xFE" "a\0", 6) << QString(QChar(0xFEFF)) + "a";
    QTest::newRow("utf-8, second mark kept") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "a") << QString(QChar(0xFEFF)) + "a";
}

void TestFileIO::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(DecodeText(bytes), text);
    // All of these are text without loss.
    QString exact;
    QVERIFY(DecodeTextExact(bytes, exact));
    QCOMPARE(exact, text);
}

void TestFileIO::decodeExactRefusesLoss_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("utf-16le, odd byte count") << QByteArray("\xFF\xFE" "a\0b", 5);
    QTest::newRow("utf-16le, high surrogate at the end") << QByteArray("\xFF\xFE" "a\0\x3D\xD8", 6);
    QTest::newRow("utf-16le, low surrogate alone") << QByteArray("\xFF\xFE\x00\xDC" "a\0", 6);
    QTest::newRow("utf-16be, two high surrogates") << QByteArray("\xFE\xFF\xD8\x00\xD8\x00", 6);
    QTest::newRow("utf-8 mark, cut sequence") << QByteArray("\xEF\xBB\xBF\xE4\xB8");
    QTest::newRow("utf-8 mark, encoded surrogate") << QByteArray("\xEF\xBB\xBF\xED\xA0\x80");
    QTest::newRow("no mark, invalid gb18030") << QByteArray("ok\x80\xFF");
    QTest::newRow("no mark, cut gb18030 pair") << QByteArray("\xB9\xBA\xCE");
    // Longer texts are looked at several code units at a time: a lone
    // surrogate in any place of such a step, or in the rest after the last.
    for (int at = 0; at < 9; ++at)
        for (const char16_t unit : {u'\xD83D', u'\xDE00'}) {
            QString units(9, QLatin1Char('a'));
            units[at] = QChar(unit);
            QTest::addRow("utf-16le, %s surrogate alone at unit %d of 9", unit < 0xDC00 ? "high" : "low", at)
                << EncodeUtf16LEWithBom(units);
        }
}

void TestFileIO::decodeExactRefusesLoss()
{
    QFETCH(QByteArray, bytes);
    QString text = "stale";
    QVERIFY(!DecodeTextExact(bytes, text));
    QVERIFY(text.isEmpty());
}

void TestFileIO::decodeExactKeepsPairsAndReplacementCharacters()
{
    // A surrogate pair and a replacement character the user wrote are text.
    const QString s = QString::fromUtf8("😀\xEF\xBF\xBD end");
    QString text;
    QVERIFY(DecodeTextExact(EncodeUtf16LEWithBom(s), text));
    QCOMPARE(text, s);
    QVERIFY(DecodeTextExact(s.toUtf8(), text));
    QCOMPARE(text, s);
    QVERIFY(DecodeTextExact(EncodeAnsi(s), text));
    QCOMPARE(text, s);
    // A pair in any place of a step, or across two.
    for (int at = 0; at < 8; ++at) {
        const QString paired = QString(at, QLatin1Char('a')) + QString::fromUtf8("😀") + QString(7 - at, QLatin1Char('b'));
        QVERIFY(DecodeTextExact(EncodeUtf16LEWithBom(paired), text));
        QCOMPARE(text, paired);
    }
}

void TestFileIO::readErrorNamesFileAndReason()
{
    QTemporaryDir dir;
    QByteArray bytes = "x";
    QString error;
    QVERIFY(!ReadFileBytes(dir.filePath("missing.txt"), bytes, &error));
    QVERIFY(bytes.isEmpty());
    QCOMPARE(error, QString::fromLocal8Bit(strerror(ENOENT)) + " (" + dir.filePath("missing.txt") + ")");
    QVERIFY(!ReadFileBytes(dir.path(), bytes, &error));
    QVERIFY(error.startsWith(QString::fromLocal8Bit(strerror(EISDIR))));
    // A FIFO under a page's name is refused at once instead of blocking.
    QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("fifo.txt")).constData(), 0600) == 0);
    QVERIFY(!ReadFileBytes(dir.filePath("fifo.txt"), bytes, &error));
    WriteBytes(dir.filePath("a.txt"), QByteArray(200000, 'z'));
    QVERIFY(ReadFileBytes(dir.filePath("a.txt"), bytes, &error));
    QCOMPARE(bytes, QByteArray(200000, 'z'));
}

void TestFileIO::leftOverTempFiles()
{
    QTemporaryDir dir;
    const QStringList ours{"{A}.txt.tmp", "notes.TXT.tmp", "Config.ini.tmp", "index.ini.tmp"};
    const QStringList others{"{A}.txt", "x.tmp", "Config.ini", "myConfig.ini.tmp", ".txt.tmp", "a.txt.tmp.old",
                             "a.txt.deleting", "b.ini.tmp"};
    for (const QString &name : ours + others)
        WriteBytes(dir.filePath(name), "1");
    QDir().mkpath(dir.filePath("folder.txt.tmp"));
    QFile::link(dir.filePath("{A}.txt"), dir.filePath("link.txt.tmp"));
    QStringList removed = RemoveLeftOverTempFiles(dir.path(), {".txt", "Config.ini", "index.ini"});
    removed.sort();
    QStringList expected = ours;
    expected.sort();
    QCOMPARE(removed, expected);
    QStringList left = others + QStringList{"folder.txt.tmp", "link.txt.tmp"};
    left.sort();
    QCOMPARE(Entries(dir.path()), left);
    QVERIFY(RemoveLeftOverTempFiles(dir.filePath("missing"), {".txt"}).isEmpty());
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
