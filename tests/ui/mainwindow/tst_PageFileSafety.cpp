#include "ui/MainWindowProgram.h"
#include "common/NonRoot.h"
#include "mainwindow/ClipboardCollector.h"
#include "mainwindow/GlobalSearch.h"
#include "mainwindow/OutsideChangeWatcher.h"
#include "mainwindow/SearchBar.h"
#include "mainwindow/UnreadablePageView.h"

#include <QClipboard>

#include <cerrno>
#include <cstring>

namespace {

using TProgram = TMainWindowProgram;

QByteArray PageBytes(int order, const QString &title, const QString &text, bool readOnly = false)
{
    return Utf16LE(QString::number(order) + "\r\n" + title + "\r\n" + (readOnly ? "1" : "0") + "\r\n\r\n" + text);
}

void Put(const TProgram &p, const QString &name, const QByteArray &bytes)
{
    QVERIFY(WriteBytes(p.DataFile(name), bytes));
}

int PageOf(const TProgram &p, const QString &title)
{
    for (int i = 0; i < p.W().Pages().PageCount(); ++i)
        if (p.W().Pages().PageTitle(i) == title)
            return i;
    return -1;
}

TUnreadablePageView *ShownUnreadableView(const TProgram &p)
{
    for (TUnreadablePageView *view : p.W().findChildren<TUnreadablePageView *>())
        if (view->isVisible())
            return view;
    return nullptr;
}

} // namespace

// What the main window does with page files it cannot read and with page
// files that something else changes while it runs.
class TestPageFileSafety : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void unreadablePageIsShownNeverWritten();
    void undecodablePageIsShownNeverWritten();
    void pageReadableAgainIsReloaded();
    void foreignTextBecomesEditablePage();
    void linkedPageIsWrittenThroughItsLink();
    void linkedForeignTextIsShownNeverWritten();
    void featuresPassUnreadablePageBy();
    void outsideChange_data();
    void outsideChange();
    void outsideVersionThatCannotBeReadIsKept();

private:
    // The shared checks: page "a" cannot be read; its bytes never change.
    void CheckUnreadablePage(TProgram &p, const QString &reason, const std::function<QByteArray()> &bytesNow,
                             const QByteArray &bytes);
};

void TestPageFileSafety::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestPageFileSafety::CheckUnreadablePage(TProgram &p, const QString &reason,
                                             const std::function<QByteArray()> &bytesNow, const QByteArray &bytes)
{
    const QString file = p.DataFile("a.txt");
    auto startBox = AnswerMsgBoxes({mbOK});
    p.Start();
    QTRY_COMPARE(startBox->size(), 1);
    QCOMPARE(startBox->value(0), QStringLiteral("读取页面失败：%1 (%2)").arg(reason, file));

    // Shown read-only, named after its file, the error in the page area.
    const int a = PageOf(p, "a");
    QVERIFY(a >= 0);
    QVERIFY(p.Tabs().contains("*a"));
    QVERIFY(p.W().Pages().PageReadOnly(a));
    p.W().Pages().SelectPage(a);
    QVERIFY(!p.Memo());
    QVERIFY(!p.W().Pages().PageMemo(a));
    TUnreadablePageView *view = ShownUnreadableView(p);
    QVERIFY(view);
    QVERIFY(view->findChild<QLabel *>("ReadErrorLabel")->text().contains(file));
    QVERIFY(!p.Action("TogglePageReadOnlyAction")->isEnabled());

    // Nothing typed or saved reaches the file.
    p.Type("typed over it");
    p.Key(Qt::Key_Return);
    p.W().SaveTimerTimer();
    p.W().SaveData();
    QCOMPARE(bytesNow(), bytes);

    // Delete asks, even for a page that shows no text, and never for good.
    auto no = AnswerMsgBoxes({mbNo});
    p.Key(Qt::Key_Delete, Qt::AltModifier);
    QTRY_COMPARE(no->size(), 1);
    QCOMPARE(no->value(0), QStringLiteral("确实将页面 “a” 移到回收站吗？"));
    QCOMPARE(p.W().Pages().PageCount(), 2);
    QCOMPARE(bytesNow(), bytes);
    auto yes = AnswerMsgBoxes({mbYes});
    p.Key(Qt::Key_Delete, Qt::AltModifier | Qt::ShiftModifier);
    QTRY_COMPARE(yes->size(), 1);
    QCOMPARE(yes->value(0), QStringLiteral("确实将页面 “a” 移到回收站吗？"));
    QCOMPARE(p.W().Pages().PageCount(), 1);
    QCOMPARE(p.Data->GetPageCount(), 1);
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(p.Recycle->Count(), 1);
}

void TestPageFileSafety::unreadablePageIsShownNeverWritten()
{
    JOTTERLY_RUN_AS_NOBODY_WHEN_ROOT("unreadablePageIsShownNeverWritten");
    TProgram p(TProgram::NotStarted);
    const QByteArray bytes = PageBytes(0, "某人的页面", "68 bytes of someone's page....");
    Put(p, "a.txt", bytes);
    Put(p, "b.txt", PageBytes(1, "B", "b"));
    QFile::setPermissions(p.DataFile("a.txt"), QFileDevice::Permissions());
    if (QFile(p.DataFile("a.txt")).open(QIODevice::ReadOnly))
        QSKIP("this user reads files of mode 000");
    const auto bytesNow = [&p] {
        // Wherever the file is now: in the page directory or in the bin.
        QString path = p.DataFile("a.txt");
        if (!QFileInfo::exists(path))
            path = p.Dir.filePath("Data.recycle/a.txt");
        QFile::setPermissions(path, QFileDevice::ReadOwner);
        const QByteArray b = ReadBytes(path);
        QFile::setPermissions(path, QFileDevice::Permissions());
        return b;
    };
    CheckUnreadablePage(p, QString::fromLocal8Bit(strerror(EACCES)), bytesNow, bytes);
    QCOMPARE(bytesNow(), bytes);
}

void TestPageFileSafety::undecodablePageIsShownNeverWritten()
{
    TProgram p(TProgram::NotStarted);
    const QByteArray bytes = QByteArray("\xFF\xFE" "0\0\r\0\n\0\x00\xD8 \0", 12);
    Put(p, "a.txt", bytes);
    Put(p, "b.txt", PageBytes(1, "B", "b"));
    const auto bytesNow = [&p] {
        const QString path = p.DataFile("a.txt");
        return ReadBytes(QFileInfo::exists(path) ? path : p.Dir.filePath("Data.recycle/a.txt"));
    };
    CheckUnreadablePage(p, QStringLiteral("文件内容不是能无损读取的文本，已保持原样"), bytesNow, bytes);
    QCOMPARE(bytesNow(), bytes);

    // Back from the bin it is shown the same way.
    TPageItem item;
    QVERIFY(p.Data->RestorePageFromRecycle(0, item));
    p.W().Pages().AddRestoredPage(item);
    QCOMPARE(p.W().Pages().PageCount(), 2);
    QCOMPARE(p.W().Pages().CurrentPageIndex(), 1);
    QVERIFY(!p.Memo());
    QVERIFY(ShownUnreadableView(p));
    p.Stop();
    QCOMPARE(ReadBytes(item.FileName), bytes);
}

void TestPageFileSafety::pageReadableAgainIsReloaded()
{
    TProgram p(TProgram::NotStarted);
    Put(p, "a.txt", QByteArray("\xFF\xFE\x00\xD8", 4));
    auto box = AnswerMsgBoxes({mbOK});
    p.Start();
    QTRY_COMPARE(box->size(), 1);
    QVERIFY(!p.Memo());
    // Mended outside (by the user, or a syncing tool): the page comes back as
    // an editor, by the watcher.
    Put(p, "a.txt", PageBytes(0, "修好了", "内容"));
    QTRY_VERIFY(p.Memo());
    QCOMPARE(p.Memo()->Text(), QStringLiteral("内容"));
    QCOMPARE(p.Tabs(), QStringList{"修好了"});
    QVERIFY(!p.Memo()->ReadOnly());
    QVERIFY(!ShownUnreadableView(p));
    p.Memo()->SetSelStart(2);
    p.Type("!");
    p.W().SaveTimerTimer();
    QCOMPARE(ReadBytes(p.DataFile("a.txt")), PageBytes(0, "修好了", "内容!"));
}

void TestPageFileSafety::foreignTextBecomesEditablePage()
{
    TProgram p(TProgram::NotStarted);
    Put(p, "notes.txt", "hello\nworld\n");
    p.Start();
    QCOMPARE(p.Tabs(), QStringList{"notes"});
    QCOMPARE(p.Memo()->Text(), QStringLiteral("hello\nworld\n").replace("\n", "\r\n"));
    QVERIFY(!p.Memo()->ReadOnly());
    QCOMPARE(ReadBytes(p.DataFile("notes.txt")), PageBytes(0, "notes", "hello\nworld\n"));
}

void TestPageFileSafety::linkedPageIsWrittenThroughItsLink()
{
    TProgram p(TProgram::NotStarted);
    const QString target = p.Dir.filePath("elsewhere/page.txt");
    QVERIFY(WriteBytes(target, PageBytes(3, "链接的页", "内容")));
    Put(p, "a.txt", PageBytes(0, "A", "a"));
    QVERIFY(QFile::link(target, p.DataFile("b.txt")));
    p.Start();
    QCOMPARE(p.Tabs(), (QStringList{"A", "链接的页"}));
    QCOMPARE(ReadBytes(target), PageBytes(1, "链接的页", "内容"));
    p.W().Pages().SelectPage(1);
    p.Memo()->SetSelStart(2);
    p.Type("!");
    p.W().SaveTimerTimer();
    QCOMPARE(ReadBytes(target), PageBytes(1, "链接的页", "内容!"));
    // Written outside where the link leads, the page shows the new version:
    // the watch of the page directory alone would not see that.
    QVERIFY(WriteBytes(target, PageBytes(1, "链接的页", "他们的版本")));
    QTRY_COMPARE(p.Memo()->Text(), QStringLiteral("他们的版本"));
    p.Stop();
    QCOMPARE(QFileInfo(p.DataFile("b.txt")).symLinkTarget(), target);
    QCOMPARE(Entries(p.Dir.filePath("elsewhere")), QStringList{"page.txt"});
}

void TestPageFileSafety::linkedForeignTextIsShownNeverWritten()
{
    TProgram p(TProgram::NotStarted);
    const QString target = p.Dir.filePath("elsewhere/notes.txt");
    const QByteArray bytes = "someone's notes\nkept as they are\n";
    QVERIFY(WriteBytes(target, bytes));
    Put(p, "b.txt", PageBytes(1, "B", "b"));
    QVERIFY(QFile::link(target, p.DataFile("a.txt")));
    CheckUnreadablePage(p, QStringLiteral("文件是指向其他文件的链接，其内容不是页面格式，已保持原样"),
                        [&target] { return ReadBytes(target); }, bytes);
    // Into the bin it went as a link.
    QCOMPARE(QFileInfo(p.Dir.filePath("Data.recycle/a.txt")).symLinkTarget(), target);
    p.Stop();
    QCOMPARE(ReadBytes(target), bytes);
}

// A page without an editor is no place for the clipboard's text or a search
// match: both leave it alone.
void TestPageFileSafety::featuresPassUnreadablePageBy()
{
    TProgram p(TProgram::NotStarted);
    const QByteArray bad("\xFF\xFE\x00\xD8", 4);
    Put(p, "剪贴板.txt", bad);
    Put(p, "b.txt", PageBytes(1, "剪贴簿", "nothing"));
    auto box = AnswerMsgBoxes({mbOK});
    p.Start();
    QTRY_COMPARE(box->size(), 1);
    const int unreadable = PageOf(p, "剪贴板");
    QVERIFY(unreadable >= 0);

    // The clipboard page by its title is the unreadable one: it takes
    // nothing, and the user is told so once, not at every copy.
    QApplication::clipboard()->setText(QStringLiteral("copied"));
    auto told = AnswerMsgBoxes({mbOK, mbOK});
    p.W().ClipboardCollector()->CollectClipboard(false);
    p.W().ClipboardCollector()->CollectClipboard(false);
    QCOMPARE(*told, QStringList{QStringLiteral("剪贴板页“剪贴板”现在不能写入，复制的文本没有收集进去。")});
    p.W().ClipboardCollector()->ShowClipStackPage();
    QCOMPARE(p.W().Pages().PageCount(), 2);

    // Both titles match, no text does: the step goes to the other page.
    p.W().Pages().SelectPage(1 - unreadable);
    p.Key(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    p.Type(QStringLiteral("剪贴"));
    QCOMPARE(p.W().GlobalSearch()->Bar()->Field()->text(), QStringLiteral("剪贴"));
    p.Key(Qt::Key_Return);
    QCOMPARE(p.W().Pages().CurrentPageIndex(), unreadable);
    p.Key(Qt::Key_Return);
    QCOMPARE(p.W().Pages().CurrentPageIndex(), 1 - unreadable);

    p.Stop();
    QCOMPARE(ReadBytes(p.DataFile("剪贴板.txt")), bad);
}

void TestPageFileSafety::outsideChange_data()
{
    QTest::addColumn<bool>("unsavedEdits");
    QTest::addColumn<bool>("byRename");    // the tool replaces the file instead of writing into it
    QTest::addColumn<bool>("byWatcher");   // noticed by the watcher; else by the check before the save
    QTest::newRow("no edits: reloaded in place") << false << false << true;
    QTest::newRow("no edits, file replaced: reloaded") << false << true << true;
    QTest::newRow("unsaved edits: both kept") << true << false << true;
    QTest::newRow("unsaved edits, file replaced: both kept") << true << true << true;
    QTest::newRow("unsaved edits, save comes first: both kept") << true << false << false;
}

void TestPageFileSafety::outsideChange()
{
    QFETCH(bool, unsavedEdits);
    QFETCH(bool, byRename);
    QFETCH(bool, byWatcher);
    TProgram p(TProgram::NotStarted);
    p.Start();
    // The tool's write below is whole at once: its file need not be quiet
    // for a while before it is taken.
    p.W().findChild<TOutsideChangeWatcher *>()->SetQuietDelay(0);
    p.Type(QStringLiteral("第一行"));
    p.Key(Qt::Key_Return);
    p.Type(QStringLiteral("第二行"));
    p.W().SaveTimerTimer();
    p.Memo()->SetSel(3, 2);
    if (unsavedEdits) {
        p.Memo()->SetSelStart(p.Memo()->GetTextLen());
        p.Type(QStringLiteral("，我的修改"));
    }
    const QString file = p.Data->GetPageFileName(0);
    const QByteArray outside = PageBytes(0, QStringLiteral("他们的标题"), QStringLiteral("外部的文本\r\n第二行"));
    if (byRename) {
        QVERIFY(WriteBytes(file + ".sync", outside));
        QVERIFY(::rename(QFile::encodeName(file + ".sync").constData(), QFile::encodeName(file).constData()) == 0);
    } else {
        QVERIFY(WriteBytes(file, outside));
    }

    if (!unsavedEdits) {
        QTRY_COMPARE(p.Memo()->Text(), QStringLiteral("外部的文本\r\n第二行"));
        QCOMPARE(p.Tabs(), QStringList{"他们的标题"});
        QVERIFY(!p.Memo()->Modified());
        QCOMPARE(p.Memo()->SelStart(), 3);  // the caret stays where it was
        QCOMPARE(p.Memo()->SelLength(), 2);
        p.W().SaveTimerTimer();
        QCOMPARE(ReadBytes(file), outside);
        // The version the page showed before is one undo away.
        p.Memo()->undo();
        QCOMPARE(p.Memo()->Text(), QStringLiteral("第一行\r\n第二行"));
        QVERIFY(p.Memo()->Modified());
        return;
    }
    if (byWatcher)
        QTRY_COMPARE(p.W().Pages().PageCount(), 2);
    p.W().SaveTimerTimer();
    QCOMPARE(p.W().Pages().PageCount(), 2);
    QCOMPARE(p.Data->GetPageCount(), 2);
    // The program's text stays on its page and in its file.
    QCOMPARE(p.W().Pages().CurrentPageIndex(), 0);
    QCOMPARE(p.Tabs(), (QStringList{"默认页", "他们的标题 (外部修改)"}));
    QCOMPARE(p.Memo()->Text(), QStringLiteral("第一行\r\n第二行，我的修改"));
    QCOMPARE(ReadBytes(file), PageBytes(0, "默认页", QStringLiteral("第一行\r\n第二行，我的修改")));
    // Theirs is the new page, in a file of its own.
    QCOMPARE(ReadBytes(p.Data->GetPageFileName(1)),
             PageBytes(1, QStringLiteral("他们的标题 (外部修改)"), QStringLiteral("外部的文本\r\n第二行")));
    QCOMPARE(p.W().Pages().PageMemo(1)->Text(), QStringLiteral("外部的文本\r\n第二行"));
    // Nothing more happens once both are kept: the program's own writes
    // are no change from outside. The check the file events lead to runs
    // here and now rather than after their delay, which a loaded machine
    // stretches.
    QVERIFY(!p.Data->PageChangedOutside(0));
    QVERIFY(!p.Data->PageChangedOutside(1));
    TOutsideChangeWatcher *watcher = p.W().findChild<TOutsideChangeWatcher *>();
    QVERIFY(watcher);
    watcher->CheckPages();
    p.W().SaveTimerTimer();
    QCOMPARE(p.W().Pages().PageCount(), 2);
    QCOMPARE(p.Tabs(), (QStringList{"默认页", "他们的标题 (外部修改)"}));
    QCOMPARE(p.Memo()->Text(), QStringLiteral("第一行\r\n第二行，我的修改"));
    QCOMPARE(ReadBytes(file), PageBytes(0, "默认页", QStringLiteral("第一行\r\n第二行，我的修改")));
}

void TestPageFileSafety::outsideVersionThatCannotBeReadIsKept()
{
    TProgram p(TProgram::NotStarted);
    p.Start();
    // The write below is whole at once: no need to wait for a quiet file.
    p.W().findChild<TOutsideChangeWatcher *>()->SetQuietDelay(0);
    p.Type("mine");
    const QString file = p.Data->GetPageFileName(0);
    const QByteArray garbage("\xFF\xFE\x00\xDC\x01", 5);
    QVERIFY(WriteBytes(file, garbage));
    p.W().SaveTimerTimer();
    QCOMPARE(p.W().Pages().PageCount(), 2);
    QCOMPARE(ReadBytes(file), PageBytes(0, "默认页", "mine"));
    QCOMPARE(ReadBytes(p.Data->GetPageFileName(1)), garbage);
    p.W().Pages().SelectPage(1);
    QVERIFY(ShownUnreadableView(p));
}

QTEST_MAIN(TestPageFileSafety)
#include "tst_PageFileSafety.moc"
