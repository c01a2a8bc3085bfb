/*
 * Tests the reminder popup (TReminderForm) and the reminder list window (TReminderListForm) apart
 * from the main window. Reminders come either from Item, which fills a TReminderItem directly, or
 * from TListFixture, which feeds "@提醒" lines to a TReminderManager run by a manual clock. The
 * popup tests check de-duplication, the open callback and placement in the lower right corner of
 * the work area. On X11, the placement test asks xwininfo and xprop for the frame the server
 * really has and uses xdotool to drag the window. The list tests cover states, page titles,
 * sorting, delete, open and refresh callbacks, and where the focus frame is drawn, recorded by a
 * proxy style.
 */
#include "Clock.h"
#include "forms/ReminderForm.h"
#include "forms/ReminderListForm.h"

#include <QHeaderView>
#include <QProcess>
#include <QRegularExpression>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStyleFactory>
#include <QTreeWidget>
#include <QtTest>

// The reminder popup and the reminder list on their own.
class TestReminderForms : public QObject {
    Q_OBJECT
private slots:
    void popupListsEachReminderOnce();
    void popupOpenButtonAndDoubleClick();
    void popupSitsInTheLowerRightCorner();
    void popupStaysInsideTheWorkArea_data();
    void popupStaysInsideTheWorkArea();
    void listShowsStatesAndPages();
    void listSorting_data();
    void listSorting();
    void listDeleteAndRefresh();
    void focusFrameAroundTheRow_data();
    void focusFrameAroundTheRow();
};

namespace {

QDateTime At(int h, int m)
{
    // All reminders fall on one fixed day; only the time of day varies.
    return QDateTime(QDate(2024, 5, 1), QTime(h, m));
}

TReminderItem Item(const QString &id, const QDateTime &due, const QString &message, int page = 0, int line = 0)
{
    TReminderItem item;
    item.Id = id;
    item.PageId = QStringLiteral("P%1").arg(page);
    item.PageIndex = page;
    item.LineIndex = line;
    item.DueAt = due;
    item.MessageText = message;
    item.SourceLine = QStringLiteral("@提醒 %1 %2").arg(due.toString("yyyy-MM-dd HH:mm"), message);
    return item;
}

QStringList Column(const QTreeWidget *list, int column)
{
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i)->text(column);
    return rows;
}

QStringList Captions(const QTreeWidget *list)
{
    QStringList captions;
    for (int c = 0; c < list->columnCount(); ++c)
        captions << list->headerItem()->text(c);
    return captions;
}

// A manager holding these lines of one page and of a page that is gone.
struct TListFixture {
    // Declared before Manager, which takes it by reference: members are built in declaration
    // order.
    TManualClock Clock{At(9, 30)};
    TReminderManager Manager{Clock};
    // Titles for pages 0 and 1 only, so the reminder on page 7 has no title.
    QStringList Titles{QStringLiteral("日程"), QStringLiteral("Zeta")};
    TListFixture()
    {
        // At 09:30 the 09:00 line is already past, 09:45 and 10:00 are still ahead.
        Manager.AddFromLines(0, "A", {"@提醒 2024-05-01 09:00 bravo", "@提醒 2024-05-01 10:00 Charlie",
                                      "@提醒 2024-05-01 09:45 alpha"});
        Manager.AddFromLines(1, "B", {"@提醒 2024-05-01 09:40 Delta"});
        // Page 7 lies beyond the two titles: the page that is gone.
        Manager.AddFromLines(7, "C", {"@提醒 2024-05-01 08:00 echo"});
    }
};

// Fusion, noting where focus frames are drawn.
class TFocusFrameRecorder : public QProxyStyle {
public:
    // QProxyStyle takes ownership of the Fusion style it wraps.
    TFocusFrameRecorder() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        // Notes the rectangle of each focus frame, then lets Fusion draw it as usual.
        if (element == PE_FrameFocusRect)
            Frames << option->rect;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
    // mutable because drawPrimitive is const.
    mutable QList<QRect> Frames;
};

// The window's frame as the X server has it: the client's place on the
// screen widened by the frame extents the window manager set. Null while
// the window is not mapped.
QRect XFrame(WId window)
{
    const auto run = [](const QString &program, const QStringList &args) {
        QProcess p;
        p.start(program, args);
        // Each tool gets at most five seconds; its standard output is returned.
        p.waitForFinished(5000);
        return QString::fromLatin1(p.readAllStandardOutput());
    };
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    // xwininfo reports the map state as IsViewable only for a mapped window; anything else gives a
    // null rectangle.
    if (!info.contains(QLatin1String("IsViewable")))
        return {};
    const auto value = [&info](const char *key) {
        const QRegularExpressionMatch m =
            QRegularExpression(QLatin1String(key) + QStringLiteral(":\\s*(-?\\d+)")).match(info);
        // Reads the integer after "key:", or 0 when the key is missing.
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    };
    const QRect client(value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
                       value("Height"));
    // The text after "=" in xprop's output is split at commas into the four extents.
    const QStringList extents = run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window),
                                                              QStringLiteral("_NET_FRAME_EXTENTS")})
                                    .section(QLatin1Char('='), 1)
                                    .split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Without four extents, as when the window manager set none, the client rectangle is returned
    // unwidened.
    if (extents.size() != 4)
        return client;
    // left, right, top, bottom
    return client.adjusted(-extents[0].trimmed().toInt(), -extents[2].trimmed().toInt(), extents[1].trimmed().toInt(),
                           extents[3].trimmed().toInt());
}

} // namespace

void TestReminderForms::popupListsEachReminderOnce()
{
    TReminderForm popup;
    QCOMPARE(popup.windowTitle(), QStringLiteral("Jotterly 提醒"));
    popup.AddReminders({Item("p|a", At(9, 30), "喝水"), Item("p|b", At(9, 31), "开会")});
    // The same reminder due again while listed, also in other letter case,
    // is not listed twice; a new one is appended below.
    popup.AddReminders({Item("P|A", At(9, 30), "喝水"), Item("p|c", At(9, 32), "下班")});
    QCOMPARE(Column(popup.ListView(), 0), (QStringList{"2024-05-01 09:30", "2024-05-01 09:31", "2024-05-01 09:32"}));
    QCOMPARE(Column(popup.ListView(), 1), (QStringList{"喝水", "开会", "下班"}));
    QCOMPARE(popup.ListView()->currentItem(), popup.ListView()->topLevelItem(0));

    // Closing empties it: the same reminder comes back after that.
    popup.show();
    // Closing hides the popup and empties its list, so "p|a" counts as new again below.
    popup.CloseButton()->click();
    QVERIFY(!popup.isVisible());
    QCOMPARE(popup.ListView()->topLevelItemCount(), 0);
    popup.AddReminders({Item("p|a", At(9, 30), "喝水")});
    QCOMPARE(popup.ListView()->topLevelItemCount(), 1);
    // An empty batch leaves the list as it is.
    popup.AddReminders({});
    QCOMPARE(popup.ListView()->topLevelItemCount(), 1);
}

void TestReminderForms::popupOpenButtonAndDoubleClick()
{
    TReminderForm popup;
    QStringList opened;
    popup.SetOnOpenReminder([&](const QString &pageId, int pageIndex, int lineIndex) {
        opened << QStringLiteral("%1/%2/%3").arg(pageId).arg(pageIndex).arg(lineIndex);
    });
    // No rows, nothing to open: the button starts disabled.
    QVERIFY(!popup.OpenButton()->isEnabled());
    popup.AddReminders({Item("a", At(9, 30), "x", 2, 5), Item("b", At(9, 31), "y", 3, 1)});
    QVERIFY(popup.OpenButton()->isEnabled());
    popup.OpenButton()->click();
    popup.ListView()->setCurrentItem(popup.ListView()->topLevelItem(1));
    emit popup.ListView()->itemDoubleClicked(popup.ListView()->topLevelItem(1), 0);
    QCOMPARE(opened, (QStringList{"P2/2/5", "P3/3/1"}));
    popup.ListView()->clearSelection();
    QVERIFY(!popup.OpenButton()->isEnabled());
    // A disabled button ignores click(), so no third call reaches the callback.
    popup.OpenButton()->click();
    QCOMPARE(opened.size(), 2);
}

void TestReminderForms::popupSitsInTheLowerRightCorner()
{
    TReminderForm popup;
    popup.AddReminders({Item("a", At(9, 30), "x")});
    popup.show();
    QVERIFY(QTest::qWaitForWindowExposed(&popup));
    // Placement by the window manager arrives later, so the check is retried until the frame is 18
    // pixels in from the work area's right and bottom edges.
    QTRY_VERIFY([&] {
        const QRect work = popup.screen()->availableGeometry();
        const QRect frame = popup.frameGeometry();
        return frame.right() == work.right() - 18 && frame.bottom() == work.bottom() - 18;
    }());
    QVERIFY(popup.width() >= popup.minimumWidth());
}

void TestReminderForms::popupStaysInsideTheWorkArea_data()
{
    // Steps, as the reminder check and the user take them: "due" (a
    // reminder falls due: added, shown, raised), "move" (the popup is moved
    // elsewhere), "drag" (the user drags it by its title bar), "open" (the main window comes to the front, as
    // "打开页面" brings it), "close" ("知道了").
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("shown again and again")
        << QStringList{"due", "close", "due", "close", "due", "close", "due", "close", "due", "close", "due"};
    QTest::newRow("moved, then shown again")
        << QStringList{"due", "move", "close", "due", "move", "close", "due", "move", "close", "due"};
    QTest::newRow("dragged, then shown again")
        << QStringList{"due", "drag", "close", "due", "drag", "close", "due", "drag", "close", "due"};
    QTest::newRow("page opened, then acknowledged")
        << QStringList{"due", "open", "close", "due", "open", "close", "due", "open", "close", "due"};
    QTest::newRow("due again while shown") << QStringList{"due", "due", "move", "due", "close", "due", "due"};
}

void TestReminderForms::popupStaysInsideTheWorkArea()
{
    // Uses xwininfo, xprop and xdotool, which need an X11 session.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server with a window manager");
    QFETCH(QStringList, steps);
    TReminderForm popup;
    QWidget mainWindow;
    mainWindow.setWindowTitle(QStringLiteral("main"));
    mainWindow.resize(500, 400);
    // The work area of the screen the popup is on; every expected position is taken from it.
    const QRect work = popup.screen()->availableGeometry();
    // Where the X server has the popup, for the failure messages.
    const auto seen = [&popup, &work](const QString &where) {
        const QRect f = XFrame(popup.winId());
        return where + QStringLiteral(": frame %1,%2 %3x%4, work area %5,%6 %7x%8")
                           .arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height())
                           .arg(work.x()).arg(work.y()).arg(work.width()).arg(work.height());
    };
    // Each wait for the window manager may take up to fifteen seconds.
    constexpr int SettleMs = 15000;
    int due = 0;
    for (int i = 0; i < steps.size(); ++i) {
        const QString &step = steps.at(i);
        const QString where = QStringLiteral("step %1 (%2)").arg(i).arg(step);
        if (step == QLatin1String("due")) {
            ++due;
            // Each due step makes a new id and a new minute (the nth step is due at 09:n), so no
            // reminder is dropped as already listed.
            popup.AddReminders({Item(QString::number(due), At(9, due), QStringLiteral("第%1个").arg(due))});
            popup.show();
            popup.raise();
            // Settled where it belongs, 18 pixels in from the work area's
            // lower right corner, as the X server has it and as Qt has it.
            QTRY_VERIFY2_WITH_TIMEOUT(
                [&] {
                    const QRect frame = XFrame(popup.winId());
                    // X and Qt must agree on the frame, which must end 18 pixels up and left of
                    // the work area's lower right corner.
                    return !frame.isNull() && frame == popup.frameGeometry()
                           && frame.bottomRight() == work.bottomRight() - QPoint(18, 18);
                }(),
                qPrintable(seen(where)), SettleMs);
            QVERIFY2(work.contains(XFrame(popup.winId())), qPrintable(seen(where)));
        } else if (step == QLatin1String("move") || step == QLatin1String("drag")) {
            QPoint movedTo;
            if (step == QLatin1String("move")) {
                // The offset grows with the step index, so each move goes somewhere the popup has
                // not been.
                movedTo = work.topLeft() + QPoint(100 + 40 * i, 80 + 10 * i);
                popup.move(movedTo);
            } else {
                // By the title bar, as a user drags it: the window manager
                // moves it.
                const QRect frame = XFrame(popup.winId());
                // Halfway across the frame, and halfway between the frame's top and the client
                // area's top: inside the title bar.
                const QPoint grip =
                    frame.topLeft() + QPoint(frame.width() / 2, (popup.geometry().top() - frame.top()) / 2);
                // Up and to the left, by a distance that changes with the step index.
                const QPoint by(-300 + 20 * i, -200 + 10 * i);
                movedTo = frame.topLeft() + by;
                const auto at = [](const QPoint &p) {
                    return QStringList{QString::number(p.x()), QString::number(p.y())};
                };
                // Presses button 1 on the grip, moves in two steps, releases; each xdotool call
                // must exit with 0.
                for (const QStringList &args : {QStringList{"mousemove"} + at(grip), QStringList{"mousedown", "1"},
                                                QStringList{"mousemove"} + at(grip + by / 2),
                                                QStringList{"mousemove"} + at(grip + by), QStringList{"mouseup", "1"}})
                    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), args), 0);
            }
            // The user's place is kept.
            QTRY_VERIFY2_WITH_TIMEOUT(XFrame(popup.winId()).topLeft() == movedTo,
                                      qPrintable(seen(where) + QStringLiteral(", moved to %1,%2")
                                                                   .arg(movedTo.x())
                                                                   .arg(movedTo.y())),
                                      SettleMs);
        } else if (step == QLatin1String("open")) {
            mainWindow.show();
            mainWindow.raise();
            mainWindow.activateWindow();
            QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        } else if (step == QLatin1String("close")) {
            popup.CloseButton()->click();
            // Waits until the popup is unmapped; the main window is hidden so a later "open" step
            // shows it again.
            QTRY_VERIFY2_WITH_TIMEOUT(XFrame(popup.winId()).isNull(), qPrintable(where), SettleMs);
            mainWindow.hide();
        }
    }
}

void TestReminderForms::listShowsStatesAndPages()
{
    TListFixture f;
    // 09:30 plus 20 minutes.
    f.Clock.Advance(20 * 60 * 1000);  // 09:50
    TReminderItems items;
    // Collects the reminders due at 09:50 into items.
    f.Manager.CheckDue(items);
    f.Manager.MarkFired(items.front());  // 09:45 alpha (due, announced); 09:40 Delta stays due
    TReminderListForm list(nullptr, &f.Manager, &f.Titles);
    QCOMPARE(list.windowTitle(), QStringLiteral("Jotterly 提醒列表"));
    // Opened sorted by due time, latest first, marked on that column.
    QCOMPARE(Captions(list.ListView()), (QStringList{"状态", "到期时间 ▼", "提醒内容", "所在页面"}));
    // Latest due time first: 10:00, 09:45, 09:40, 09:00, 08:00.
    QCOMPARE(Column(list.ListView(), 2), (QStringList{"Charlie", "alpha", "Delta", "bravo", "echo"}));
    // Charlie is still ahead, alpha was announced, Delta is due, and the 09:00 and 08:00 lines,
    // already past when added at 09:30, show as missed.
    QCOMPARE(Column(list.ListView(), 0), (QStringList{"待触发", "已触发", "已到期", "已错过", "已错过"}));
    QCOMPARE(Column(list.ListView(), 1).first(), QStringLiteral("2024-05-01 10:00"));
    // Page 7 has no title and shows "?".
    QCOMPARE(Column(list.ListView(), 3), (QStringList{"日程", "日程", "Zeta", "日程", "?"}));
}

void TestReminderForms::listSorting_data()
{
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QString>("messages");
    QTest::addColumn<QString>("captions");
    // Ascending due time: 08:00 echo, 09:00 bravo, 09:40 Delta, 09:45 alpha, 10:00 Charlie.
    QTest::newRow("due time once: ascending") << QList<int>{1} << "echo bravo Delta alpha Charlie"
                                              << "状态|到期时间 ▲|提醒内容|所在页面";
    // A second click on the same column turns the order round.
    QTest::newRow("due time twice: descending") << QList<int>{1, 1} << "Charlie alpha Delta bravo echo"
                                                << "状态|到期时间 ▼|提醒内容|所在页面";
    QTest::newRow("state sorts by due time") << QList<int>{0} << "echo bravo Delta alpha Charlie"
                                             << "状态 ▲|到期时间|提醒内容|所在页面";
    // Upper case comes before lower case: C, D, then a, b, e.
    QTest::newRow("text by character codes") << QList<int>{2} << "Charlie Delta alpha bravo echo"
                                             << "状态|到期时间|提醒内容 ▲|所在页面";
    QTest::newRow("text descending") << QList<int>{2, 2} << "echo bravo alpha Delta Charlie"
                                     << "状态|到期时间|提醒内容 ▼|所在页面";
    // Equal pages keep their order (latest first from the opening sort).
    QTest::newRow("page") << QList<int>{3} << "echo Delta Charlie alpha bravo" << "状态|到期时间|提醒内容|所在页面 ▲";
    // Columns 4 and -1 do not exist, so the opening sort and its marker stay as they were.
    QTest::newRow("other columns ignored") << QList<int>{4, -1} << "Charlie alpha Delta bravo echo"
                                           << "状态|到期时间 ▼|提醒内容|所在页面";
}

void TestReminderForms::listSorting()
{
    QFETCH(QList<int>, clicks);
    QFETCH(QString, messages);
    QFETCH(QString, captions);
    TListFixture f;
    TReminderListForm list(nullptr, &f.Manager, &f.Titles);
    for (int c : clicks)
        list.ColumnClick(c);
    QCOMPARE(Column(list.ListView(), 2).join(' '), messages);
    QCOMPARE(Captions(list.ListView()).join('|'), captions);
    // A header click reaches the same sorting.
    if (clicks == QList<int>{1}) {
        // After one click on the due time, the header click is the second one and sorts
        // descending.
        emit list.ListView()->header()->sectionClicked(1);
        QCOMPARE(Captions(list.ListView()).at(1), QStringLiteral("到期时间 ▼"));
    }
}

void TestReminderForms::listDeleteAndRefresh()
{
    TListFixture f;
    TReminderListForm list(nullptr, &f.Manager, &f.Titles);
    // After this the list reads Charlie, Delta, alpha, bravo, echo, so row 1 is Delta.
    list.ColumnClick(2);  // Charlie Delta alpha bravo echo
    QStringList calls;
    bool answer = false;
    // Gets the reminder's page id, line index and source line; the return value says whether the
    // deletion went through.
    list.SetOnDeleteReminder([&](const QString &pageId, int lineIndex, const QString &sourceLine) {
        calls << QStringLiteral("%1/%2/%3").arg(pageId).arg(lineIndex).arg(sourceLine);
        return answer;
    });
    list.SetOnOpenReminder([&](const QString &pageId, int pageIndex, int lineIndex) {
        calls << QStringLiteral("open %1/%2/%3").arg(pageId).arg(pageIndex).arg(lineIndex);
    });
    list.SetOnRefreshReminders([&] {
        calls << "refresh";
        f.Manager.ClearItems();
        f.Manager.AddFromLines(0, "A", {"@提醒 2024-05-01 09:00 bravo"});
    });

    list.show();
    list.ListView()->setCurrentItem(list.ListView()->topLevelItem(1));  // Delta
    // Refused: nothing is reloaded; the key never reaches the list.
    QTest::keyClick(list.ListView(), Qt::Key_Delete);
    QCOMPARE(list.ListView()->topLevelItemCount(), 5);
    // Accepted: the list is filled again (in the same order), the next row
    // takes the deleted one's place.
    answer = true;
    // The manager is changed by hand as a deletion would change it; the list takes these items
    // when it fills again.
    f.Manager.ClearItems();
    f.Manager.AddFromLines(0, "A", {"@提醒 2024-05-01 09:00 bravo", "@提醒 2024-05-01 10:00 Charlie"});
    // The key goes to the refresh button, not the list, yet the delete callback is still reached,
    // as the second entry in calls shows.
    QTest::keyClick(list.RefreshButton(), Qt::Key_Delete);
    // Refilled from the manager and still sorted by text.
    QCOMPARE(Column(list.ListView(), 2), (QStringList{"Charlie", "bravo"}));
    // bravo is now at row 1, where Delta was.
    QCOMPARE(list.ListView()->currentItem()->text(2), QStringLiteral("bravo"));

    emit list.ListView()->itemDoubleClicked(list.ListView()->currentItem(), 0);
    // The refresh callback replaces the manager's items, and the list shows only bravo.
    list.RefreshButton()->click();
    QCOMPARE(Column(list.ListView(), 2), QStringList{"bravo"});
    QCOMPARE(calls, (QStringList{"B/0/@提醒 2024-05-01 09:40 Delta", "B/0/@提醒 2024-05-01 09:40 Delta",
                                 "open A/0/0", "refresh"}));

    // Escape hides the list window.
    QTest::keyClick(list.ListView(), Qt::Key_Escape);
    QVERIFY(!list.isVisible());
}

void TestReminderForms::focusFrameAroundTheRow_data()
{
    QTest::addColumn<bool>("popup");
    QTest::newRow("popup") << true;
    QTest::newRow("list window") << false;
}

// The row is the unit: the focus frame goes around all its cells, as the
// selection does.
void TestReminderForms::focusFrameAroundTheRow()
{
    QFETCH(bool, popup);
    TListFixture f;
    TFocusFrameRecorder style;  // outlives the window that uses it
    std::unique_ptr<QWidget> window;
    QTreeWidget *list = nullptr;
    if (popup) {
        auto *form = new TReminderForm;
        form->AddReminders({Item("a", At(9, 30), "喝水"), Item("b", At(9, 31), "开会")});
        list = form->ListView();
        window.reset(form);
    } else {
        auto *form = new TReminderListForm(nullptr, &f.Manager, &f.Titles);
        list = form->ListView();
        window.reset(form);
    }
    // Only the list uses the recording style, so only its focus frames are noted.
    list->setStyle(&style);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    list->setFocus();
    list->setCurrentItem(list->topLevelItem(1));
    QTRY_VERIFY(list->hasFocus());
    // Frames drawn while the window was shown are dropped; repaint() draws at once, so only this
    // paint is checked.
    style.Frames.clear();
    list->viewport()->repaint();
    QVERIFY(!style.Frames.isEmpty());
    const QRect row = list->visualItemRect(list->topLevelItem(1));
    const QHeaderView *header = list->header();
    const int last = list->columnCount() - 1;
    // Right edge of the last column in viewport coordinates: its position plus its size minus one.
    const int rowRight = header->sectionViewportPosition(last) + header->sectionSize(last) - 1;
    // Each frame starts at the row's top and reaches from the first column's left edge to the last
    // column's right edge.
    for (const QRect &frame : std::as_const(style.Frames)) {
        QCOMPARE(frame.top(), row.top());
        QVERIFY2(frame.left() <= header->sectionViewportPosition(0) && frame.right() >= rowRight,
                 qPrintable(QStringLiteral("frame %1..%2, row %3..%4")
                                .arg(frame.left())
                                .arg(frame.right())
                                .arg(header->sectionViewportPosition(0))
                                .arg(rowRight)));
    }
}

QTEST_MAIN(TestReminderForms)
#include "tst_ReminderForms.moc"
