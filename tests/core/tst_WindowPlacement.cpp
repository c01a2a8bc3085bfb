/*
 * Tests the geometry rules for placing the main window, all computed on TRect edges without any
 * real screen. The rules covered are rounded multiply-divide, rescaling saved bounds from an old
 * work area to a new one, choosing a monitor index, the default window rectangle, fitting,
 * snapping and bottom-right placement on a work area, and the alpha used for transparency.
 * Rectangles are given as left, top, right, bottom, with right and bottom exclusive, as the
 * MonitorOfPoint checks at x = 1919 and 1920 show. Two fixed monitors side by side serve most
 * rows.
 */
#include "WindowPlacement.h"

#include <QtTest>

// TRect is a column type, so it needs a metatype. The toString specialization below makes failed
// comparisons print its four edges.
Q_DECLARE_METATYPE(TRect)

namespace {

// R takes edges, not a size: R(0, 0, 1920, 1040) is 1920 wide and 1040 high.
TRect R(int l, int t, int r, int b) { return TRect{l, t, r, b}; }

// A 1920×1080 monitor with a 40-pixel panel at the bottom, and a 1280×1024
// one to its right.
const TMonitorInfo Left1080{R(0, 0, 1920, 1080), R(0, 0, 1920, 1040), 96};
// Right1024 has no panel, so its work area equals its bounds. It starts exactly at Left1080's
// exclusive right edge, x = 1920.
const TMonitorInfo Right1024{R(1920, 0, 3200, 1024), R(1920, 0, 3200, 1024), 96};

} // namespace

namespace QTest {
template <>
char *toString(const TRect &r)
{
    // QTest frees the returned text with delete[], so it must be allocated with qstrdup.
    return qstrdup(QStringLiteral("(%1,%2 - %3,%4)").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom).toUtf8());
}
} // namespace QTest

class TestWindowPlacement : public QObject {
    Q_OBJECT
private slots:
    void mulDiv_data();
    void mulDiv();
    void mapRect_data();
    void mapRect();
    void chooseMonitor_data();
    void chooseMonitor();
    void monitorOfRect();
    void defaultBounds_data();
    void defaultBounds();
    void fitOnWorkArea_data();
    void fitOnWorkArea();
    void snap_data();
    void snap();
    void bottomRight();
    void transparencyAlpha_data();
    void transparencyAlpha();
};

void TestWindowPlacement::mulDiv_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("c");
    QTest::addColumn<int>("result");
    // The result is a * b / c rounded to nearest. For the second row, 526 * 680 = 357,680 and
    // 357,680 / 1040 = 343.92, which rounds to 344.
    QTest::newRow("exact") << 960 << 1280 << 1920 << 640;
    QTest::newRow("rounds down below a half") << 526 << 680 << 1040 << 344;
    QTest::newRow("half rounds up") << 1 << 1 << 2 << 1;
    // Halves round away from zero in both signs: -1 / 2 = -0.5 gives -1, and 30 / -4 = -7.5 gives
    // -8.
    QTest::newRow("negative half rounds away from zero") << -1 << 1 << 2 << -1;
    QTest::newRow("negative divisor") << 10 << 3 << -4 << -8;
    // 2,000,000,000 * 3 = 6,000,000,000 overflows int, so the product must be held in 64 bits.
    // Divided by 4 it is 1,500,000,000, which fits.
    QTest::newRow("product beyond 32 bits") << 2000000000 << 3 << 4 << 1500000000;
    // -1 is the answer both for a zero divisor and for a quotient too big for int, such as
    // 2,000,000,000 * 4 / 2 = 4,000,000,000.
    QTest::newRow("division by zero") << 5 << 5 << 0 << -1;
    QTest::newRow("result beyond 32 bits") << 2000000000 << 4 << 2 << -1;
}

void TestWindowPlacement::mulDiv()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, c);
    QFETCH(int, result);
    QCOMPARE(MulDiv(a, b, c), result);
}

void TestWindowPlacement::mapRect_data()
{
    QTest::addColumn<TRect>("saved");
    QTest::addColumn<TRect>("current");
    QTest::addColumn<TRect>("bounds");
    QTest::addColumn<TRect>("expected");
    // MapRect takes the saved work area, the current one, the saved bounds and a fallback
    // rectangle, in that order.
    const TRect big = R(0, 0, 1920, 1040);
    const TRect small = R(0, 0, 1280, 680);
    // Equal work areas leave the bounds as they are.
    QTest::newRow("same work area keeps the bounds") << big << big << R(100, 200, 900, 700) << R(100, 200, 900, 700);
    // Each coordinate is scaled by the ratio of the two work areas on its own axis. x: 960 * 1280
    // / 1920 = 640 and 1440 → 960. y: 520 * 680 / 1040 = 340 and 780 → 510.
    QTest::newRow("1920x1040 to 1280x680 scales")
        << big << small << R(960, 520, 1440, 780) << R(640, 340, 960, 510);
    // A bottom edge within 100 pixels of the saved work area's bottom is pinned to the current
    // bottom rather than scaled. Here 1040 − 960 = 80, so the bottom becomes 680, not 960 * 680 /
    // 1040 ≈ 628.
    QTest::newRow("bottom 80 px above the edge stays on it")
        << big << small << R(960, 520, 1440, 960) << R(640, 340, 960, 680);
    QTest::newRow("bottom exactly 100 px above stays on it")
        << big << small << R(960, 520, 1440, 940) << R(640, 340, 960, 680);
    // 939 is 101 pixels above 1040, past the limit, so it is scaled: 939 * 680 / 1040 = 613.96,
    // which rounds to 614.
    QTest::newRow("bottom 101 px above is scaled")
        << big << small << R(960, 520, 1440, 939) << R(640, 340, 960, 614);
    QTest::newRow("bottom below the edge stays on it")
        << big << small << R(960, 520, 1440, 1060) << R(640, 340, 960, 680);
    // This is the rectangle DefaultWindowBounds gives for Left1080. Left 1149 * 1280 / 1920 = 766
    // and top 526 * 680 / 1040 ≈ 344 are scaled, while right and bottom land on the new edges.
    QTest::newRow("default window keeps its corner")
        << big << small << R(1149, 526, 1920, 1040) << R(766, 344, 1280, 680);
    // Coordinates are taken relative to each work area's origin. Saved is 1280 × 774 at y 26;
    // current is 1920 × 1040 at x 1280. Left (640 * 1920 / 1280) + 1280 = 2240. Top (413 − 26) *
    // 1040 / 774 = 520. Bottom, 150 pixels above the edge and so scaled: 624 * 1040 / 774 =
    // 838.45, which gives 838.
    QTest::newRow("work areas with an origin")
        << R(0, 26, 1280, 800) << R(1280, 0, 3200, 1040) << R(640, 413, 960, 650) << R(2240, 520, 2720, 838);
    // Zero-size or inverted bounds are treated as empty, and MapRect returns the fallback, R(10,
    // 20, 310, 220) in every row.
    QTest::newRow("empty bounds give the window's own") << big << small << R(0, 0, 0, 0) << R(10, 20, 310, 220);
    QTest::newRow("inverted bounds count as empty") << big << small << R(500, 500, 400, 600) << R(10, 20, 310, 220);
    // If either work area is empty, there is nothing to scale from or clamp to, so even bounds far
    // off the desktop come back unchanged.
    QTest::newRow("no saved work area: unchanged, not clamped")
        << R(0, 0, 0, 0) << small << R(5000, 5000, 6000, 6000) << R(5000, 5000, 6000, 6000);
    QTest::newRow("no current work area: unchanged")
        << big << R(0, 0, 0, 0) << R(5000, 5000, 6000, 6000) << R(5000, 5000, 6000, 6000);
    // Equal work areas mean no scaling, but an edge beyond the area is clamped to it. Left 2000
    // and top 900 become 1280 and 680, the area's right and bottom, while right and bottom stay as
    // given. The next row mirrors this on the other side.
    QTest::newRow("far right and below: left and top clamped")
        << small << small << R(2000, 900, 2400, 1200) << R(1280, 680, 2400, 1200);
    QTest::newRow("far left and above: right and bottom clamped")
        << small << small << R(-900, -500, -100, -50) << R(-900, -500, 0, 0);
}

void TestWindowPlacement::mapRect()
{
    QFETCH(TRect, saved);
    QFETCH(TRect, current);
    QFETCH(TRect, bounds);
    QFETCH(TRect, expected);
    // Every row shares this fallback, so the empty-bounds rows expect it.
    QCOMPARE(MapRect(saved, current, bounds, R(10, 20, 310, 220)), expected);
}

void TestWindowPlacement::chooseMonitor_data()
{
    QTest::addColumn<TRect>("monitorBounds");
    QTest::addColumn<TRect>("winBounds");
    QTest::addColumn<int>("fallback");
    QTest::addColumn<int>("chosen");
    const TRect none;
    // The columns are a saved work area, saved window bounds and the window's current monitor
    // index; chosen indexes {Left1080, Right1024}. A saved work area that exactly matches a
    // monitor's picks that monitor, here 1.
    QTest::newRow("saved work area found") << Right1024.WorkArea << R(100, 100, 500, 400) << 0 << 1;
    // No monitor has a 1600 × 900 work area, so the saved bounds decide. Their span 2000..2500
    // lies on the right monitor.
    QTest::newRow("work area gone: the monitor under the bounds")
        << R(0, 0, 1600, 900) << R(2000, 100, 2500, 400) << 0 << 1;
    // Of 1800..2200, 280 of the 400 pixels lie on the right monitor, yet the expected index is 0
    // and the fallback 1 is unused. ChooseMonitor therefore does not pick by larger overlap, as
    // MonitorOfRect does below.
    QTest::newRow("bounds over both: the first") << R(0, 0, 1600, 900) << R(1800, 100, 2200, 400) << 1 << 0;
    // A monitor's full bounds differ from its work area when a panel is present, so they match
    // nothing and the window bounds decide.
    QTest::newRow("full monitor bounds are no work area") << Left1080.Bounds << R(2000, 100, 2500, 400) << 0 << 1;
    // none is a default TRect. With no saved work area and no saved bounds, the fallback index is
    // returned.
    QTest::newRow("nothing saved: the window's monitor") << none << none << 1 << 1;
    // Bounds that touch no monitor also fall back to the window's monitor. MonitorOfRect, by
    // contrast, picks the nearest one.
    QTest::newRow("bounds off every monitor: the window's monitor")
        << R(0, 0, 1600, 900) << R(5000, 100, 5500, 400) << 1 << 1;
    // A fallback outside the list (7 of 2) is replaced by 0.
    QTest::newRow("invalid fallback: the first") << none << none << 7 << 0;
}

void TestWindowPlacement::chooseMonitor()
{
    QFETCH(TRect, monitorBounds);
    QFETCH(TRect, winBounds);
    QFETCH(int, fallback);
    QFETCH(int, chosen);
    QCOMPARE(ChooseMonitor({Left1080, Right1024}, monitorBounds, winBounds, fallback), chosen);
    // With no monitors there is no index to give, so every row expects -1.
    QCOMPARE(ChooseMonitor({}, monitorBounds, winBounds, fallback), -1);
}

void TestWindowPlacement::monitorOfRect()
{
    const TMonitorList two{Left1080, Right1024};
    QCOMPARE(MonitorOfRect(two, R(1700, 0, 2000, 300)), 0);  // 220 px on the left one, 80 on the right
    QCOMPARE(MonitorOfRect(two, R(1800, 0, 2100, 300)), 1);  // 120 and 180
    QCOMPARE(MonitorOfRect(two, R(4000, 100, 4100, 200)), 1);  // off screen: the nearest
    QCOMPARE(MonitorOfRect(two, R(-300, 100, -100, 200)), 0);
    // The left monitor's last column is 1919. Its right edge, 1920, already belongs to the right
    // monitor.
    QCOMPARE(MonitorOfPoint(two, 1919, 5), 0);
    QCOMPARE(MonitorOfPoint(two, 1920, 5), 1);
}

void TestWindowPlacement::defaultBounds_data()
{
    QTest::addColumn<TMonitorInfo>("monitor");
    QTest::addColumn<TRect>("expected");
    // The default window sits in the work area's bottom-right corner, and its size depends on the
    // monitor. Here the bottom is 1040, on top of the 40-pixel panel rather than at the screen's
    // bottom 1080.
    QTest::newRow("H = 1080: 771 x 514 above the panel") << Left1080 << R(1149, 526, 1920, 1040);
    // With a top panel the work area starts at y 26. The window still ends at the work area's
    // bottom right, 1280 and 800.
    QTest::newRow("H = 800 under a top panel")
        << TMonitorInfo{R(0, 0, 1280, 800), R(0, 26, 1280, 800), 96} << R(710, 420, 1280, 800);
    QTest::newRow("H = 768: widths rounded down")
        << TMonitorInfo{R(0, 0, 1366, 768), R(0, 0, 1366, 768), 96} << R(819, 403, 1366, 768);
    // On the second monitor the corner is 3200, 1024, giving a 730 × 487 window.
    QTest::newRow("second monitor") << Right1024 << R(2470, 537, 3200, 1024);
}

void TestWindowPlacement::defaultBounds()
{
    QFETCH(TMonitorInfo, monitor);
    QFETCH(TRect, expected);
    QCOMPARE(DefaultWindowBounds(monitor), expected);
}

void TestWindowPlacement::fitOnWorkArea_data()
{
    QTest::addColumn<TRect>("bounds");
    QTest::addColumn<TRect>("workArea");
    QTest::addColumn<TRect>("expected");
    // Most rows fit onto Left1080's work area, 1920 × 1040 at the origin.
    const TRect work = Left1080.WorkArea;
    // 1280 x 800 under a 26-pixel panel at the top.
    const TRect panelled = R(0, 26, 1280, 800);
    // A rectangle already inside stays put. One overhanging an edge keeps its size and moves in:
    // 400 × 300 at 1800, 900 becomes 1520..1920 by 740..1040.
    QTest::newRow("inside stays") << R(100, 100, 500, 400) << work << R(100, 100, 500, 400);
    QTest::newRow("over the right and bottom edges") << R(1800, 900, 2200, 1200) << work << R(1520, 740, 1920, 1040);
    QTest::newRow("over the left and top edges") << R(-50, -30, 350, 270) << work << R(0, 0, 400, 300);
    QTest::newRow("as large as the work area stays") << work << work << work;
    // A rectangle larger than the area on both axes becomes exactly the work area, wherever it
    // started.
    QTest::newRow("larger than the work area: shrunk into its corner")
        << R(100, 100, 2100, 1300) << work << work;
    QTest::newRow("3000 x 2000 on 1280 x 800 under a panel") << R(0, 0, 3000, 2000) << panelled << panelled;
    QTest::newRow("larger and off to the left and above")
        << R(-500, -400, 2500, 1600) << panelled << panelled;
    // Each axis is treated on its own. Width 2000 > 1920 is cut to the area's width at its left,
    // and height 400 fits and stays at 200..600.
    QTest::newRow("too wide only: narrowed, keeps its height")
        << R(300, 200, 2300, 600) << work << R(0, 200, 1920, 600);
    // Height 1300 > 1040 is cut to the area's height. Width 300 fits, but right 2000 overhangs, so
    // it moves to 1620..1920.
    QTest::newRow("too tall only, near the right: shortened, moved in")
        << R(1700, 100, 2000, 1400) << work << R(1620, 0, 1920, 1040);
    QTest::newRow("work area elsewhere on the desktop")
        << R(1000, 50, 4000, 2000) << Right1024.WorkArea << Right1024.WorkArea;
    // With an empty work area there is nothing to fit to, and the rectangle is returned unchanged.
    QTest::newRow("no work area: unchanged") << R(100, 100, 2100, 1300) << TRect() << R(100, 100, 2100, 1300);
}

void TestWindowPlacement::fitOnWorkArea()
{
    QFETCH(TRect, bounds);
    QFETCH(TRect, workArea);
    QFETCH(TRect, expected);
    QCOMPARE(FitRectOnWorkArea(bounds, workArea), expected);
}

void TestWindowPlacement::snap_data()
{
    QTest::addColumn<TRect>("bounds");
    QTest::addColumn<TRect>("expected");
    QTest::newRow("far from every edge") << R(100, 100, 500, 400) << R(100, 100, 500, 400);
    // The snap distance is 10 pixels. An edge within 10 of a work-area edge, or past it, moves
    // onto it and the size is kept, so 11 pixels away stays put.
    QTest::newRow("10 px from the left snaps") << R(10, 100, 410, 400) << R(0, 100, 400, 400);
    QTest::newRow("11 px from the left stays") << R(11, 100, 411, 400) << R(11, 100, 411, 400);
    QTest::newRow("past the left edge snaps back") << R(-7, 100, 393, 400) << R(0, 100, 400, 400);
    // Right 1915 is 5 short of 1920 and bottom 1033 is 7 short of 1040. The 400 × 400 window moves
    // by those amounts.
    QTest::newRow("near the right and bottom") << R(1515, 633, 1915, 1033) << R(1520, 640, 1920, 1040);
    QTest::newRow("near the top") << R(300, 4, 700, 304) << R(300, 0, 700, 300);
    // With width 1920 both side edges are within 3 pixels of the area's. Left is snapped, and the
    // right then lands on 1920 too.
    QTest::newRow("as wide as the area: left wins") << R(3, 100, 1923, 400) << R(0, 100, 1920, 400);
}

void TestWindowPlacement::snap()
{
    QFETCH(TRect, bounds);
    QFETCH(TRect, expected);
    QCOMPARE(SnapToWorkArea(bounds, Left1080.WorkArea), expected);
}

void TestWindowPlacement::bottomRight()
{
    // The size, 400 × 300, is kept and the window is put in the corner: 1920 − 400 = 1520 and 1040
    // − 300 = 740. On the right monitor it is 3200 − 400 and 1024 − 300.
    QCOMPARE(BottomRightOnWorkArea(R(10, 20, 410, 320), Left1080.WorkArea), R(1520, 740, 1920, 1040));
    QCOMPARE(BottomRightOnWorkArea(R(10, 20, 410, 320), Right1024.WorkArea), R(2800, 724, 3200, 1024));
}

void TestWindowPlacement::transparencyAlpha_data()
{
    QTest::addColumn<bool>("transparent");
    QTest::addColumn<int>("opacity");
    QTest::addColumn<int>("alpha");
    // Opacity is clamped to 20..100 percent, then scaled to 0..255 and rounded: 20 % → 51, 50 % →
    // 127.5 → 128, 60 % → 153. Values below or above the range take the nearer bound.
    QTest::newRow("10 % behaves as 20 %") << true << 10 << 51;
    QTest::newRow("20 %") << true << 20 << 51;
    QTest::newRow("50 % rounds up") << true << 50 << 128;
    QTest::newRow("default 60 %") << true << 60 << 153;
    QTest::newRow("100 %") << true << 100 << 255;
    QTest::newRow("250 % behaves as 100 %") << true << 250 << 255;
    QTest::newRow("negative behaves as 20 %") << true << -5 << 51;
    // With transparency off, the opacity is ignored and the window is fully opaque.
    QTest::newRow("off is opaque") << false << 20 << 255;
}

void TestWindowPlacement::transparencyAlpha()
{
    QFETCH(bool, transparent);
    QFETCH(int, opacity);
    QFETCH(int, alpha);
    QCOMPARE(TransparencyAlpha(transparent, opacity), alpha);
}

QTEST_APPLESS_MAIN(TestWindowPlacement)
#include "tst_WindowPlacement.moc"
