#include "BusyWork.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QThreadPool>
#include <QTimer>

#include <exception>
#include <memory>

namespace {

// What the worker and the waiting side share; the worker only writes Error
// and then posts its end to the UI thread, where everything else is read.
struct TBusyState {
    std::exception_ptr Error;
    bool Finished = false;
    QEventLoop *Loop = nullptr;
};

// Swallows the user's input to every window but the progress dialog while
// the work runs, so that nothing changes the page under it; painting and
// timers go on.
class TInputBlocker : public QObject {
public:
    TInputBlocker() { qApp->installEventFilter(this); }
    ~TInputBlocker() override { qApp->removeEventFilter(this); }
    void Allow(QWidget *widget) { FAllowed = widget; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::InputMethod:
        case QEvent::Drop:
        case QEvent::Close:
            break;
        default:
            return false;
        }
        auto *widget = qobject_cast<QWidget *>(watched);
        if (FAllowed && widget && (widget == FAllowed || FAllowed->isAncestorOf(widget)))
            return false;
        switch (event->type()) {
        case QEvent::Close:
            event->ignore();
            break;
        case QEvent::ShortcutOverride:
            // Taken as a plain key, which is then swallowed: no command's
            // key may fire (a shortcut goes to its action, not to a widget).
            event->accept();
            return true;
        case QEvent::Shortcut:
            return true;
        default:
            break;
        }
        return watched->isWidgetType() || watched->isWindowType();
    }

private:
    QPointer<QWidget> FAllowed;
};

// Work runs one at a time, on a pool owned by the application, which waits
// for it when the program ends.
QThreadPool *WorkPool()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(qApp);
        pool->setMaxThreadCount(1);
    }
    return pool;
}

int RunningWorks = 0;  // read and written on the UI thread only

} // namespace

bool TBusyWork::Idle()
{
    return RunningWorks == 0;
}

bool TBusyWork::Run(QWidget *window, const QString &caption, bool cancellable, std::function<void()> work,
                    TBusyDelays delays)
{
    auto state = std::make_shared<TBusyState>();
    ++RunningWorks;
    WorkPool()->start([state, work = std::move(work)] {
        try {
            work();
        } catch (...) {
            state->Error = std::current_exception();
        }
        // The end is handed to the UI thread; the application object lives
        // as long as any work can run (its pool waits for them).
        QMetaObject::invokeMethod(
            qApp,
            [state] {
                --RunningWorks;
                state->Finished = true;
                if (state->Loop)
                    state->Loop->quit();
            },
            Qt::QueuedConnection);
    });

    QEventLoop loop;
    state->Loop = &loop;
    TInputBlocker blocker;
    bool cursorShown = false;
    bool cancelled = false;
    std::unique_ptr<QProgressDialog> progress;

    QTimer cursorTimer;
    cursorTimer.setSingleShot(true);
    QObject::connect(&cursorTimer, &QTimer::timeout, [&] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        cursorShown = true;
    });
    QTimer progressTimer;
    progressTimer.setSingleShot(true);
    QObject::connect(&progressTimer, &QTimer::timeout, [&] {
        progress = std::make_unique<QProgressDialog>(caption, cancellable ? QCoreApplication::translate("TBusyWork", "取消") : QString(), 0, 0,
                                                     window);
        progress->setWindowTitle(window ? window->windowTitle() : QString());
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(0);
        progress->setAutoClose(false);
        progress->setAutoReset(false);
        // Closing the dialog of work that may not be dropped only hides it.
        if (cancellable) {
            QObject::connect(progress.get(), &QProgressDialog::canceled, &loop, [&] {
                cancelled = true;
                loop.quit();
            });
        } else {
            progress->setCancelButton(nullptr);
        }
        blocker.Allow(progress.get());
        // The dialog has its own cursor; the wait cursor stays on the window.
        progress->show();
    });
    cursorTimer.start(delays.WaitCursorMs);
    progressTimer.start(delays.ProgressMs);

    if (!state->Finished)
        loop.exec();
    state->Loop = nullptr;
    cursorTimer.stop();
    progressTimer.stop();
    progress.reset();
    if (cursorShown)
        QApplication::restoreOverrideCursor();

    if (!state->Finished)
        return false;  // cancelled, or the program is quitting
    if (cancelled)
        return false;
    if (state->Error)
        std::rethrow_exception(state->Error);
    return true;
}
