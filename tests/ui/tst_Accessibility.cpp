/*
 * Checks through Qt's accessibility interfaces what a screen reader finds in the program. For each
 * window kind that TAccessibleWindows shows, it walks the accessible tree from the window down. It
 * fails with the path of every control of an interactive role whose name is blank. Other tests
 * press the tab bar's scroll and list buttons through their accessible press action, and follow
 * the editor's accessible name as the selected page and its title change.
 */
#include "controls/ScrollButton.h"
#include "controls/VertTabSetListBox.h"
#include "ui/AccessibleWindows.h"

#include <QAccessible>
#include <QAccessibleActionInterface>

// What a screen reader finds in the program's windows: every control a user
// can operate has a role and a name it can speak.
class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyControlIsNamed_data();
    void everyControlIsNamed();
    void tabBarButtons();
    void editorNamedAfterItsPage();
};

namespace {

// The controls a user operates; panels, labels and rows are not among them.
bool Interactive(QAccessible::Role role)
{
    // Only these roles must carry a name; an interface of any other role is walked through for its
    // children but never reported itself.
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::Table:
    case QAccessible::PageTab:
    case QAccessible::PageTabList:
        return true;
    default:
        return false;
    }
}

// The interactive controls at and below iface that have no name, each by
// its path of class and object names.
void CollectUnnamed(QAccessibleInterface *iface, const QString &path, QStringList &unnamed)
{
    const QObject *object = iface->object();
    // Each level appends the object's class and object name, or the numeric role when no QObject
    // stands behind the interface; an unnamed button in a dialog gives a path such as
    // "/QDialog:/QPushButton:".
    const QString here = path + QLatin1Char('/')
        + (object ? QString::fromLatin1(object->metaObject()->className()) + QLatin1Char(':') + object->objectName()
                  : QStringLiteral("role %1").arg(int(iface->role())));
    // A name of nothing but spaces counts as missing, since trimming leaves it empty.
    if (Interactive(iface->role()) && iface->text(QAccessible::Name).trimmed().isEmpty())
        unnamed << here;
    // A combo box's drop-down list is spoken with the box's own name.
    if (iface->role() == QAccessible::ComboBox)
        return;
    // child(i) can return null; such entries are skipped and the walk goes on with the next index.
    for (int i = 0; i < iface->childCount(); ++i)
        if (QAccessibleInterface *child = iface->child(i))
            CollectUnnamed(child, here, unnamed);
}

QStringList Unnamed(QWidget *window)
{
    QStringList unnamed;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(window);
    // Without an interface the window yields one entry, so the test fails instead of passing on an
    // empty list.
    if (!iface)
        return {QStringLiteral("no interface for the window")};
    CollectUnnamed(iface, QString(), unnamed);
    return unnamed;
}

QAccessibleInterface *ChildNamed(QAccessibleInterface *parent, const QString &name)
{
    // The name must match exactly; the first matching child wins, and null means no child has that
    // name.
    for (int i = 0; i < parent->childCount(); ++i)
        if (QAccessibleInterface *child = parent->child(i); child && child->text(QAccessible::Name) == name)
            return child;
    return nullptr;
}

} // namespace

void TestAccessibility::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestAccessibility::everyControlIsNamed_data()
{
    QTest::addColumn<int>("window");
    // The window kind travels through the data table as an int and is cast back to TWindowKind
    // when the row runs.
    QTest::newRow("main window") << int(wkMain);
    QTest::newRow("settings") << int(wkSettings);
    QTest::newRow("recycle bin") << int(wkRecycleBin);
    QTest::newRow("reminder list") << int(wkReminderList);
    QTest::newRow("reminder popup") << int(wkReminderPopup);
}

void TestAccessibility::everyControlIsNamed()
{
    QFETCH(int, window);
    TAccessibleWindows windows;
    QWidget *shown = windows.Show(TWindowKind(window));
    QVERIFY(shown);
    const QStringList unnamed = Unnamed(shown);
    // The failure message lists every unnamed control's path, one per line.
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char('\n'))));
}

void TestAccessibility::tabBarButtons()
{
    TMainWindowProgram p;
    // Twelve pages give more tabs than the bar can show at once, which the check below requires so
    // the scroll buttons have something to do.
    for (int month = 1; month <= 12; ++month)
        p.AddPage(QStringLiteral("%1月份的计划").arg(month));
    TPadTabSet *bar = p.W().Pages().TabBar();
    // Selecting the first tab puts the bar at its start, so the left scroll button begins
    // disabled.
    bar->SetTabIndex(0);
    QVERIFY(bar->VisibleTabCount() < bar->Tabs().Count());
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(bar);
    QVERIFY(list);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("页面"));

    // Before pressing, it checks the button from both sides of the tree: its parent is the list,
    // the index round trip returns it, and a hit test at its centre finds it. Only then is it
    // pressed through the accessible press action, as a screen reader would.
    const auto press = [&](const QString &name) {
        QAccessibleInterface *button = ChildNamed(list, name);
        QVERIFY2(button, qPrintable(name));
        QCOMPARE(button->role(), QAccessible::PushButton);
        QCOMPARE(button->parent(), list);
        QCOMPARE(list->child(list->indexOfChild(button)), button);
        const QRect r = button->rect();
        QVERIFY(!r.isEmpty());
        QCOMPARE(list->childAt(r.center().x(), r.center().y()), button);
        QAccessibleActionInterface *action = button->actionInterface();
        QVERIFY(action);
        QVERIFY(action->actionNames().contains(QAccessibleActionInterface::pressAction()));
        action->doAction(QAccessibleActionInterface::pressAction());
    };
    QVERIFY(QAccessible::queryAccessibleInterface(bar->ScrollLeftButton())->state().disabled);
    press(QStringLiteral("向右滚动"));
    // One press to the right moves the first visible tab from 0 to 1, which in turn enables the
    // left button.
    QCOMPARE(bar->FirstTabIndex(), 1);
    QVERIFY(!QAccessible::queryAccessibleInterface(bar->ScrollLeftButton())->state().disabled);
    press(QStringLiteral("向左滚动"));
    QCOMPARE(bar->FirstTabIndex(), 0);
    // The list button opens the pick menu, which holds one action per tab.
    press(QStringLiteral("页面列表"));
    QTRY_VERIFY(bar->PickMenu()->isVisible());
    QCOMPARE(bar->PickMenu()->actions().size(), bar->Tabs().Count());
    bar->PickMenu()->close();
}

void TestAccessibility::editorNamedAfterItsPage()
{
    TMainWindowProgram p;
    p.AddPages({QStringLiteral("甲"), QStringLiteral("乙")});
    const auto name = [](QWidget *editor) {
        return QAccessible::queryAccessibleInterface(editor)->text(QAccessible::Name);
    };
    QCOMPARE(name(p.Memo()), QStringLiteral("页面：乙"));
    p.W().Pages().SelectPage(0);
    QCOMPARE(name(p.Memo()), QStringLiteral("页面：默认页"));
    p.Activate();
    p.Rename(QStringLiteral("丙 & 丁"));
    // The ampersand in the title is kept literally in the spoken name, not read as a mnemonic.
    QCOMPARE(name(p.Memo()), QStringLiteral("页面：丙 & 丁"));
    // A read-only page keeps its title: the star belongs to the tab.
    p.W().Pages().SelectPage(1);
    // Three pages exist here: the renamed default page at index 0 and the two added ones at 1 and
    // 2. Page 2's editor is fetched directly to check that its name is unchanged.
    p.Action("TogglePageReadOnlyAction")->trigger();
    QCOMPARE(name(p.Memo()), QStringLiteral("页面：甲"));
    QCOMPARE(name(p.W().Pages().PageMemo(2)), QStringLiteral("页面：乙"));
    QCOMPARE(QAccessible::queryAccessibleInterface(p.W().Pages().VertTabList())->text(QAccessible::Name),
             QStringLiteral("页面"));
}

QTEST_MAIN(TestAccessibility)
#include "tst_Accessibility.moc"
