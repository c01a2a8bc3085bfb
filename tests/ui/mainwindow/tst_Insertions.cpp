/*
 * Tests the Insert commands of the main window. Each shortcut replaces the editor's selection with
 * its text as a single undo step, and a read-only page refuses every insertion, including direct
 * calls. The main Insert menu and the editor's context submenu list the configured snippets,
 * rebuilt on each aboutToShow. The settings item asks for the settings window. Snippet lists set
 * through AppConfig appear only at the menu's next aboutToShow, so the tests emit that signal
 * before reading or triggering items.
 */
#include "mainwindow/Insertions.h"
#include "ui/MainWindowProgram.h"

#include <QMenu>
#include <QMenuBar>

// The Insert commands from their keys and menus.
class TestInsertions : public QObject {
    Q_OBJECT
private slots:
    // Test mode sends the standard writable locations to test directories, so settings written
    // here stay out of the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void keys_data();
    void keys();
    void readOnlyPageGetsNothing();
    void snippetMenus();
    void configItemAsksForTheSettings();
};

namespace {

// Matches the exact caption, so a renamed menu makes this return null and the QVERIFY in
// snippetMenus fail.
QMenu *MainInsertMenu(TMainForm &w)
{
    for (QAction *a : w.menuBar()->actions())
        if (a->text() == QStringLiteral("插入(&I)"))
            return a->menu();
    return nullptr;
}

// Captions of a menu's visible items, separators as "-".
QStringList Captions(QMenu *menu)
{
    QStringList captions;
    for (QAction *a : menu->actions())
        if (a->isVisible())
            captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return captions;
}

} // namespace

void TestInsertions::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("inserted");
    // Carriage return and line feed, 80 dashes, then carriage return and line feed: 84 characters
    // in all.
    const QString line80 = QStringLiteral("\r\n") + QString(80, '-') + QStringLiteral("\r\n");
    QTest::newRow("Ctrl+- separator line") << int(Qt::Key_Minus) << int(Qt::ControlModifier) << line80;
    QTest::newRow("Ctrl+D date and time") << int(Qt::Key_D) << int(Qt::ControlModifier) << "2024-05-01 09:30:00";
    QTest::newRow("Ctrl+Shift+- date-time separator")
        << int(Qt::Key_Minus) << int(Qt::ControlModifier | Qt::ShiftModifier)
        << "\r\n" + QString(29, '-') + " 2024-05-01 09:30:00 " + QString(30, '-') + "\r\n";
    QTest::newRow("Ctrl+E reminder ten minutes ahead")
        << int(Qt::Key_E) << int(Qt::ControlModifier) << QStringLiteral("@提醒 2024-05-01 09:40 提醒事项\r\n");
}

void TestInsertions::keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, inserted);
    TMainWindowProgram p;
    p.Memo()->SetText(QStringLiteral("ab[sel]cd"));
    // The expected text keeps "ab" and "cd", so these arguments cover the five characters of
    // "[sel]".
    p.Memo()->SetSel(2, 5);
    p.Memo()->setFocus();
    p.Key(key, Qt::KeyboardModifiers(modifiers));
    // Replaces the selection; the caret follows the insertion.
    QCOMPARE(p.Memo()->Text(), "ab" + inserted + "cd");
    // For the separator row the caret lands at 2 + 84 = 86, just before "cd".
    QCOMPARE(p.Memo()->SelStart(), 2 + inserted.size());
    // One undo step.
    p.Memo()->undo();
    QCOMPARE(p.Memo()->Text(), QStringLiteral("ab[sel]cd"));
}

void TestInsertions::readOnlyPageGetsNothing()
{
    TMainWindowProgram p;
    p.Memo()->SetText(QStringLiteral("x"));
    p.Action("TogglePageReadOnlyAction")->trigger();
    p.Memo()->setFocus();
    for (int key : {int(Qt::Key_D), int(Qt::Key_E), int(Qt::Key_Minus)})
        p.Key(key, Qt::ControlModifier);
    QCOMPARE(p.Memo()->Text(), QStringLiteral("x"));
    QVERIFY(!p.Action("InsertDateAction")->isEnabled());
    // Direct calls check too.
    p.W().Insertions()->InsertEvaluatedText(QStringLiteral("1+1"));
    p.W().Insertions()->InsertReminderActionExecute();
    QCOMPARE(p.Memo()->Text(), QStringLiteral("x"));
    p.Action("TogglePageReadOnlyAction")->trigger();
    QVERIFY(p.Action("InsertDateAction")->isEnabled());
}

void TestInsertions::snippetMenus()
{
    TMainWindowProgram p;
    QMenu *menu = MainInsertMenu(p.W());
    QVERIFY(menu);
    const QStringList fixed{"分隔行(&L)\tCtrl+-", "日期时间(&D)\tCtrl+D", "日期时间分隔行(&B)\tCtrl+Shift+-",
                            "提醒(&R)\tCtrl+E"};
    // Emitting aboutToShow rebuilds the menu. Each caption then gets a tab and its shortcut, so it
    // reads as the menu shows it, e.g. "分隔行(&L)\tCtrl+-".
    const auto shown = [&](QMenu *m) {
        emit m->aboutToShow();
        QStringList captions;
        for (QString c : Captions(m)) {
            // Shortcuts as a menu shows them.
            for (QAction *a : m->actions())
                if (a->text() == c && !a->shortcut().isEmpty())
                    c += '\t' + a->shortcut().toString();
            captions << c;
        }
        return captions;
    };
    QCOMPARE(shown(menu), fixed + QStringList({"-", "插入文本设置(&C)..."}));

    // Snippets appear the next time the menu opens, framed by separators.
    AppConfig->SetInsertCustomList({TAppConfigMgr::SnippetToItem("a b\r\nc"),
                                    TAppConfigMgr::SnippetToItem("chars('=', 3)"),
                                    TAppConfigMgr::SnippetToItem("R&D " + QString(200, QChar(0x6587))),
                                    TAppConfigMgr::SnippetToItem("not (valid")});
    const QStringList captions = shown(menu);
    QCOMPARE(captions.mid(0, 5), fixed + QStringList({"-"}));
    // The carriage return and the line feed each show as one space, hence the two spaces before
    // "c".
    QCOMPARE(captions.at(5), QStringLiteral("&1 a b  c"));
    QCOMPARE(captions.at(6), QStringLiteral("&2 chars('=', 3)"));
    // Long labels end in "..." within 100 pixels; "&" shows as itself.
    QVERIFY2(captions.at(7).startsWith("&3 R&&D ") && captions.at(7).endsWith("..."), qPrintable(captions.at(7)));
    // mid(3) drops the "&3 " prefix and the escaped "&&" is undone, so the width is measured on
    // the text as drawn.
    QVERIFY(QFontMetrics(p.W().font()).horizontalAdvance(captions.at(7).mid(3).replace("&&", "&")) <= 100);
    // Index 8 holds the fourth snippet; the list ends with the closing separator and the settings
    // item.
    QCOMPARE(captions.mid(9), (QStringList{"-", "插入文本设置(&C)..."}));

    // Choosing a snippet inserts its value, or its text when it is no
    // expression.
    p.Memo()->SetText(QString());
    // Only snippet items have captions starting with "&" and a digit, so index counts snippets
    // alone.
    const auto choose = [&](QMenu *m, int index) {
        emit m->aboutToShow();
        int seen = 0;
        for (QAction *a : m->actions())
            if (a->text().startsWith('&') && a->text().at(1).isDigit() && seen++ == index)
                a->trigger();
    };
    choose(menu, 1);
    choose(menu, 3);
    choose(menu, 0);
    // Index 1 evaluates to "===". Index 3 does not parse, so its text goes in as written. Index 0
    // adds "a b\r\nc" with its line break. Each insertion lands after the previous one.
    QCOMPARE(p.Memo()->Text(), QStringLiteral("===not (valida b\r\nc"));

    // The editor's context menu holds the same submenu, rebuilt with it and
    // disabled on a read-only page.
    QMenu *context = nullptr;
    // The context menu is the one holding an Insert submenu other than the main menu's; the last
    // such menu found wins.
    for (QMenu *m : p.W().findChildren<QMenu *>())
        for (QAction *a : m->actions())
            if (a->menu() && a->menu() != menu && a->text() == QStringLiteral("插入(&I)"))
                context = m;
    QVERIFY(context);
    QMenu *submenu = nullptr;
    for (QAction *a : context->actions())
        if (a->text() == QStringLiteral("插入(&I)"))
            submenu = a->menu();
    AppConfig->SetInsertCustomList({TAppConfigMgr::SnippetToItem("x")});
    emit context->aboutToShow();
    QCOMPARE(Captions(submenu).at(5), QStringLiteral("&1 x"));
    QVERIFY(submenu->isEnabled());
    p.Action("TogglePageReadOnlyAction")->trigger();
    emit context->aboutToShow();
    QVERIFY(!submenu->isEnabled());
    AppConfig->SetInsertCustomList({});
    emit context->aboutToShow();
    // Six items: the four fixed commands, a separator and the settings item.
    QCOMPARE(Captions(submenu).size(), 6);  // no snippet separator
}

void TestInsertions::configItemAsksForTheSettings()
{
    TMainWindowProgram p;
    int asked = 0;
    connect(p.W().Insertions(), &TInsertions::InsertConfigRequested, this, [&] { ++asked; });
    // The settings window opens on its insert-text page.
    QList<int> pages;
    // Stands in for the settings window, recording the page it is asked to open; returning false
    // leaves the settings unchanged.
    p.W().SetConfigDialog([&](QWidget *, int pageIndex) {
        pages << pageIndex;
        return false;
    });
    p.Action("InsertConfigAction")->trigger();
    QCOMPARE(asked, 1);
    QCOMPARE(pages, QList<int>{3});
}

QTEST_MAIN(TestInsertions)
#include "tst_Insertions.moc"
