#pragma once

#include "Clock.h"
#include "WindowPlacement.h"

#include <QPoint>

// The screen's hot corners: resting the pointer in an outer corner of the
// desktop for a moment fires once per stay.

// Side of the square that counts as a corner on a monitor of this DPI.
int HotCornerSize(int dpi);
bool PointOnAnyMonitor(const TMonitorList &monitors, int x, int y);
// True when the corner of Bounds (one of the THotCornerPosition bits) is a
// corner of the whole desktop, not one where two monitors meet.
bool IsOuterCorner(const TMonitorList &monitors, const TRect &bounds, THotCornerPosition corner);
// The enabled outer corner holding the point (monitors in order, corners
// top-left, top-right, bottom-left, bottom-right); 0 when none does.
THotCornerPositions HotCornerAt(const TMonitorList &monitors, THotCornerPositions enabled, const QPoint &point);

// One enabled outer corner: the square that counts as it, and which corner
// of its monitor it is (its two outer sides are the desktop's edges).
struct THotCornerArea {
    TRect Square;
    THotCornerPosition Corner;
    bool operator==(const THotCornerArea &o) const
    {
        return Square.Left == o.Square.Left && Square.Top == o.Square.Top && Square.Right == o.Square.Right
               && Square.Bottom == o.Square.Bottom && Corner == o.Corner;
    }
};
using THotCornerAreas = QVector<THotCornerArea>;
// Every enabled outer corner, in the order HotCornerAt tries them.
THotCornerAreas HotCornerAreas(const TMonitorList &monitors, THotCornerPositions enabled);

// What the detector asks of the desktop at each poll.
class THotCornerSources {
public:
    virtual ~THotCornerSources() = default;
    // The pointer in screen pixels; false when it cannot be read.
    virtual bool CursorPos(QPoint &pos) = 0;
    virtual TMonitorList Monitors() = 0;
    // A modal dialog of the program is open.
    virtual bool ModalDialogOpen() = 0;
    // The left, right or middle mouse button is down.
    virtual bool MouseButtonDown() = 0;
    // Bounds of the window in front when it is another program's (or
    // another window's than the main window); false otherwise.
    virtual bool ForeignForegroundBounds(TRect &bounds) = 0;
};

// Polled after the pointer moved, or every 50 ms where the desktop does not
// tell of moves. A corner fires after the pointer has rested in it for
// 150 ms, at most once per stay and never within 800 ms of the last firing;
// it is armed again only once the pointer has left every corner. Nothing
// starts while a modal dialog is open, a mouse button is down (a drag) or a
// full-screen program is in front on the monitor under the pointer.
class THotCornerDetector {
public:
    static constexpr qint64 DwellMs = 150;
    static constexpr qint64 RetriggerGuardMs = 800;
    // How soon to look again while something keeps a corner that holds the
    // pointer from firing: the end of a drag, a dialog or a full-screen
    // program moves no pointer.
    static constexpr qint64 BlockedPollMs = 250;

    explicit THotCornerDetector(THotCornerSources &sources, const TClock &clock = TClock::System());

    // One poll; true when a corner fires now.
    bool Poll(THotCornerPositions enabled);
    // The current stay in a corner has fired already.
    bool Triggered() const { return FHotCornerTriggered; }
    // The last poll found the pointer in an enabled corner.
    bool InCorner() const { return FInCorner; }
    // After a poll, with the pointer left where it is: milliseconds until a
    // poll may fire, or -1 when only a move of the pointer can make one
    // fire (it is in no corner, its stay has fired already, or it could not
    // be read).
    qint64 NextPollIn() const;

private:
    THotCornerSources &FSources;
    const TClock &FClock;
    bool FInCorner = false;
    bool FBlocked = false;
    bool FHotCornerTriggered = false;
    bool FDwelling = false;
    qint64 FHotCornerEnterTick = 0;
    bool FHasFired = false;
    qint64 FHotCornerLastTriggerTime = 0;
};
