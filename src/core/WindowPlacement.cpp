/*
 * Geometry for placing the main window, as functions on TRect values with exclusive right and
 * bottom edges, using 64-bit intermediates wherever sizes multiply. MapRect and ChooseMonitor
 * carry saved bounds onto the current monitors. MonitorOfRect falls back to MonitorOfPoint when
 * nothing overlaps. The fit, snap and corner functions adjust a rectangle against a single work
 * area, and MulDiv does the rounded scaling for MapRect and TransparencyAlpha.
 */
#include "WindowPlacement.h"

#include <QtGlobal>

#include <cstdlib>
#include <limits>

namespace {

// The gap in pixels between a saved window's bottom and its old work area's bottom within which
// MapRect pins the bottom edge.
constexpr int BottomKeepDistance = 100;

qint64 DistanceSquared(const TRect &r, int x, int y)
{
    // Distance to the nearest pixel inside, whose last column is Right - 1, and zero inside: point
    // (150, 50) against {0, 0, 100, 100} gives dx 51 and dy 0, so 2601.
    const qint64 dx = x < r.Left ? r.Left - x : (x >= r.Right ? x - (r.Right - 1) : 0);
    const qint64 dy = y < r.Top ? r.Top - y : (y >= r.Bottom ? y - (r.Bottom - 1) : 0);
    return dx * dx + dy * dy;
}

qint64 OverlapArea(const TRect &a, const TRect &b)
{
    const qint64 w = qint64(qMin(a.Right, b.Right)) - qMax(a.Left, b.Left);
    const qint64 h = qint64(qMin(a.Bottom, b.Bottom)) - qMax(a.Top, b.Top);
    // Rectangles that only share an edge give 0: a.Right 100 against b.Left 100 makes w zero.
    return w > 0 && h > 0 ? w * h : 0;
}

} // namespace

bool RectsIntersect(const TRect &a, const TRect &b)
{
    return OverlapArea(a, b) > 0;
}

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const qint64 product = qint64(a) * b;
    const qint64 divisor = c;
    const bool negative = (product < 0) != (divisor < 0);
    const qint64 p = product < 0 ? -product : product;
    const qint64 d = divisor < 0 ? -divisor : divisor;
    // Rounding works on magnitudes, so halves go away from zero: 5 × 1 / 2 gives 3 and -5 × 1 / 2
    // gives -3.
    const qint64 q = (p + d / 2) / d;
    const qint64 result = negative ? -q : q;
    if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min())
        return -1;
    return int(result);
}

TRect MapRect(const TRect &saved, const TRect &current, const TRect &bounds, const TRect &windowBounds)
{
    // Empty saved bounds return windowBounds; an empty work area returns the bounds unscaled and
    // unclamped.
    if (IsRectEmpty(bounds))
        return windowBounds;
    if (IsRectEmpty(saved) || IsRectEmpty(current))
        return bounds;
    TRect r = bounds;
    if (current != saved) {
        // Each edge is scaled by its offset from the saved work area: going from {0, 0, 1000, 800}
        // to {0, 0, 2000, 1600} turns {100, 100, 400, 300} into {200, 200, 800, 600}.
        r.Left = current.Left + MulDiv(bounds.Left - saved.Left, current.Width(), saved.Width());
        r.Right = current.Left + MulDiv(bounds.Right - saved.Left, current.Width(), saved.Width());
        r.Top = current.Top + MulDiv(bounds.Top - saved.Top, current.Height(), saved.Height());
        r.Bottom = current.Top + MulDiv(bounds.Bottom - saved.Top, current.Height(), saved.Height());
        // A window resting on the bottom edge stays there.
        if (std::abs(qint64(saved.Bottom) - bounds.Bottom) <= BottomKeepDistance)
            r.Bottom = current.Bottom;
    }
    // Some part of the window stays reachable.
    r.Left = qMin(r.Left, current.Right);
    r.Top = qMin(r.Top, current.Bottom);
    r.Right = qMax(r.Right, current.Left);
    r.Bottom = qMax(r.Bottom, current.Top);
    return r;
}

int ChooseMonitor(const TMonitorList &monitors, const TRect &monitorBounds, const TRect &winBounds, int fallback)
{
    if (monitors.isEmpty())
        return -1;
    // An exact work-area match comes first, so a monitor that kept its work area wins over one the
    // saved bounds merely touch.
    if (!IsRectEmpty(monitorBounds))
        for (int i = 0; i < monitors.size(); ++i)
            if (monitors[i].WorkArea == monitorBounds)
                return i;
    if (!IsRectEmpty(winBounds))
        for (int i = 0; i < monitors.size(); ++i)
            if (RectsIntersect(monitors[i].WorkArea, winBounds))
                return i;
    // A fallback out of range gives monitor 0.
    return fallback >= 0 && fallback < monitors.size() ? fallback : 0;
}

int MonitorOfRect(const TMonitorList &monitors, const TRect &r)
{
    int best = -1;
    qint64 bestArea = 0;
    for (int i = 0; i < monitors.size(); ++i) {
        const qint64 area = OverlapArea(monitors[i].Bounds, r);
        // Only a strictly larger area wins, so ties go to the lower index; whole monitor bounds
        // count here, not work areas.
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    if (best >= 0)
        return best;
    // With no overlap the rectangle's centre decides; an empty list ends with -1 there.
    return MonitorOfPoint(monitors, r.Left + r.Width() / 2, r.Top + r.Height() / 2);
}

int MonitorOfPoint(const TMonitorList &monitors, int x, int y)
{
    int best = -1;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (int i = 0; i < monitors.size(); ++i) {
        const qint64 d = DistanceSquared(monitors[i].Bounds, x, y);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

TRect DefaultWindowBounds(const TMonitorInfo &monitor)
{
    // ⌊H / 2.1⌋ in whole numbers: ⌊10 H / 21⌋.
    const int h = int(qint64(monitor.Bounds.Height()) * 10 / 21);
    // Example: a 1080-pixel-high monitor gives h 514 and w 771, placed against the work area's
    // bottom-right corner.
    const int w = h * 3 / 2;
    const TRect &work = monitor.WorkArea;
    return TRect{work.Right - w, work.Bottom - h, work.Right, work.Bottom};
}

TRect FitRectOnWorkArea(const TRect &r, const TRect &workArea)
{
    if (IsRectEmpty(workArea))
        return r;
    const int width = qMin(r.Width(), workArea.Width());
    const int height = qMin(r.Height(), workArea.Height());
    // The size is at most the work area's, so the upper bound never falls below the lower one:
    // {-50, 0, 300, 200} on {0, 0, 1920, 1040} becomes {0, 0, 350, 200}.
    const int left = qBound(workArea.Left, r.Left, workArea.Right - width);
    const int top = qBound(workArea.Top, r.Top, workArea.Bottom - height);
    return TRect{left, top, left + width, top + height};
}

TRect BottomRightOnWorkArea(const TRect &r, const TRect &workArea)
{
    return TRect{workArea.Right - r.Width(), workArea.Bottom - r.Height(), workArea.Right, workArea.Bottom};
}

TRect SnapToWorkArea(const TRect &r, const TRect &workArea, int distance)
{
    int dx = 0;
    int dy = 0;
    // Each axis snaps on its own and the size is kept: Left 5 against a work-area Left of 0, with
    // distance 10, shifts the window 5 pixels left.
    if (std::abs(r.Left - workArea.Left) <= distance)
        dx = workArea.Left - r.Left;
    else if (std::abs(r.Right - workArea.Right) <= distance)
        dx = workArea.Right - r.Right;
    if (std::abs(r.Top - workArea.Top) <= distance)
        dy = workArea.Top - r.Top;
    else if (std::abs(r.Bottom - workArea.Bottom) <= distance)
        dy = workArea.Bottom - r.Bottom;
    return TRect{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

int TransparencyAlpha(bool transparent, int opacityPercent)
{
    if (!transparent)
        return 255;
    // 50 percent gives 128; 10 is raised to 20 and gives 51.
    return MulDiv(qBound(20, opacityPercent, 100), 255, 100);
}
