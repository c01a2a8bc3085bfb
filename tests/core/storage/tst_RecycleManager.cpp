#include "Exception.h"
#include "common/TestFiles.h"
#include "storage/FileIO.h"
#include "storage/FileStamp.h"
#include "storage/RecycleManager.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A program directory with a page directory beside the recycle bin.
struct TBin {
    QTemporaryDir Dir;
    TManualClock Clock{QDateTime(QDate(2024, 5, 1), QTime(9, 30, 5))};
    std::unique_ptr<TRecycleManager> Bin;

    QString BinDir() const { return Dir.filePath("Data.recycle/"); }
    QString DataDir() const { return Dir.filePath("Data/"); }
    QString Index() const { return BinDir() + "index.ini"; }
    TRecycleManager &Open()
    {
        Bin.reset();
        Bin = std::make_unique<TRecycleManager>(Dir.path(), Clock);
        return *Bin;
    }
    QString MakePage(const QString &name, const QString &title) const
    {
        const QString path = DataDir() + name;
        WriteBytes(path, Utf16LE("0\r\n" + title + "\r\n0\r\n\r\ntext"));
        return path;
    }
    void WriteIndex(const QString &text) const { WriteBytes(Index(), EncodeUtf8WithBom(text)); }
    QStringList FileNames() const
    {
        TRecycleItems items;
        Bin->GetItems(items);
        QStringList names;
        for (const TRecycleItem &i : items)
            names << i.FileName;
        return names;
    }
};

} // namespace

class TestRecycleManager : public QObject {
    Q_OBJECT
private slots:
    void recycleWritesIndex();
    void nameClashGetsNewGuidName();
    void indexSurvivesRestart();
    void corruptIndex_data();
    void corruptIndex();
    void entriesOutsideTheBinAreNeverTouched();
    void strayFilesAreAdopted();
    void restore();
    void restoreOfVanishedFile();
    void revertNewestItem_data();
    void revertNewestItem();
    void deleteAndClear();
    void indexSaveErrors();
    void indexConflictCopyLosesNoEntry_data();
    void indexConflictCopyLosesNoEntry();
    void refreshConvergesWithoutRewrites();
};

void TestRecycleManager::recycleWritesIndex()
{
    TBin b;
    TRecycleManager &bin = b.Open();
    const QString page = b.MakePage("{AAAA}.txt", "购物");
    QVERIFY(bin.AddFromPageFile(page, 2));
    QVERIFY(!QFileInfo::exists(page));
    QVERIFY(QFileInfo::exists(b.BinDir() + "{AAAA}.txt"));
    const QString expected = "[Recycle]\r\nCount=1\r\n\r\n"
                             "[Item0]\r\nRecycleId={AAAA}\r\nFileName={AAAA}.txt\r\nTitle=购物\r\n"
                             "DeletedAt=2024-05-01 09:30:05\r\nOriginalIndex=2\r\n\r\n";
    QCOMPARE(ReadBytes(b.Index()), EncodeUtf8WithBom(expected));
    QVERIFY(!QFileInfo::exists(b.Index() + ".tmp"));
    QVERIFY(!bin.AddFromPageFile(b.DataDir() + "missing.txt", 0));
    QCOMPARE(bin.Count(), 1);
}

void TestRecycleManager::nameClashGetsNewGuidName()
{
    TBin b;
    TRecycleManager &bin = b.Open();
    QVERIFY(bin.AddFromPageFile(b.MakePage("p.txt", "first"), 0));
    QVERIFY(bin.AddFromPageFile(b.MakePage("p.txt", "second"), 1));
    TRecycleItem newest;
    QVERIFY(bin.GetItem(0, newest));
    QCOMPARE(newest.PageTitle, QString("second"));
    QVERIFY(QRegularExpression("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}\\.txt$")
                .match(newest.FileName).hasMatch());
    QCOMPARE(newest.RecycleId + ".txt", newest.FileName);
    QCOMPARE(bin.GetItemFileName(0), b.BinDir() + newest.FileName);
    QCOMPARE(bin.GetItemFileName(1), b.BinDir() + "p.txt");
    QCOMPARE(bin.GetItemFileName(2), QString());
}

void TestRecycleManager::indexSurvivesRestart()
{
    TBin b;
    b.Open().AddFromPageFile(b.MakePage("a.txt", "A"), 0);
    b.Clock.SetNow(b.Clock.Now().addSecs(60));
    b.Bin->AddFromPageFile(b.MakePage("b.txt", "B"), 3);
    b.Open();
    QCOMPARE(b.FileNames(), (QStringList{"b.txt", "a.txt"}));
    TRecycleItem item;
    QVERIFY(b.Bin->GetItem(0, item));
    QCOMPARE(item.DeletedAt, QString("2024-05-01 09:31:05"));
    QCOMPARE(item.OriginalIndex, 3);
    QVERIFY(!b.Bin->GetItem(2, item));
}

void TestRecycleManager::corruptIndex_data()
{
    // The bin holds a.txt either way; whether its index entry was read shows
    // in its position (7 from the index, -1 when adopted as a stray file).
    QTest::addColumn<QString>("index");
    QTest::addColumn<int>("originalIndex");
    const QString item0 = "[Item0]\r\nFileName=a.txt\r\nOriginalIndex=7\r\n";
    QTest::newRow("well formed") << "[Recycle]\r\nCount=1\r\n" + item0 << 7;
    QTest::newRow("negative count reads as empty") << "[Recycle]\r\nCount=-5\r\n" + item0 << -1;
    QTest::newRow("count not a number") << "[Recycle]\r\nCount=lots\r\n" + item0 << -1;
    QTest::newRow("count larger than the sections") << "[Recycle]\r\nCount=9\r\n" + item0 << 7;
    QTest::newRow("keys in odd case, blanks around =") << "[recycle]\r\ncount = 1\r\n[ITEM0]\r\nfilename= a.txt\r\n"
                                                          "originalindex =7\r\n" << 7;
    QTest::newRow("entry whose file is gone is dropped")
        << "[Recycle]\r\nCount=2\r\n[Item0]\r\nFileName=gone.txt\r\n[Item1]\r\nFileName=a.txt\r\nOriginalIndex=7\r\n"
        << 7;
    QTest::newRow("binary garbage") << QString::fromLatin1("\x01\x02[\xff\r\n=\r\n[Recycle") << -1;
}

void TestRecycleManager::corruptIndex()
{
    QFETCH(QString, index);
    QFETCH(int, originalIndex);
    TBin b;
    WriteBytes(b.BinDir() + "a.txt", Utf16LE("0\r\nA\r\n0\r\n\r\n"));
    b.WriteIndex(index);
    TRecycleManager &bin = b.Open();
    QCOMPARE(b.FileNames(), QStringList{"a.txt"});
    TRecycleItem item;
    QVERIFY(bin.GetItem(0, item));
    QCOMPARE(item.OriginalIndex, originalIndex);
    // Whatever was read, the next save writes a clean index.
    b.Open();
    QCOMPARE(b.FileNames(), QStringList{"a.txt"});
    QVERIFY(DecodeText(ReadBytes(b.Index())).startsWith("[Recycle]\r\nCount=1\r\n\r\n[Item0]\r\n"));
}

void TestRecycleManager::entriesOutsideTheBinAreNeverTouched()
{
    TBin b;
    const QString outside = b.Dir.filePath("Config.ini");
    const QString sub = b.BinDir() + "sub/x.txt";
    WriteBytes(outside, "precious");
    WriteBytes(sub, "also precious");
    b.WriteIndex("[Recycle]\r\nCount=5\r\n[Item0]\r\nFileName=../Config.ini\r\n[Item1]\r\nFileName=sub/x.txt\r\n"
                 "[Item2]\r\nFileName=" + outside + "\r\n[Item3]\r\nFileName=..\r\n"
                 "[Item4]\r\nFileName=index.ini\r\n");
    TRecycleManager &bin = b.Open();
    QCOMPARE(bin.Count(), 0);
    QVERIFY(bin.Clear());
    QVERIFY(!bin.Delete(0));
    QString restored;
    QVERIFY(!bin.Restore(0, b.DataDir(), restored));
    QCOMPARE(ReadBytes(outside), QByteArray("precious"));
    QCOMPARE(ReadBytes(sub), QByteArray("also precious"));
}

void TestRecycleManager::strayFilesAreAdopted()
{
    TBin b;
    b.Open().AddFromPageFile(b.MakePage("indexed.txt", "I"), 1);
    b.Bin.reset();
    const QString stray = b.BinDir() + "Stray.TXT";
    WriteBytes(stray, QByteArray("\xEF\xBB\xBF") + QString("9\r\n手工\r\n0\r\n").toUtf8());
    const QDateTime mtime(QDate(2023, 1, 2), QTime(3, 4, 5));
    QFile f(stray);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(mtime, QFileDevice::FileModificationTime));
    f.close();
    WriteBytes(b.BinDir() + ".hidden.txt", "x");
    QDir().mkpath(b.BinDir() + "dir.txt");

    TRecycleManager &bin = b.Open();
    QCOMPARE(b.FileNames(), (QStringList{"indexed.txt", "Stray.TXT"}));
    TRecycleItem item;
    QVERIFY(bin.GetItem(1, item));
    QCOMPARE(item.PageTitle, QString("手工"));
    QCOMPARE(item.OriginalIndex, -1);
    QCOMPARE(item.RecycleId, QString("Stray"));
    QCOMPARE(item.DeletedAt, QString("2023-01-02 03:04:05"));
    // The index was rewritten at start-up.
    QVERIFY(DecodeText(ReadBytes(b.Index())).contains("FileName=Stray.TXT"));
}

void TestRecycleManager::restore()
{
    TBin b;
    TRecycleManager &bin = b.Open();
    bin.AddFromPageFile(b.MakePage("p.txt", "P"), 0);
    b.MakePage("p.txt", "a new page of the same name");
    QString restored;
    QVERIFY(bin.Restore(0, b.DataDir(), restored));
    QVERIFY(restored.startsWith(b.DataDir() + "{"));
    QCOMPARE(bin.ReadPageTitle(restored), QString("P"));
    QCOMPARE(bin.ReadPageTitle(b.DataDir() + "p.txt"), QString("a new page of the same name"));
    QCOMPARE(bin.Count(), 0);
    QVERIFY(!bin.Restore(0, b.DataDir(), restored));
    QVERIFY(restored.isEmpty());
}

void TestRecycleManager::restoreOfVanishedFile()
{
    TBin b;
    TRecycleManager &bin = b.Open();
    bin.AddFromPageFile(b.MakePage("p.txt", "P"), 0);
    QFile::remove(b.BinDir() + "p.txt");
    QString restored;
    QVERIFY(!bin.Restore(0, b.DataDir(), restored));
    QCOMPARE(bin.Count(), 0);
    QVERIFY(DecodeText(ReadBytes(b.Index())).contains("Count=0"));
}

void TestRecycleManager::revertNewestItem_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("occupied");
    QTest::addColumn<bool>("reverted");
    QTest::newRow("same position, free path") << 4 << false << true;
    QTest::newRow("recycled from another position") << 3 << false << false;
    QTest::newRow("a file stands at the old path") << 4 << true << false;
}

void TestRecycleManager::revertNewestItem()
{
    QFETCH(int, index);
    QFETCH(bool, occupied);
    QFETCH(bool, reverted);
    TBin b;
    TRecycleManager &bin = b.Open();
    const QString page = b.MakePage("p.txt", "P");
    QVERIFY(bin.AddFromPageFile(page, 4));
    if (occupied)
        WriteBytes(page, "new");
    QCOMPARE(bin.RevertNewestItem(page, index), reverted);
    QCOMPARE(bin.Count(), reverted ? 0 : 1);
    QCOMPARE(bin.ReadPageTitle(page), occupied ? QString() : reverted ? QString("P") : QString());
    QCOMPARE(QFileInfo::exists(b.BinDir() + "p.txt"), !reverted);
    QVERIFY(!bin.RevertNewestItem(QString(), 4));
}

void TestRecycleManager::deleteAndClear()
{
    TBin b;
    TRecycleManager &bin = b.Open();
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        bin.AddFromPageFile(b.MakePage(name, name), 0);
    // Already gone: deleting succeeds and removes the item.
    QFile::remove(b.BinDir() + "c.txt");
    QVERIFY(bin.Delete(0));
    QCOMPARE(b.FileNames(), (QStringList{"b.txt", "a.txt"}));
    QVERIFY(!bin.Delete(5));
    // An entry that cannot be deleted (a directory took its place) stays.
    QFile::remove(b.BinDir() + "b.txt");
    QDir().mkpath(b.BinDir() + "b.txt/inside");
    QVERIFY(!bin.Clear());
    QCOMPARE(b.FileNames(), QStringList{"b.txt"});
    QVERIFY(!QFileInfo::exists(b.BinDir() + "a.txt"));
    QVERIFY(QFileInfo::exists(b.BinDir() + "b.txt/inside"));
}

void TestRecycleManager::indexSaveErrors()
{
    TBin b;
    TRecycleManager &bin = b.Open();
    QDir().mkpath(b.Index() + ".tmp");
    const QString page = b.MakePage("p.txt", "P");
    // The move happened and is remembered; the failed index write reaches
    // the caller.
    QVERIFY_THROWS_EXCEPTION(EOSError, bin.AddFromPageFile(page, 0));
    QCOMPARE(bin.Count(), 1);
    QVERIFY(QFileInfo::exists(b.BinDir() + "p.txt"));
    // At shut-down the error goes to stderr only.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Jotterly recycle index save failed: "));
    b.Bin.reset();
    // And at start-up, when adopting a stray file needs a save.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Jotterly recycle index save failed: "));
    b.Open();
    QCOMPARE(b.FileNames(), QStringList{"p.txt"});
    QDir(b.Index() + ".tmp").removeRecursively();
}

void TestRecycleManager::indexConflictCopyLosesNoEntry_data()
{
    // Two machines recycled a page each while apart: the engine kept one
    // index as "index.ini" and the other as its conflict copy, or it put
    // the other machine's index in place of this one's while it ran.
    QTest::addColumn<QString>("copyName");
    QTest::addColumn<QString>("when");  // start, running (a refresh) or end (the store ends)
    // The merged index cannot be written then (a directory stands where its
    // ".tmp" file must go), and the store ends before it can.
    QTest::addColumn<bool>("writeFails");
    const QString syncthing = "index.sync-conflict-20261213-101112-ABCDEFG.ini";
    const QString nextcloud = "index (conflicted copy 2026-12-13 101112).ini";
    QTest::newRow("Syncthing's copy, at the start") << syncthing << "start" << false;
    QTest::newRow("Syncthing's copy, while running") << syncthing << "running" << false;
    QTest::newRow("a conflicted copy, at the start") << nextcloud << "start" << false;
    QTest::newRow("a conflicted copy, while running") << nextcloud << "running" << false;
    QTest::newRow("the other index in place, while running") << "index.ini" << "running" << false;
    QTest::newRow("the other index in place, at the end") << "index.ini" << "end" << false;
    QTest::newRow("copy at the start, index not writable") << syncthing << "start" << true;
    QTest::newRow("copy while running, index not writable") << syncthing << "running" << true;
}

void TestRecycleManager::indexConflictCopyLosesNoEntry()
{
    QFETCH(QString, copyName);
    QFETCH(QString, when);
    QFETCH(bool, writeFails);
    TBin b;
    const auto entry = [](int n, const QString &name, const QString &title, const QString &at, int index) {
        return QStringLiteral("[Item%1]\r\nRecycleId=%2\r\nFileName=%2.txt\r\nTitle=%3\r\nDeletedAt=%4\r\n"
                              "OriginalIndex=%5\r\n\r\n")
            .arg(n).arg(name, title, at).arg(index);
    };
    WriteBytes(b.BinDir() + "mine.txt", Utf16LE("1\r\n我的\r\n0\r\n\r\n"));
    WriteBytes(b.BinDir() + "shared.txt", Utf16LE("0\r\n共同\r\n0\r\n\r\n"));
    b.WriteIndex("[Recycle]\r\nCount=2\r\n\r\n" + entry(0, "mine", "我的", "2026-12-13 10:00:00", 1)
                 + entry(1, "shared", "共同", "2026-12-12 08:00:00", 0));
    if (when != "start")
        b.Open();
    // The other machine's index, and the page file it names, arrive.
    WriteBytes(b.BinDir() + "theirs.txt", Utf16LE("4\r\n他们的\r\n0\r\n\r\n"));
    WriteBytes(b.BinDir() + copyName,
               EncodeUtf8WithBom("[Recycle]\r\nCount=2\r\n\r\n" + entry(0, "theirs", "他们的", "2026-12-13 11:00:00", 4)
                                 + entry(1, "shared", "共同", "2026-12-12 08:00:00", 0)));
    if (writeFails) {
        const QString blocker = b.Index() + ".tmp";
        QVERIFY(QDir().mkpath(blocker));
        // The copy stays while its entries are not in the index yet, so
        // that the next start still finds them.
        const QRegularExpression reported("^Jotterly recycle index save failed: ");
        if (when == "running") {
            QVERIFY_THROWS_EXCEPTION(EOSError, b.Bin->Refresh());
        } else {
            QTest::ignoreMessage(QtWarningMsg, reported);
            b.Open();
        }
        QVERIFY(QFileInfo::exists(b.BinDir() + copyName));
        QTest::ignoreMessage(QtWarningMsg, reported);
        b.Bin.reset();
        QVERIFY(QFileInfo::exists(b.BinDir() + copyName));
        QVERIFY(QDir(blocker).removeRecursively());
        b.Open();
    } else if (when == "running") {
        QVERIFY(b.Bin->Refresh());
    } else {
        b.Open();
    }

    // Each entry once, with what its index said (an adopted stray would
    // have lost its position and time); newest first.
    QCOMPARE(b.FileNames(), (QStringList{"theirs.txt", "mine.txt", "shared.txt"}));
    TRecycleItem theirs;
    QVERIFY(b.Bin->GetItem(0, theirs));
    QCOMPARE(theirs.OriginalIndex, 4);
    QCOMPARE(theirs.DeletedAt, QString("2026-12-13 11:00:00"));
    QCOMPARE(theirs.PageTitle, QString("他们的"));
    // The copy is gone once its entries are in the index, written whole.
    QCOMPARE(Entries(b.BinDir()), (QStringList{"index.ini", "mine.txt", "shared.txt", "theirs.txt"}));
    b.Open();
    QCOMPARE(b.FileNames(), (QStringList{"theirs.txt", "mine.txt", "shared.txt"}));
    QVERIFY(b.Bin->GetItem(0, theirs));
    QCOMPARE(theirs.OriginalIndex, 4);
}

void TestRecycleManager::refreshConvergesWithoutRewrites()
{
    // Two machines' bins hold the same files; each knows some entries and
    // has adopted others. Once each has taken in the other's index (the
    // engine brings it), both write the same index, and then neither
    // writes again: no endless exchange of index versions.
    TBin x, y;
    for (TBin *b : {&x, &y})
        for (const char *name : {"p", "q", "r"}) {
            // The engine keeps a file's time: both adopt it alike.
            QFile f(b->BinDir() + name + ".txt");
            WriteBytes(f.fileName(), Utf16LE(QStringLiteral("0\r\n%1\r\n0\r\n\r\n").arg(name)));
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime(QDate(2026, 12, 1), QTime(8, 0)), QFileDevice::FileModificationTime));
        }
    x.Clock.SetNow(QDateTime(QDate(2026, 12, 13), QTime(9, 0)));
    y.Clock.SetNow(QDateTime(QDate(2026, 12, 13), QTime(9, 5)));
    x.Open();
    y.Open();
    QVERIFY(x.Bin->AddFromPageFile(x.MakePage("s.txt", "S"), 3));
    QVERIFY(y.Bin->AddFromPageFile(y.MakePage("t.txt", "T"), 2));
    // An engine's transfer file in the bin is never adopted.
    WriteBytes(x.BinDir() + "~syncthing~u.txt.tmp", Utf16LE("0\r\nU\r\n0\r\n\r\n"));
    const auto sync = [](const TBin &from, const TBin &to, const QString &name) {
        QVERIFY(QFile::copy(from.BinDir() + name, to.BinDir() + name + ".part"));
        QFile::remove(to.BinDir() + name);
        QVERIFY(QFile::rename(to.BinDir() + name + ".part", to.BinDir() + name));
    };
    sync(x, y, "s.txt");
    sync(y, x, "t.txt");
    // Each index reaches the other side while that side's own is newer:
    // the engine keeps it as a conflict copy.
    QVERIFY(QFile::copy(x.Index(), y.BinDir() + "index.sync-conflict-20261213-090000-XXXXXXX.ini"));
    QVERIFY(QFile::copy(y.Index(), x.BinDir() + "index.sync-conflict-20261213-090500-YYYYYYY.ini"));
    QVERIFY(x.Bin->Refresh());
    QVERIFY(y.Bin->Refresh());
    QCOMPARE(ReadBytes(x.Index()), ReadBytes(y.Index()));
    QCOMPARE(x.FileNames(), (QStringList{"t.txt", "s.txt", "p.txt", "q.txt", "r.txt"}));
    TRecycleItem item;
    QVERIFY(x.Bin->GetItem(0, item));
    QCOMPARE(item.OriginalIndex, 2);

    const quint64 inode = TFileStamp::Of(x.Index()).Inode;
    QVERIFY(!x.Bin->Refresh());
    QCOMPARE(TFileStamp::Of(x.Index()).Inode, inode);
    // A page restored on the other machine leaves this bin too.
    QFile::remove(x.BinDir() + "q.txt");
    QVERIFY(x.Bin->Refresh());
    QCOMPARE(x.FileNames(), (QStringList{"t.txt", "s.txt", "p.txt", "r.txt"}));
}

QTEST_GUILESS_MAIN(TestRecycleManager)
#include "tst_RecycleManager.moc"
