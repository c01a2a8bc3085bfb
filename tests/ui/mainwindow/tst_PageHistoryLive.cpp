#include "forms/PageHistoryForm.h"
#include "mainwindow/LongLinePageView.h"
#include "mainwindow/PageHistoryKeeper.h"
#include "storage/PageHistory.h"
#include "ui/MainWindowProgram.h"

#include <QTreeWidget>

namespace {

// The texts of the current page's versions, newest first.
QStringList Versions(TMainWindowProgram &p, int pageIndex = -1)
{
    TPageVersions versions;
    QStringList texts;
    p.W().PageHistory()->History().ReadableVersions(
        p.W().Pages().PageId(pageIndex < 0 ? p.Current() : pageIndex), versions, texts);
    return texts;
}

// Answers the history window, once it is open, by choosing a version with
// the keyboard and pressing Enter (or, with choose < 0, Escape).
void AnswerHistoryWindow(int choose, std::shared_ptr<QStringList> seen)
{
    QTimer::singleShot(0, [choose, seen] {
        auto *form = qobject_cast<TPageHistoryForm *>(QApplication::activeModalWidget());
        if (!form) {
            AnswerHistoryWindow(choose, seen);
            return;
        }
        for (int i = 0; i < form->ListView->topLevelItemCount(); ++i)
            *seen << form->ListView->topLevelItem(i)->text(2);
        if (choose < 0) {
            QTest::keyClick(form->ListView, Qt::Key_Escape);
            return;
        }
        form->SelectVersion(0);
        for (int i = 0; i < choose; ++i)
            QTest::keyClick(form->ListView, Qt::Key_Down);
        QTest::keyClick(form->ListView, Qt::Key_Return);
    });
}

} // namespace

// The page history through the real window: what the window's commands keep,
// the menus and a restore after a restart.
class TestPageHistoryLive : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void menus();
    void typeOverRestartRestore();
    void versionBeforeAReloadFromOutside();
    void versionBeforeATextCommandOverLines();
    void versionBeforeSplittingLongLines();
};

void TestPageHistoryLive::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestPageHistoryLive::menus()
{
    TMainWindowProgram p;
    QMenu *page = MainMenu(p.W(), QStringLiteral("页面(&P)"));
    QVERIFY(page);
    QVERIFY(MenuCaptions(page).contains(QStringLiteral("历史版本(&H)...")));
    QAction *history = p.Action("PageHistoryAction");
    QVERIFY(history);
    QVERIFY(history->isEnabled());
    bool inContextMenu = false;
    for (QMenu *menu : p.W().findChildren<QMenu *>())
        if (menu->parent() == &p.W() && menu->actions().contains(history) && menu != page)
            inContextMenu = true;
    QVERIFY(inContextMenu);
}

void TestPageHistoryLive::typeOverRestartRestore()
{
    TMainWindowProgram p({{QStringLiteral("Notes"), QStringLiteral("the first text\r\nsecond line")}});
    p.W().Pages().SelectPage(0);
    p.Memo()->setFocus();
    // Select all and type over it.
    p.Key(Qt::Key_A, Qt::ControlModifier);
    p.Type(QStringLiteral("over"));
    QCOMPARE(p.Memo()->Text(), QStringLiteral("over"));
    p.W().SaveTimerTimer();
    p.Restart();
    p.W().Pages().SelectPage(0);
    QCOMPARE(p.Memo()->Text(), QStringLiteral("over"));
    QCOMPARE(Versions(p), QStringList{QStringLiteral("the first text\r\nsecond line")});

    auto seen = std::make_shared<QStringList>();
    AnswerHistoryWindow(0, seen);
    p.Action("PageHistoryAction")->trigger();
    QCOMPARE(*seen, QStringList{QStringLiteral("the first text")});
    QCOMPARE(p.Memo()->Text(), QStringLiteral("the first text\r\nsecond line"));
    // The text before the restore is kept too, and Undo takes the restore back.
    QCOMPARE(Versions(p).first(), QStringLiteral("over"));
    p.Memo()->undo();
    QCOMPARE(p.Memo()->Text(), QStringLiteral("over"));
}

void TestPageHistoryLive::versionBeforeAReloadFromOutside()
{
    TMainWindowProgram p({{QStringLiteral("Notes"), QStringLiteral("mine")}});
    p.W().Pages().SelectPage(0);
    // Edited and saved a moment ago: only the text as loaded is kept so far.
    p.Memo()->SetMemoSelText(QStringLiteral("!"), true);
    p.W().SaveTimerTimer();
    QCOMPARE(Versions(p), QStringList{QStringLiteral("mine")});
    // Another program's version is shown in its place: the text it replaces
    // is kept first.
    p.Clock.Advance(1000);
    TPageItem item;
    item.PageTitle = QStringLiteral("Notes");
    item.PageText = QStringLiteral("theirs");
    p.W().Pages().ShowPageItem(0, item);
    QCOMPARE(p.Memo()->Text(), QStringLiteral("theirs"));
    QCOMPARE(Versions(p), QStringList({QStringLiteral("!mine"), QStringLiteral("mine")}));
}

void TestPageHistoryLive::versionBeforeATextCommandOverLines()
{
    TMainWindowProgram p({{QStringLiteral("Notes"), QStringLiteral("b\r\na\r\nc")}});
    p.W().Pages().SelectPage(0);
    // One line: no version.
    p.Memo()->SetSel(0, 1);
    p.Action("TextProcessAction0")->trigger();
    QCOMPARE(p.Memo()->Text(), QStringLiteral("B\r\na\r\nc"));
    // The first change kept the text as loaded.
    QCOMPARE(Versions(p), QStringList{QStringLiteral("b\r\na\r\nc")});
    p.Clock.Advance(1000);
    p.Memo()->SetSel(0, p.Memo()->GetTextLen());
    p.Action("TextProcessAction0")->trigger();
    QCOMPARE(p.Memo()->Text(), QStringLiteral("B\r\nA\r\nC"));
    QCOMPARE(Versions(p), QStringList({QStringLiteral("B\r\na\r\nc"), QStringLiteral("b\r\na\r\nc")}));
}

void TestPageHistoryLive::versionBeforeSplittingLongLines()
{
    const QString longText = QStringLiteral("start\r\n") + QString(TLongLinePageView::LineLimit + 10, QLatin1Char('x'));
    TMainWindowProgram p({{QStringLiteral("Long"), longText}});
    p.W().Pages().SelectPage(0);
    QVERIFY(p.W().Pages().ActiveLongLineView());
    QVERIFY(p.W().Pages().OpenLongLinePage(0, true));
    QVERIFY(p.Memo()->Text() != longText);
    QCOMPARE(Versions(p), QStringList{longText});
}

QTEST_MAIN(TestPageHistoryLive)
#include "tst_PageHistoryLive.moc"
