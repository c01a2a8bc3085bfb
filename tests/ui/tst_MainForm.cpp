#include "AppTheme.h"
#include "controls/BusyWork.h"
#include "controls/Layer.h"
#include "controls/SysHotKey.h"
#include "controls/VertTabSetListBox.h"
#include "ui/MainWindowProgram.h"
#include "Exception.h"
#include "mainwindow/ClipboardCollector.h"
#include "forms/FindReplaceForm.h"
#include "mainwindow/FindReplace.h"
#include "mainwindow/LongLinePageView.h"
#include "mainwindow/PageFiles.h"
#include "storage/PageRescue.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QClipboard>
#include <QDesktopServices>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTextBlock>

namespace {

const QString CRLF = QStringLiteral("\r\n");

QStringList TitlesOf(const QList<TDiskPage> &pages)
{
    QStringList titles;
    for (const TDiskPage &p : pages)
        titles << p.Title;
    return titles;
}

} // namespace

// The main window over a real program directory: page commands from the
// keyboard and the menus, and what they leave in the page files.
class TestMainForm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void firstStartHasDefaultPage();
    void createTypeAndAutosave();
    void idleSaveWritesNothing();
    void saveTicksOnlyWhileUnsaved();
    void rename_data();
    void rename();
    void largePageKeepsItsTextWhileItOpens();
    void largeFirstPageFilledOnceWindowIsUp();
    void readOnlyToggle();
    void readOnlyToggleFollowsFailedWrite();
    void settingsReachFirstPage();
    void quickCopyFollowsSettingsLive();
    void moves_data();
    void moves();
    void moveEnabledRules_data();
    void moveEnabledRules();
    void deletePage_data();
    void deletePage();
    void deletingLastPageLeavesDefaultPage();
    void deleteClearsPageHotKey();
    void restartRestoresEverything();
    void helpOpensReadme();
    void calculator_data();
    void calculator();
    void calculatorErrorChangesNothing();
    void calculatorOnReadOnlyPageDoesNothing();
    void textCommandUndoes();
    void textCommandsNeedSelection();
    void editCommandsEnabled_data();
    void editCommandsEnabled();
    void newPageTitle_data();
    void newPageTitle();
    void pageSwitchingKeys_data();
    void pageSwitchingKeys();
    void verticalMode();
    void tabDoubleClick_data();
    void tabDoubleClick();
    void verticalDrag_data();
    void verticalDrag();
    void tabDrag_data();
    void tabDrag();
    void commandKeysNeverType_data();
    void commandKeysNeverType();
    void verticalModeSurvivesRestart();
    void consistencyGuardStopsSaving();
    void lastingSaveErrorWaitsAfterDismissal();
    void longLinePageShownReadOnlyAndKept();
    void longLinePageSplitIntoRows();
    void longLinePageEditedAsIs_data();
    void longLinePageEditedAsIs();
    void longLineViewCommands();
    void unsavedTextRescuedWhenDiskFullAtEnd();
    void failedCreateRollsBack();
    void failedMoveRollsBack();
    void failedDeleteKeepsPage();
    void restoredPageIsAppended();
    void everyKeyBoundOnce();
    void calculatorItemShowsCtrlEnter();
    void tabViewsForScreenReaders_data();
    void tabViewsForScreenReaders();
    void settingsCommandsAroundTheSettingsWindow();
    void confirmedSettingsReachEveryFeature();
    // Last: it leaves a look applied to the application.
    void looks_data();
    void looks();
};

void TestMainForm::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestMainForm::firstStartHasDefaultPage()
{
    TMainWindowProgram p;
    QCOMPARE(p.W().Pages().PageCount(), 1);
    QCOMPARE(p.Tabs(), QStringList{QStringLiteral("默认页")});
    const QList<TDiskPage> disk = p.DiskPages();
    QCOMPARE(disk.size(), 1);
    QCOMPARE(disk[0].Order, 0);
    QCOMPARE(disk[0].Title, QStringLiteral("默认页"));
    QCOMPARE(disk[0].Text, QString());
    QVERIFY(p.Memo()->hasFocus());
}

void TestMainForm::createTypeAndAutosave()
{
    TMainWindowProgram p;
    p.Key(Qt::Key_N, Qt::ControlModifier);
    p.Key(Qt::Key_F4);
    QCOMPARE(p.Tabs(), (QStringList{"默认页", "新建页", "新建页(1)"}));
    QCOMPARE(p.Current(), 2);
    QCOMPARE(TitlesOf(p.DiskPages()), p.Tabs());
    QVERIFY(p.Memo()->hasFocus());

    // Latin keys, Chinese characters one by one, and an input method's
    // commit string all end up in the page.
    QTest::keyClicks(p.Memo(), "abc ");
    p.Type(QStringLiteral("中文笔记"));
    p.Key(Qt::Key_Return);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("输入法"));
    QApplication::sendEvent(p.Memo(), &commit);
    const QString typed = QStringLiteral("abc 中文笔记\r\n输入法");
    QCOMPARE(p.Memo()->Text(), typed);
    QVERIFY(p.Memo()->Modified());
    QCOMPARE(p.DiskPages()[2].Text, QString());  // not written before the tick

    p.W().SaveTimerTimer();
    QCOMPARE(p.DiskPages()[2].Text, typed);
    QCOMPARE(p.DiskPages()[2].Title, QStringLiteral("新建页(1)"));
    QVERIFY(!p.Memo()->Modified());
    // The other pages were not touched.
    QCOMPARE(p.DiskPages()[1].Text, QString());
}

void TestMainForm::idleSaveWritesNothing()
{
    TMainWindowProgram p;
    p.Type(QStringLiteral("第一版"));
    p.W().SaveTimerTimer();
    // A file changed behind the window's back stays as it is while the page
    // has no unsaved edits: a tick without changes writes nothing.
    const QString file = p.Data->GetPageFileName(0);
    const QByteArray outside = Utf16LE(QStringLiteral("0\r\n默认页\r\n0\r\n\r\n外部"));
    QVERIFY(WriteBytes(file, outside));
    p.W().SaveTimerTimer();
    QCOMPARE(ReadBytes(file), outside);
}

// The save ticks from the first edit until everything is written, and
// again and again while writing fails; nothing edited, nothing ticks.
void TestMainForm::saveTicksOnlyWhileUnsaved()
{
    TMainWindowProgram p;
    QVERIFY(!p.W().SaveTimerActive());
    p.Type(QStringLiteral("一"));
    QVERIFY(p.W().SaveTimerActive());
    p.W().SaveTimerTimer();
    QCOMPARE(p.DiskPages()[0].Text, QStringLiteral("一"));
    QVERIFY(!p.W().SaveTimerActive());

    // Edits on two pages: one tick writes both.
    p.Type(QStringLiteral("二"));
    p.AddPage(QStringLiteral("另一页"), QStringLiteral("三"));
    QVERIFY(p.W().SaveTimerActive());
    p.W().SaveTimerTimer();
    QCOMPARE(p.DiskPages()[0].Text, QStringLiteral("一二"));
    QCOMPARE(p.DiskPages()[1].Text, QStringLiteral("三"));
    QVERIFY(!p.W().SaveTimerActive());

    // A failed write keeps it ticking until the write succeeds.
    const QString blocker = p.Data->GetPageFileName(1) + QStringLiteral(".tmp");
    QVERIFY(QDir().mkpath(blocker));
    p.Type(QStringLiteral("四"));
    for (int tick = 0; tick < 3; ++tick) {
        auto box = AnswerMsgBox(mbOK);
        p.W().SaveTimerTimer();
        QApplication::processEvents();
        QVERIFY(p.W().SaveTimerActive());
    }
    QVERIFY(QDir(blocker).removeRecursively());
    p.W().SaveTimerTimer();
    QCOMPARE(p.DiskPages()[1].Text, QStringLiteral("三四"));
    QVERIFY(!p.W().SaveTimerActive());

    // Pages written by another way (hiding the window) leave the tick
    // nothing to do: it stops.
    p.Type(QStringLiteral("五"));
    p.W().HideMainForm();
    QCOMPARE(p.DiskPages()[1].Text, QStringLiteral("三四五"));
    p.W().SaveTimerTimer();
    QVERIFY(!p.W().SaveTimerActive());
}

void TestMainForm::rename_data()
{
    QTest::addColumn<QString>("answer");  // empty: the dialog is cancelled
    QTest::addColumn<QString>("title");
    QTest::newRow("new title") << QStringLiteral("购物清单") << QStringLiteral("购物清单");
    QTest::newRow("same title rewrites it") << QStringLiteral("默认页") << QStringLiteral("默认页");
    QTest::newRow("cancelled") << QString() << QStringLiteral("默认页");
}

void TestMainForm::rename()
{
    QFETCH(QString, answer);
    QFETCH(QString, title);
    TMainWindowProgram p;
    p.Type(QStringLiteral("内容"));
    const QString pageId = p.Data->GetPageId(0);
    auto record = AnswerModal([answer](QWidget *modal) {
        auto *form = qobject_cast<TInputForm *>(modal);
        QVERIFY(form);
        QCOMPARE(form->PromptLabel()->text(), QStringLiteral("标题:"));
        QCOMPARE(form->Edit()->text(), QStringLiteral("默认页"));
        if (answer.isEmpty()) {
            form->CancelButton()->click();
        } else {
            form->Edit()->setText(answer);
            form->OkButton()->click();
        }
    });
    p.Key(Qt::Key_F2);
    QVERIFY(record->Seen);
    QCOMPARE(record->Caption, QStringLiteral("修改页面标题"));
    QCOMPARE(p.Tabs(), QStringList{title});
    QCOMPARE(p.W().Pages().PageTitle(0), title);
    QCOMPARE(p.DiskPages()[0].Title, title);
    QCOMPARE(p.Data->GetPageId(0), pageId);
    // The unsaved text is not lost by the title change.
    p.W().SaveTimerTimer();
    QCOMPARE(p.DiskPages()[0].Text, QStringLiteral("内容"));
}

// A large page opens while the window goes on running its timers; a key
// pressed meanwhile waits until the page is open, and whatever reads the
// page gets its text, not the editor's empty one (a rename at that moment
// once wrote the page empty).
void TestMainForm::largePageKeepsItsTextWhileItOpens()
{
    QString big;
    for (int i = 0; big.size() < TBusyWork::LargeText; ++i)
        big += QStringLiteral("第%1行 the quick brown fox\r\n").arg(i);
    TMainWindowProgram p({{QStringLiteral("小"), QStringLiteral("x")}, {QStringLiteral("大"), big}});
    bool whileOpening = false;
    QString textWhileOpening;
    auto renameBox = AnswerModalOf<TInputForm>([](TInputForm *form) {
        form->Edit()->setText(QStringLiteral("改名"));
        form->OkButton()->click();
    });
    QSignalSpy renames(p.Action("ChgPageTitleAction"), &QAction::triggered);
    QTimer::singleShot(0, [&] {
        whileOpening = !TBusyWork::Idle();
        textWhileOpening = p.W().Pages().PageText(1);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &p.W(), Qt::Key_F2);
    });
    p.W().Pages().SelectPage(1);
    QVERIFY(whileOpening);
    QCOMPARE(textWhileOpening, big);
    QCOMPARE(p.Memo()->Text(), big);
    // The key ran nothing while the page opened; it runs its command once
    // the page is open, and the page keeps its text.
    QCOMPARE(renames.count(), 0);
    QVERIFY(!renameBox->Seen);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(renames.count(), 1);
    QVERIFY(renameBox->Seen);
    QCOMPARE(p.Tabs(), (QStringList{"小", "改名"}));
    QCOMPARE(p.DiskText(1), big);
}

// The window is made without waiting for a large first page, so that it
// shows and answers at once; the page is filled as soon as events run.
void TestMainForm::largeFirstPageFilledOnceWindowIsUp()
{
    QString big;
    for (int i = 0; big.size() < TBusyWork::LargeText; ++i)
        big += QStringLiteral("第%1行 the quick brown fox\r\n").arg(i);
    TMainWindowProgram p({{QStringLiteral("大"), big}}, {}, false);
    QVERIFY(!p.Memo());
    QCOMPARE(p.W().Pages().PageText(0), big);
    p.W().ShowMainForm();
    QTRY_VERIFY(p.Memo());
    QCOMPARE(p.Memo()->Text(), big);
    QVERIFY(!p.Memo()->Modified());
    p.W().SaveTimerTimer();
    QCOMPARE(p.DiskText(0), big);
}

void TestMainForm::readOnlyToggle()
{
    TMainWindowProgram p;
    p.AddPages({QStringLiteral("日记")});
    p.Type(QStringLiteral("原文"));
    QAction *toggle = p.Action("TogglePageReadOnlyAction");
    const QColor editableBase = p.Memo()->palette().color(QPalette::Base);

    toggle->trigger();
    QVERIFY(p.W().Pages().PageReadOnly(1));
    QVERIFY(toggle->isChecked());
    QCOMPARE(p.Tabs(), (QStringList{"默认页", "*日记"}));
    QCOMPARE(p.DiskPages()[1].ReadOnly, true);
    QVERIFY(p.Memo()->palette().color(QPalette::Base) != editableBase);
    QVERIFY(!p.W().Pages().CanEditActivePage());
    // Typing, Return and the calculator leave a read-only page alone.
    p.Memo()->setFocus();
    p.Type(QStringLiteral("改"));
    p.Key(Qt::Key_Return);
    p.Key(Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(p.Memo()->Text(), QStringLiteral("原文"));
    // The text typed before the toggle is written with the flag.
    p.W().SaveTimerTimer();
    QCOMPARE(p.DiskPages()[1].Text, QStringLiteral("原文"));
    QCOMPARE(p.DiskPages()[1].ReadOnly, true);

    toggle->trigger();
    QVERIFY(!p.W().Pages().PageReadOnly(1));
    QVERIFY(!toggle->isChecked());
    QCOMPARE(p.Tabs(), (QStringList{"默认页", "日记"}));
    QCOMPARE(p.DiskPages()[1].ReadOnly, false);
    QCOMPARE(p.Memo()->palette().color(QPalette::Base), editableBase);
    p.Type(QStringLiteral("改"));
    QCOMPARE(p.Memo()->Text(), QStringLiteral("原文改"));
}

void TestMainForm::readOnlyToggleFollowsFailedWrite()
{
    // The flag is kept in the page file; when that write fails the page must
    // stay as the file says, or it would come back editable after a restart.
    TMainWindowProgram p;
    QDir().mkpath(p.Data->GetPageFileName(0) + ".tmp");
    auto box = AnswerMsgBox(mbOK);
    p.Action("TogglePageReadOnlyAction")->trigger();
    QVERIFY(box->Seen);
    QVERIFY(!p.W().Pages().PageReadOnly(0));
    QVERIFY(!p.Memo()->ReadOnly());
    QCOMPARE(p.Tabs(), QStringList{"默认页"});
    QCOMPARE(p.DiskPages()[0].ReadOnly, false);
    QDir(p.Data->GetPageFileName(0) + ".tmp").removeRecursively();
}

void TestMainForm::settingsReachFirstPage()
{
    // The page shown at start gets its editor while the pages load, before
    // the settings are applied; it must follow them all the same.
    TMainWindowProgram p;
    AppConfig->SetShowLineNumbers(true);
    AppConfig->SetWordWrap(false);
    p.Restart();
    QVERIFY(p.Memo()->ShowLineNumbers());
    QVERIFY(!p.Memo()->MemoWordWrap());
    QVERIFY(p.Action("ShowLineNumbersAction")->isChecked());
    QVERIFY(!p.Action("WordWrapAction")->isChecked());
}

void TestMainForm::quickCopyFollowsSettingsLive()
{
    // A mode changed in the settings reaches pages that are already open.
    TMainWindowProgram p;
    p.Type(QStringLiteral("第一行"));
    p.Key(Qt::Key_Return);
    p.Type(QStringLiteral("第二行"));
    QApplication::clipboard()->setText(QStringLiteral("old"));
    AppConfig->SetQuickCopyMode(qcmDisabled);
    p.Key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("old"));
    AppConfig->SetQuickCopyMode(qcmLine);
    p.Key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("第二行"));
}

void TestMainForm::moves_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("order");  // titles after the move, by letter
    QTest::addColumn<int>("newCurrent");
    QTest::newRow("to first") << 2 << int(Qt::Key_Home) << "CABD" << 0;
    QTest::newRow("to last") << 1 << int(Qt::Key_End) << "ACDB" << 3;
    QTest::newRow("left") << 2 << int(Qt::Key_Left) << "ACBD" << 1;
    QTest::newRow("right") << 1 << int(Qt::Key_Right) << "ACBD" << 2;
    QTest::newRow("left on the first page: nothing") << 0 << int(Qt::Key_Left) << "ABCD" << 0;
    QTest::newRow("right on the last page: nothing") << 3 << int(Qt::Key_Right) << "ABCD" << 3;
}

void TestMainForm::moves()
{
    QFETCH(int, current);
    QFETCH(int, key);
    QFETCH(QString, order);
    QFETCH(int, newCurrent);
    TMainWindowProgram p;
    p.Rename(QStringLiteral("A"));
    p.AddPages({"B", "C", "D"});
    for (int i = 0; i < 4; ++i) {
        p.W().Pages().SelectPage(i);
        p.Type(QString(QChar(u'a' + i)));  // each page's text follows it
    }
    p.W().Pages().SelectPage(current);
    p.Memo()->setFocus();

    p.Key(key, Qt::ShiftModifier | Qt::AltModifier);
    QStringList titles;
    for (const QChar c : order)
        titles << QString(c);
    QCOMPARE(p.Tabs(), titles);
    QCOMPARE(p.Current(), newCurrent);
    QCOMPARE(p.W().Pages().TabBar()->TabIndex(), newCurrent);
    QCOMPARE(p.Memo()->Text(), order.at(newCurrent).toLower());
    QCOMPARE(TitlesOf(p.DiskPages()), titles);
    p.W().SaveTimerTimer();
    for (const TDiskPage &page : p.DiskPages())
        QCOMPARE(page.Text, page.Title.toLower());
}

void TestMainForm::moveEnabledRules_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("towardFirst");  // first and previous
    QTest::addColumn<bool>("towardLast");   // last and next
    QTest::newRow("first of three") << 3 << 0 << false << true;
    QTest::newRow("middle") << 3 << 1 << true << true;
    QTest::newRow("last of three") << 3 << 2 << true << false;
    QTest::newRow("only page") << 1 << 0 << false << false;
}

void TestMainForm::moveEnabledRules()
{
    QFETCH(int, pages);
    QFETCH(int, current);
    QFETCH(bool, towardFirst);
    QFETCH(bool, towardLast);
    TMainWindowProgram p;
    for (int i = 1; i < pages; ++i)
        p.Key(Qt::Key_N, Qt::ControlModifier);
    p.W().Pages().SelectPage(current);
    QCOMPARE(p.Action("MoveToFirstPageAction")->isEnabled(), towardFirst);
    QCOMPARE(p.Action("MoveToPrevPageAction")->isEnabled(), towardFirst);
    QCOMPARE(p.Action("MoveToLastPageAction")->isEnabled(), towardLast);
    QCOMPARE(p.Action("MoveToNextPageAction")->isEnabled(), towardLast);
    QVERIFY(p.Action("DeletePageAction")->isEnabled());
    QVERIFY(p.Action("ChgPageTitleAction")->isEnabled());
    QVERIFY(p.Action("NewPageAction")->isEnabled());
}

void TestMainForm::deletePage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<int>("answer");      // button pressed; -1: no question expected
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<bool>("recycled");
    const QString toBin = QStringLiteral("确实将页面 “甲” 移到回收站吗？");
    const QString forGood = QStringLiteral("确实永久删除页面 “甲” 吗？此操作不可恢复。");
    QTest::newRow("Alt+Del: to the bin") << "内容" << false << int(mbYes) << toBin << true << true;
    QTest::newRow("Alt+Del answered No") << "内容" << false << int(mbNo) << toBin << false << false;
    QTest::newRow("Shift+Alt+Del: for good") << "内容" << true << int(mbYes) << forGood << true << false;
    QTest::newRow("Shift+Alt+Del answered No") << "内容" << true << int(mbNo) << forGood << false << false;
    QTest::newRow("empty page: for good, no question") << "" << false << -1 << "" << true << false;
}

void TestMainForm::deletePage()
{
    QFETCH(QString, text);
    QFETCH(bool, shift);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(bool, deleted);
    QFETCH(bool, recycled);
    TMainWindowProgram p;
    p.AddPages({QStringLiteral("甲"), QStringLiteral("乙")});
    p.W().Pages().SelectPage(1);
    p.Memo()->setFocus();
    p.Type(text);  // not saved yet: the delete writes it first

    auto record = AnswerMsgBox(answer < 0 ? mbNo : TMsgDlgBtn(answer));
    p.Key(Qt::Key_Delete, Qt::AltModifier | (shift ? Qt::ShiftModifier : Qt::NoModifier));
    QCOMPARE(record->Seen, answer >= 0);
    QCOMPARE(record->Text, question);

    const QStringList remaining = deleted ? QStringList{"默认页", "乙"} : QStringList{"默认页", "甲", "乙"};
    QCOMPARE(p.Tabs(), remaining);
    QCOMPARE(TitlesOf(p.DiskPages()), remaining);
    QCOMPARE(p.Current(), 1);  // the next page, or the one that stayed
    QCOMPARE(p.W().focusWidget(), p.Memo());
    const QList<TDiskPage> bin = p.RecycledPages();
    QCOMPARE(bin.size(), recycled ? 1 : 0);
    if (recycled) {
        QCOMPARE(bin[0].Title, QStringLiteral("甲"));
        QCOMPARE(bin[0].Text, text);
    }
}

void TestMainForm::deletingLastPageLeavesDefaultPage()
{
    TMainWindowProgram p;
    p.Rename(QStringLiteral("唯一"));
    auto record = AnswerMsgBox(mbYes);
    p.Key(Qt::Key_Delete, Qt::AltModifier);
    QVERIFY(!record->Seen);  // empty: no question
    QCOMPARE(p.Tabs(), QStringList{QStringLiteral("默认页")});
    const QList<TDiskPage> disk = p.DiskPages();
    QCOMPARE(disk.size(), 1);
    QCOMPARE(disk[0].Title, QStringLiteral("默认页"));
    QCOMPARE(p.RecycledPages().size(), 0);
    QVERIFY(p.Memo());
    QVERIFY(p.W().Pages().CanEditActivePage());
}

void TestMainForm::deleteClearsPageHotKey()
{
    TMainWindowProgram p;
    p.AddPages({QStringLiteral("甲")});
    const QString keptId = p.Data->GetPageId(0);
    const QString goneId = p.Data->GetPageId(1);
    AppConfig->SetPageHotKeyId(1, keptId);
    AppConfig->SetPageHotKeyId(2, goneId);
    p.Key(Qt::Key_Delete, Qt::AltModifier);
    QCOMPARE(AppConfig->GetPageHotKeyId(1), keptId);
    QCOMPARE(AppConfig->GetPageHotKeyId(2), QString());
}

void TestMainForm::restartRestoresEverything()
{
    TMainWindowProgram p;
    p.Rename(QStringLiteral("一"));
    p.Type(QStringLiteral("第一页"));
    p.AddPages({QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四")});
    p.Type(QStringLiteral("第四页"));
    p.Key(Qt::Key_Return);
    p.Type(QStringLiteral("第二行"));
    p.W().Pages().SelectPage(1);
    p.Action("TogglePageReadOnlyAction")->trigger();
    p.W().Pages().SelectPage(2);
    p.Memo()->setFocus();
    p.Key(Qt::Key_Home, Qt::ShiftModifier | Qt::AltModifier);  // 三 一 二 四
    p.W().Pages().SelectPage(3);
    p.Memo()->setFocus();
    p.Type(QStringLiteral("续"));  // unsaved until the program ends
    p.W().Pages().SelectPage(2);

    p.Restart();
    const QStringList order{"三", "一", "*二", "四"};
    QCOMPARE(p.Tabs(), order);
    QCOMPARE(p.Current(), 2);
    QCOMPARE(p.W().Pages().TabBar()->TabIndex(), 2);
    QVERIFY(p.Memo()->ReadOnly());
    QVERIFY(p.W().Pages().PageReadOnly(2));
    QVERIFY(!p.W().Pages().PageReadOnly(0));
    QCOMPARE(p.W().Pages().PageMemo(1)->Text(), QStringLiteral("第一页"));
    QCOMPARE(p.W().Pages().PageMemo(3)->Text(), QStringLiteral("第四页\r\n第二行续"));
    QVERIFY(!p.W().Pages().PageMemo(3)->Modified());
    // The settings file carries the current page.
    QVERIFY(QFile(p.Dir.filePath("Config.ini")).exists());
    QCOMPARE(AppConfig->PageIndex(), 2);

    // The files agree with the window.
    const QList<TDiskPage> disk = p.DiskPages();
    QCOMPARE(TitlesOf(disk), (QStringList{"三", "一", "二", "四"}));
    for (int i = 0; i < disk.size(); ++i) {
        QCOMPARE(disk[i].Order, i);
        QCOMPARE(disk[i].ReadOnly, i == 2);
    }
}

// Takes the addresses the program hands to the desktop instead of opening
// them.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Urls;
public slots:
    void Open(const QUrl &url) { Urls << url; }
};

void TestMainForm::helpOpensReadme()
{
    TMainWindowProgram p;
    const QList<QAction *> menus = p.W().menuBar()->actions();
    QVERIFY(!menus.isEmpty());
    QCOMPARE(menus.last()->text(), QStringLiteral("帮助(&H)"));
    QAction *readme = menus.last()->menu()->actions().value(0);
    QVERIFY(readme);
    QCOMPARE(readme->text(), QStringLiteral("软件说明(&R)..."));

    // The build puts the guide beside this test program, as beside the
    // real one.
    TUrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    readme->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.Urls, QList<QUrl>{QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + "/Readme.txt")});
}

void TestMainForm::calculator_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("selected");
    QTest::newRow("plain") << "1+2" << "1+2 = 3" << "";
    QTest::newRow("ends with =") << "1+2=" << "1+2= 3" << "";
    QTest::newRow("continued") << "1+2=3+4" << "1+2=3+4=7" << "";
    QTest::newRow("already computed") << "1+2 = 3" << "1+2 = 3" << "";
    QTest::newRow("inside words: selected") << "文本 123+456=" << "文本 123+456= 579" << "123+456";
    QTest::newRow("times sign inside words: selected") << "鸡蛋 12.5×2" << "鸡蛋 12.5×2 = 25" << "12.5×2";
    QTest::newRow("per cent inside words: selected") << "打折 100*15%" << "打折 100*15% = 15" << "100*15%";
    QTest::newRow("full-width brackets") << "（2+3）*4" << "（2+3）*4 = 20" << "";
}

void TestMainForm::calculator()
{
    QFETCH(QString, line);
    QFETCH(QString, result);
    QFETCH(QString, selected);
    TMainWindowProgram p;
    p.Memo()->SetMemoSelText(QStringLiteral("上一行\r\n") + line, true);
    p.Key(Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(p.Memo()->Text(), QStringLiteral("上一行\r\n") + result);
    QCOMPARE(p.Memo()->SelText(), selected);
    p.W().SaveTimerTimer();
    QCOMPARE(p.DiskPages()[0].Text, QStringLiteral("上一行\r\n") + result);

    // The context menu's item does the same on a fresh line.
    p.Memo()->SetSelStart(p.Memo()->GetTextLen());
    p.Memo()->SetMemoSelText(CRLF + "2*3", true);
    p.Action("MemoPopCalcItem")->trigger();
    QVERIFY(p.Memo()->Text().endsWith(QStringLiteral("\r\n2*3 = 6")));
}

void TestMainForm::calculatorErrorChangesNothing()
{
    TMainWindowProgram p;
    p.Type(QStringLiteral("1/0"));
    auto record = AnswerMsgBox(mbOK);
    p.Key(Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(record->Seen);
    QCOMPARE(record->Text, QStringLiteral("表达式错误: 除数不能为零。"));
    QCOMPARE(p.Memo()->Text(), QStringLiteral("1/0"));
}

void TestMainForm::calculatorOnReadOnlyPageDoesNothing()
{
    TMainWindowProgram p;
    p.Type(QStringLiteral("1+2"));
    p.Action("TogglePageReadOnlyAction")->trigger();
    p.Memo()->setFocus();
    p.Key(Qt::Key_Return, Qt::ControlModifier);
    p.Action("MemoPopCalcItem")->trigger();
    QCOMPARE(p.Memo()->Text(), QStringLiteral("1+2"));
}

void TestMainForm::textCommandUndoes()
{
    TMainWindowProgram p;
    p.Type(QStringLiteral("前 abc 后"));
    p.Memo()->SetSel(2, 3);
    p.W().SaveTimerTimer();
    QAction *upper = p.Action("TextProcessAction0");
    QVERIFY(upper->isEnabled());
    upper->trigger();
    QCOMPARE(p.Memo()->Text(), QStringLiteral("前 ABC 后"));
    QCOMPARE(p.Memo()->SelText(), QStringLiteral("ABC"));
    p.W().SaveTimerTimer();
    QCOMPARE(p.DiskPages()[0].Text, QStringLiteral("前 ABC 后"));

    p.Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(p.Memo()->Text(), QStringLiteral("前 abc 后"));
    p.W().SaveTimerTimer();
    QCOMPARE(p.DiskPages()[0].Text, QStringLiteral("前 abc 后"));

    // An appending command leaves the selection above the arrow and selects
    // what it added.
    p.Memo()->SetSel(2, 3);
    p.Action("TextProcessAction18")->trigger();
    const QString md5 = QStringLiteral("900150983cd24fb0d6963f7d28e17f72");
    QCOMPARE(p.Memo()->Text(), QStringLiteral("前 abc\r\n→\r\n") + md5 + QStringLiteral(" 后"));
    QCOMPARE(p.Memo()->SelText(), QStringLiteral("\r\n→\r\n") + md5);
    p.Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(p.Memo()->Text(), QStringLiteral("前 abc 后"));
}

void TestMainForm::textCommandsNeedSelection()
{
    TMainWindowProgram p;
    p.Type(QStringLiteral("abc"));
    QAction *upper = p.Action("TextProcessAction0");
    // Both menus show the tip that says why a command is greyed out.
    const QObjectList menus = upper->associatedObjects();
    QCOMPARE(menus.size(), 2);
    for (QObject *menu : menus)
        QVERIFY(qobject_cast<QMenu *>(menu) && qobject_cast<QMenu *>(menu)->toolTipsVisible());
    QVERIFY(!upper->isEnabled());
    QCOMPARE(upper->toolTip(), QStringLiteral("请先选中要处理的文本。"));
    upper->trigger();
    QCOMPARE(p.Memo()->Text(), QStringLiteral("abc"));
    p.Memo()->SetSel(0, 3);
    QVERIFY(upper->isEnabled());
    // An available command has no tip of its own (its caption, as for any action).
    QCOMPARE(upper->toolTip(), QAction(upper->text()).toolTip());
    p.Action("TogglePageReadOnlyAction")->trigger();
    QVERIFY(!upper->isEnabled());
    QCOMPARE(upper->toolTip(), QStringLiteral("页面是只读的，不能修改。"));
    upper->trigger();
    QCOMPARE(p.Memo()->Text(), QStringLiteral("abc"));
}

void TestMainForm::editCommandsEnabled_data()
{
    QTest::addColumn<QString>("text");  // typed into the page
    QTest::addColumn<bool>("select");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("clipText");
    QTest::addColumn<int>("quickCopy");
    QTest::addColumn<QString>("enabled");  // U C X P A: undo, copy, cut, paste, select all
    QTest::newRow("typed, selection, clipboard text") << "abc" << true << false << true << int(qcmDisabled) << "UCXPA";
    QTest::newRow("typed, no selection") << "abc" << false << false << false << int(qcmDisabled) << "U---A";
    QTest::newRow("no selection, quick copy of the line") << "abc" << false << false << false << int(qcmLine)
                                                          << "UC--A";
    QTest::newRow("no selection, quick copy of the selection") << "abc" << false << false << false
                                                               << int(qcmSelection) << "U---A";
    QTest::newRow("read-only with selection") << "abc" << true << true << true << int(qcmDisabled) << "-C--A";
    QTest::newRow("empty page, clipboard text") << "" << false << false << true << int(qcmDisabled) << "---P-";
}

void TestMainForm::editCommandsEnabled()
{
    QFETCH(QString, text);
    QFETCH(bool, select);
    QFETCH(bool, readOnly);
    QFETCH(bool, clipText);
    QFETCH(int, quickCopy);
    QFETCH(QString, enabled);
    TMainWindowProgram p;
    AppConfig->SetQuickCopyMode(TQuickCopyMode(quickCopy));
    p.Type(text);
    if (select)
        p.Memo()->SetSel(0, 2);
    if (readOnly)
        p.Action("TogglePageReadOnlyAction")->trigger();
    if (clipText)
        QApplication::clipboard()->setText(QStringLiteral("粘贴"));
    else
        QApplication::clipboard()->clear();
    // The Edit menu brings its commands up to date when it opens.
    QMenu *edit = nullptr;
    for (QAction *menuAction : p.W().menuBar()->actions())
        if (menuAction->text() == QStringLiteral("编辑(&E)"))
            edit = menuAction->menu();
    QVERIFY(edit);
    emit edit->aboutToShow();
    QString state;
    const std::pair<const char *, QChar> commands[] = {
        {"UndoAction", u'U'}, {"CopyAction", u'C'}, {"CutAction", u'X'}, {"PasteAction", u'P'}, {"SelectAllAction", u'A'}};
    for (const auto &[name, letter] : commands)
        state += p.Action(name)->isEnabled() ? letter : QChar(u'-');
    QCOMPARE(state, enabled);
}

void TestMainForm::newPageTitle_data()
{
    QTest::addColumn<QStringList>("titles");  // renamed pages besides the first
    QTest::addColumn<QString>("expected");
    QTest::newRow("free") << QStringList{} << "新建页";
    QTest::newRow("base taken") << QStringList{"新建页"} << "新建页(1)";
    QTest::newRow("base and (1) taken") << QStringList{"新建页", "新建页(1)"} << "新建页(2)";
    QTest::newRow("only (1) taken") << QStringList{"新建页(1)"} << "新建页";
    QTest::newRow("a near title is no clash") << QStringList{"新建页 ", "新建頁"} << "新建页";
    QTest::newRow("gap is filled") << QStringList{"新建页", "新建页(2)"} << "新建页(1)";
}

void TestMainForm::newPageTitle()
{
    QFETCH(QStringList, titles);
    QFETCH(QString, expected);
    TMainWindowProgram p;
    for (const QString &title : titles) {
        p.Key(Qt::Key_N, Qt::ControlModifier);
        p.Rename(title);
    }
    QCOMPARE(p.W().Pages().MakeNewPageTitle(), expected);
    p.Key(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(p.Tabs().last(), expected);
    QCOMPARE(p.DiskPages().last().Title, expected);
}

void TestMainForm::pageSwitchingKeys_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("expected");
    const int ctrl = Qt::ControlModifier;
    const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const int alt = Qt::AltModifier;
    QTest::newRow("Ctrl+Tab: next") << 0 << int(Qt::Key_Tab) << ctrl << 1;
    QTest::newRow("Ctrl+Tab on the last: first") << 2 << int(Qt::Key_Tab) << ctrl << 0;
    // Sent as X11 delivers Ctrl+Shift+Tab: the Backtab key with Shift held.
    QTest::newRow("Ctrl+Shift+Tab: previous") << 2 << int(Qt::Key_Backtab) << ctrlShift << 1;
    QTest::newRow("Ctrl+Shift+Tab on the first: last") << 0 << int(Qt::Key_Backtab) << ctrlShift << 2;
    QTest::newRow("Alt+1") << 2 << int(Qt::Key_1) << alt << 0;
    QTest::newRow("Alt+3") << 0 << int(Qt::Key_3) << alt << 2;
    QTest::newRow("Alt+4 without a fourth tab") << 1 << int(Qt::Key_4) << alt << 1;
    QTest::newRow("Alt+0 without a tenth tab") << 1 << int(Qt::Key_0) << alt << 1;
    QTest::newRow("Alt+Home") << 2 << int(Qt::Key_Home) << alt << 0;
    QTest::newRow("Alt+End") << 0 << int(Qt::Key_End) << alt << 2;
    QTest::newRow("Alt+Left on the first: last") << 0 << int(Qt::Key_Left) << alt << 2;
    QTest::newRow("Alt+Right on the last: first") << 2 << int(Qt::Key_Right) << alt << 0;
}

void TestMainForm::pageSwitchingKeys()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, expected);
    TMainWindowProgram p;
    p.AddPages({"B", "C"});
    p.W().Pages().SelectPage(start);
    p.Memo()->setFocus();
    const QString before = p.Memo()->Text();
    p.Key(key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(p.Current(), expected);
    QCOMPARE(p.W().Pages().TabBar()->TabIndex(), expected);
    QCOMPARE(p.W().Pages().PageMemo(start)->Text(), before);  // no tab character typed
    QVERIFY(p.Memo()->isVisible());
    QVERIFY(p.Memo()->hasFocus());
}

void TestMainForm::verticalMode()
{
    TMainWindowProgram p;
    p.AddPages({QStringLiteral("甲"), QStringLiteral("乙")});
    p.W().Pages().SelectPage(1);
    p.Action("TogglePageReadOnlyAction")->trigger();
    TVertTabSetListBox *list = p.W().Pages().VertTabList();
    QVERIFY(!p.W().Pages().VertTabPanel()->isVisible());

    p.Key(Qt::Key_F10);
    QVERIFY(p.W().Pages().VertTabPanel()->isVisible());
    QVERIFY(!p.W().Pages().TabBar()->isVisible());
    QCOMPARE(list->Items(), (QStringList{"默认页", "*甲", "乙"}));
    QCOMPARE(list->ItemIndex(), 1);
    QCOMPARE(AppConfig->TabBarDisplayMode(), tbdVertical);
    QCOMPARE(p.Action("MoveToFirstPageAction")->text(), QStringLiteral("移至最顶部(&F)"));
    QCOMPARE(p.Action("MoveToNextPageAction")->text(), QStringLiteral("向下移动(&D)"));
    QVERIFY(p.W().findChild<QAction *>("VertModeItem")->isChecked());

    // The list follows the page commands.
    p.Key(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(list->ItemIndex(), 2);
    p.Action("MoveToPrevPageAction")->trigger();
    QCOMPARE(list->Items(), (QStringList{"默认页", "乙", "*甲"}));
    QCOMPARE(list->ItemIndex(), 1);
    // Choosing a row selects its page.
    list->setCurrentRow(2);
    QCOMPARE(p.Current(), 2);
    QCOMPARE(p.W().Pages().TabBar()->TabIndex(), 2);

    const int width = p.W().Pages().VertTabPanel()->width();
    p.Key(Qt::Key_F10);
    QVERIFY(!p.W().Pages().VertTabPanel()->isVisible());
    QVERIFY(p.W().Pages().TabBar()->isVisible());
    QCOMPARE(AppConfig->TabBarDisplayMode(), tbdHorizontal);
    QCOMPARE(AppConfig->VertTabBarWidth(), width);
    QCOMPARE(p.Action("MoveToFirstPageAction")->text(), QStringLiteral("移至最左侧(&F)"));
    QCOMPARE(p.Tabs(), (QStringList{"默认页", "乙", "*甲"}));
}

void TestMainForm::tabDoubleClick_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<bool>("onTab");  // or the empty part of the view
    QTest::addColumn<int>("setting");
    QTest::addColumn<QString>("outcome");  // new page, rename dialog, delete question or nothing
    QTest::newRow("bar, empty part: new page") << false << false << int(dctChgPageTitle) << "new";
    QTest::newRow("bar, tab, rename setting") << false << true << int(dctChgPageTitle) << "rename";
    QTest::newRow("bar, tab, delete setting") << false << true << int(dctDeletePage) << "delete";
    QTest::newRow("bar, tab, no action") << false << true << int(dctNoAction) << "none";
    QTest::newRow("list, row, rename setting") << true << true << int(dctChgPageTitle) << "rename";
    QTest::newRow("list, row, delete setting") << true << true << int(dctDeletePage) << "delete";
    QTest::newRow("list, below the last row: nothing") << true << false << int(dctChgPageTitle) << "none";
}

void TestMainForm::tabDoubleClick()
{
    QFETCH(bool, vertical);
    QFETCH(bool, onTab);
    QFETCH(int, setting);
    QFETCH(QString, outcome);
    TMainWindowProgram p;
    AppConfig->SetDblClickTitleActionType(TDblClickTitleActionType(setting));
    p.AddPages({QStringLiteral("甲"), QStringLiteral("乙")});
    p.W().Pages().SelectPage(1);
    p.Type(QStringLiteral("内容"));
    p.W().Pages().SelectPage(2);
    if (vertical)
        p.Key(Qt::Key_F10);
    QApplication::processEvents();  // lay out the view just shown

    QWidget *target;
    QPoint pos;
    if (vertical) {
        TVertTabSetListBox *list = p.W().Pages().VertTabList();
        target = list->viewport();
        const QRect last = list->visualItemRect(list->item(2));
        pos = onTab ? list->visualItemRect(list->item(1)).center() : QPoint(last.center().x(), last.bottom() + 20);
        QVERIFY(target->rect().contains(pos));
    } else {
        TPadTabSet *bar = p.W().Pages().TabBar();
        target = bar;
        const QRect last = bar->ItemRect(2);
        pos = onTab ? bar->ItemRect(1).center() : QPoint(last.right() + 30, last.center().y());
        QCOMPARE(bar->ItemAtPos(pos), onTab ? 1 : -1);
    }
    QCursor::setPos(target->mapToGlobal(pos));
    auto record = AnswerModal([](QWidget *modal) {
        if (auto *form = qobject_cast<TInputForm *>(modal))
            form->CancelButton()->click();
        else
            QVERIFY(PressButton(modal, mbNo));
    });
    // A user's double-click: a click, then the second press as a
    // double-click, then its release.
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, pos);

    const QStringList before{"默认页", "甲", "乙"};
    if (outcome == QLatin1String("new")) {
        QVERIFY(!record->Seen);
        QCOMPARE(p.Tabs(), before + QStringList{"新建页"});
        QCOMPARE(p.Current(), 3);
    } else if (outcome == QLatin1String("rename")) {
        QVERIFY(record->Seen);
        QCOMPARE(record->Caption, QStringLiteral("修改页面标题"));
    } else if (outcome == QLatin1String("delete")) {
        QVERIFY(record->Seen);
        QCOMPARE(record->Text, QStringLiteral("确实将页面 “甲” 移到回收站吗？"));
    } else {
        QVERIFY(!record->Seen);
    }
    if (outcome != QLatin1String("new")) {
        QCOMPARE(p.Tabs(), before);
        QCOMPARE(p.Current(), onTab ? 1 : 2);
    }
    QCOMPARE(TitlesOf(p.DiskPages()), p.Tabs());
    if (vertical)
        QCOMPARE(p.W().Pages().VertTabList()->ItemIndex(), p.Current());
}

void TestMainForm::verticalDrag_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");  // 3: below the last row
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("fromCurrent");  // the dragged row is the current page's
    QTest::newRow("down to the last row") << 0 << 2 << "BCA" << false;
    QTest::newRow("below the last row: last") << 0 << 3 << "BCA" << false;
    QTest::newRow("up to the first row") << 2 << 0 << "CAB" << false;
    QTest::newRow("one row down") << 1 << 2 << "ACB" << false;
    QTest::newRow("current row down to the last row") << 0 << 2 << "BCA" << true;
    QTest::newRow("current row below the last row") << 0 << 3 << "BCA" << true;
    QTest::newRow("current row up to the first row") << 2 << 0 << "CAB" << true;
}

void TestMainForm::verticalDrag()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, order);
    QFETCH(bool, fromCurrent);
    TMainWindowProgram p;
    p.Rename(QStringLiteral("A"));
    p.AddPages({"B", "C"});
    for (int i = 0; i < 3; ++i) {
        p.W().Pages().SelectPage(i);
        p.Type(QString(QChar(u'a' + i)));
    }
    p.W().Pages().SelectPage(fromCurrent ? from : (from + 1) % 3);
    p.Key(Qt::Key_F10);
    QApplication::processEvents();
    TVertTabSetListBox *list = p.W().Pages().VertTabList();
    QWidget *viewport = list->viewport();
    const auto rowCenter = [list](int row) {
        if (row < list->count())
            return list->visualItemRect(list->item(row)).center();
        const QRect last = list->visualItemRect(list->item(list->count() - 1));
        return QPoint(last.center().x(), last.bottom() + 20);
    };

    const QPoint start = rowCenter(from);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, start);
    QCOMPARE(p.Current(), from);
    // The pointer travels row by row; the page follows it at once.
    const int step = to > from ? 1 : -1;
    for (int row = from + step; row != to + step; row += step)
        QTest::mouseMove(viewport, rowCenter(row));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, rowCenter(to));

    QStringList titles;
    for (const QChar c : order)
        titles << QString(c);
    const int landed = titles.indexOf(QString(QChar(u'A' + from)));
    QCOMPARE(p.Tabs(), titles);
    QCOMPARE(list->Items(), titles);
    QCOMPARE(p.Current(), landed);
    QCOMPARE(list->ItemIndex(), landed);
    // The row stays marked as the current page.
    QCOMPARE(list->selectedItems(), QList<QListWidgetItem *>{list->item(landed)});
    QCOMPARE(TitlesOf(p.DiskPages()), titles);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(p.W().Pages().PageMemo(i)->Text(), titles.at(i).toLower());
}

void TestMainForm::tabDrag_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("order");
    QTest::newRow("fifth tab left past four") << 4 << 0 << "戊甲乙丙丁己";
    QTest::newRow("first tab right to the end") << 0 << 5 << "乙丙丁戊己甲";
    QTest::newRow("second tab right past three") << 1 << 4 << "甲丙丁戊乙己";
}

// A tab dragged along the bar follows the pointer across every tab it
// passes, as the pages behind it do.
void TestMainForm::tabDrag()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, order);
    const QString titles = QStringLiteral("甲乙丙丁戊己");
    QList<TTestPage> pages;
    for (const QChar c : titles)
        pages << TTestPage{QString(c), QString(c)};
    TMainWindowProgram p(pages);
    TPadTabSet *bar = p.W().Pages().TabBar();
    QCOMPARE(bar->VisibleTabCount(), 6);

    const QPoint start = bar->ItemRect(from).center();
    const QPoint end = bar->ItemRect(to).center();
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, start);
    QCOMPARE(p.Current(), from);
    // A few pixels at a time, as a hand moves the mouse.
    const int step = end.x() > start.x() ? 3 : -3;
    for (int x = start.x() + step; step > 0 ? x <= end.x() : x >= end.x(); x += step)
        QTest::mouseMove(bar, QPoint(x, start.y()));
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, end);

    QStringList expected;
    for (const QChar c : order)
        expected << QString(c);
    QCOMPARE(p.Tabs(), expected);
    QCOMPARE(bar->TabIndex(), to);
    QCOMPARE(p.Current(), to);
    QCOMPARE(p.Memo()->Text(), QString(titles.at(from)));
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(p.W().Pages().PageMemo(i)->Text(), expected.at(i));
    QCOMPARE(TitlesOf(p.DiskPages()), expected);
    QCOMPARE(p.W().Pages().VertTabList()->Items(), expected);
    QCOMPARE(p.W().Pages().VertTabList()->ItemIndex(), to);
    // The commands know where the page is now.
    QCOMPARE(p.Action("MoveToFirstPageAction")->isEnabled(), to > 0);
    QCOMPARE(p.Action("MoveToLastPageAction")->isEnabled(), to < expected.size() - 1);
}

void TestMainForm::commandKeysNeverType_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");  // as the keyboard reports it
    QTest::addColumn<QString>("typed");
    const int alt = Qt::AltModifier;
    QTest::newRow("a letter alone types") << int(Qt::Key_Q) << int(Qt::NoModifier) << "q" << "q";
    QTest::newRow("Shift types the capital") << int(Qt::Key_Q) << int(Qt::ShiftModifier) << "Q" << "Q";
    QTest::newRow("Alt+Q, no menu behind it") << int(Qt::Key_Q) << alt << "q" << "";
    QTest::newRow("Alt+Z, the hotkey changed away") << int(Qt::Key_Z) << alt << "z" << "";
    QTest::newRow("Alt+Shift+Q") << int(Qt::Key_Q) << int(alt | Qt::ShiftModifier) << "Q" << "";
    QTest::newRow("Alt+a digit with no tab behind it") << int(Qt::Key_8) << alt << "8" << "";
    QTest::newRow("Alt+a sign") << int(Qt::Key_Semicolon) << alt << ";" << "";
    QTest::newRow("Super+Q") << int(Qt::Key_Q) << int(Qt::MetaModifier) << "q" << "";
    QTest::newRow("Super+Shift+Q") << int(Qt::Key_Q) << int(Qt::MetaModifier | Qt::ShiftModifier) << "Q" << "";
    QTest::newRow("AltGr types its character")
        << int(Qt::Key_At) << int(Qt::GroupSwitchModifier) << "@" << "@";
    QTest::newRow("AltGr sent as Ctrl+Alt types its character")
        << int(Qt::Key_E) << int(Qt::ControlModifier | Qt::AltModifier) << "€" << "€";
}

// Keys with Alt or Super held are commands: where none is bound, the key
// types nothing, in the page and in the program's text fields alike.
void TestMainForm::commandKeysNeverType()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(QString, typed);
    TMainWindowProgram p;
    const auto press = [&] {
        p.Activate();
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key(key), text,
                            Qt::KeyboardModifiers(modifiers));
    };
    QVERIFY(p.Memo()->hasFocus());
    press();
    QCOMPARE(p.Memo()->Text(), typed);

    p.Key(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(field);
    press();
    QCOMPARE(field->text(), typed);
}

void TestMainForm::verticalModeSurvivesRestart()
{
    TMainWindowProgram p;
    p.AddPages({QStringLiteral("甲"), QStringLiteral("乙")});
    p.W().Pages().SelectPage(1);
    p.Key(Qt::Key_F10);
    QApplication::processEvents();
    auto *splitter = qobject_cast<QSplitter *>(p.W().Pages().VertTabPanel()->parentWidget());
    QVERIFY(splitter);
    const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
    splitter->setSizes({180, total - 180});
    QCOMPARE(p.W().Pages().VertTabPanel()->width(), 180);

    p.Restart();
    QApplication::processEvents();
    QCOMPARE(AppConfig->TabBarDisplayMode(), tbdVertical);
    QCOMPARE(AppConfig->VertTabBarWidth(), 180);
    QVERIFY(p.W().Pages().VertTabPanel()->isVisible());
    QVERIFY(!p.W().Pages().TabBar()->isVisible());
    QCOMPARE(p.W().Pages().VertTabPanel()->width(), 180);
    QCOMPARE(p.W().Pages().VertTabList()->Items(), (QStringList{"默认页", "甲", "乙"}));
    QCOMPARE(p.W().Pages().VertTabList()->ItemIndex(), 1);
    QCOMPARE(p.Current(), 1);
}

void TestMainForm::consistencyGuardStopsSaving()
{
    TMainWindowProgram p;
    p.Type(QStringLiteral("不会写入"));
    p.Data->AddPage(QStringLiteral("外来页"));  // the store now has a page the window lacks
    auto record = AnswerMsgBox(mbOK);
    p.W().SaveTimerTimer();
    QVERIFY(record->Seen);
    QCOMPARE(record->Text, QStringLiteral("自动保存失败：页面数量与数据文件不一致，已停止保存。"));
    QCOMPARE(p.DiskPages()[0].Text, QString());
    QVERIFY(p.Memo()->Modified());
    // Each tick tries again, without the box for a while.
    record = AnswerMsgBox(mbOK);
    p.W().SaveTimerTimer();
    QApplication::processEvents();
    QVERIFY(!record->Seen);
    QCOMPARE(p.DiskPages()[0].Text, QString());
}

void TestMainForm::longLinePageShownReadOnlyAndKept()
{
    // A line far longer than the editor can lay out at typing speed: the
    // page shows in rows, read-only, and its text stays what it was.
    QString longLine;
    for (int i = 0; i < 25000; ++i)
        longLine += QChar(u'a' + i % 26);
    const QString text = QStringLiteral("前言\r\n") + longLine + QStringLiteral("\r\n后记");
    TMainWindowProgram p({{QStringLiteral("长行"), text}});
    const QByteArray file = ReadBytes(p.Data->GetPageFileName(0));
    QVERIFY(!p.Memo());
    TLongLinePageView *view = TLongLinePageView::Of(p.W().Pages().PageLayer(0));
    QVERIFY(view);
    QVERIFY(view->isVisible());
    QPlainTextEdit *viewer = view->Viewer();
    QVERIFY(viewer->isReadOnly());
    QCOMPARE(viewer->document()->blockCount(), 1 + 25 + 1);
    QCOMPARE(p.W().Pages().PageText(0), text);

    // Copies give the page's text, without the cuts between the rows.
    QTextCursor across(viewer->document());
    const int rowStart = viewer->document()->findBlockByNumber(1).position();
    across.setPosition(rowStart + 990);
    across.setPosition(viewer->document()->findBlockByNumber(2).position() + 10, QTextCursor::KeepAnchor);
    viewer->setTextCursor(across);
    QCOMPARE(view->SelectedText(), longLine.mid(990, 20));
    viewer->selectAll();
    viewer->copy();
    QCOMPARE(QApplication::clipboard()->text(), text);

    // Keys change nothing; nothing is written, not even at the end.
    viewer->setFocus();
    p.Type(QStringLiteral("abc"));
    p.Key(Qt::Key_Delete);
    p.W().SaveTimerTimer();
    QCOMPARE(p.W().Pages().PageText(0), text);
    p.Restart();
    QCOMPARE(ReadBytes(p.Data->GetPageFileName(0)), file);
    QVERIFY(TLongLinePageView::Of(p.W().Pages().PageLayer(0)));

    // Such a page is deleted as any page with text is: into the recycle bin.
    auto box = AnswerMsgBox(mbYes);
    p.Action("DeletePageAction")->trigger();
    QVERIFY(box->Seen);
    QCOMPARE(p.RecycledPages().size(), 1);
    QCOMPARE(p.RecycledPages()[0].Text, text);
}

namespace {

// 25,000 characters in one line, a surrogate pair across the 1,000th: "前言",
// the line, "后记".
QString LongLine()
{
    QString line(999, QLatin1Char('a'));
    line += QString::fromUcs4(U"\U0001F600");
    while (line.size() < 25000)
        line += QChar(char16_t(u'a' + line.size() % 26));
    return line;
}

const QString LongLineText = QStringLiteral("前言\r\n") + LongLine() + QStringLiteral("\r\n后记");

} // namespace

// Splitting the long lines is an edit like any: the page becomes an
// ordinary editable page, every character stays (only line breaks come in,
// never inside a character), it is written, and undo takes it back whole.
void TestMainForm::longLinePageSplitIntoRows()
{
    TMainWindowProgram p({{QStringLiteral("长行"), LongLineText}});
    TLongLinePageView *view = TLongLinePageView::Of(p.W().Pages().PageLayer(0));
    QVERIFY(view);
    view->SplitButton()->click();
    QVERIFY(!TLongLinePageView::Of(p.W().Pages().PageLayer(0)));
    TPadMemo *memo = p.Memo();
    QVERIFY(memo);
    QVERIFY(!memo->ReadOnly());
    QVERIFY(memo->isVisible());
    // Rows of 1,000 characters; the first ends before the pair.
    const QString line = LongLine();
    QStringList rows{line.left(999)};
    for (qsizetype at = 999; at < line.size(); at += 1000)
        rows << line.mid(at, 1000);
    const QString split = QStringLiteral("前言\r\n") + rows.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n后记");
    QCOMPARE(memo->Text(), split);
    QVERIFY(memo->Modified());
    p.W().SaveTimerTimer();
    QCOMPARE(p.DiskText(0), split);

    // Typing works now.
    p.Key(Qt::Key_End, Qt::ControlModifier);
    p.Type(QStringLiteral("！"));
    QCOMPARE(memo->Text(), split + QStringLiteral("！"));
    memo->undo();
    memo->undo();
    QCOMPARE(memo->Text(), LongLineText);
    p.W().SaveTimerTimer();
    QCOMPARE(p.DiskText(0), LongLineText);
    memo->redo();
    p.W().SaveTimerTimer();
    QCOMPARE(p.DiskText(0), split);

    // After a restart the page opens in the editor.
    p.Restart();
    QVERIFY(p.Memo());
    QCOMPARE(p.Memo()->Text(), split);
}

void TestMainForm::longLinePageEditedAsIs_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("editor");
    QTest::newRow("warned, and the user goes on") << int(mbYes) << true;
    QTest::newRow("warned, and the user stops") << int(mbNo) << false;
}

// Editing the page as it is warns that it is slow; the page then keeps its
// text, unchanged and unwritten, in an editor.
void TestMainForm::longLinePageEditedAsIs()
{
    QFETCH(int, answer);
    QFETCH(bool, editor);
    TMainWindowProgram p({{QStringLiteral("长行"), LongLineText}});
    const QByteArray file = ReadBytes(p.Data->GetPageFileName(0));
    TLongLinePageView *view = TLongLinePageView::Of(p.W().Pages().PageLayer(0));
    QVERIFY(view);
    auto box = AnswerMsgBox(TMsgDlgBtn(answer));
    view->EditAsIsButton()->click();
    QVERIFY(box->Seen);
    QVERIFY2(box->Text.contains(QStringLiteral("很慢")), qPrintable(box->Text));
    QCOMPARE(p.Memo() != nullptr, editor);
    QCOMPARE(TLongLinePageView::Of(p.W().Pages().PageLayer(0)) == nullptr, editor);
    QCOMPARE(p.W().Pages().PageText(0), LongLineText);
    if (editor) {
        QVERIFY(!p.Memo()->ReadOnly());
        QVERIFY(!p.Memo()->Modified());
        p.Key(Qt::Key_Home, Qt::ControlModifier);
        p.Key(Qt::Key_Delete);
        QCOMPARE(p.Memo()->Text(), LongLineText.mid(1));
    }
    p.W().SaveTimerTimer();
    QCOMPARE(p.DiskText(0), editor ? LongLineText.mid(1) : LongLineText);
    if (!editor)
        QCOMPARE(ReadBytes(p.Data->GetPageFileName(0)), file);
}

// What the window offers on a page in the long-line view: typing says why
// nothing happens, find reaches across the rows, copy, select all and
// saving to a file work, and the read-only flag can be taken off again.
void TestMainForm::longLineViewCommands()
{
    TMainWindowProgram p({{QStringLiteral("长行"), LongLineText}});
    TLongLinePageView *view = TLongLinePageView::Of(p.W().Pages().PageLayer(0));
    QVERIFY(view);
    QPlainTextEdit *viewer = view->Viewer();
    viewer->setFocus();
    QVERIFY(!view->TypingHint()->isVisible());
    p.Type(QStringLiteral("x"));
    QVERIFY(view->TypingHint()->isVisible());
    QVERIFY(view->TypingHint()->text().contains(QStringLiteral("拆分长行")));
    QCOMPARE(p.W().Pages().PageText(0), LongLineText);

    // Ctrl+F opens the find dialog; a match across the cut between the first
    // two rows is found and selected.
    p.Key(Qt::Key_F, Qt::ControlModifier);
    TFindReplaceForm *find = p.W().FindReplace()->OpenDialog();
    QVERIFY(find);
    const QString across = LongLine().mid(990, 20);
    find->FindEdit()->setText(across);
    find->FindNextButton()->click();
    QCOMPARE(view->SelectedText(), across);
    auto notFound = AnswerMsgBox(mbOK);
    find->FindNextButton()->click();
    QVERIFY(notFound->Seen);
    find->close();

    QVERIFY(p.Action("CopyAction")->isEnabled());
    QVERIFY(p.Action("SelectAllAction")->isEnabled());
    QVERIFY(p.Action("FindAction")->isEnabled());
    p.Action("SelectAllAction")->trigger();
    p.Action("CopyAction")->trigger();
    QCOMPARE(QApplication::clipboard()->text(), LongLineText);

    QVERIFY(p.Action("SaveToFileAction")->isEnabled());
    const QString target = p.Dir.filePath("saved.txt");
    p.W().PageFiles()->SaveToFile(target);
    QCOMPARE(ReadBytes(target), Utf16LE(LongLineText + QStringLiteral("\r\n")));

    // The read-only flag: on, the banner's choices are off; off again, on.
    QVERIFY(p.Action("TogglePageReadOnlyAction")->isEnabled());
    p.Action("TogglePageReadOnlyAction")->trigger();
    QVERIFY(p.W().Pages().PageReadOnly(0));
    QVERIFY(!view->SplitButton()->isEnabled());
    QVERIFY(!view->EditAsIsButton()->isEnabled());
    p.Action("TogglePageReadOnlyAction")->trigger();
    QVERIFY(!p.W().Pages().PageReadOnly(0));
    QVERIFY(view->SplitButton()->isEnabled());
}

void TestMainForm::lastingSaveErrorWaitsAfterDismissal()
{
    // While the disk stays full the save is tried every second, but the box
    // comes back only a minute after it was dismissed, or at once when a
    // save that worked fails again.
    TMainWindowProgram p;
    p.Type(QStringLiteral("满"));
    // The page's ".tmp" name is taken: no write of it can succeed.
    const QString blocker = p.Data->GetPageFileName(0) + QStringLiteral(".tmp");
    QVERIFY(QDir().mkpath(blocker));
    const auto tick = [&p] {
        auto record = AnswerMsgBox(mbOK);
        p.W().SaveTimerTimer();
        QApplication::processEvents();
        return record->Seen ? record->Text : QString();
    };
    QVERIFY(tick().startsWith(QStringLiteral("自动保存失败：")));
    for (int second = 1; second < 60; ++second) {
        p.Clock.Advance(1000);
        QCOMPARE(tick(), QString());
    }
    p.Clock.Advance(1000);
    QVERIFY(tick().startsWith(QStringLiteral("自动保存失败：")));
    p.Clock.Advance(1000);
    QCOMPARE(tick(), QString());
    QVERIFY(p.Memo()->Modified());

    QVERIFY(QDir(blocker).removeRecursively());
    QCOMPARE(tick(), QString());
    QCOMPARE(p.DiskPages()[0].Text, QStringLiteral("满"));
    QVERIFY(QDir().mkpath(blocker));
    p.Type(QStringLiteral("了"));
    QVERIFY(tick().startsWith(QStringLiteral("自动保存失败：")));
    QVERIFY(QDir(blocker).removeRecursively());
}

void TestMainForm::unsavedTextRescuedWhenDiskFullAtEnd()
{
    // The rescue goes to the user's state directory, which outlasts a
    // log-out, before the runtime directory: private ones here.
    QTemporaryDir runtime;
    QTemporaryDir state;
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray oldState = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    TMainWindowProgram p;
    p.Rename(QStringLiteral("日记"));
    p.AddPages({QStringLiteral("草稿")});
    p.W().Pages().SelectPage(0);
    p.Type(QStringLiteral("存不下"));
    p.W().Pages().SelectPage(1);
    p.Type(QStringLiteral("存得下"));
    const QString blocker = p.Data->GetPageFileName(0) + QStringLiteral(".tmp");
    QVERIFY(QDir().mkpath(blocker));
    QVERIFY_THROWS_EXCEPTION(EJotterlyException, p.W().SaveData());
    p.W().RescueUnsavedPages();
    // The page that could be written is written; the other one is kept
    // elsewhere and nothing is left unsaved for a later save to repeat.
    QCOMPARE(p.DiskPages()[0].Text, QString());
    QCOMPARE(p.DiskPages()[1].Text, QStringLiteral("存得下"));
    QVERIFY(!p.W().Pages().PageMemo(0)->Modified());
    QVERIFY(!p.W().Pages().PageMemo(1)->Modified());
    const TPageItems rescued = TPageRescue(p.DataDir(), {state.path()}).List();
    QCOMPARE(rescued.size(), size_t(1));
    QCOMPARE(rescued[0].PageTitle, QStringLiteral("日记"));
    QCOMPARE(rescued[0].PageText, QStringLiteral("存不下"));
    QCOMPARE(Entries(runtime.path()), QStringList());
    QVERIFY(QDir(blocker).removeRecursively());
    for (const auto &[name, old] : {std::pair{"XDG_RUNTIME_DIR", oldRuntime}, std::pair{"XDG_STATE_HOME", oldState}}) {
        if (old.isNull())
            qunsetenv(name);
        else
            qputenv(name, old);
    }
}

void TestMainForm::failedCreateRollsBack()
{
    TMainWindowProgram p;
    p.Type(QStringLiteral("留下"));
    // A file stands where the page directory was: no page file can be made.
    QVERIFY(QDir(p.Dir.path()).rename("Data", "Data.away"));
    QVERIFY(WriteBytes(p.DataDir(), "x"));
    auto record = AnswerMsgBox(mbOK);
    p.Key(Qt::Key_N, Qt::ControlModifier);
    QVERIFY(record->Seen);
    QVERIFY2(record->Text.startsWith(QStringLiteral("创建页面失败：")), qPrintable(record->Text));
    QCOMPARE(p.W().Pages().PageCount(), 1);
    QCOMPARE(p.Data->GetPageCount(), 1);
    QCOMPARE(p.Tabs(), QStringList{QStringLiteral("默认页")});
    QCOMPARE(p.Memo()->Text(), QStringLiteral("留下"));

    // Window and store still agree: the next save writes without complaint.
    QVERIFY(QFile::remove(p.DataDir()));
    QVERIFY(QDir(p.Dir.path()).rename("Data.away", "Data"));
    record = AnswerMsgBox(mbOK);
    p.W().SaveTimerTimer();
    QVERIFY(!record->Seen);
    QCOMPARE(p.DiskPages()[0].Text, QStringLiteral("留下"));
}

void TestMainForm::failedMoveRollsBack()
{
    TMainWindowProgram p;
    p.Rename(QStringLiteral("A"));
    p.AddPages({"B", "C"});
    for (int i = 0; i < 3; ++i) {
        p.W().Pages().SelectPage(i);
        p.Type(QString(QChar(u'a' + i)));
    }
    p.W().SaveTimerTimer();
    // Page A cannot be rewritten with its new order number.
    const QString blocker = p.Data->GetPageFileName(0) + QStringLiteral(".tmp");
    QVERIFY(QDir().mkpath(blocker));
    p.W().Pages().SelectPage(2);
    auto record = AnswerMsgBox(mbOK);
    p.Key(Qt::Key_Home, Qt::ShiftModifier | Qt::AltModifier);
    QVERIFY(record->Seen);
    QVERIFY2(record->Text.startsWith(QStringLiteral("移动页面失败：")), qPrintable(record->Text));

    QCOMPARE(p.Tabs(), (QStringList{"A", "B", "C"}));
    QCOMPARE(p.Current(), 2);
    QCOMPARE(TitlesOf(p.DiskPages()), (QStringList{"A", "B", "C"}));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(p.W().Pages().PageMemo(i)->Text(), p.W().Pages().PageTitle(i).toLower());

    // Once the file can be written again, the move works.
    QVERIFY(QDir(blocker).removeRecursively());
    p.W().Pages().SelectPage(2);
    p.Key(Qt::Key_Home, Qt::ShiftModifier | Qt::AltModifier);
    QCOMPARE(p.Tabs(), (QStringList{"C", "A", "B"}));
    QCOMPARE(TitlesOf(p.DiskPages()), (QStringList{"C", "A", "B"}));
}

void TestMainForm::failedDeleteKeepsPage()
{
    TMainWindowProgram p;
    p.AddPages({QStringLiteral("甲")});
    p.Type(QStringLiteral("内容"));
    const QString pageId = p.Data->GetPageId(1);
    AppConfig->SetPageHotKeyId(3, pageId);
    // A file stands where the recycle bin's directory goes.
    QVERIFY(QDir(p.RecycleDir()).removeRecursively());
    QVERIFY(WriteBytes(p.RecycleDir(), "x"));
    auto texts = AnswerMsgBoxes({mbYes, mbOK});
    p.Key(Qt::Key_Delete, Qt::AltModifier);
    QCOMPARE(texts->size(), 2);
    QCOMPARE(texts->at(0), QStringLiteral("确实将页面 “甲” 移到回收站吗？"));
    QCOMPARE(texts->at(1), QStringLiteral("移动页面到回收站失败"));
    QCOMPARE(p.Tabs(), (QStringList{"默认页", "甲"}));
    QCOMPARE(TitlesOf(p.DiskPages()), p.Tabs());
    QCOMPARE(AppConfig->GetPageHotKeyId(3), pageId);
    // The text was saved before the attempt.
    QCOMPARE(p.DiskPages()[1].Text, QStringLiteral("内容"));
}

void TestMainForm::restoredPageIsAppended()
{
    TMainWindowProgram p;
    p.AddPages({QStringLiteral("甲"), QStringLiteral("乙")});
    p.W().Pages().SelectPage(1);
    p.Type(QStringLiteral("回收的内容"));
    auto record = AnswerMsgBox(mbYes);
    p.Key(Qt::Key_Delete, Qt::AltModifier);
    QVERIFY(record->Seen);
    QCOMPARE(p.RecycledPages().size(), 1);

    TPageItem item;
    QVERIFY(p.Data->RestorePageFromRecycle(0, item));
    p.W().Pages().AddRestoredPage(item);
    QCOMPARE(p.Tabs(), (QStringList{"默认页", "乙", "甲"}));
    QCOMPARE(p.Current(), 2);
    QCOMPARE(p.Memo()->Text(), QStringLiteral("回收的内容"));
    QCOMPARE(TitlesOf(p.DiskPages()), p.Tabs());
}

void TestMainForm::settingsCommandsAroundTheSettingsWindow()
{
    TMainWindowProgram p;
    // The program's settings window is there from the start; without one
    // the commands are greyed out.
    QVERIFY(p.Action("ConfigAction")->isEnabled());
    p.W().SetConfigDialog(nullptr);
    QVERIFY(!p.Action("ConfigAction")->isEnabled());
    QVERIFY(!p.Action("WindowTransparencyAction")->isEnabled());
    THotKeyItem *hotKey = p.W().findChild<TSysHotKey *>()->HotKeys()[0];
    QVERIFY(hotKey->Enabled());

    // A settings window that changes the transparency and is confirmed.
    bool hotKeyOffInside = false;
    int opened = 0;
    bool confirm = true;
    int opacity = 50;
    p.W().SetConfigDialog([&](QWidget *parent, int pageIndex) {
        ++opened;
        hotKeyOffInside = !hotKey->Enabled() && parent == &p.W() && pageIndex == 0;
        AppConfig->SetWindowTransparent(true);
        AppConfig->SetWindowOpacity(opacity);
        return confirm;
    });
    QVERIFY(p.Action("ConfigAction")->isEnabled());
    QFile::remove(p.Dir.filePath("Config.ini"));
    p.Key(Qt::Key_F8);
    QCOMPARE(opened, 1);
    QVERIFY(hotKeyOffInside);
    QVERIFY(hotKey->Enabled());
    QCOMPARE(qRound(p.W().windowOpacity() * 255), 128);
    QVERIFY(ReadBytes(p.Dir.filePath("Config.ini")).contains("WindowOpacity=50"));

    // Cancelled: nothing is saved or applied, the hotkey is back all the same.
    confirm = false;
    opacity = 20;
    QFile::remove(p.Dir.filePath("Config.ini"));
    p.Action("WindowTransparencyAction")->trigger();
    QCOMPARE(opened, 2);
    QVERIFY(hotKey->Enabled());
    QVERIFY(!QFile::exists(p.Dir.filePath("Config.ini")));
    QCOMPARE(qRound(p.W().windowOpacity() * 255), 128);
}

void TestMainForm::confirmedSettingsReachEveryFeature()
{
    // What the settings window changed takes effect in each part of the
    // window once it is confirmed: the look, the line numbers, the window's
    // transparency and the clipboard collection.
    TMainWindowProgram p;
    p.NewPage(QStringLiteral("二"), QStringLiteral("x"));
    QVERIFY(!p.W().ClipboardCollector()->ListenerAdded());
    p.W().SetConfigDialog([](QWidget *, int) {
        AppConfig->SetTheme(atDark);
        AppConfig->SetShowLineNumbers(true);
        AppConfig->SetWindowTransparent(true);
        AppConfig->SetWindowOpacity(50);
        AppConfig->SetClipStackTripleCopyEnabled(true);
        return true;
    });
    p.Key(Qt::Key_F8);
    QVERIFY(IsDarkStyleActive());
    QCOMPARE(p.Memo()->palette().color(QPalette::Base), QColor(0x20, 0x20, 0x20));
    QVERIFY(p.Action("ShowLineNumbersAction")->isChecked());
    for (int i = 0; i < p.W().Pages().PageCount(); ++i)
        QVERIFY(p.W().Pages().PageMemo(i)->ShowLineNumbers());
    QCOMPARE(qRound(p.W().windowOpacity() * 255), 128);
    QVERIFY(p.W().ClipboardCollector()->ListenerAdded());
    ApplyAppTheme(atLight);
}

namespace {

// The press X11 delivers for a key combination. Shift+Tab arrives as Backtab
// with Shift held, and Qt offers that press to Shift+Tab and to Backtab
// alike: all of them are one press.
QString X11Press(const QKeySequence &sequence)
{
    QList<QKeyCombination> keys;
    for (int i = 0; i < sequence.count(); ++i) {
        QKeyCombination k = sequence[i];
        if (k.key() == Qt::Key_Backtab || (k.key() == Qt::Key_Tab && (k.keyboardModifiers() & Qt::ShiftModifier)))
            k = QKeyCombination(k.keyboardModifiers() | Qt::ShiftModifier, Qt::Key_Tab);
        keys << k;
    }
    keys.resize(4, QKeyCombination::fromCombined(0));
    return QKeySequence(keys[0], keys[1], keys[2], keys[3]).toString(QKeySequence::PortableText);
}

// Every action of a window: its own, its menus' and context menus', and
// those of every widget in it.
QSet<QAction *> AllActions(QWidget &window)
{
    QSet<QAction *> actions;
    for (QAction *a : window.findChildren<QAction *>())
        actions.insert(a);
    for (QAction *a : window.actions())
        actions.insert(a);
    for (QWidget *w : window.findChildren<QWidget *>())
        for (QAction *a : w->actions())
            actions.insert(a);
    return actions;
}

} // namespace

// A key bound twice (or two keys that are one press on X11) is ambiguous to
// Qt, and an ambiguous key does nothing at all.
void TestMainForm::everyKeyBoundOnce()
{
    TMainWindowProgram p;
    QMap<QString, QStringList> owners;
    int keys = 0;
    for (QAction *action : AllActions(p.W())) {
        const QString name = action->objectName().isEmpty() ? action->text() : action->objectName();
        for (const QKeySequence &key : action->shortcuts()) {
            owners[X11Press(key)] << QStringLiteral("%1 (%2)").arg(name, key.toString(QKeySequence::PortableText));
            ++keys;
        }
    }
    QVERIFY(keys > 20);  // the walk reached the commands
    QVERIFY(owners.contains(QStringLiteral("Ctrl+Shift+Tab")));
    QStringList clashes;
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        if (it.value().size() > 1)
            clashes << it.key() + QStringLiteral(": ") + it.value().join(QStringLiteral(", "));
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QStringLiteral("; "))));
}

void TestMainForm::calculatorItemShowsCtrlEnter()
{
    TMainWindowProgram p;
    auto *item = p.W().findChild<QAction *>(QStringLiteral("MemoPopCalcItem"));
    QVERIFY(item);
    QCOMPARE(item->shortcut().toString(QKeySequence::NativeText), QStringLiteral("Ctrl+Enter"));
    // The editor still answers both Enter keys.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        p.Memo()->SetText(QStringLiteral("1+2"));
        p.Memo()->SetSelStart(3);
        p.Key(key, Qt::ControlModifier);
        QCOMPARE(p.Memo()->Text(), QStringLiteral("1+2 = 3"));
    }
}

void TestMainForm::tabViewsForScreenReaders_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::newRow("tab bar") << false;
    QTest::newRow("vertical list") << true;
}

void TestMainForm::tabViewsForScreenReaders()
{
    QFETCH(bool, vertical);
    TMainWindowProgram p;
    p.AddPages({QStringLiteral("甲"), QStringLiteral("乙")});
    p.W().Pages().SelectPage(1);
    p.Action("TogglePageReadOnlyAction")->trigger();
    p.W().Pages().SelectPage(2);
    if (vertical)
        p.Key(Qt::Key_F10);
    QWidget *view = vertical ? static_cast<QWidget *>(p.W().Pages().VertTabList()) : p.W().Pages().TabBar();
    QVERIFY(view->isVisible());

    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(view);
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::PageTabList);
    // The bar's pick and scroll buttons follow its tabs.
    const int buttons = vertical ? 0 : 3;
    const auto read = [&] {
        QStringList names;
        int selected = -1;
        for (int i = 0; i < list->childCount() - buttons; ++i) {
            QAccessibleInterface *tab = list->child(i);
            if (!tab || tab->role() != QAccessible::PageTab || tab->parent() != list || list->indexOfChild(tab) != i
                || !list->rect().contains(tab->rect()) || list->childAt(tab->rect().center().x(), tab->rect().center().y()) != tab)
                return QStringLiteral("tab %1 is not a page tab of the list").arg(i);
            names << tab->text(QAccessible::Name);
            if (tab->state().selected)
                selected = selected < 0 ? i : -2;
        }
        return QStringLiteral("%1 selected %2").arg(names.join(QLatin1Char('|'))).arg(selected);
    };
    QCOMPARE(read(), QStringLiteral("默认页|*甲|乙 selected 2"));

    // A blind user picks a page by pressing its tab.
    QAccessibleActionInterface *press = list->child(0)->actionInterface();
    QVERIFY(press);
    QVERIFY(press->actionNames().contains(QAccessibleActionInterface::pressAction()));
    press->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(p.Current(), 0);
    QCOMPARE(read(), QStringLiteral("默认页|*甲|乙 selected 0"));

    // The list follows the pages: the empty first page goes at once.
    p.Key(Qt::Key_Delete, Qt::AltModifier);
    QCOMPARE(read(), QStringLiteral("*甲|乙 selected 0"));
    QCOMPARE(list->childCount(), 2 + buttons);
}

void TestMainForm::looks_data()
{
    QTest::addColumn<int>("theme");
    QTest::newRow("light") << int(atLight);
    QTest::newRow("dark") << int(atDark);
}

// No frame in the text colour: one line of button shadow runs around the
// window's contents, and the page panel's border is the page background. A
// read-only page stands clearly apart from an editable one.
void TestMainForm::looks()
{
    QFETCH(int, theme);
    ApplyAppTheme(static_cast<TAppTheme>(theme));
    TMainWindowProgram p;
    AppConfig->SetTheme(theme);
    p.Restart();
    p.AddPages({QStringLiteral("只读")});
    p.Action("TogglePageReadOnlyAction")->trigger();
    QVERIFY(p.Memo()->ReadOnly());

    const QColor page = StyleColor(AppConfig->BgColor());
    const QColor text = StyleColor(AppConfig->TextFont().Color);
    const QColor shadow = StyleColor(clBtnShadow);
    const QColor editable = p.W().Pages().PageMemo(0)->palette().color(QPalette::Base);
    const QColor readOnly = p.W().Pages().PageMemo(1)->palette().color(QPalette::Base);
    QCOMPARE(editable, page);
    QCOMPARE(readOnly, StyleColor(clBtnFace));
    const int apart = std::max({std::abs(editable.red() - readOnly.red()), std::abs(editable.green() - readOnly.green()),
                                std::abs(editable.blue() - readOnly.blue())});
    QVERIFY2(apart >= 16, qPrintable(QStringLiteral("%1 against %2").arg(readOnly.name(), editable.name())));

    QWidget *outer = p.W().centralWidget();
    QWidget *pagePanel = p.W().findChild<QWidget *>(QStringLiteral("MemoPanel"));
    QVERIFY(pagePanel);
    const QImage image = outer->grab().toImage();
    const QRect pageRect(pagePanel->mapTo(outer, QPoint(0, 0)), pagePanel->size());
    const int midY = pageRect.center().y();
    const int midX = pageRect.center().x();
    QCOMPARE(image.pixelColor(0, midY), shadow);
    QCOMPARE(image.pixelColor(image.width() - 1, midY), shadow);
    QCOMPARE(image.pixelColor(midX, 0), shadow);
    QCOMPARE(image.pixelColor(midX, image.height() - 1), shadow);
    QCOMPARE(image.pixelColor(pageRect.left(), midY), page);
    QCOMPARE(image.pixelColor(pageRect.right(), midY), page);
    QCOMPARE(image.pixelColor(midX, pageRect.bottom()), page);
    // Inside the ring the read-only page shows its own background.
    QCOMPARE(image.pixelColor(pageRect.right() - 2, pageRect.bottom() - 2), readOnly);
    QVERIFY(shadow != text && page != text);
    ApplyAppTheme(atLight);
}

QTEST_MAIN(TestMainForm)
#include "tst_MainForm.moc"
