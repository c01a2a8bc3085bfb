/*
 * A Qt Test suite for the recycle bin window, run against bins written into temporary directories.
 * The pages and their index are written in the form the tests feed to TRecycleManager. Most tests
 * write the bin first and then build TRecycleManager, then TDataManager on top of it, then the
 * form, which lists what the bin holds when it opens. Message-box answers are queued with
 * AnswerMsgBoxes before the click that raises the boxes, and the returned list collects their
 * texts. Two tests go through a whole TMainWindowProgram and its menu actions, where the form
 * opens modally and is driven from AnswerModalOf handlers.
 */
#include "AppTheme.h"
#include "forms/RecycleForm.h"
#include "mainwindow/GlobalSearch.h"
#include "mainwindow/SearchBar.h"
#include "storage/FileIO.h"
#include "ui/MainWindowProgram.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTreeWidget>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// A recycled page in the bin of a program directory, as the program writes
// one: its file in "Data.recycle" and its entry in "index.ini".
struct TBinPage {
    // Name of the page's file inside the bin directory; its complete base name also becomes the
    // entry's RecycleId.
    QString FileName;
    QString Title;
    // Compared as text by the tests; the values of ThreePages put the list in an order that
    // differs from index order.
    QString DeletedAt;
    // Body that follows the four header lines of the page file.
    QString Text;
};

QString RecycleDir(const QString &programDir) { return QDir(programDir).filePath(QStringLiteral("Data.recycle")); }

// Writes each page as a UTF-16LE file and then the index as UTF-8 with a BOM, all with CRLF line
// ends, into the bin of programDir.
void WriteBin(const QString &programDir, const QList<TBinPage> &pages)
{
    const QString dir = RecycleDir(programDir);
    // Count is the number of pages passed, so an empty list writes "Count=0" and no item sections.
    QString index = QStringLiteral("[Recycle]\r\nCount=%1\r\n\r\n").arg(pages.size());
    for (int i = 0; i < pages.size(); ++i) {
        const TBinPage &p = pages[i];
        // Page header: "3", the title, "0", a blank line, then the text. For "{A}.txt" the file
        // holds "3\r\n十点\r\n0\r\n\r\n十点的页".
        QVERIFY(WriteBytes(QDir(dir).filePath(p.FileName),
                           Utf16LE(QStringLiteral("3\r\n%1\r\n0\r\n\r\n%2").arg(p.Title, p.Text))));
        // The first arg(i) fills both %1 places (section number and OriginalIndex); the
        // four-string arg then fills %2..%5. For i = 1 and "{B}.txt" this gives [Item1],
        // RecycleId={B}, FileName={B}.txt, OriginalIndex=1.
        index += QStringLiteral("[Item%1]\r\nRecycleId=%2\r\nFileName=%3\r\nTitle=%4\r\nDeletedAt=%5\r\n"
                                "OriginalIndex=%1\r\n\r\n")
                     .arg(i)
                     .arg(QFileInfo(p.FileName).completeBaseName(), p.FileName, p.Title, p.DeletedAt);
    }
    // Written only after every page file, so the index never names a file that has not been
    // written yet.
    QVERIFY(WriteBytes(QDir(dir).filePath(QStringLiteral("index.ini")), EncodeUtf8WithBom(index)));
}

// The rows of the list: title and deletion time.
QStringList Rows(const TRecycleForm &form)
{
    // One "title|time" string per row, for example "十点|2024-05-01 10:00:00", so a whole list
    // compares in one QCOMPARE.
    QStringList rows;
    for (int i = 0; i < form.ListView->topLevelItemCount(); ++i)
        rows << form.ListView->topLevelItem(i)->text(0) + QLatin1Char('|') + form.ListView->topLevelItem(i)->text(1);
    return rows;
}

// The "Count" line of the bin's index.
QByteArray IndexCount(const QString &programDir)
{
    // Returns the bytes from "Count=" up to the next CR, such as "Count=3", or an empty array when
    // the index has no Count line.
    const QByteArray index = ReadBytes(QDir(RecycleDir(programDir)).filePath(QStringLiteral("index.ini")));
    const int at = index.indexOf("Count=");
    return at < 0 ? QByteArray() : index.mid(at, index.indexOf('\r', at) - at);
}

// Deletion times are 10:00, 11:00 and 09:00 in index order, so newest-first listing reorders them.
// {B} has CRLF lines and an emoji for the preview; {C} has an empty title for "(无标题)".
const QList<TBinPage> ThreePages = {
    {"{A}.txt", "十点", "2024-05-01 10:00:00", "十点的页"},
    {"{B}.txt", "十一点", "2024-05-01 11:00:00", "第一行\r\n第二行 😀\r\n"},
    {"{C}.txt", "", "2024-05-01 09:00:00", "九点的页"},
};

} // namespace

class TestRecycleForm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void emptyBin();
    void listedNewestFirst();
    void binOfAnotherMachineIsListed();
    void previewReadsThePageFile();
    void restore_data();
    void restore();
    void restoreOfVanishedFile();
    void deleteForGood();
    void deleteFailures_data();
    void deleteFailures();
    void emptyTheBin();
    void fileMenuItem();
};

// Runs once before all tests; test mode makes QStandardPaths point at test locations, not the
// user's own.
void TestRecycleForm::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    ApplyAppTheme(atLight);
}

void TestRecycleForm::emptyBin()
{
    // A fresh program whose bin is empty; the form works on the program's own data and recycle
    // stores.
    TMainWindowProgram p;
    TRecycleForm form(&p.W(), *p.Data, *p.Recycle);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.windowTitle(), QStringLiteral("回收站"));
    QCOMPARE(form.size(), QSize(744, 421));
    QCOMPARE(form.minimumSize(), QSize(560, 320));
    QCOMPARE(form.ListView->headerItem()->text(0), QStringLiteral("标题"));
    QCOMPARE(form.ListView->headerItem()->text(1), QStringLiteral("删除时间"));
    QCOMPARE(form.ListView->columnWidth(1), 140);
    QCOMPARE(form.ListView->width(), 310);
    QCOMPARE(form.ListView->topLevelItemCount(), 0);
    QVERIFY(form.PreviewMemo->toPlainText().isEmpty());
    QVERIFY(form.PreviewMemo->isReadOnly());
    for (QPushButton *b : {form.ClearButton, form.DeleteButton, form.RestoreButton})
        QVERIFY2(!b->isEnabled(), qPrintable(b->text()));
    QVERIFY(form.CloseButton->isEnabled());
    QCOMPARE(form.BottomPanel->height(), 39);
    QVERIFY(form.ClearButton->x() < form.DeleteButton->x() && form.DeleteButton->x() < form.RestoreButton->x());
    // geometry().right() is x + width - 1, so this puts the close button's right edge 8 pixels in
    // from the panel's right edge.
    QCOMPARE(form.CloseButton->geometry().right(), form.BottomPanel->width() - 1 - 8);
    // Esc is "关闭": nothing restored.
    QTest::keyClick(form.ListView, Qt::Key_Escape);
    QVERIFY(!form.isVisible());
    QVERIFY(!form.Restored());
}

// Newest deletion first; adopted stray files take their place by their
// file time; a page without a title shows "(无标题)".
void TestRecycleForm::listedNewestFirst()
{
    QTemporaryDir dir;
    WriteBin(dir.path(), ThreePages);
    const QString stray = QDir(RecycleDir(dir.path())).filePath(QStringLiteral("stray.txt"));
    // A file in the bin that the index does not list, with "0" as its first header line.
    QVERIFY(WriteBytes(stray, Utf16LE(QStringLiteral("0\r\n手放的\r\n0\r\n\r\nx"))));
    {
        QFile file(stray);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The modification time of 10:30 is what places the adopted file between the 11:00 and
        // 10:00 entries.
        QVERIFY(file.setFileTime(QDateTime(QDate(2024, 5, 1), QTime(10, 30)), QFileDevice::FileModificationTime));
    }
    // Built only after the file's handle is closed at the end of the block above, so the manager
    // sees the finished bin.
    TRecycleManager recycle(dir.path());
    TDataManager data(&recycle, QDir(dir.path()).filePath(QStringLiteral("Data")));
    TRecycleForm form(nullptr, data, recycle);
    QCOMPARE(Rows(form), (QStringList{"十一点|2024-05-01 11:00:00", "手放的|2024-05-01 10:30:00",
                                      "十点|2024-05-01 10:00:00", "(无标题)|2024-05-01 09:00:00"}));
    // Row data: the store's item index plus one.
    QCOMPARE(form.ListView->topLevelItem(0)->data(0, TRecycleForm::ItemIndexRole).toInt(), 2);
    QCOMPARE(form.ListView->topLevelItem(1)->data(0, TRecycleForm::ItemIndexRole).toInt(), 4);
    QCOMPARE(form.ListView->topLevelItem(1)->textAlignment(1) & Qt::AlignHorizontal_Mask, int(Qt::AlignRight));
    // The first row is selected and previewed.
    QCOMPARE(form.SelectedItemIndex(), 1);
    QVERIFY(form.RestoreButton->isEnabled() && form.DeleteButton->isEnabled() && form.ClearButton->isEnabled());
}

// The bin is kept in step with another machine's while the program runs:
// the window lists the bin as it is when it opens.
void TestRecycleForm::binOfAnotherMachineIsListed()
{
    QTemporaryDir dir;
    QTemporaryDir other;
    WriteBin(dir.path(), ThreePages);
    // The manager reads the ThreePages bin here; the changes below happen on disk after that but
    // before the form opens.
    TRecycleManager recycle(dir.path());
    TDataManager data(&recycle, QDir(dir.path()).filePath(QStringLiteral("Data")));
    // There a page was recycled and "{C}" restored; its index and files
    // arrive here.
    WriteBin(other.path(), {ThreePages.at(0), ThreePages.at(1), {"{D}.txt", "十二点", "2024-05-01 12:00:00", "新"}});
    for (const QString &name : {QStringLiteral("{D}.txt"), QStringLiteral("index.ini")}) {
        // QFile::copy does not overwrite an existing file, so any old file of that name is removed
        // first.
        QFile::remove(QDir(RecycleDir(dir.path())).filePath(name));
        QVERIFY(QFile::copy(QDir(RecycleDir(other.path())).filePath(name), QDir(RecycleDir(dir.path())).filePath(name)));
    }
    QVERIFY(QFile::remove(QDir(RecycleDir(dir.path())).filePath(QStringLiteral("{C}.txt"))));

    TRecycleForm form(nullptr, data, recycle);
    QCOMPARE(Rows(form), (QStringList{"十二点|2024-05-01 12:00:00", "十一点|2024-05-01 11:00:00",
                                      "十点|2024-05-01 10:00:00"}));
    // The manager's own count follows the disk too: three entries, not the four it would hold if
    // {D} were only added.
    QCOMPARE(recycle.Count(), 3);
}

// The preview reads the recycled file as a page file (UTF-16, header lines
// left out); a file that is gone leaves it empty.
void TestRecycleForm::previewReadsThePageFile()
{
    QTemporaryDir dir;
    WriteBin(dir.path(), ThreePages);
    TRecycleManager recycle(dir.path());
    TDataManager data(&recycle, QDir(dir.path()).filePath(QStringLiteral("Data")));
    TRecycleForm form(nullptr, data, recycle);
    // The first row, {B}, is previewed on opening; its CRLF lines come out as plain newlines.
    QCOMPARE(form.PreviewMemo->toPlainText(), QStringLiteral("第一行\n第二行 😀\n"));
    form.ListView->setCurrentItem(form.ListView->topLevelItem(1));
    QCOMPARE(form.PreviewMemo->toPlainText(), QStringLiteral("十点的页"));
    QVERIFY(QFile::remove(QDir(RecycleDir(dir.path())).filePath(QStringLiteral("{C}.txt"))));
    // Row 2 is {C}, whose file was just removed; the preview is left empty rather than keeping the
    // last text.
    form.ListView->setCurrentItem(form.ListView->topLevelItem(2));
    QVERIFY(form.PreviewMemo->toPlainText().isEmpty());
}

void TestRecycleForm::restore_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("button") << "button";
    QTest::newRow("Enter in the list") << "enter";
    QTest::newRow("double-click") << "double-click";
}

// Restoring closes the window at once; the page comes back as the last one
// of the main window, selected, and its file leaves the bin.
void TestRecycleForm::restore()
{
    QFETCH(QString, how);
    TMainWindowProgram p;
    // Tabs become 默认页, 甲, 乙, so SelectPage(1) below selects 甲 for deletion.
    p.NewPage(QStringLiteral("甲"), QStringLiteral("甲的内容"));
    p.NewPage(QStringLiteral("乙"), QStringLiteral("乙的内容"));
    p.W().Pages().SelectPage(1);
    // Queued before the trigger: Yes answers the delete confirmation.
    AnswerMsgBoxes({mbYes});
    p.Action("DeletePageAction")->trigger();
    QCOMPARE(p.Tabs(), (QStringList{"默认页", "乙"}));
    QCOMPARE(IndexCount(p.Dir.path()), QByteArray("Count=1"));

    // The handler runs while the form is open modally; record->Seen shows that it ran.
    auto record = AnswerModalOf<TRecycleForm>([how](TRecycleForm *form) {
        QCOMPARE(form->ListView->topLevelItemCount(), 1);
        QTreeWidgetItem *row = form->ListView->topLevelItem(0);
        if (how == QLatin1String("button")) {
            form->RestoreButton->click();
        } else if (how == QLatin1String("enter")) {
            form->ListView->setFocus();
            QTest::keyClick(form->ListView, Qt::Key_Return);
        } else {
            // A single click comes before the double click so the row is selected when it is
            // double-clicked.
            const QPoint at = form->ListView->visualItemRect(row).center();
            QTest::mouseClick(form->ListView->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseDClick(form->ListView->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        }
    });
    // Opens the form modally; this returns once the handler's action has closed it.
    p.Action("RecycleBinAction")->trigger();
    QVERIFY(record->Seen);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(p.Tabs(), (QStringList{"默认页", "乙", "甲"}));
    QCOMPARE(p.W().Pages().CurrentPageIndex(), 2);
    QCOMPARE(p.Memo()->Text(), QStringLiteral("甲的内容"));
    const QList<TDiskPage> disk = p.DiskPages();
    QCOMPARE(disk.size(), 3);
    QCOMPARE(disk[2].Title, QStringLiteral("甲"));
    QCOMPARE(disk[2].Text, QStringLiteral("甲的内容"));
    // Restoring also rewrites the bin: the index count drops to zero and no page file is left.
    QCOMPARE(IndexCount(p.Dir.path()), QByteArray("Count=0"));
    QCOMPARE(QDir(RecycleDir(p.Dir.path())).entryList({"*.txt"}, QDir::Files), QStringList());
}

// A bin entry whose file was deleted by hand cannot be restored: the error
// is shown, the window stays, and the entry is gone.
void TestRecycleForm::restoreOfVanishedFile()
{
    QTemporaryDir dir;
    WriteBin(dir.path(), ThreePages);
    TRecycleManager recycle(dir.path());
    TDataManager data(&recycle, QDir(dir.path()).filePath(QStringLiteral("Data")));
    TRecycleForm form(nullptr, data, recycle);
    form.show();
    // {B} is the selected first row, so Restore below works on the entry whose file is gone.
    QVERIFY(QFile::remove(QDir(RecycleDir(dir.path())).filePath(QStringLiteral("{B}.txt"))));
    auto texts = AnswerMsgBoxes({mbOK});
    form.RestoreButton->click();
    QCOMPARE(*texts, QStringList{"恢复页面失败。"});
    QVERIFY(form.isVisible());
    QVERIFY(!form.Restored());
    QCOMPARE(Rows(form), (QStringList{"十点|2024-05-01 10:00:00", "(无标题)|2024-05-01 09:00:00"}));
    // The failed restore added nothing to the data store.
    QCOMPARE(data.GetPageCount(), 0);
}

void TestRecycleForm::deleteForGood()
{
    QTemporaryDir dir;
    WriteBin(dir.path(), ThreePages);
    const QString binDir = RecycleDir(dir.path());
    TRecycleManager recycle(dir.path());
    TDataManager data(&recycle, QDir(dir.path()).filePath(QStringLiteral("Data")));
    TRecycleForm form(nullptr, data, recycle);
    form.show();

    // Declined (No is the focused button): still there.
    auto focused = std::make_shared<QString>();
    // Records the caption of whichever button has focus and clicks it, so the answer is the
    // dialog's default.
    AnswerModalOf<TMessageForm>([focused](TMessageForm *box) {
        auto *button = qobject_cast<QPushButton *>(box->focusWidget());
        *focused = button ? button->text() : QString();
        if (button)
            button->click();
    });
    form.DeleteButton->click();
    QCOMPARE(*focused, TMessageForm::ButtonCaption(mbNo));
    QCOMPARE(form.ListView->topLevelItemCount(), 3);
    QVERIFY(QFileInfo::exists(QDir(binDir).filePath("{B}.txt")));

    // Confirmed: the newest page's file and entry are gone.
    auto texts = AnswerMsgBoxes({mbYes});
    form.DeleteButton->click();
    QCOMPARE(*texts, QStringList{"确实永久删除选中的页面吗？"});
    // The newest entry, {B}, is gone and the next row, {A}, is now first; the Delete key below
    // removes that one.
    QCOMPARE(Rows(form), (QStringList{"十点|2024-05-01 10:00:00", "(无标题)|2024-05-01 09:00:00"}));
    QVERIFY(!QFileInfo::exists(QDir(binDir).filePath("{B}.txt")));
    QCOMPARE(IndexCount(dir.path()), QByteArray("Count=2"));

    // The Delete key in the list does the same.
    AnswerMsgBoxes({mbYes});
    form.ListView->setFocus();
    QTest::keyClick(form.ListView, Qt::Key_Delete);
    QCOMPARE(Rows(form), QStringList{"(无标题)|2024-05-01 09:00:00"});
    QVERIFY(!QFileInfo::exists(QDir(binDir).filePath("{A}.txt")));
    QCOMPARE(IndexCount(dir.path()), QByteArray("Count=1"));
    // Nothing reached the pages.
    QCOMPARE(data.GetPageCount(), 0);
}

// Each row names a path made into a directory under the bin, the expected text of the second box,
// and the rows left afterwards.
void TestRecycleForm::deleteFailures_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("rows");
    // A directory took the file's place: it cannot be deleted.
    QTest::newRow("file cannot be deleted") << "{B}.txt/inside" << "永久删除失败。"
                                            << QStringList{"十一点|2024-05-01 11:00:00", "十点|2024-05-01 10:00:00",
                                                           "(无标题)|2024-05-01 09:00:00"};
    // The file is gone but the index cannot be rewritten: the error is
    // shown and the list shows what the bin holds.
    QTest::newRow("index cannot be written") << "index.ini.tmp/inside" << ""
                                             << QStringList{"十点|2024-05-01 10:00:00",
                                                            "(无标题)|2024-05-01 09:00:00"};
}

void TestRecycleForm::deleteFailures()
{
    QFETCH(QString, failure);
    QFETCH(QString, message);
    QFETCH(QStringList, rows);
    QTemporaryDir dir;
    WriteBin(dir.path(), ThreePages);
    const QDir binDir(RecycleDir(dir.path()));
    TRecycleManager recycle(dir.path());
    TDataManager data(&recycle, QDir(dir.path()).filePath(QStringLiteral("Data")));
    TRecycleForm form(nullptr, data, recycle);
    form.show();
    // Only for the page-file case: the file is removed so a directory can take its name.
    if (failure.startsWith(QLatin1String("{B}")))
        QVERIFY(QFile::remove(binDir.filePath("{B}.txt")));
    // mkpath creates the named directory and a child inside it.
    QVERIFY(QDir().mkpath(binDir.filePath(failure)));
    // Yes confirms the deletion, OK dismisses the error box that follows.
    auto texts = AnswerMsgBoxes({mbYes, mbOK});
    form.DeleteButton->click();
    // Both boxes appeared in each case; the error text is checked only where the row gives one.
    QCOMPARE(texts->size(), 2);
    if (!message.isEmpty())
        QCOMPARE(texts->at(1), message);
    QVERIFY(form.isVisible());
    QCOMPARE(Rows(form), rows);
    // Removes the directory that blocked the deletion.
    QDir(binDir.filePath(failure)).removeRecursively();
}

void TestRecycleForm::emptyTheBin()
{
    QTemporaryDir dir;
    WriteBin(dir.path(), ThreePages);
    const QDir binDir(RecycleDir(dir.path()));
    TRecycleManager recycle(dir.path());
    TDataManager data(&recycle, QDir(dir.path()).filePath(QStringLiteral("Data")));
    TRecycleForm form(nullptr, data, recycle);
    form.show();

    // Declining the question leaves all three entries listed.
    auto texts = AnswerMsgBoxes({mbNo});
    form.ClearButton->click();
    QCOMPARE(*texts, QStringList{"确实清空回收站吗？"});
    QCOMPARE(form.ListView->topLevelItemCount(), 3);

    // One file cannot be deleted: it stays listed, the others go.
    QVERIFY(QFile::remove(binDir.filePath("{A}.txt")));
    // {A} becomes a non-empty directory, so clearing cannot delete it while {B} and {C} go.
    QVERIFY(QDir().mkpath(binDir.filePath("{A}.txt/inside")));
    texts = AnswerMsgBoxes({mbYes, mbOK});
    form.ClearButton->click();
    QCOMPARE(*texts, (QStringList{"确实清空回收站吗？", "清空回收站失败。"}));
    QCOMPARE(Rows(form), QStringList{"十点|2024-05-01 10:00:00"});
    QCOMPARE(IndexCount(dir.path()), QByteArray("Count=1"));

    // With the directory gone, the remaining entry names a file that no longer exists, and one Yes
    // clears it.
    QVERIFY(QDir(binDir.filePath("{A}.txt")).removeRecursively());
    AnswerMsgBoxes({mbYes});
    form.ClearButton->click();
    QCOMPARE(form.ListView->topLevelItemCount(), 0);
    QCOMPARE(IndexCount(dir.path()), QByteArray("Count=0"));
    QCOMPARE(binDir.entryList({"*.txt"}, QDir::Files), QStringList());
    QVERIFY(!form.ClearButton->isEnabled() && !form.DeleteButton->isEnabled() && !form.RestoreButton->isEnabled());
    // An empty bin asks nothing.
    bool asked = false;
    // Every 10 ms, closes any modal window that opened and notes it. A box raised by the click
    // below would block; the timer also runs inside that box's event loop and closes it so the
    // test can go on.
    QTimer watch;
    connect(&watch, &QTimer::timeout, &form, [&asked] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            asked = true;
            modal->close();
        }
    });
    watch.start(10);
    form.ClearButton->click();
    QTest::qWait(30);
    QVERIFY(!asked);
}

// The File menu's item: it closes a filtering search and saves the pages
// before the bin opens.
void TestRecycleForm::fileMenuItem()
{
    TMainWindowProgram p;
    p.NewPage(QStringLiteral("甲"), QStringLiteral("苹果"));
    // Separators show as empty captions: the bin's item sits between two separators with "隐藏(&H)"
    // after the second.
    const QStringList file = MenuCaptions(MainMenu(p.W(), QStringLiteral("文件(&F)")));
    const int at = file.indexOf(QStringLiteral("回收站(&R)..."));
    QVERIFY(at > 0);
    QCOMPARE(file.at(at - 1), QString());
    QCOMPARE(file.at(at + 1), QString());
    QCOMPARE(file.at(at + 2), QStringLiteral("隐藏(&H)"));

    p.W().GlobalSearch()->OpenSearchBar();
    p.W().GlobalSearch()->Bar()->Field()->setText(QStringLiteral("苹果"));
    // The filter leaves only the page containing 苹果.
    QTRY_COMPARE(p.Tabs(), QStringList{"甲"});
    // Typed into the memo and not yet saved when the bin is opened.
    p.Memo()->SetMemoSelText(QStringLiteral("未保存的"), true);
    auto state = std::make_shared<QStringList>();
    auto record = AnswerModalOf<TRecycleForm>([&p, state](TRecycleForm *form) {
        *state << QString::number(p.W().GlobalSearch()->IsSearchActive()) << p.DiskPages().last().Text;
        form->CloseButton->click();
    });
    p.Action("RecycleBinAction")->trigger();
    QVERIFY(record->Seen);
    QCOMPARE(state->at(0), QStringLiteral("0"));
    QVERIFY(state->at(1).contains(QStringLiteral("未保存的")));
    // With the search closed, all pages are back in the tabs.
    QCOMPARE(p.Tabs(), (QStringList{"默认页", "甲"}));
}

QTEST_MAIN(TestRecycleForm)
#include "tst_RecycleForm.moc"
