#include "MainForm.h"
#include "common/NonRoot.h"
#include "common/TestFiles.h"
#include "config/AppConfigMgr.h"
#include "controls/PadMemo.h"
#include "controls/PadTabSet.h"
#include "forms/MessageForm.h"
#include "mainwindow/OutsideChangeWatcher.h"
#include "mainwindow/UnreadablePageView.h"
#include "storage/DataManager.h"
#include "storage/RecycleManager.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

QByteArray PageBytes(int order, const QString &title, const QString &text, bool readOnly = false)
{
    return Utf16LE(QString::number(order) + "\r\n" + title + "\r\n" + (readOnly ? "1" : "0") + "\r\n\r\n" + text);
}

struct TBoxRecord {
    bool Seen = false;
    QString Text;
};

// Answers the next message box with the button, whenever it opens within a
// few seconds (a box shown by the window itself opens only once events run).
std::shared_ptr<TBoxRecord> AnswerBox(TMsgDlgBtn button)
{
    auto record = std::make_shared<TBoxRecord>();
    auto *poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, record, button, tries] {
        auto *box = qobject_cast<TMessageForm *>(QApplication::activeModalWidget());
        if (!box) {
            if (++*tries > 500)
                poll->deleteLater();
            return;
        }
        record->Seen = true;
        record->Text = box->MsgLabel->text();
        for (QPushButton *b : box->Buttons())
            if (b->text() == TMessageForm::ButtonCaption(button))
                b->click();
        if (box->isVisible())
            box->reject();
        poll->stop();
        poll->deleteLater();
    });
    poll->start(10);
    return record;
}

// A program directory with settings, both stores and the main window over it.
class TProgram {
public:
    ~TProgram() { Destroy(); }
    QString DataDir() const { return Dir.filePath(QStringLiteral("Data/")); }
    QString Page(const QString &name) const { return DataDir() + name; }
    void Put(const QString &name, const QByteArray &bytes) const { QVERIFY(WriteBytes(Page(name), bytes)); }

    void Start()
    {
        Config = std::make_unique<TAppConfigMgr>(Dir.filePath(QStringLiteral("Config.ini")));
        AppConfig = Config.get();
        Recycle = std::make_unique<TRecycleManager>(Dir.path());
        Data = std::make_unique<TDataManager>(Recycle.get(), DataDir());
        Form = std::make_unique<TMainForm>(*Data);
        Form->ShowMainForm();
        // A box the window shows at start takes the activation; Activate
        // gives it back before keys are sent.
        QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
    }
    void Stop()
    {
        Form->SaveData();
        Destroy();
    }
    TMainForm &W() const { return *Form; }
    TPadMemo *Memo() const { return Form->GetActiveMemo(); }
    QStringList Tabs() const { return Form->HorzTabSet()->Tabs().Items(); }
    int PageOf(const QString &title) const
    {
        for (int i = 0; i < Form->PageCount(); ++i)
            if (Form->PageTitle(i) == title)
                return i;
        return -1;
    }
    QAction *Action(const char *name) const { return Form->findChild<QAction *>(QString::fromLatin1(name)); }
    void Activate() const
    {
        if (QApplication::activeWindow() != Form.get()) {
            Form->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(Form.get()));
        }
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        Activate();
        QWidget *target = QApplication::focusWidget();
        QTest::keyClick(target ? target : Form.get(), static_cast<Qt::Key>(key), modifiers);
    }
    void Type(const QString &text) const
    {
        Activate();
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget() ? QApplication::focusWidget() : Form.get(),
                                Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    TUnreadablePageView *ShownUnreadableView() const
    {
        for (TUnreadablePageView *view : Form->findChildren<TUnreadablePageView *>())
            if (view->isVisible())
                return view;
        return nullptr;
    }

    QTemporaryDir Dir;
    std::unique_ptr<TAppConfigMgr> Config;
    std::unique_ptr<TRecycleManager> Recycle;
    std::unique_ptr<TDataManager> Data;
    std::unique_ptr<TMainForm> Form;

private:
    void Destroy()
    {
        Form.reset();
        Data.reset();
        Recycle.reset();
        AppConfig = nullptr;
        Config.reset();
    }
};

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
    const QString file = p.Page("a.txt");
    auto startBox = AnswerBox(mbOK);
    p.Start();
    QTRY_VERIFY(startBox->Seen);
    QCOMPARE(startBox->Text, QStringLiteral("读取页面失败：%1 (%2)").arg(reason, file));

    // Shown read-only, named after its file, the error in the page area.
    const int a = p.PageOf("a");
    QVERIFY(a >= 0);
    QVERIFY(p.Tabs().contains("*a"));
    QVERIFY(p.W().PageReadOnly(a));
    p.W().SelectPage(a);
    QVERIFY(!p.Memo());
    QVERIFY(!p.W().GetPageMemo(a));
    TUnreadablePageView *view = p.ShownUnreadableView();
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
    auto no = AnswerBox(mbNo);
    p.Key(Qt::Key_Delete, Qt::AltModifier);
    QTRY_VERIFY(no->Seen);
    QCOMPARE(no->Text, QStringLiteral("确实将页面 “a” 移到回收站吗？"));
    QCOMPARE(p.W().PageCount(), 2);
    QCOMPARE(bytesNow(), bytes);
    auto yes = AnswerBox(mbYes);
    p.Key(Qt::Key_Delete, Qt::AltModifier | Qt::ShiftModifier);
    QTRY_VERIFY(yes->Seen);
    QCOMPARE(yes->Text, QStringLiteral("确实将页面 “a” 移到回收站吗？"));
    QCOMPARE(p.W().PageCount(), 1);
    QCOMPARE(p.Data->GetPageCount(), 1);
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(p.Recycle->Count(), 1);
}

void TestPageFileSafety::unreadablePageIsShownNeverWritten()
{
    JOTTERLY_RUN_AS_NOBODY_WHEN_ROOT("unreadablePageIsShownNeverWritten");
    TProgram p;
    const QByteArray bytes = PageBytes(0, "某人的页面", "68 bytes of someone's page....");
    p.Put("a.txt", bytes);
    p.Put("b.txt", PageBytes(1, "B", "b"));
    QFile::setPermissions(p.Page("a.txt"), QFileDevice::Permissions());
    if (QFile(p.Page("a.txt")).open(QIODevice::ReadOnly))
        QSKIP("this user reads files of mode 000");
    const auto bytesNow = [&p] {
        // Wherever the file is now: in the page directory or in the bin.
        QString path = p.Page("a.txt");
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
    TProgram p;
    const QByteArray bytes = QByteArray("\xFF\xFE" "0\0\r\0\n\0\x00\xD8 \0", 12);
    p.Put("a.txt", bytes);
    p.Put("b.txt", PageBytes(1, "B", "b"));
    const auto bytesNow = [&p] {
        const QString path = p.Page("a.txt");
        return ReadBytes(QFileInfo::exists(path) ? path : p.Dir.filePath("Data.recycle/a.txt"));
    };
    CheckUnreadablePage(p, QStringLiteral("文件内容不是能无损读取的文本，已保持原样"), bytesNow, bytes);
    QCOMPARE(bytesNow(), bytes);

    // Back from the bin it is shown the same way.
    TPageItem item;
    QVERIFY(p.Data->RestorePageFromRecycle(0, item));
    p.W().AddRestoredPage(item);
    QCOMPARE(p.W().PageCount(), 2);
    QCOMPARE(p.W().CurrentPageIndex(), 1);
    QVERIFY(!p.Memo());
    QVERIFY(p.ShownUnreadableView());
    p.Stop();
    QCOMPARE(ReadBytes(item.FileName), bytes);
}

void TestPageFileSafety::pageReadableAgainIsReloaded()
{
    TProgram p;
    p.Put("a.txt", QByteArray("\xFF\xFE\x00\xD8", 4));
    auto box = AnswerBox(mbOK);
    p.Start();
    QTRY_VERIFY(box->Seen);
    QVERIFY(!p.Memo());
    // Mended outside (by the user, or a syncing tool): the page comes back as
    // an editor, by the watcher.
    p.Put("a.txt", PageBytes(0, "修好了", "内容"));
    QTRY_VERIFY(p.Memo());
    QCOMPARE(p.Memo()->Text(), QStringLiteral("内容"));
    QCOMPARE(p.Tabs(), QStringList{"修好了"});
    QVERIFY(!p.Memo()->ReadOnly());
    QVERIFY(!p.ShownUnreadableView());
    p.Memo()->SetSelStart(2);
    p.Type("!");
    p.W().SaveTimerTimer();
    QCOMPARE(ReadBytes(p.Page("a.txt")), PageBytes(0, "修好了", "内容!"));
}

void TestPageFileSafety::foreignTextBecomesEditablePage()
{
    TProgram p;
    p.Put("notes.txt", "hello\nworld\n");
    p.Start();
    QCOMPARE(p.Tabs(), QStringList{"notes"});
    QCOMPARE(p.Memo()->Text(), QStringLiteral("hello\nworld\n").replace("\n", "\r\n"));
    QVERIFY(!p.Memo()->ReadOnly());
    QCOMPARE(ReadBytes(p.Page("notes.txt")), PageBytes(0, "notes", "hello\nworld\n"));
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
    TProgram p;
    p.Start();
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
        QTRY_COMPARE(p.W().PageCount(), 2);
    p.W().SaveTimerTimer();
    QCOMPARE(p.W().PageCount(), 2);
    QCOMPARE(p.Data->GetPageCount(), 2);
    // The program's text stays on its page and in its file.
    QCOMPARE(p.W().CurrentPageIndex(), 0);
    QCOMPARE(p.Tabs(), (QStringList{"默认页", "他们的标题 (外部修改)"}));
    QCOMPARE(p.Memo()->Text(), QStringLiteral("第一行\r\n第二行，我的修改"));
    QCOMPARE(ReadBytes(file), PageBytes(0, "默认页", QStringLiteral("第一行\r\n第二行，我的修改")));
    // Theirs is the new page, in a file of its own.
    QCOMPARE(ReadBytes(p.Data->GetPageFileName(1)),
             PageBytes(1, QStringLiteral("他们的标题 (外部修改)"), QStringLiteral("外部的文本\r\n第二行")));
    QCOMPARE(p.W().GetPageMemo(1)->Text(), QStringLiteral("外部的文本\r\n第二行"));
    // Nothing more happens once both are kept.
    QTest::qWait(500);
    QCOMPARE(p.W().PageCount(), 2);
}

void TestPageFileSafety::outsideVersionThatCannotBeReadIsKept()
{
    TProgram p;
    p.Start();
    p.Type("mine");
    const QString file = p.Data->GetPageFileName(0);
    const QByteArray garbage("\xFF\xFE\x00\xDC\x01", 5);
    QVERIFY(WriteBytes(file, garbage));
    p.W().SaveTimerTimer();
    QCOMPARE(p.W().PageCount(), 2);
    QCOMPARE(ReadBytes(file), PageBytes(0, "默认页", "mine"));
    QCOMPARE(ReadBytes(p.Data->GetPageFileName(1)), garbage);
    p.W().SelectPage(1);
    QVERIFY(p.ShownUnreadableView());
}

QTEST_MAIN(TestPageFileSafety)
#include "tst_PageFileSafety.moc"
