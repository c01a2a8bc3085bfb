#pragma once

// The kind of desktop session the program's windows live in.
enum class TDisplaySession {
    X11,      // an X11 desktop
    XWayland, // X11 windows through XWayland on a Wayland desktop
    Wayland,  // native Wayland windows
    Other     // no display, or a platform of no desktop (offscreen)
};

// Decided from Qt's platform and the session's variables; needs the
// application object.
TDisplaySession DisplaySession();
// The desktop is a Wayland compositor, whether the program's windows are
// native there or go through XWayland. Keys grabbed through X11 then work
// only while an X11 window has the focus, and the pointer is seen only over
// X11 windows.
bool OnWaylandDesktop();
// The compositor alone places the windows (native Wayland): a window can
// neither learn nor choose its position, nor keep itself on top.
bool CompositorPlacesWindows();
