#include "mainwindow/OutsideChangeWatcher.h"
#include "mainwindow/PageHotKeys.h"
#include "common/FakeDesktop.h"
#include "ui/MainWindowProgram.h"
#include "ui/mainwindow/StandInPadWindow.h"

#include <QMenu>

// Ctrl+digit page hotkeys and their submenu in the tab context menu.
class TestPageHotKeys : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void bindJumpAndClear();
    void menuShowsBindings();
    void keysBoundToNoPageGoToTheEditor();
    void bindingOutlivesAllButTheUsersDelete_data();
    void bindingOutlivesAllButTheUsersDelete();
    void desktopShortcutsForBoundDigits();
};

namespace {

QAction *Item(const TMainWindowProgram &p, const QString &name)
{
    return p.W().PageHotKeys()->Menu()->findChild<QAction *>(name);
}

QString Caption(const TMainWindowProgram &p, int digit)
{
    p.W().PageHotKeys()->RebuildMenu();
    return Item(p, QStringLiteral("PageHotKeyItem%1").arg(digit))->text();
}

} // namespace

void TestPageHotKeys::bindJumpAndClear()
{
    TMainWindowProgram p;
    p.AddPage("工作");
    p.AddPage("生活");
    p.W().Pages().SelectPage(1);
    p.W().PageHotKeys()->RebuildMenu();
    Item(p, "PageHotKeyItem3")->trigger();
    QCOMPARE(AppConfig->GetPageHotKeyId(3), p.W().Pages().PageId(1));
    // Binding the page to another digit moves it there.
    p.W().PageHotKeys()->RebuildMenu();
    Item(p, "PageHotKeyItem0")->trigger();
    QCOMPARE(AppConfig->GetPageHotKeyId(3), QString());

    p.W().Pages().SelectPage(2);
    p.Memo()->setFocus();
    p.Key(Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(p.Current(), 1);
    // Ctrl with Shift, or a keypad digit, is another key.
    p.W().Pages().SelectPage(2);
    p.Key(Qt::Key_0, Qt::ControlModifier | Qt::ShiftModifier);
    p.Key(Qt::Key_0, Qt::ControlModifier | Qt::KeypadModifier);
    QCOMPARE(p.Current(), 2);

    // Clearing unbinds the current page.
    p.W().Pages().SelectPage(1);
    p.W().PageHotKeys()->RebuildMenu();
    QVERIFY(Item(p, "ClearPageHotKeyItem")->isEnabled());
    Item(p, "ClearPageHotKeyItem")->trigger();
    QCOMPARE(AppConfig->GetPageHotKeyId(0), QString());
    p.W().Pages().SelectPage(2);
    p.Key(Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(p.Current(), 2);
}

void TestPageHotKeys::menuShowsBindings()
{
    TMainWindowProgram p;
    p.AddPage(QString(60, QChar(0x957F)));  // a title wider than 150 pixels
    p.AddPage("A&B");
    AppConfig->SetPageHotKeyId(1, p.W().Pages().PageId(1));
    AppConfig->SetPageHotKeyId(2, p.W().Pages().PageId(2).toLower());  // ids ignore ASCII case
    AppConfig->SetPageHotKeyId(5, QStringLiteral("{GONE}"));
    p.W().Pages().SelectPage(2);

    QCOMPARE(Caption(p, 0), QStringLiteral("Ctrl+0"));
    const QString long1 = Caption(p, 1);
    QVERIFY2(long1.startsWith(QStringLiteral("Ctrl+1（已绑定：")) && long1.endsWith(QStringLiteral("...）")),
             qPrintable(long1));
    QCOMPARE(Caption(p, 2), QStringLiteral("Ctrl+2（已绑定：A&&B）"));
    QCOMPARE(Caption(p, 5), QStringLiteral("Ctrl+5（已绑定：页面已删除）"));
    QStringList checked;
    for (QAction *a : p.W().PageHotKeys()->Menu()->actions())
        if (a->isChecked())
            checked << a->objectName();
    QCOMPARE(checked, QStringList{"PageHotKeyItem2"});
    QCOMPARE(p.W().PageHotKeys()->Menu()->title(), QStringLiteral("设置快捷键(&K)"));

    // The tab context menu holds the submenu and rebuilds it when it opens.
    QMenu *tabMenu = nullptr;
    for (QMenu *m : p.W().findChildren<QMenu *>())
        if (m->actions().contains(p.W().PageHotKeys()->Menu()->menuAction()))
            tabMenu = m;
    QVERIFY(tabMenu);
    AppConfig->SetPageHotKeyId(7, p.W().Pages().PageId(0));
    emit tabMenu->aboutToShow();
    QCOMPARE(Item(p, "PageHotKeyItem7")->text(), QStringLiteral("Ctrl+7（已绑定：默认页）"));
}

void TestPageHotKeys::keysBoundToNoPageGoToTheEditor()
{
    TMainWindowProgram p;
    p.AddPage("其他");
    AppConfig->SetPageHotKeyId(3, QStringLiteral("{GONE}"));
    p.W().Pages().SelectPage(0);
    // The editor sees the digit keys the hotkeys leave alone.
    int seen = 0;
    struct TKeyCounter : QObject {
        int *Seen;
        explicit TKeyCounter(int *seen) : Seen(seen) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() >= Qt::Key_0
                && static_cast<QKeyEvent *>(e)->key() <= Qt::Key_9)
                ++*Seen;
            return false;
        }
    } counter(&seen);
    p.Memo()->setFocus();
    p.Memo()->installEventFilter(&counter);
    p.Key(Qt::Key_3, Qt::ControlModifier);
    p.Key(Qt::Key_4, Qt::ControlModifier);
    QCOMPARE(p.Current(), 0);
    QCOMPARE(seen, 2);
    AppConfig->SetPageHotKeyId(4, p.W().Pages().PageId(1));
    p.Key(Qt::Key_4, Qt::ControlModifier);
    QCOMPARE(p.Current(), 1);
    QCOMPARE(seen, 2);
    p.Memo()->removeEventFilter(&counter);
}

void TestPageHotKeys::bindingOutlivesAllButTheUsersDelete_data()
{
    QTest::addColumn<bool>("byUser");
    // Another program (a sync engine, a file manager) removed the file: the
    // page leaves the window for the bin, and its key waits for it as it
    // does when the file goes while the program is stopped.
    QTest::newRow("removed outside, restored from the bin") << false;
    QTest::newRow("deleted in the window") << true;
}

void TestPageHotKeys::bindingOutlivesAllButTheUsersDelete()
{
    QFETCH(bool, byUser);
    TMainWindowProgram p({{"一", "1"}, {"二", "2"}});
    const QString pageId = p.W().Pages().PageId(1);
    AppConfig->SetPageHotKeyId(4, pageId);
    p.W().Pages().SelectPage(1);
    if (byUser) {
        auto record = AnswerMsgBox(mbYes);
        p.Action("DeletePageAction")->trigger();
        QVERIFY(record->Seen);
    } else {
        QVERIFY(QFile::remove(p.Data->GetPageFileName(1)));
        auto *watcher = p.W().findChild<TOutsideChangeWatcher *>();
        // Still gone at the next look, it leaves; its text goes to the bin.
        watcher->CheckPages();
        watcher->CheckPages();
        watcher->Settle();
    }
    QCOMPARE(p.Tabs(), QStringList{"一"});
    QCOMPARE(p.RecycledPages().size(), 1);
    QCOMPARE(Caption(p, 4), byUser ? QStringLiteral("Ctrl+4") : QStringLiteral("Ctrl+4（已绑定：页面已删除）"));

    TPageItem item;
    QVERIFY(p.Data->RestorePageFromRecycle(0, item));
    p.W().Pages().AddRestoredPage(item);
    QCOMPARE(p.W().Pages().PageId(1), pageId);
    p.W().Pages().SelectPage(0);
    p.Memo()->setFocus();
    p.Key(Qt::Key_4, Qt::ControlModifier);
    QCOMPARE(p.Current(), byUser ? 0 : 1);
    QCOMPARE(AppConfig->GetPageHotKeyId(4), byUser ? QString() : pageId);
}

QTEST_MAIN(TestPageHotKeys)
#include "tst_PageHotKeys.moc"

void TestPageHotKeys::desktopShortcutsForBoundDigits()
{
    QTemporaryDir dir;
    TAppConfigMgr config(dir.filePath(QStringLiteral("Config.ini")));
    AppConfig = &config;
    {
        TStandInPadWindow window;
        window.AddPage(QStringLiteral("工作"));
        window.AddPage(QStringLiteral("生活"));
        config.SetPageHotKeyId(4, window.PageId(1));
        auto *keys = new TFakeHotKeys;
        keys->Owned = true;
        TPageHotKeys hotKeys(window, nullptr, std::unique_ptr<TGlobalHotKeys>(keys));
        // Only bound digits are offered, with no key of the program's choosing.
        QCOMPARE(keys->Held.keys(), QList<int>{4});
        QCOMPARE(keys->Held.value(4).Key, vkNone);

        window.SelectPage(0);
        hotKeys.RebuildMenu();
        hotKeys.Menu()->findChild<QAction *>(QStringLiteral("PageHotKeyItem7"))->trigger();
        QCOMPARE(keys->Held.keys(), (QList<int>{4, 7}));
        hotKeys.RebuildMenu();
        hotKeys.Menu()->findChild<QAction *>(QStringLiteral("ClearPageHotKeyItem"))->trigger();
        QCOMPARE(keys->Held.keys(), QList<int>{4});

        // Pressed anywhere: the window shows that page.
        window.HideWindow();
        keys->Press(4);
        QVERIFY(window.IsWindowShown());
        QCOMPARE(window.CurrentPageIndex(), 1);

        // The page deleted by the user takes its shortcut with it.
        emit window.PageDeleted(window.PageId(1));
        QVERIFY(keys->Held.isEmpty());
    }
    AppConfig = nullptr;
}
