/*
 * Exercises TPageHistory, which stores each new text of a page as its own UTF-8 file in a per-page
 * folder, thins older versions by age, trims the whole history to a size cap, and follows pages
 * into and out of the recycle bin run by TDataManager and TRecycleManager. Each test drives a
 * TManualClock from Start, so file names and ages are fixed, and advances it between Keep calls so
 * that versions get distinct times. VersionTexts and FileNames read back what was kept, the texts
 * newest first. Several TPageHistory objects may share one directory, as machines syncing a folder
 * would.
 */
#include "Exception.h"
#include "storage/FileIO.h"
#include "common/TestFiles.h"
#include "storage/DataManager.h"
#include "storage/PageHistory.h"
#include "storage/RecycleManager.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QDateTime Start(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

// Drops the version records and returns only the texts ReadableVersions yields, newest first;
// unreadable versions are left out, as damagedVersionSkipped checks.
QStringList VersionTexts(const TPageHistory &history, const QString &pageId)
{
    TPageVersions versions;
    QStringList texts;
    history.ReadableVersions(pageId, versions, texts);
    return texts;
}

// Hidden files are listed too, so that a dot-named leftover would show up in a comparison; the
// list is sorted by name.
QStringList FileNames(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class TestPageHistory : public QObject {
    Q_OBJECT
private slots:
    void keepsNewTextsOnly();
    void keptFileIsWholeUtf8();
    void thinningTable_data();
    void thinningTable();
    void thinRemovesFiles();
    void sizeCapDropsOldestFirst();
    void damagedVersionSkipped_data();
    void damagedVersionSkipped();
    void twoMachinesNeverShareAName();
    void leftOverTempFileIsNoVersion();
    void binKeepsHistoryAndDeleteForGoodRemovesIt();
    void binRenamedPageTakesItsHistory();
    void deleteWithoutBinRemovesHistory();
};

void TestPageHistory::keepsNewTextsOnly()
{
    QTemporaryDir dir;
    TManualClock clock(Start);
    // The last argument is the machine name that ends each version's file name.
    TPageHistory history(dir.path(), clock, QStringLiteral("m1"));
    QVERIFY(history.Keep(QStringLiteral("p"), QStringLiteral("one")));
    // One second later, so the next kept version gets a later name than the first.
    clock.Advance(1000);
    // The newest version holds it already.
    QVERIFY(!history.Keep(QStringLiteral("p"), QStringLiteral("one")));
    QVERIFY(history.Keep(QStringLiteral("p"), QStringLiteral("two")));
    clock.Advance(1000);
    // Only the newest counts: an older text comes back as a new version.
    QVERIFY(history.Keep(QStringLiteral("p"), QStringLiteral("one")));
    QCOMPARE(VersionTexts(history, QStringLiteral("p")),
             QStringList({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("one")}));
    // A page id is a name, never a path.
    QVERIFY(!history.Keep(QStringLiteral(".."), QStringLiteral("x")));
    // A slash is refused like "..", and the check below shows that neither refused id left a
    // folder behind.
    QVERIFY(!history.Keep(QStringLiteral("a/b"), QStringLiteral("x")));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QStringLiteral("p")});
}

void TestPageHistory::keptFileIsWholeUtf8()
{
    QTemporaryDir dir;
    TManualClock clock(Start);
    TPageHistory history(dir.path(), clock, QStringLiteral("m1"));
    // CJK, a CRLF and a four-byte emoji, so the byte comparison covers multi-byte sequences and
    // the line ending as given.
    const QString text = QStringLiteral("第一行\r\nsecond 😀");
    QVERIFY(history.Keep(QStringLiteral("{A-1}"), text));
    const QStringList files = FileNames(dir.path() + QStringLiteral("/{A-1}"));
    // The name is the UTC time to the millisecond, a Z, a dash and the machine name: 12:00:00.000
    // on Start gives 20260310T120000000Z-m1.txt.
    QCOMPARE(files, QStringList{QStringLiteral("20260310T120000000Z-m1.txt")});
    // The file holds the whole text with a byte-order mark, compared byte for byte.
    QCOMPARE(ReadBytes(dir.path() + QStringLiteral("/{A-1}/") + files.first()), EncodeUtf8WithBom(text));
    const TPageVersions versions = history.Versions(QStringLiteral("{A-1}"));
    QCOMPARE(versions.size(), 1);
    QCOMPARE(versions.first().Time, Start);
    // Size is the file's byte length, mark included.
    QCOMPARE(versions.first().Size, EncodeUtf8WithBom(text).size());
    // A trailing slash is dropped and ".history" appended, so the history sits beside the data
    // folder, not inside it.
    QCOMPARE(TPageHistory::HistoryDirOf(QStringLiteral("/x/Data/")), QStringLiteral("/x/Data.history"));
}

void TestPageHistory::thinningTable_data()
{
    // Ages of the versions, newest first, in hours; which are kept.
    QTest::addColumn<QList<double>>("ages");
    // Days to keep; versions older than that are dropped.
    QTest::addColumn<int>("days");
    // One flag per version, in the order of the ages.
    QTest::addColumn<QList<bool>>("kept");
    QTest::newRow("the last day: every version")
        << QList<double>{0, 0.1, 0.2, 23.9} << 90 << QList<bool>{true, true, true, true};
    // A negative age is a version stamped five hours after now; it is kept like one from the last
    // day.
    QTest::newRow("a clock ahead of this one") << QList<double>{-5, 0} << 90 << QList<bool>{true, true};
    // 12:00 now: ages 30.2 and 30.7 fall into the same hour (05:00–06:00).
    QTest::newRow("a week: the newest of each hour")
        << QList<double>{30.2, 30.7, 31.5, 100.1, 100.4} << 90 << QList<bool>{true, false, true, true, false};
    // Ages 200 and 203 fall on the same day (2026-03-02), 215 on the day before.
    QTest::newRow("after a week: the newest of each day")
        << QList<double>{200, 203, 215} << 90 << QList<bool>{true, false, true};
    // With 90 days, 89.9 days is inside the limit and kept; 90.1 and 400 days are beyond it.
    QTest::newRow("beyond the days to keep: none")
        << QList<double>{24 * 89.9, 24 * 90.1, 24 * 400} << 90 << QList<bool>{true, false, false};
    // With 3 days to keep, 80 hours is past 72 and dropped although it is under a week old; 50
    // hours is the newest and kept.
    QTest::newRow("fewer days than a week cut the hours short")
        << QList<double>{50, 80} << 3 << QList<bool>{true, false};
}

void TestPageHistory::thinningTable()
{
    QFETCH(QList<double>, ages);
    QFETCH(int, days);
    QFETCH(QList<bool>, kept);
    TPageVersions versions;
    for (double age : ages) {
        TPageVersion version;
        // Hours are turned into seconds and subtracted from Start; qint64 truncates any fraction
        // of a second.
        version.Time = Start.addSecs(qint64(-age * 3600));
        versions.append(version);
    }
    // KeptByAge is static: it takes the versions newest first and the current time, and returns
    // one flag per version.
    QCOMPARE(TPageHistory::KeptByAge(versions, Start, days).toList(), kept);
}

void TestPageHistory::thinRemovesFiles()
{
    QTemporaryDir dir;
    TManualClock clock(Start);
    TPageHistory history(dir.path(), clock, QStringLiteral("m1"));
    // A version every 10 minutes for three hours.
    for (int i = 0; i < 18; ++i) {
        // Texts "0" to "17" are written at 12:00, 12:10, … 14:50 on Start's day.
        QVERIFY(history.Keep(QStringLiteral("p"), QString::number(i)));
        clock.Advance(10 * 60 * 1000);
    }
    QCOMPARE(history.Versions(QStringLiteral("p")).size(), 18);
    // Two days later the hours before yesterday keep one version each:
    // 12:00-13:00, 13:00-14:00, 14:00-15:00.
    clock.Advance(2LL * 24 * 3600 * 1000);
    // Keep thins after writing, so "now" stays as the newest while the hourly rule of the comment
    // above applies to the older versions: 12:50 ("5"), 13:50 ("11") and 14:50 ("17") are the
    // newest of their hours.
    QVERIFY(history.Keep(QStringLiteral("p"), QStringLiteral("now")));
    QCOMPARE(VersionTexts(history, QStringLiteral("p")),
             QStringList({QStringLiteral("now"), QStringLiteral("17"), QStringLiteral("11"), QStringLiteral("5")}));
    // After the days to keep only today's is left.
    history.SetDaysToKeep(1);
    // Three more days put every earlier version past the one day now kept.
    clock.Advance(3LL * 24 * 3600 * 1000);
    QVERIFY(history.Keep(QStringLiteral("p"), QStringLiteral("later")));
    QCOMPARE(VersionTexts(history, QStringLiteral("p")), QStringList{QStringLiteral("later")});
}

void TestPageHistory::sizeCapDropsOldestFirst()
{
    QTemporaryDir dir;
    TManualClock clock(Start);
    TPageHistory history(dir.path(), clock, QStringLiteral("m1"));
    // Each text is 1000 x's plus a digit, about 1 kB once written with its mark; a cap of 2100
    // bytes holds two of them.
    const QString kilo(1000, QLatin1Char('x'));
    // Four versions of about 1 kB each, alternating between two pages.
    for (int i = 0; i < 4; ++i) {
        // Even i goes to page "a", odd i to page "b", so the oldest versions lie on both pages.
        QVERIFY(history.Keep(i % 2 ? QStringLiteral("b") : QStringLiteral("a"), kilo + QString::number(i)));
        clock.Advance(1000);
    }
    history.SetSizeCap(2100);
    // The two oldest, a0 and b1, go even though they belong to different pages: the cap is spent
    // across all pages, oldest first.
    history.ApplySizeCap();
    QCOMPARE(VersionTexts(history, QStringLiteral("a")), QStringList{kilo + QStringLiteral("2")});
    QCOMPARE(VersionTexts(history, QStringLiteral("b")), QStringList{kilo + QStringLiteral("3")});
    // Keep itself applies the cap, at its first version and then hourly.
    TPageHistory again(dir.path(), clock, QStringLiteral("m1"));
    again.SetSizeCap(1100);
    QVERIFY(again.Keep(QStringLiteral("a"), kilo + QStringLiteral("4")));
    QCOMPARE(VersionTexts(again, QStringLiteral("a")), QStringList{kilo + QStringLiteral("4")});
    QVERIFY(VersionTexts(again, QStringLiteral("b")).isEmpty());
}

void TestPageHistory::damagedVersionSkipped_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Damaged contents: no mark, a mark followed by a cut-off UTF-8 sequence, an empty file, and
    // UTF-16.
    QTest::newRow("no mark") << QByteArray("plain");
    QTest::newRow("broken UTF-8") << QByteArray("\xEF\xBB\xBF" "ab\xC3");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("UTF-16") << Utf16LE(QStringLiteral("wide"));
}

void TestPageHistory::damagedVersionSkipped()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    TManualClock clock(Start);
    TPageHistory history(dir.path(), clock, QStringLiteral("m1"));
    QVERIFY(history.Keep(QStringLiteral("p"), QStringLiteral("older")));
    clock.Advance(1000);
    QVERIFY(history.Keep(QStringLiteral("p"), QStringLiteral("newer")));
    // The second version's name, rebuilt with the same format Keep uses, so that its bytes can be
    // overwritten in place.
    const QString damaged = dir.path() + QStringLiteral("/p/") + TPageHistory::VersionFileName(Start.addSecs(1), QStringLiteral("m1"));
    QVERIFY(QFileInfo::exists(damaged));
    QVERIFY(WriteBytes(damaged, bytes));
    // A directory with a version's name cannot be read either.
    QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/p/") + TPageHistory::VersionFileName(Start.addSecs(2), QStringLiteral("m1"))));
    // ignoreMessage also fails the test if no warning naming the overwritten file comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("skipped .*20260310T120001000Z-m1.txt")));
    // Both the damaged file and the folder with a version's name are passed over, leaving only
    // "older".
    QCOMPARE(VersionTexts(history, QStringLiteral("p")), QStringList{QStringLiteral("older")});
    // Keeping goes on beside it.
    clock.Advance(1000);
    // A later Keep still succeeds with the unreadable files lying in the page's folder.
    QVERIFY(history.Keep(QStringLiteral("p"), QStringLiteral("newest")));
}

void TestPageHistory::twoMachinesNeverShareAName()
{
    QTemporaryDir dir;
    TManualClock clock(Start);
    // Two machines keep a version of the same page in the same millisecond
    // into a folder a sync engine shares.
    TPageHistory first(dir.path(), clock, QStringLiteral("Laptop-1"));
    // Same clock and same folder, different machine name, so both write in the same millisecond.
    TPageHistory second(dir.path(), clock, QStringLiteral("desk2"));
    QVERIFY(first.Keep(QStringLiteral("p"), QStringLiteral("from the laptop")));
    QVERIFY(second.Keep(QStringLiteral("p"), QStringLiteral("from the desk")));
    const QStringList names = FileNames(dir.path() + QStringLiteral("/p"));
    QCOMPARE(names.size(), 2);
    QStringList machines;
    for (const QString &name : names) {
        QDateTime time;
        QString machine;
        // ParseVersionFileName gives the time and, through the optional pointer, the machine part;
        // it fails on a name it does not recognise.
        QVERIFY2(TPageHistory::ParseVersionFileName(name, time, &machine), qPrintable(name));
        machines << machine;
    }
    machines.sort();
    // "Laptop-1" comes back as "laptop1": the machine part of the name is lowercased and the dash
    // dropped.
    QCOMPARE(machines, QStringList({QStringLiteral("desk2"), QStringLiteral("laptop1")}));
    QStringList texts = VersionTexts(first, QStringLiteral("p"));
    texts.sort();
    QCOMPARE(texts, QStringList({QStringLiteral("from the desk"), QStringLiteral("from the laptop")}));
    // Within one millisecond on one machine the later version takes the
    // next one, so that names never repeat and keep their order.
    QVERIFY(second.Keep(QStringLiteral("p"), QStringLiteral("again")));
    // desk2 already used 120000000Z, so this version is stamped one millisecond later.
    QVERIFY(FileNames(dir.path() + QStringLiteral("/p")).contains(QStringLiteral("20260310T120000001Z-desk2.txt")));
    // The first object sees desk2's newest version at the head, so reading covers every machine's
    // files and orders them by the time in the name.
    QCOMPARE(VersionTexts(first, QStringLiteral("p")).first(), QStringLiteral("again"));
    // A machine whose clock runs a day ahead does not move this one's
    // names into the future.
    TManualClock ahead(Start.addDays(1));
    // This machine's clock is a day ahead, so its file carries a name dated one day after Start.
    TPageHistory fast(dir.path(), ahead, QStringLiteral("fast"));
    QVERIFY(fast.Keep(QStringLiteral("p"), QStringLiteral("from the future")));
    clock.Advance(1000);
    QVERIFY(first.Keep(QStringLiteral("p"), QStringLiteral("now here")));
    // The laptop's next name is its own clock's time, 12:00:01, not a time after the future-dated
    // file.
    QVERIFY(FileNames(dir.path() + QStringLiteral("/p")).contains(QStringLiteral("20260310T120001000Z-laptop1.txt")));
    const QString tag = TPageHistory::MachineTag();
    QCOMPARE(tag, TPageHistory::MachineTag());
    // MachineTag is the same on each call and is twelve lowercase hex digits.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{12}$")).match(tag).hasMatch());
}

void TestPageHistory::leftOverTempFileIsNoVersion()
{
    QTemporaryDir dir;
    TManualClock clock(Start);
    TPageHistory history(dir.path(), clock, QStringLiteral("m1"));
    QVERIFY(history.Keep(QStringLiteral("p"), QStringLiteral("whole")));
    // A write killed before its rename leaves only the temporary file.
    const QString tmp = dir.path() + QStringLiteral("/p/20260310T120500000Z-m1.txt.tmp");
    QVERIFY(WriteBytes(tmp, QByteArray("\xEF\xBB\xBF" "half")));
    // The temporary file is not read as a version.
    QCOMPARE(VersionTexts(history, QStringLiteral("p")), QStringList{QStringLiteral("whole")});
    clock.Advance(1000);
    QVERIFY(history.Keep(QStringLiteral("p"), QStringLiteral("next")));
    // The next Keep removes the leftover temporary file from the page's folder.
    QVERIFY(!QFileInfo::exists(tmp));
}

void TestPageHistory::binKeepsHistoryAndDeleteForGoodRemovesIt()
{
    QTemporaryDir dir;
    TManualClock clock(Start);
    TRecycleManager bin(dir.path(), clock);
    // The pages live in Data, so HistoryDirOf places the history in Data.history beside it.
    TDataManager store(&bin, dir.path() + QStringLiteral("/Data"));
    store.AddPage(QStringLiteral("Notes"));
    store.AddPage(QStringLiteral("Other"));
    // The page id names the page's history folder.
    const QString id = store.GetPageId(0);
    TPageHistory history(TPageHistory::HistoryDirOf(store.DataDir()), clock, QStringLiteral("m1"));
    QVERIFY(history.Keep(id, QStringLiteral("kept text")));

    // Sending the page to the bin keeps its history.
    store.RemovePage(0, true);
    QCOMPARE(VersionTexts(history, id), QStringList{QStringLiteral("kept text")});
    TPageItem item;
    // The restored file name maps back to the same id, so the history still applies.
    QVERIFY(store.RestorePageFromRecycle(0, item));
    QCOMPARE(TDataManager::PageIdOf(item.FileName), id);
    QCOMPARE(VersionTexts(history, id), QStringList{QStringLiteral("kept text")});

    // Deleted from the bin for good: the history goes as well, also when
    // the bin is emptied.
    store.RemovePage(store.GetPageCount() - 1, true);
    // Restore put the page last, which RemovePage above sent back to the bin; Delete removes it
    // for good and takes its history folder as well.
    QVERIFY(bin.Delete(0));
    QVERIFY(history.Versions(id).isEmpty());
    QVERIFY(!QFileInfo::exists(history.Dir() + QLatin1Char('/') + id));
    const QString other = store.GetPageId(0);
    QVERIFY(history.Keep(other, QStringLiteral("other text")));
    store.RemovePage(0, true);
    // Clearing the bin removes the history of every page in it.
    QVERIFY(bin.Clear());
    QVERIFY(history.Versions(other).isEmpty());
}

void TestPageHistory::binRenamedPageTakesItsHistory()
{
    QTemporaryDir dir;
    TManualClock clock(Start);
    TRecycleManager bin(dir.path(), clock);
    TDataManager store(&bin, dir.path() + QStringLiteral("/Data"));
    store.AddPage(QStringLiteral("Notes"));
    const QString id = store.GetPageId(0);
    TPageHistory history(TPageHistory::HistoryDirOf(store.DataDir()), clock, QStringLiteral("m1"));
    QVERIFY(history.Keep(id, QStringLiteral("kept text")));
    // The bin holds a file of that name already: the page goes in under
    // another one, and its history follows it there and back.
    QVERIFY(WriteBytes(bin.GetRecycleDir() + id + QStringLiteral(".txt"),
                       Utf16LE(QStringLiteral("0\r\nStray\r\n0\r\n\r\nstray"))));
    // The bin already holds a file named after the id, so the page goes in under another name.
    store.RemovePage(0, true);
    // The bin item's base name is the id the page has inside the bin.
    const QString binId = QFileInfo(bin.GetItemFileName(0)).completeBaseName();
    QVERIFY(binId != id);
    // The history moved to the bin id.
    QCOMPARE(VersionTexts(history, binId), QStringList{QStringLiteral("kept text")});
    TPageItem item;
    QVERIFY(store.RestorePageFromRecycle(0, item));
    // Whatever id the restored page gets, its history moved with it.
    QCOMPARE(VersionTexts(history, TDataManager::PageIdOf(item.FileName)), QStringList{QStringLiteral("kept text")});
}

void TestPageHistory::deleteWithoutBinRemovesHistory()
{
    QTemporaryDir dir;
    TManualClock clock(Start);
    TRecycleManager bin(dir.path(), clock);
    TDataManager store(&bin, dir.path() + QStringLiteral("/Data"));
    store.AddPage(QStringLiteral("Notes"));
    store.AddPage(QStringLiteral("Other"));
    const QString id = store.GetPageId(0);
    const QString other = store.GetPageId(1);
    TPageHistory history(TPageHistory::HistoryDirOf(store.DataDir()), clock, QStringLiteral("m1"));
    QVERIFY(history.Keep(id, QStringLiteral("gone")));
    QVERIFY(history.Keep(other, QStringLiteral("stays")));
    // Deleting without the bin removes this page's history at once and leaves the other page's
    // alone.
    store.RemovePage(0, false);
    QVERIFY(history.Versions(id).isEmpty());
    QCOMPARE(VersionTexts(history, other), QStringList{QStringLiteral("stays")});
}

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(TestPageHistory)
#include "tst_PageHistory.moc"
