#include "common/TestFiles.h"

#include "Exception.h"
#include "storage/DataManager.h"
#include "storage/PageRescue.h"

#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

// Text that could not be saved as the program ended goes to another place
// and comes back as a page at the next start.
class TestPageRescue : public QObject {
    Q_OBJECT
private slots:
    void writeTakesFirstPlaceThatWorks_data();
    void writeTakesFirstPlaceThatWorks();
    void restoreBringsPagesBackOnce();
    void restoreKeepsRescueWhileStoreCannotWrite();
    void placesBelongToOneDataDirectory();
};

namespace {

// The folder of the user's rescued pages inside a place.
QString UserFolder(const QString &base)
{
    return QDir(base).filePath(QStringLiteral("jotterly-rescue-%1").arg(::geteuid()));
}

} // namespace

void TestPageRescue::writeTakesFirstPlaceThatWorks_data()
{
    QTest::addColumn<QString>("firstPlace");  // what stands in the first place
    QTest::addColumn<bool>("inFirst");
    QTest::newRow("first place works") << "dir" << true;
    QTest::newRow("first place is a file") << "file" << false;
    QTest::newRow("first place missing") << "missing" << false;
    // Someone laid a link to elsewhere in a shared temporary directory: it
    // is never written through.
    QTest::newRow("user folder is a link") << "link" << false;
}

void TestPageRescue::writeTakesFirstPlaceThatWorks()
{
    QFETCH(QString, firstPlace);
    QFETCH(bool, inFirst);
    QTemporaryDir dir;
    const QString first = dir.filePath("first");
    const QString second = dir.filePath("second");
    const QString elsewhere = dir.filePath("elsewhere");
    QVERIFY(QDir().mkpath(second));
    QVERIFY(QDir().mkpath(elsewhere));
    if (firstPlace == "dir" || firstPlace == "link")
        QVERIFY(QDir().mkpath(first));
    if (firstPlace == "file")
        QVERIFY(WriteBytes(first, "x"));
    if (firstPlace == "link")
        QVERIFY(QFile::link(elsewhere, UserFolder(first)));

    const TPageRescue rescue(dir.filePath("Data"), {first, second});
    const QString written = rescue.Write("{P}", "日记", "第一行\r\n第二行", true);
    QCOMPARE(written.startsWith(UserFolder(inFirst ? first : second) + "/"), true);
    QCOMPARE(QFileInfo(written).fileName(), QStringLiteral("{P}.txt"));
    // A page file as the store writes one; the folders are the user's alone.
    QCOMPARE(ReadBytes(written), Utf16LE("0\r\n日记\r\n1\r\n\r\n第一行\r\n第二行"));
    QCOMPARE(QFileInfo(UserFolder(inFirst ? first : second)).permissions() & 0x0077, QFileDevice::Permissions());
    QCOMPARE(Entries(elsewhere), QStringList());
    QCOMPARE(rescue.List().size(), size_t(1));
}

void TestPageRescue::restoreBringsPagesBackOnce()
{
    QTemporaryDir dir;
    const QString place = dir.filePath("run");
    QVERIFY(QDir().mkpath(place));
    const TPageRescue rescue(dir.filePath("Data"), {place});
    const QString folder = QFileInfo(rescue.Write("{A}", "甲", "甲的字", false)).path();
    rescue.Write("{B}", "乙", "旧的", false);
    // Rescued again: the newer text replaces the older one.
    rescue.Write("{B}", "乙", "乙的字", false);
    // A sync engine's transfer files beside them are no rescued pages.
    const QStringList engineFiles{"~syncthing~{C}.txt.tmp", ".syncthing.{C}.txt.tmp", "{C}.txt.part"};
    for (const QString &name : engineFiles)
        QVERIFY(WriteBytes(QDir(folder).filePath(name), Utf16LE("0\r\n丙\r\n0\r\n\r\n半个")));

    TDataManager store(nullptr, dir.filePath("Data"));
    store.UpdatePage(store.AddPage("原有"), "原有", "原文", false);
    QCOMPARE(rescue.Restore(store), 2);
    TPageItems pages;
    store.GetPageList(pages);
    QCOMPARE(pages.size(), size_t(3));
    QCOMPARE(pages[0].PageText, QStringLiteral("原文"));
    QCOMPARE(pages[1].PageTitle, QStringLiteral("恢复的页面：甲"));
    QCOMPARE(pages[1].PageText, QStringLiteral("甲的字"));
    QCOMPARE(pages[2].PageTitle, QStringLiteral("恢复的页面：乙"));
    QCOMPARE(pages[2].PageText, QStringLiteral("乙的字"));
    QCOMPARE(rescue.List().size(), size_t(0));
    QCOMPARE(rescue.Restore(store), 0);
    QCOMPARE(store.GetPageCount(), 3);
    for (const QString &name : engineFiles)
        QVERIFY(QFileInfo::exists(QDir(folder).filePath(name)));
}

void TestPageRescue::restoreKeepsRescueWhileStoreCannotWrite()
{
    QTemporaryDir dir;
    const QString place = dir.filePath("run");
    QVERIFY(QDir().mkpath(place));
    const TPageRescue rescue(dir.filePath("Data"), {place});
    const QString kept = rescue.Write("{A}", "甲", "甲的字", false);
    // No page file can be made: a file stands where the page directory goes.
    QVERIFY(WriteBytes(dir.filePath("Data"), "x"));
    TDataManager store(nullptr, dir.filePath("Data"));
    QVERIFY_THROWS_EXCEPTION(EJotterlyException, rescue.Restore(store));
    QCOMPARE(store.GetPageCount(), 0);
    QCOMPARE(ReadBytes(kept), Utf16LE("0\r\n甲\r\n0\r\n\r\n甲的字"));
}

void TestPageRescue::placesBelongToOneDataDirectory()
{
    QTemporaryDir dir;
    const QString place = dir.filePath("tmp");
    QVERIFY(QDir().mkpath(place));
    TPageRescue(dir.filePath("one/Data"), {place}).Write("{A}", "甲", "一", false);
    QCOMPARE(TPageRescue(dir.filePath("two/Data"), {place}).List().size(), size_t(0));
    QCOMPARE(TPageRescue(dir.filePath("one/Data"), {place}).List().size(), size_t(1));
    // The same directory, however it is written.
    QCOMPARE(TPageRescue(dir.filePath("one/Data/"), {place}).List().size(), size_t(1));
    QCOMPARE(TPageRescue(dir.filePath("one/../one/Data"), {place}).List().size(), size_t(1));
}

QTEST_GUILESS_MAIN(TestPageRescue)
#include "tst_PageRescue.moc"
