#include "Clock.h"
#include "common/TestFiles.h"
#include "storage/DataManager.h"
#include "storage/LeftPages.h"
#include "storage/RecycleManager.h"

#include <QTemporaryDir>
#include <QtTest>

// What happens to the last text of a page whose file someone else removed.
class TestLeftPages : public QObject {
    Q_OBJECT
private slots:
    void rule_data();
    void rule();
    void keepLeftPage_data();
    void keepLeftPage();
};

void TestLeftPages::rule_data()
{
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<bool>("inBin");
    QTest::addColumn<bool>("stillAPage");
    QTest::addColumn<bool>("known");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<bool>("toBin");
    // unsaved edits × text in the bin: kept exactly once.
    QTest::newRow("saved, binned on the other machine") << false << true << false << true << false << false;
    QTest::newRow("saved, deleted for good elsewhere") << false << false << false << true << false << true;
    QTest::newRow("unsaved edits, not in the bin") << true << false << false << true << false << true;
    QTest::newRow("unsaved edits, that very text in the bin") << true << true << false << true << false << false;
    // the text lives on as a page (its file came back under another name).
    QTest::newRow("saved, still a page") << false << false << true << true << false << false;
    QTest::newRow("unsaved edits, still a page") << true << false << true << true << false << false;
    // nothing to keep, or nothing known to keep.
    QTest::newRow("empty page, no edits") << false << false << false << true << true << false;
    QTest::newRow("emptied by unsaved edits") << true << false << false << true << true << true;
    QTest::newRow("file that could not be read") << false << false << false << false << false << false;
    QTest::newRow("could not be read, edits impossible") << true << false << false << false << false << false;
}

void TestLeftPages::rule()
{
    QFETCH(bool, unsaved);
    QFETCH(bool, inBin);
    QFETCH(bool, stillAPage);
    QFETCH(bool, known);
    QFETCH(bool, empty);
    QFETCH(bool, toBin);
    TLeftPageFacts facts;
    facts.UnsavedEdits = unsaved;
    facts.TextInBin = inBin;
    facts.TextStillAPage = stillAPage;
    facts.TextKnown = known;
    facts.TextEmpty = empty;
    QCOMPARE(LastTextGoesToBin(facts), toBin);
}

void TestLeftPages::keepLeftPage_data()
{
    // The bin holds "{P}.txt" (text "牛奶") as the other machine left it.
    QTest::addColumn<QString>("lastText");
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<QString>("pageText");  // a page of the window holds this
    QTest::addColumn<bool>("kept");
    QTest::newRow("the bin has it") << "牛奶" << false << "" << false;
    QTest::newRow("the bin has an older text") << "牛奶，面包" << true << "" << true;
    QTest::newRow("not in the bin, not a page") << "鸡蛋" << false << "" << true;
    QTest::newRow("a page holds it") << "鸡蛋" << false << "鸡蛋" << false;
}

void TestLeftPages::keepLeftPage()
{
    QFETCH(QString, lastText);
    QFETCH(bool, unsaved);
    QFETCH(QString, pageText);
    QFETCH(bool, kept);
    QTemporaryDir dir;
    const TManualClock clock;
    QVERIFY(WriteBytes(dir.filePath("Data.recycle/{P}.txt"), Utf16LE("2\r\n购物\r\n0\r\n\r\n牛奶")));
    TRecycleManager bin(dir.path(), clock);
    QCOMPARE(bin.Count(), 1);

    TLeftPage page;
    page.PageId = "{P}";
    page.Title = "购物";
    page.Text = lastText;
    page.OriginalIndex = 2;
    page.UnsavedEdits = unsaved;
    QCOMPARE(KeepLeftPage(bin, page, [&pageText](const QString &text) { return text == pageText; }), kept);
    QCOMPARE(bin.Count(), kept ? 2 : 1);
    if (!kept)
        return;
    // The newest item, in a page file of its own beside the other
    // machine's, written whole and safely.
    TRecycleItem item;
    QVERIFY(bin.GetItem(0, item));
    QCOMPARE(item.PageTitle, QString("购物"));
    QCOMPARE(item.OriginalIndex, 2);
    QVERIFY(item.FileName != "{P}.txt");
    TPageItem read;
    QVERIFY(TDataManager::ReadPageFromFile(bin.GetItemFileName(0), -1, read));
    QCOMPARE(read.PageText, lastText);
    QCOMPARE(read.PageTitle, QString("购物"));
    QCOMPARE(ReadBytes(bin.GetItemFileName(1)), Utf16LE("2\r\n购物\r\n0\r\n\r\n牛奶"));
    QVERIFY(!QFileInfo::exists(bin.GetItemFileName(0) + ".tmp"));
    // The index holds both.
    TRecycleManager again(dir.path(), clock);
    QCOMPARE(again.Count(), 2);
}

QTEST_GUILESS_MAIN(TestLeftPages)
#include "tst_LeftPages.moc"
