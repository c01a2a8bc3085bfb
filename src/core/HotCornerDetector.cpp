/*
 * Finds the desktop's outer corners and decides when resting the pointer in one fires. Each
 * monitor's enabled corners that no other monitor continues become squares sized by that monitor's
 * DPI, and HotCornerAt tries them in monitor order. THotCornerDetector::Poll reads the pointer,
 * the monitors and the blockers from THotCornerSources and follows one stay in a corner using the
 * clock's ticks. It leaves flags behind that NextPollIn turns into the delay before the next poll,
 * so NextPollIn means something only after a Poll.
 */
#include "HotCornerDetector.h"

namespace {

constexpr THotCornerPosition CornerOrder[] = {hcpTopLeft, hcpTopRight, hcpBottomLeft, hcpBottomRight};

bool Contains(const TRect &r, int x, int y)
{
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

bool Covers(const TRect &outer, const TRect &inner)
{
    return outer.Left <= inner.Left && outer.Top <= inner.Top && outer.Right >= inner.Right
           && outer.Bottom >= inner.Bottom;
}

} // namespace

int HotCornerSize(int dpi)
{
    // At 96 DPI the side is 8 and at 144 DPI it is 12; anything of 5 or less, such as the 4 from
    // 48 DPI, becomes 6.
    const int size = MulDiv(8, dpi, 96);
    return size <= 5 ? 6 : size;
}

bool PointOnAnyMonitor(const TMonitorList &monitors, int x, int y)
{
    for (const TMonitorInfo &m : monitors)
        if (Contains(m.Bounds, x, y))
            return true;
    return false;
}

bool IsOuterCorner(const TMonitorList &monitors, const TRect &b, THotCornerPosition corner)
{
    // Two neighbouring points just outside the corner: on a monitor when
    // another one continues the desktop there.
    const auto free = [&](int x1, int y1, int x2, int y2) {
        return !PointOnAnyMonitor(monitors, x1, y1) && !PointOnAnyMonitor(monitors, x2, y2);
    };
    switch (corner) {
    case hcpTopLeft:
        // For top-left, the points are just left of the corner and just above it. A monitor to the
        // left or above that covers either point makes this no outer corner.
        return free(b.Left - 1, b.Top, b.Left, b.Top - 1);
    case hcpTopRight:
        return free(b.Right, b.Top, b.Right - 1, b.Top - 1);
    case hcpBottomLeft:
        return free(b.Left - 1, b.Bottom - 1, b.Left, b.Bottom);
    case hcpBottomRight:
        return free(b.Right, b.Bottom - 1, b.Right - 1, b.Bottom);
    }
    return false;
}

THotCornerAreas HotCornerAreas(const TMonitorList &monitors, THotCornerPositions enabled)
{
    THotCornerAreas areas;
    for (const TMonitorInfo &m : monitors) {
        const TRect &b = m.Bounds;
        const int s = HotCornerSize(m.Dpi);
        for (THotCornerPosition corner : CornerOrder) {
            if (!(enabled & corner) || !IsOuterCorner(monitors, b, corner))
                continue;
            const bool left = corner == hcpTopLeft || corner == hcpBottomLeft;
            const bool top = corner == hcpTopLeft || corner == hcpTopRight;
            // Right and Bottom are exclusive, so a right or bottom square starts s before them.
            // With Right 1920 and s 8, the square spans x 1912 to 1919.
            const int x = left ? b.Left : b.Right - s;
            const int y = top ? b.Top : b.Bottom - s;
            areas.append({TRect{x, y, x + s, y + s}, corner});
        }
    }
    return areas;
}

THotCornerPositions HotCornerAt(const TMonitorList &monitors, THotCornerPositions enabled, const QPoint &point)
{
    // The squares are rebuilt on every call, and the first one holding the point wins.
    for (const THotCornerArea &area : HotCornerAreas(monitors, enabled))
        if (Contains(area.Square, point.x(), point.y()))
            return area.Corner;
    return 0;
}

THotCornerDetector::THotCornerDetector(THotCornerSources &sources, const TClock &clock)
    : FSources(sources), FClock(clock)
{
}

bool THotCornerDetector::Poll(THotCornerPositions enabled)
{
    // Both flags are cleared first so that NextPollIn reflects only this poll. An unreadable
    // pointer leaves them false, which gives -1.
    FInCorner = false;
    FBlocked = false;
    QPoint pos;
    if (!FSources.CursorPos(pos))
        return false;
    const TMonitorList monitors = FSources.Monitors();
    // Leaving every corner ends the stay. This re-arms firing and forgets the dwell start, but
    // keeps the last firing tick for the retrigger guard.
    if (!HotCornerAt(monitors, enabled, pos)) {
        FHotCornerTriggered = false;
        FDwelling = false;
        FHotCornerEnterTick = 0;
        return false;
    }
    FInCorner = true;
    if (FHotCornerTriggered)
        return false;
    // Set before the blocker checks so that any early return below leaves it set, making
    // NextPollIn answer BlockedPollMs. It is cleared once nothing blocks.
    FBlocked = true;
    if (FSources.ModalDialogOpen() || FSources.MouseButtonDown())
        return false;
    TRect foreground;
    if (FSources.ForeignForegroundBounds(foreground)) {
        const int monitor = MonitorOfPoint(monitors, pos.x(), pos.y());
        // A foreground window covering the whole monitor under the pointer counts as full screen.
        // A negative monitor index skips this check.
        if (monitor >= 0 && Covers(foreground, monitors[monitor].Bounds))
            return false;
    }
    FBlocked = false;
    const qint64 now = FClock.TickCount();
    // The dwell starts at the first unblocked poll of a stay. Later blocked polls do not reset it.
    if (!FDwelling) {
        FDwelling = true;
        FHotCornerEnterTick = now;
    }
    // With the stay entered at tick 1000, a poll at 1100 waits. A poll at 1150 fires, unless the
    // last firing was less than 800 ms before.
    if (now - FHotCornerEnterTick < DwellMs || (FHasFired && now - FHotCornerLastTriggerTime < RetriggerGuardMs))
        return false;
    FHotCornerTriggered = true;
    FHasFired = true;
    FHotCornerLastTriggerTime = now;
    return true;
}

qint64 THotCornerDetector::NextPollIn() const
{
    if (!FInCorner || FHotCornerTriggered)
        return -1;
    if (FBlocked)
        return BlockedPollMs;
    // Entered at 1000 and last fired at 600, the poll is due at max(1150, 1400) = 1400. Asked at
    // 1100, this returns 300, and it returns 0 once overdue.
    qint64 due = FHotCornerEnterTick + DwellMs;
    if (FHasFired)
        due = qMax(due, FHotCornerLastTriggerTime + RetriggerGuardMs);
    return qMax<qint64>(due - FClock.TickCount(), 0);
}
