/*
 * Exercises the pad tab bar through its public API and through mouse and wheel events sent
 * straight to it. The tests cover selection and the Click signal, the OnChange veto, scrolling by
 * whole tabs, index tracking when the tab list is edited, drag reordering with its landing zone
 * and the OnTabMoved veto, double clicks and the pick menu. Each slot builds its own bar and sizes
 * it before adding tabs, because visible counts and item rectangles depend on the width. The
 * helpers make distinct titles and send move and wheel events with a chosen button state.
 */
#include "controls/PadTabSet.h"
#include "controls/PickButton.h"
#include "controls/ScrollButton.h"

#include <QMenu>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Returns n distinct numbered titles, so tests can tell which tab ended up where; n of 0 gives an
// empty list.
QStringList Titles(int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << QStringLiteral("页面标题%1").arg(i);
    return list;
}

// The event names no button as its cause but reports the left button as held, which is how an
// ongoing drag looks to the bar.
void MoveWithLeftButton(QWidget *w, const QPoint &pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
}

// Sends a vertical wheel event at the widget centre; in wheelScrolls a delta of -120 moves the
// view one tab right and +120 one tab left.
void Wheel(QWidget *w, int delta)
{
    const QPoint pos(w->width() / 2, w->height() / 2);
    QWheelEvent wheel(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &wheel);
}
} // namespace

class TestPadTabSet : public QObject {
    Q_OBJECT
private slots:
    void emptyBar();
    void narrowBarStillCountsOneTab();
    void setTabsSelectsFirst();
    void tabIndexOutOfBounds();
    void refusedChangeKeepsEverything();
    void mouseSelects_data();
    void mouseSelects();
    void scrollingByWholeTabs();
    void wheelScrolls();
    void selectingScrollsIntoView();
    void selectingScrollsLikeSteppingTabs_data();
    void selectingScrollsLikeSteppingTabs();
    void deleteKeepsIndex_data();
    void deleteKeepsIndex();
    void insertBeforeSelectionFollowsTab();
    void dragNeedsLandingZone();
    void dragWithRefusingHost();
    void dragDisabled();
    void doubleClick();
    void pickMenu();
};

// An empty bar has no selection, no visible tabs and both arrows disabled, and every sampled point
// on the middle row maps to no item (-1).
void TestPadTabSet::emptyBar()
{
    TPadTabSet bar;
    bar.resize(400, 25);
    QCOMPARE(bar.TabIndex(), -1);
    QCOMPARE(bar.VisibleTabCount(), 0);
    QVERIFY(!bar.ScrollLeftButton()->isEnabled());
    QVERIFY(!bar.ScrollRightButton()->isEnabled());
    for (int x = 0; x < 400; x += 7)
        QCOMPARE(bar.ItemAtPos(QPoint(x, 12)), -1);
}

// At 60 px not even one title fits, yet the bar still reports one visible tab while ItemWidth(0)
// is 0.
void TestPadTabSet::narrowBarStillCountsOneTab()
{
    TPadTabSet bar;
    bar.resize(60, 25);
    bar.SetTabs(Titles(3));
    QCOMPARE(bar.VisibleTabCount(), 1);
    QCOMPARE(bar.ItemWidth(0), 0);
}

// SetTabs selects the first tab and emits Click once; clearing the tabs resets the index to -1
// without a second Click.
void TestPadTabSet::setTabsSelectsFirst()
{
    TPadTabSet bar;
    bar.resize(400, 25);
    QSignalSpy clicks(&bar, &TCustomPadTabSet::Click);
    bar.SetTabs(Titles(3));
    QCOMPARE(bar.TabIndex(), 0);
    QCOMPARE(clicks.count(), 1);
    bar.SetTabs({});
    QCOMPARE(bar.TabIndex(), -1);
    QCOMPARE(clicks.count(), 1);
}

// Indices below -1 or at or past the count throw ETabSetError with a fixed message, while -1
// itself is accepted and clears the selection.
void TestPadTabSet::tabIndexOutOfBounds()
{
    TPadTabSet bar;
    bar.SetTabs(Titles(2));
    for (int bad : {-2, 2}) {
        try {
            bar.SetTabIndex(bad);
            QFAIL("no error raised");
        } catch (const ETabSetError &e) {
            QCOMPARE(e.Message(), QStringLiteral("Tab index out of bounds"));
        }
    }
    bar.SetTabIndex(-1);
    QCOMPARE(bar.TabIndex(), -1);
}

// Tab 19 lies off screen at this width, so the test also shows that a vetoed change neither
// selects nor scrolls nor emits Click, although the handler still saw the requested index.
void TestPadTabSet::refusedChangeKeepsEverything()
{
    TPadTabSet bar;
    bar.resize(250, 25);
    bar.SetTabs(Titles(20));
    int asked = -1;
    bar.SetOnChange([&](TCustomPadTabSet *, int newTab, bool &allow) {
        asked = newTab;
        allow = false;
    });
    QSignalSpy clicks(&bar, &TCustomPadTabSet::Click);
    bar.SetTabIndex(19);
    QCOMPARE(asked, 19);
    QCOMPARE(bar.TabIndex(), 0);
    QCOMPARE(bar.FirstTabIndex(), 0);
    QCOMPARE(clicks.count(), 0);
}

// Left and right clicks on tab 2 select it, the right one so a context menu acts on the clicked
// tab; the middle button leaves tab 0 selected.
void TestPadTabSet::mouseSelects_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("selected");
    QTest::newRow("left button selects") << int(Qt::LeftButton) << 2;
    QTest::newRow("right button selects (context menu acts on it)") << int(Qt::RightButton) << 2;
    QTest::newRow("middle button does not") << int(Qt::MiddleButton) << 0;
}

void TestPadTabSet::mouseSelects()
{
    QFETCH(int, button);
    QFETCH(int, selected);
    TPadTabSet bar;
    bar.resize(600, 25);
    bar.SetTabs(Titles(4));
    QTest::mouseClick(&bar, Qt::MouseButton(button), {}, bar.ItemRect(2).center());
    QCOMPARE(bar.TabIndex(), selected);
}

// Twelve tabs overflow 300 px, so only the right arrow starts enabled. One click moves the first
// shown tab from 0 to 1 without touching the selection, and the hidden tab 0 gets an empty rect,
// so hit-testing at tab 1's centre finds tab 1.
void TestPadTabSet::scrollingByWholeTabs()
{
    TPadTabSet bar;
    bar.resize(300, 25);
    bar.SetTabs(Titles(12));
    const int visible = bar.VisibleTabCount();
    QVERIFY(visible > 1 && visible < 12);
    QVERIFY(!bar.ScrollLeftButton()->isEnabled());
    QVERIFY(bar.ScrollRightButton()->isEnabled());

    QTest::mouseClick(bar.ScrollRightButton(), Qt::LeftButton);
    QCOMPARE(bar.FirstTabIndex(), 1);
    QVERIFY(bar.ScrollLeftButton()->isEnabled());
    QCOMPARE(bar.TabIndex(), 0);
    QVERIFY(bar.ItemRect(0).isEmpty());
    QCOMPARE(bar.ItemAtPos(bar.ItemRect(1).center()), 1);

    // Past the useful end the back-fill keeps every trailing tab in view.
    for (int i = 0; i < 20; ++i)
        bar.ScrollTabsRight();
    // Twenty steps overshoot, yet the view stops where the last tab is the last one shown.
    // FirstTabIndex below 11 means more than one tab remains visible, and the right arrow is
    // disabled and ignores clicks.
    QCOMPARE(bar.FirstTabIndex() + bar.VisibleTabCount(), 12);
    QVERIFY(bar.FirstTabIndex() < 11);
    QVERIFY(!bar.ScrollRightButton()->isEnabled());
    const int atEnd = bar.FirstTabIndex();
    QTest::mouseClick(bar.ScrollRightButton(), Qt::LeftButton);
    QCOMPARE(bar.FirstTabIndex(), atEnd);

    // One left click from the end steps back exactly one tab, and the selection still stays on tab
    // 0.
    QTest::mouseClick(bar.ScrollLeftButton(), Qt::LeftButton);
    QCOMPARE(bar.FirstTabIndex(), atEnd - 1);
    QCOMPARE(bar.TabIndex(), 0);
}

// Each wheel notch moves the view by one tab, 0 to 1 to 2 and back to 1, without changing the
// selection.
void TestPadTabSet::wheelScrolls()
{
    TPadTabSet bar;
    bar.resize(300, 25);
    bar.SetTabs(Titles(12));
    Wheel(&bar, -120);
    QCOMPARE(bar.FirstTabIndex(), 1);
    Wheel(&bar, -120);
    QCOMPARE(bar.FirstTabIndex(), 2);
    Wheel(&bar, 120);
    QCOMPARE(bar.FirstTabIndex(), 1);
    QCOMPARE(bar.TabIndex(), 0);
}

// Selecting the last tab scrolls until it is shown and the view ends at tab 11; selecting tab 0
// scrolls back to the start.
void TestPadTabSet::selectingScrollsIntoView()
{
    TPadTabSet bar;
    bar.resize(300, 25);
    bar.SetTabs(Titles(12));
    bar.SetTabIndex(11);
    QVERIFY(!bar.ItemRect(11).isEmpty());
    QCOMPARE(bar.FirstTabIndex() + bar.VisibleTabCount(), 12);
    bar.SetTabIndex(0);
    QCOMPARE(bar.FirstTabIndex(), 0);
}

// At 60 px no title fits whole, and at 300 and 900 px a few or many do; the fixed seed per row
// makes the titles and targets repeatable.
void TestPadTabSet::selectingScrollsLikeSteppingTabs_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("seed");
    QTest::newRow("narrow, tabs wider than the bar") << 60 << 1;
    QTest::newRow("a few tabs shown") << 300 << 2;
    QTest::newRow("many tabs shown") << 900 << 3;
}

void TestPadTabSet::selectingScrollsLikeSteppingTabs()
{
    // Selecting a tab out of view scrolls the bar at once to where scrolling
    // it tab by tab would have stopped, near the end of the bar too.
    QFETCH(int, width);
    QFETCH(int, seed);
    QRandomGenerator random(seed);
    QStringList titles;
    // Lengths of 1 to 14 wide characters plus the index give uneven widths, so stop points depend
    // on measured widths rather than a fixed count.
    for (int i = 0; i < 60; ++i)
        titles << QString(1 + random.bounded(14), QChar(u'宽')) + QString::number(i);
    // Both bars get the same width and titles: `stepped` reaches each target only by single-tab
    // scrolls, while `bar` jumps there through SetTabIndex.
    TPadTabSet bar, stepped;
    for (TPadTabSet *b : {&bar, &stepped}) {
        b->resize(width, 25);
        b->SetTabs(titles);
    }
    for (int round = 0; round < 200; ++round) {
        const int target = random.bounded(titles.size());
        // Steps right until the target falls below FirstTabIndex + VisibleTabCount. The cap at the
        // last tab ends the loop if the back-fill keeps the view from moving further.
        while (target >= stepped.FirstTabIndex() + stepped.VisibleTabCount()
               && stepped.FirstTabIndex() < titles.size() - 1)
            stepped.ScrollTabsRight();
        // Steps left until the target is at or after the first shown tab.
        while (target < stepped.FirstTabIndex())
            stepped.ScrollTabsLeft();
        bar.SetTabIndex(target);
        QCOMPARE(bar.FirstTabIndex(), stepped.FirstTabIndex());
        QCOMPARE(bar.VisibleTabCount(), stepped.VisibleTabCount());
    }
}

// Deleting a tab before the selection moves the index from 2 to 1 with three tabs but keeps it at
// 2 with four, in both cases without Click. Deleting the selected tab emits one Click, the last
// selected tab gives way to the new last one, and the only tab leaves -1.
void TestPadTabSet::deleteKeepsIndex_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("clicks");
    QTest::newRow("three tabs: the same tab stays selected") << 3 << 2 << 0 << 1 << 0;
    QTest::newRow("four tabs: the index stays") << 4 << 2 << 0 << 2 << 0;
    QTest::newRow("deleting the selected tab clicks") << 4 << 1 << 1 << 1 << 1;
    QTest::newRow("deleting the last, selected tab") << 3 << 2 << 2 << 1 << 1;
    QTest::newRow("deleting the only tab") << 1 << 0 << 0 << -1 << 1;
}

void TestPadTabSet::deleteKeepsIndex()
{
    QFETCH(int, count);
    QFETCH(int, selected);
    QFETCH(int, deleted);
    QFETCH(int, after);
    QFETCH(int, clicks);
    TPadTabSet bar;
    bar.resize(600, 25);
    bar.SetTabs(Titles(count));
    bar.SetTabIndex(selected);
    QSignalSpy spy(&bar, &TCustomPadTabSet::Click);
    // The deletion goes through the Tabs() list rather than the bar, and the bar's index and Click
    // still follow it.
    bar.Tabs().Delete(deleted);
    QCOMPARE(bar.TabIndex(), after);
    QCOMPARE(spy.count(), clicks);
    QCOMPARE(bar.Tabs().Count(), count - 1);
}

// Inserting at 0 moves the selection from 1 to 2, so "b" stays selected; appending at index 3
// leaves the index at 2.
void TestPadTabSet::insertBeforeSelectionFollowsTab()
{
    TPadTabSet bar;
    bar.resize(600, 25);
    bar.SetTabs({QStringLiteral("a"), QStringLiteral("b")});
    bar.SetTabIndex(1);
    bar.Tabs().Insert(0, QStringLiteral("new"));
    QCOMPARE(bar.TabIndex(), 2);
    QCOMPARE(bar.Tabs()[bar.TabIndex()], QStringLiteral("b"));
    bar.Tabs().Insert(3, QStringLiteral("end"));
    QCOMPARE(bar.TabIndex(), 2);
}

// A dragged tab moves past a wider neighbour only once the pointer is within the dragged tab's
// width of that neighbour's far edge, in either direction.
void TestPadTabSet::dragNeedsLandingZone()
{
    TPadTabSet bar;
    bar.resize(600, 25);
    bar.SetTabs({QStringLiteral("n"), QStringLiteral("一个相当长的标题"), QStringLiteral("x")});
    const QRect narrow = bar.ItemRect(0);
    const QRect wide = bar.ItemRect(1);
    // The long title must make tab 1 more than twice as wide as tab 0, so a point near tab 1's
    // left edge lies outside the landing zone.
    QVERIFY(wide.width() > 2 * narrow.width());
    QTest::mousePress(&bar, Qt::LeftButton, {}, narrow.center());
    // Moving by startDragDistance from the press point starts the drag, and DragTabIndex reports
    // the pressed tab.
    MoveWithLeftButton(&bar, narrow.center() + QPoint(QApplication::startDragDistance(), 0));
    QCOMPARE(bar.DragTabIndex(), 0);

    // The left part of the wide tab is outside the zone: nothing moves.
    MoveWithLeftButton(&bar, QPoint(wide.left() + 2, wide.center().y()));
    QCOMPARE(bar.Tabs()[0], QStringLiteral("n"));
    // Within the narrow tab's width of the wide tab's right edge it moves.
    MoveWithLeftButton(&bar, QPoint(wide.right() - narrow.width() / 2, wide.center().y()));
    QCOMPARE(bar.Tabs()[1], QStringLiteral("n"));
    QCOMPARE(bar.TabIndex(), 1);
    QCOMPARE(bar.DragTabIndex(), 1);

    // Back to the left: the zone is now at the wide tab's left edge.
    const QRect wideNow = bar.ItemRect(0);
    const QRect narrowNow = bar.ItemRect(1);
    MoveWithLeftButton(&bar, QPoint(wideNow.right() - 2, wideNow.center().y()));
    QCOMPARE(bar.Tabs()[1], QStringLiteral("n"));
    MoveWithLeftButton(&bar, QPoint(wideNow.left() + narrowNow.width() / 2, wideNow.center().y()));
    QCOMPARE(bar.Tabs()[0], QStringLiteral("n"));
    QCOMPARE(bar.TabIndex(), 0);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(wideNow.left() + 2, 12));
}

// OnTabMoved is asked before each move and refuses any move to index 1. That refusal leaves the
// order and selection alone while the drag goes on, so hovering tab 2 asks (0, 2), which moves
// "aa" to the end with its selection and emits no Click.
void TestPadTabSet::dragWithRefusingHost()
{
    TPadTabSet bar;
    bar.resize(600, 25);
    bar.SetTabs({QStringLiteral("aa"), QStringLiteral("bb"), QStringLiteral("cc")});
    QList<QPair<int, int>> asked;
    bar.SetOnTabMoved([&](TCustomPadTabSet *, int from, int to) {
        asked.append({from, to});
        return to != 1;
    });
    QSignalSpy clicks(&bar, &TCustomPadTabSet::Click);
    const QRect first = bar.ItemRect(0);
    QTest::mousePress(&bar, Qt::LeftButton, {}, first.center());
    QCOMPARE(clicks.count(), 0);  // tab 0 was already selected
    MoveWithLeftButton(&bar, first.center() + QPoint(QApplication::startDragDistance(), 0));
    MoveWithLeftButton(&bar, bar.ItemRect(1).center());
    QCOMPARE(asked.size(), 1);
    QCOMPARE(bar.Tabs().Items(), QStringList({"aa", "bb", "cc"}));
    QCOMPARE(bar.TabIndex(), 0);

    // The drag goes on and may land on another tab.
    MoveWithLeftButton(&bar, bar.ItemRect(2).center());
    QCOMPARE(asked.last(), qMakePair(0, 2));
    QCOMPARE(bar.Tabs().Items(), QStringList({"bb", "cc", "aa"}));
    QCOMPARE(bar.TabIndex(), 2);
    QCOMPARE(clicks.count(), 0);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, bar.ItemRect(2).center());
}

// With dragging off, a press followed by moves over the next tab leaves the order unchanged.
void TestPadTabSet::dragDisabled()
{
    TPadTabSet bar;
    bar.resize(600, 25);
    bar.SetTabs({QStringLiteral("aa"), QStringLiteral("bb")});
    bar.SetDragEnabled(false);
    QTest::mousePress(&bar, Qt::LeftButton, {}, bar.ItemRect(0).center());
    MoveWithLeftButton(&bar, bar.ItemRect(0).center() + QPoint(20, 0));
    MoveWithLeftButton(&bar, bar.ItemRect(1).center());
    QCOMPARE(bar.Tabs().Items(), QStringList({"aa", "bb"}));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, bar.ItemRect(1).center());
}

// A double click on the bar at x 500 emits DblClick once, while double clicks on the scroll and
// pick buttons do not raise it.
void TestPadTabSet::doubleClick()
{
    TPadTabSet bar;
    bar.resize(600, 25);
    bar.SetTabs(Titles(2));
    QSignalSpy dbl(&bar, &TCustomPadTabSet::DblClick);
    QTest::mouseDClick(&bar, Qt::LeftButton, {}, QPoint(500, 12));
    QCOMPARE(dbl.count(), 1);
    QTest::mouseDClick(bar.ScrollRightButton(), Qt::LeftButton);
    QTest::mouseDClick(bar.PickButton(), Qt::LeftButton);
    QCOMPARE(dbl.count(), 1);
}

// The pick menu has one action per tab with the selected one checked. A 200-character title is cut
// to end in "...", and "&" is doubled so it shows as written. Triggering an action selects its
// tab, and the bar must be shown and exposed before the menu opens.
void TestPadTabSet::pickMenu()
{
    TPadTabSet bar;
    bar.resize(600, 25);
    QStringList titles = Titles(5);
    titles[3] = QString(200, QChar(u'长'));
    titles[4] = QStringLiteral("A&B");
    bar.SetTabs(titles);
    bar.SetTabIndex(1);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QTest::mouseClick(bar.PickButton(), Qt::LeftButton);
    QMenu *menu = bar.PickMenu();
    // QTRY_VERIFY polls because the menu may not be visible right after the click.
    QTRY_VERIFY(menu->isVisible());
    const QList<QAction *> actions = menu->actions();
    QCOMPARE(actions.size(), 5);
    QVERIFY(actions[1]->isChecked());
    QVERIFY(!actions[0]->isChecked());
    QVERIFY(actions[3]->text().endsWith(QStringLiteral("...")));
    QVERIFY(actions[3]->text().size() < 200);
    QCOMPARE(actions[4]->text(), QStringLiteral("A&&B"));
    actions[3]->trigger();
    QCOMPARE(bar.TabIndex(), 3);
    menu->close();
}

QTEST_MAIN(TestPadTabSet)
#include "tst_PadTabSet.moc"
