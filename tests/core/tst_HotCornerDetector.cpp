/*
 * Checks the hot-corner detector against fake input sources and a clock that moves only when told,
 * so every timing can be stepped exactly. Two pure helpers are tested directly: the corner
 * square's size for a DPI, and which corner, if any, a point lies in across one or several
 * monitors. The dwell tests drive THotCornerDetector::Poll through TPolling, which samples every
 * 50 ms as a window timer would. Firings steps a millisecond at a time and can instead poll only
 * on pointer moves and when NextPollIn asks, to show that both ways fire at the same moments.
 * Times in the expected lists are clock milliseconds from the first poll.
 */
#include "HotCornerDetector.h"
#include "common/FakeHotCornerSources.h"

#include <QtTest>

namespace {

// Builds a rectangle from its edges; the rows below treat right and bottom as one past the last
// pixel, so R(0, 0, 1920, 1080) spans pixels 0 to 1919 across and 0 to 1079 down.
TRect R(int l, int t, int r, int b) { return TRect{l, t, r, b}; }

const THotCornerPositions AllCorners = hcpTopLeft | hcpTopRight | hcpBottomLeft | hcpBottomRight;
// One 96 DPI monitor whose second rectangle is 40 px shorter, like a work area above a bottom
// panel; the cornerAt rows show that corners lie on the full bounds and not on this rectangle.
const TMonitorInfo Single{R(0, 0, 1920, 1080), R(0, 0, 1920, 1040), 96};
// Two monitors of one height side by side; the right one at 144 DPI.
const TMonitorList SideBySide{{R(0, 0, 1920, 1080), R(0, 0, 1920, 1040), 96},
                              {R(1920, 0, 3840, 1080), R(1920, 0, 3840, 1080), 144}};

// A detector polled every 50 ms as the window's timer does.
struct TPolling {
    // Stands in for the pointer, button, modal, foreground and monitor readings; tests change its
    // fields between stays to set up each case.
    TFakeHotCornerSources Sources;
    // The detector is given this clock, so its sense of time moves only when a test calls Advance.
    TManualClock Clock;
    THotCornerDetector Detector{Sources, Clock};
    // Clock times at which Poll returned true, in order.
    QList<qint64> Firings;

    // Polls at the current time and then every 50 ms until Until (ms since
    // the start), the pointer at P.
    void StayUntil(const QPoint &p, qint64 until)
    {
        // Polls at least once, even when Until has already passed. From 0 with Until 150 it polls
        // at 0, 50, 100 and 150, stops because 150 + 50 > 150, and then advances to 200.
        Sources.Pointer = p;
        for (;;) {
            if (Detector.Poll(AllCorners))
                Firings << Clock.TickCount();
            if (Clock.TickCount() + 50 > until)
                break;
            Clock.Advance(50);
        }
        // This final step means consecutive stays never share a moment: a stay until 100 leaves
        // the clock at 150, so a following stay until 150 polls only at 150.
        Clock.Advance(50);
    }
};

// Inside the 8 px top-left square that a 96 DPI monitor gets.
const QPoint InCorner(2, 2);
const QPoint Middle(900, 500);

// Where the pointer goes and when (ms from the start); it stays put between.
using TMoves = QList<QPair<qint64, QPoint>>;

// Drives a detector over a path of the pointer, millisecond by millisecond,
// and gives the moments it fired. With lookEveryMs it is polled then; without,
// only when the pointer moves and when NextPollIn asks, as a window that
// hears of moves does. Polls counts the polls made.
QList<qint64> Firings(const TMoves &moves, qint64 until, bool everyMs, int *polls = nullptr,
                      qint64 *dueAtEnd = nullptr)
{
    TFakeHotCornerSources sources;
    TManualClock clock;
    THotCornerDetector detector{sources, clock};
    QList<qint64> firings;
    // Millisecond at which the detector asked to be polled next; -1 while it asks for nothing.
    qint64 due = -1;
    // Index of the next move to apply. Moves must be in rising time order: a move whose time lies
    // before the previous one is never reached, and neither is any move after it.
    int next = 0;
    int count = 0;
    // Visits every millisecond up to and including Until; a step with neither a move nor a due
    // poll is skipped without polling.
    for (qint64 t = 0; t <= until; ++t, clock.Advance(1)) {
        bool look = everyMs || t == due;
        // Several moves at the same millisecond are applied in turn, and only the last position is
        // polled.
        for (; next < moves.size() && moves.at(next).first == t; ++next) {
            sources.Pointer = moves.at(next).second;
            look = true;
        }
        if (!look)
            continue;
        ++count;
        if (detector.Poll(AllCorners))
            firings << t;
        const qint64 wait = detector.NextPollIn();
        // A wait of 0 would set due to the current t, which has already gone by and would never
        // match again, so qMax pushes it to the next millisecond. Example: a wait of 150 returned
        // at 333 sets the next poll at 483.
        due = wait < 0 ? -1 : t + qMax<qint64>(wait, 1);
    }
    if (polls)
        *polls = count;
    if (dueAtEnd)
        *dueAtEnd = due;
    return firings;
}

} // namespace

// Registering these types lets them serve as QTest data columns and QFETCH targets.
Q_DECLARE_METATYPE(TMonitorList)
Q_DECLARE_METATYPE(TMoves)

class TestHotCornerDetector : public QObject {
    Q_OBJECT
private slots:
    void cornerSize_data();
    void cornerSize();
    void cornerAt_data();
    void cornerAt();
    void dwell_data();
    void dwell();
    void leavingRestartsTheDwell();
    void reentryWithinGuard();
    void blocked_data();
    void blocked();
    void fullScreenSuppression_data();
    void fullScreenSuppression();
    void unreadablePointerChangesNothing();
    void pollsOnlyWhenAsked_data();
    void pollsOnlyWhenAsked();
    void nextPollWhileBlocked();
};

// The rows fit a size of dpi / 12 with a floor of 6: 96 gives 8, 144 gives 12, 60 gives 5 and is
// raised to 6, and an unknown DPI of 0 also gives 6.
void TestHotCornerDetector::cornerSize_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("size");
    QTest::newRow("96 DPI") << 96 << 8;
    QTest::newRow("120 DPI") << 120 << 10;
    QTest::newRow("144 DPI") << 144 << 12;
    QTest::newRow("192 DPI") << 192 << 16;
    QTest::newRow("72 DPI is 6") << 72 << 6;
    QTest::newRow("60 DPI gives 5, raised to 6") << 60 << 6;
    QTest::newRow("no DPI") << 0 << 6;
}

void TestHotCornerDetector::cornerSize()
{
    QFETCH(int, dpi);
    QFETCH(int, size);
    QCOMPARE(HotCornerSize(dpi), size);
}

// A corner is a square of HotCornerSize pixels at a corner of a monitor's full bounds. It counts
// only when its position is enabled and no other monitor meets the monitor at that corner.
void TestHotCornerDetector::cornerAt_data()
{
    QTest::addColumn<TMonitorList>("monitors");
    QTest::addColumn<int>("enabled");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("corner");
    const TMonitorList one{Single};
    QTest::newRow("top-left pixel") << one << int(AllCorners) << QPoint(0, 0) << int(hcpTopLeft);
    QTest::newRow("last pixel of the 8-px square") << one << int(AllCorners) << QPoint(7, 7) << int(hcpTopLeft);
    QTest::newRow("one past it to the right") << one << int(AllCorners) << QPoint(8, 0) << 0;
    QTest::newRow("one past it below") << one << int(AllCorners) << QPoint(0, 8) << 0;
    QTest::newRow("top-right") << one << int(AllCorners) << QPoint(1912, 7) << int(hcpTopRight);
    QTest::newRow("left of top-right") << one << int(AllCorners) << QPoint(1911, 0) << 0;
    QTest::newRow("bottom-left") << one << int(AllCorners) << QPoint(0, 1079) << int(hcpBottomLeft);
    QTest::newRow("bottom-right") << one << int(AllCorners) << QPoint(1919, 1079) << int(hcpBottomRight);
    // The last pixel of the work area, 40 px above the screen's bottom edge, is not a corner.
    QTest::newRow("bottom-right of the work area is no corner") << one << int(AllCorners) << QPoint(1919, 1039) << 0;
    QTest::newRow("middle") << one << int(AllCorners) << QPoint(960, 540) << 0;
    QTest::newRow("off the desktop") << one << int(AllCorners) << QPoint(-1, -1) << 0;
    QTest::newRow("corner not enabled") << one << int(hcpBottomRight) << QPoint(0, 0) << 0;
    QTest::newRow("only that corner enabled") << one << int(hcpBottomRight) << QPoint(1919, 1079)
                                              << int(hcpBottomRight);

    QTest::newRow("two: outer top-left") << SideBySide << int(AllCorners) << QPoint(0, 0) << int(hcpTopLeft);
    QTest::newRow("two: outer bottom-left") << SideBySide << int(AllCorners) << QPoint(0, 1079)
                                            << int(hcpBottomLeft);
    // Where the two monitors meet, none of the four inner corners counts, whether at the top or at
    // the bottom.
    QTest::newRow("two: left monitor's top-right touches") << SideBySide << int(AllCorners) << QPoint(1919, 0) << 0;
    QTest::newRow("two: left monitor's bottom-right touches") << SideBySide << int(AllCorners) << QPoint(1919, 1079)
                                                              << 0;
    QTest::newRow("two: right monitor's top-left touches") << SideBySide << int(AllCorners) << QPoint(1920, 0) << 0;
    QTest::newRow("two: right monitor's bottom-left touches") << SideBySide << int(AllCorners) << QPoint(1920, 1079)
                                                              << 0;
    // At 144 DPI the square is 12 px, so it starts at 3840 - 12 = 3828 across and ends at 11 down;
    // 3827 on the next row lies just outside it.
    QTest::newRow("two: outer top-right, 12 px at 144 DPI") << SideBySide << int(AllCorners) << QPoint(3828, 11)
                                                            << int(hcpTopRight);
    QTest::newRow("two: 13 px from the right") << SideBySide << int(AllCorners) << QPoint(3827, 0) << 0;
    QTest::newRow("two: outer bottom-right") << SideBySide << int(AllCorners) << QPoint(3839, 1079)
                                             << int(hcpBottomRight);
    // A shorter monitor on the right leaves the left one's bottom-right
    // corner free.
    const TMonitorList uneven{Single, {R(1920, 0, 3200, 1024), R(1920, 0, 3200, 1024), 96}};
    // The right monitor ends at y 1024, so nothing meets the left one at (1919, 1079), while its
    // top edge still meets the right monitor.
    QTest::newRow("uneven: taller monitor's bottom-right is outer") << uneven << int(AllCorners)
                                                                   << QPoint(1919, 1079) << int(hcpBottomRight);
    QTest::newRow("uneven: its top-right still touches") << uneven << int(AllCorners) << QPoint(1919, 0) << 0;
    QTest::newRow("uneven: shorter monitor's bottom-left touches the taller one") << uneven << int(AllCorners)
                                                                   << QPoint(1920, 1023) << 0;
}

void TestHotCornerDetector::cornerAt()
{
    QFETCH(TMonitorList, monitors);
    QFETCH(int, enabled);
    QFETCH(QPoint, point);
    QFETCH(int, corner);
    QCOMPARE(int(HotCornerAt(monitors, THotCornerPositions(enabled), point)), corner);
}

// The pointer must stay 150 ms: after 100 ms nothing has fired, at 150 it fires, and it fires only
// once however long it then stays.
void TestHotCornerDetector::dwell_data()
{
    QTest::addColumn<int>("stay");
    QTest::addColumn<QList<qint64>>("firings");
    QTest::newRow("100 ms: nothing") << 100 << QList<qint64>{};
    QTest::newRow("150 ms: once") << 150 << QList<qint64>{150};
    QTest::newRow("staying on: no second firing") << 5000 << QList<qint64>{150};
}

void TestHotCornerDetector::dwell()
{
    QFETCH(int, stay);
    QFETCH(QList<qint64>, firings);
    TPolling p;
    p.StayUntil(InCorner, stay);
    QCOMPARE(p.Firings, firings);
    QVERIFY(p.Detector.Triggered() == !firings.isEmpty());
}

// In the corner from 0 to 100, in the middle at 150, back at 200: the dwell counts again from 200,
// so the poll at 300 is only 100 ms in and the poll at 350 fires.
void TestHotCornerDetector::leavingRestartsTheDwell()
{
    TPolling p;
    p.StayUntil(InCorner, 100);
    p.StayUntil(Middle, 150);
    p.StayUntil(InCorner, 300);
    QCOMPARE(p.Firings, QList<qint64>{});
    p.StayUntil(InCorner, 350);
    QCOMPARE(p.Firings, QList<qint64>{350});
}

// The guard runs 800 ms from the firing at 150, so a return at 300 first fires at 950 instead of
// 300 + 150 = 450. The return here goes to the bottom-right corner, so the guard covers a
// different corner from the one that fired.
void TestHotCornerDetector::reentryWithinGuard()
{
    TPolling p;
    p.StayUntil(InCorner, 200);
    QCOMPARE(p.Firings, QList<qint64>{150});
    p.StayUntil(Middle, 250);
    // Back within 800 ms of the firing: nothing, even past the dwell...
    p.StayUntil(QPoint(1915, 1075), 900);
    QCOMPARE(p.Firings, QList<qint64>{150});
    // ...until the guard has run out while still there.
    p.StayUntil(QPoint(1915, 1075), 950);
    QCOMPARE(p.Firings, (QList<qint64>{150, 950}));
    // Leaving arms it again: a fresh stay fires after its own dwell.
    p.StayUntil(Middle, 2000);
    // After being away from 1000 to 2000, the stay starts at 2050 and fires at 2050 + 150 = 2200.
    p.StayUntil(InCorner, 2200);
    QCOMPARE(p.Firings, (QList<qint64>{150, 950, 2200}));
}

void TestHotCornerDetector::blocked_data()
{
    QTest::addColumn<QString>("blocker");
    QTest::newRow("modal dialog open") << "modal";
    QTest::newRow("mouse button down") << "button";
    QTest::newRow("full-screen program in front") << "fullscreen";
}

void TestHotCornerDetector::blocked()
{
    QFETCH(QString, blocker);
    TPolling p;
    // Switches on or off the one blocker named by the data row, so the same stays run against
    // each.
    const auto block = [&](bool on) {
        if (blocker == "modal")
            p.Sources.Modal = on;
        else if (blocker == "button")
            p.Sources.ButtonDown = on;
        else {
            // A foreign foreground covering the whole monitor is what suppresses, as
            // fullScreenSuppression shows.
            p.Sources.HaveForeignForeground = on;
            p.Sources.Foreground = Single.Bounds;
        }
    };
    block(true);
    // This stay leaves the clock at 550, so once unblocked the dwell runs from 550 and fires at
    // 700.
    p.StayUntil(InCorner, 500);
    QCOMPARE(p.Firings, QList<qint64>{});
    QVERIFY(!p.Detector.Triggered());
    // The dwell starts only once nothing blocks any more.
    block(false);
    p.StayUntil(InCorner, 700);
    QCOMPARE(p.Firings, QList<qint64>{700});
}

// The pointer sits at the left monitor's bottom-left. A foreign foreground suppresses only when it
// covers that monitor's full bounds, even with an overhanging frame, and not when it leaves the
// panel strip free, lies on the other monitor, or is no foreign window.
void TestHotCornerDetector::fullScreenSuppression_data()
{
    QTest::addColumn<bool>("foreign");
    QTest::addColumn<TRect>("foreground");
    QTest::addColumn<bool>("fires");
    QTest::newRow("another program covers the monitor") << true << R(0, 0, 1920, 1080) << false;
    QTest::newRow("covers it with its frame outside") << true << R(-4, -30, 1924, 1084) << false;
    QTest::newRow("a maximised window leaves the panel") << true << R(0, 0, 1920, 1040) << true;
    QTest::newRow("full screen on the other monitor") << true << R(1920, 0, 3840, 1080) << true;
    QTest::newRow("the main window itself") << false << R(0, 0, 1920, 1080) << true;
}

void TestHotCornerDetector::fullScreenSuppression()
{
    QFETCH(bool, foreign);
    QFETCH(TRect, foreground);
    QFETCH(bool, fires);
    TPolling p;
    p.Sources.MonitorList = SideBySide;
    p.Sources.HaveForeignForeground = foreign;
    p.Sources.Foreground = foreground;
    // Polls from 0 to 300 hold one 150 ms dwell, so a firing shows as exactly one entry.
    p.StayUntil(QPoint(0, 1079), 300);
    QCOMPARE(p.Firings.size(), fires ? 1 : 0);
}

void TestHotCornerDetector::unreadablePointerChangesNothing()
{
    TPolling p;
    p.StayUntil(InCorner, 100);
    p.Sources.PointerReadable = false;
    p.Sources.Pointer = Middle;  // what a failed read would leave
    // The polls from 150 to 300 read no pointer: they do not fire, though the dwell from 0 has
    // passed 150 ms, and they do not end the stay, so the poll at 350 fires with no fresh 150 ms
    // wait.
    p.StayUntil(Middle, 300);
    QCOMPARE(p.Firings, QList<qint64>{});
    p.Sources.PointerReadable = true;
    // The stay that began at 0 goes on.
    p.StayUntil(InCorner, 350);
    QCOMPARE(p.Firings, QList<qint64>{350});
}

void TestHotCornerDetector::pollsOnlyWhenAsked_data()
{
    QTest::addColumn<TMoves>("moves");
    QTest::addColumn<QList<qint64>>("firings");
    const QPoint bottomRight(1915, 1075);
    QTest::newRow("rests in a corner") << TMoves{{0, InCorner}} << QList<qint64>{150};
    QTest::newRow("enters later") << TMoves{{0, Middle}, {333, InCorner}} << QList<qint64>{483};
    QTest::newRow("leaves after 100 ms") << TMoves{{0, InCorner}, {100, Middle}} << QList<qint64>{};
    QTest::newRow("moves within the corner") << TMoves{{0, InCorner}, {60, QPoint(3, 3)}, {120, QPoint(1, 4)}}
                                             << QList<qint64>{150};
    // Moving from one corner straight to another keeps the dwell that began at 0.
    QTest::newRow("corner to corner without leaving") << TMoves{{0, InCorner}, {100, bottomRight}}
                                                      << QList<qint64>{150};
    // After the firing at 150 and leaving at 200, a return at 250 waits for the guard until 150 +
    // 800 = 950; a return at 1000 is after the guard, and the plain dwell gives 1000 + 150 = 1150.
    QTest::newRow("back within the guard") << TMoves{{0, InCorner}, {200, Middle}, {250, bottomRight}}
                                           << QList<qint64>{150, 950};
    QTest::newRow("back after the guard") << TMoves{{0, InCorner}, {300, Middle}, {1000, bottomRight}}
                                          << QList<qint64>{150, 1150};
    QTest::newRow("in, out, in again before the dwell")
        << TMoves{{0, InCorner}, {100, Middle}, {120, InCorner}} << QList<qint64>{270};
}

// Polled only when the pointer moved and when the detector asks, it fires
// at the same moments as when polled every millisecond, and asks for
// nothing more once the pointer rests.
void TestHotCornerDetector::pollsOnlyWhenAsked()
{
    QFETCH(TMoves, moves);
    QFETCH(QList<qint64>, firings);
    constexpr qint64 Until = 3000;
    // The every-millisecond run is the reference that the sparse run must match.
    QCOMPARE(Firings(moves, Until, true), firings);
    int polls = 0;
    qint64 dueAtEnd = 0;
    QCOMPARE(Firings(moves, Until, false, &polls, &dueAtEnd), firings);
    QCOMPARE(dueAtEnd, qint64(-1));
    // A look per move and per wait: never a poll while nothing can change.
    QVERIFY2(polls <= 2 * moves.size() + firings.size(), qPrintable(QString::number(polls)));
}

void TestHotCornerDetector::nextPollWhileBlocked()
{
    TPolling p;
    THotCornerDetector &d = p.Detector;
    // Before the first poll there is nothing to wait for.
    QCOMPARE(d.NextPollIn(), qint64(-1));  // never polled
    p.Sources.Pointer = InCorner;
    p.Sources.ButtonDown = true;
    QVERIFY(!d.Poll(AllCorners));
    // While blocked, the detector still asks to be looked at again after BlockedPollMs.
    QCOMPARE(d.NextPollIn(), THotCornerDetector::BlockedPollMs);
    // The button came up without a move: the dwell starts at this look.
    p.Clock.Advance(THotCornerDetector::BlockedPollMs);
    p.Sources.ButtonDown = false;
    QVERIFY(!d.Poll(AllCorners));
    // The dwell starts at this poll, so the full 150 ms remains; 40 ms later NextPollIn reads 110,
    // counted down against the clock from the dwell's start.
    QCOMPARE(d.NextPollIn(), qint64(150));
    p.Clock.Advance(40);
    QCOMPARE(d.NextPollIn(), qint64(110));
    // A pointer that cannot be read is left to the next move.
    p.Sources.PointerReadable = false;
    QVERIFY(!d.Poll(AllCorners));
    QCOMPARE(d.NextPollIn(), qint64(-1));
}

// The detector needs no application object, so none is created.
QTEST_APPLESS_MAIN(TestHotCornerDetector)
#include "tst_HotCornerDetector.moc"
