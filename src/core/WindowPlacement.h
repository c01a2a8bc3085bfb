#pragma once

#include "config/AppTypes.h"

#include <QVector>

// Where the main window goes on a desktop of one or more monitors: restoring
// saved bounds on a changed layout, the default place, snapping to the edges
// and the window's opacity. Rectangles are screen pixels with exclusive right
// and bottom edges.

struct TMonitorInfo {
    TRect Bounds;    // the whole monitor
    TRect WorkArea;  // without the panels and docks
    int Dpi = 96;

    bool operator==(const TMonitorInfo &o) const
    {
        return Bounds == o.Bounds && WorkArea == o.WorkArea && Dpi == o.Dpi;
    }
};
using TMonitorList = QVector<TMonitorInfo>;

// Empty when left is not less than right or top not less than bottom; an
// empty saved rectangle means nothing was saved yet.
inline bool IsRectEmpty(const TRect &r) { return r.Left >= r.Right || r.Top >= r.Bottom; }
bool RectsIntersect(const TRect &a, const TRect &b);

// a × b / c with a 64-bit product, rounded to the nearest integer (halves
// away from zero); -1 when c is 0.
int MulDiv(int a, int b, int c);

// The saved bounds R, saved on work area S, carried over to the work area C:
// scaled when the work area changed, kept on the bottom edge when R ended
// within 100 pixels of S's bottom, and clamped so that some part can be
// reached. An empty R gives Current.
TRect MapRect(const TRect &saved, const TRect &current, const TRect &bounds, const TRect &windowBounds);

// The monitor the window was on: the first one whose work area is the saved
// one, else the first whose work area meets the saved bounds, else Fallback
// (the monitor the window is on now). -1 only for an empty list.
int ChooseMonitor(const TMonitorList &monitors, const TRect &monitorBounds, const TRect &winBounds, int fallback);
// The monitor sharing the largest area with R, else the one nearest to it.
int MonitorOfRect(const TMonitorList &monitors, const TRect &r);
// The monitor holding the point, else the one nearest to it.
int MonitorOfPoint(const TMonitorList &monitors, int x, int y);

// The window's place when nothing was saved: height ⌊H / 2.1⌋ of the
// monitor's full height H, width 1.5 times that, in the bottom-right corner
// of the work area.
TRect DefaultWindowBounds(const TMonitorInfo &monitor);
// Shrunk to the work area where it is larger, then moved inside it: a
// window that is too large lands in the work area's top-left corner. An
// empty work area leaves it unchanged.
TRect FitRectOnWorkArea(const TRect &r, const TRect &workArea);
// Same size, right and bottom edges on the work area's.
TRect BottomRightOnWorkArea(const TRect &r, const TRect &workArea);
// Moved onto a work-area edge that is within Distance pixels of the
// matching window edge; left and top win over right and bottom.
TRect SnapToWorkArea(const TRect &r, const TRect &workArea, int distance = 10);

// The window's alpha (0..255) for the transparency settings: the opacity
// percentage clamped to 20..100 when transparent, opaque otherwise.
int TransparencyAlpha(bool transparent, int opacityPercent);
