#pragma once

#include <QString>

#include <functional>

class QWidget;

// When the wait cursor and the progress dialog of TBusyWork show.
struct TBusyDelays {
    int WaitCursorMs = 500;
    int ProgressMs = 2000;
};

// Long work that shows itself: it runs on a worker thread while the window
// keeps painting and takes no input: mouse clicks are dropped, keys are kept
// and handed on, in the order typed, to whatever has the focus once the
// caller is done (the page the work opened, say). After half a second a wait cursor
// shows, after two seconds a progress dialog with the caption (and a cancel
// button when the work may be dropped: its result is then discarded, so
// nothing is left half changed; the work itself finishes in the
// background). Short work is over before anything shows.
class TBusyWork {
public:
    // Texts from about this many characters on are worth handing to Run.
    static constexpr qsizetype LargeText = 256 * 1024;

    // Runs work and waits for it. True when it finished; false when the user
    // cancelled or the program is quitting. An exception the work throws is
    // thrown again here, on the calling thread. The work must own what it
    // touches (copies or shared pointers): after a cancel it outlives the
    // call.
    static bool Run(QWidget *window, const QString &caption, bool cancellable, std::function<void()> work,
                    TBusyDelays delays = TBusyDelays());
    // No work runs, not even one whose caller stopped waiting: shared
    // services (conversions, collations) may then be used right here.
    static bool Idle();
};
