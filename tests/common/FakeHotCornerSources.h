#pragma once

// What the hot corners read from the desktop, as the test sets it: the
// pointer, the monitors, an open modal dialog, a mouse button held down and
// the window in front. Base is THotCornerSources or an interface built on it.

#include "HotCornerDetector.h"

template <class Base = THotCornerSources>
class TFakeHotCornerSourcesOf : public Base {
public:
    bool CursorPos(QPoint &pos) override
    {
        pos = Pointer;
        return PointerReadable;
    }
    TMonitorList Monitors() override { return MonitorList; }
    bool ModalDialogOpen() override { return Modal; }
    bool MouseButtonDown() override { return ButtonDown; }
    bool ForeignForegroundBounds(TRect &bounds) override
    {
        bounds = Foreground;
        return HaveForeignForeground;
    }

    QPoint Pointer{500, 500};
    bool PointerReadable = true;
    // One 96-DPI monitor with a taskbar at the bottom.
    TMonitorList MonitorList{{TRect{0, 0, 1920, 1080}, TRect{0, 0, 1920, 1040}, 96}};
    bool Modal = false;
    bool ButtonDown = false;
    bool HaveForeignForeground = false;
    TRect Foreground;
};

using TFakeHotCornerSources = TFakeHotCornerSourcesOf<>;
