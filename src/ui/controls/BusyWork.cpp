#include "BusyWork.h"

#include <QApplication>
#include <QEventLoop>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QWindow>
#include <QPointer>
#include <QProgressDialog>
#include <QThreadPool>
#include <QTimer>

#include <exception>
#include <memory>

// Delivers a key to a window as the window system does; exported by the
// toolkit's GUI library for its test library (which simulates keys with it).
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow *window, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                                    const QString &text, bool autoRepeat, ushort count);

namespace {

// Input blockers in place (the UI thread's only).
int Blockers = 0;

// What the worker and the waiting side share; the worker only writes Error
// and then posts its end to the UI thread, where everything else is read.
struct TBusyState {
    std::exception_ptr Error;
    bool Finished = false;
    QEventLoop *Loop = nullptr;
};

// Keys the user types while work runs are kept, not lost: the work may be
// opening the page the keys are meant for, which has no editor yet. They
// are handed on, in the order typed, once the work and its caller are done,
// as the window system would have delivered them then (so a command's key
// still runs its command). Keys typed meanwhile, until all kept keys are
// handed on, queue behind them.
class TKeyKeeper : public QObject {
public:
    static TKeyKeeper &Instance()
    {
        static QPointer<TKeyKeeper> keeper;
        if (!keeper)
            keeper = new TKeyKeeper(qApp);
        return *keeper;
    }

    // A key event for a widget or window while work runs: taken and kept.
    // Returns whether the event was one.
    bool Keep(QObject *watched, QEvent *event)
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto *key = static_cast<const QKeyEvent *>(event);
            TKeptKey kept;
            kept.Type = event->type();
            kept.Key = key->key();
            kept.Modifiers = key->modifiers();
            kept.Text = key->text();
            kept.AutoRepeat = key->isAutoRepeat();
            kept.Count = ushort(key->count());
            kept.Window = WindowOf(watched);
            FKeys.append(kept);
            return true;
        }
        case QEvent::InputMethod: {
            const auto *input = static_cast<const QInputMethodEvent *>(event);
            TKeptKey kept;
            kept.Type = event->type();
            kept.Input.reset(input->clone());
            kept.Window = WindowOf(watched);
            FKeys.append(std::move(kept));
            return true;
        }
        default:
            return false;
        }
    }

    // Hands the kept keys on once control is back in the event loop.
    void HandOnLater()
    {
        if (!FKeys.isEmpty())
            QMetaObject::invokeMethod(this, [this] { HandOn(); }, Qt::QueuedConnection);
    }

    bool Holding() const { return !FKeys.isEmpty(); }

protected:
    // After the work: keys arriving before the kept ones are handed on wait
    // behind them.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (FKeys.isEmpty() || FHandingOn || Blockers > 0 || !(watched->isWidgetType() || watched->isWindowType()))
            return false;
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Taken as a plain key, which is then kept.
            event->accept();
            return true;
        case QEvent::Shortcut:
            return true;
        default:
            return Keep(watched, event);
        }
    }

private:
    struct TKeptKey {
        QEvent::Type Type = QEvent::None;
        int Key = 0;
        Qt::KeyboardModifiers Modifiers;
        QString Text;
        bool AutoRepeat = false;
        ushort Count = 1;
        std::shared_ptr<QInputMethodEvent> Input;
        QPointer<QWindow> Window;
    };

    explicit TKeyKeeper(QObject *parent) : QObject(parent) { qApp->installEventFilter(this); }

    static QWindow *WindowOf(QObject *watched)
    {
        if (auto *window = qobject_cast<QWindow *>(watched))
            return window;
        if (auto *widget = qobject_cast<QWidget *>(watched))
            return widget->window()->windowHandle();
        return nullptr;
    }

    void HandOn()
    {
        // Handing one key on may start other work, which keeps what is typed
        // meanwhile behind the keys still here; this loop goes on with them
        // once that work is over.
        if (FHandingOn)
            return;
        FHandingOn = true;
        while (!FKeys.isEmpty() && Blockers == 0) {
            const TKeptKey key = FKeys.takeFirst();
            QWindow *target = QGuiApplication::focusWindow();
            if (!target)
                target = key.Window;
            if (!target)
                continue;
            if (key.Input) {
                QObject *receiver = QGuiApplication::focusObject();
                std::unique_ptr<QInputMethodEvent> input(key.Input->clone());
                QCoreApplication::sendEvent(receiver ? receiver : static_cast<QObject *>(target), input.get());
            } else {
                // The window system's own way in, as the toolkit's test
                // library uses it: a command's key reaches its command, any
                // other key the focused control.
                qt_handleKeyEvent(target, key.Type, key.Key, key.Modifiers, key.Text, key.AutoRepeat, key.Count);
            }
        }
        FHandingOn = false;
    }

    QList<TKeptKey> FKeys;
    bool FHandingOn = false;
};

// Holds back the user's input to every window but the progress dialog
// while the work runs, so that nothing changes the page under it: keys are
// kept for afterwards, mouse clicks and wheel turns are dropped; painting
// and timers go on.
class TInputBlocker : public QObject {
public:
    // The key keeper is made first: the filter installed last runs first,
    // so the blocker decides while it is there.
    TInputBlocker()
    {
        TKeyKeeper::Instance();
        qApp->installEventFilter(this);
        ++Blockers;
    }
    ~TInputBlocker() override
    {
        qApp->removeEventFilter(this);
        --Blockers;
    }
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
            // Taken as a plain key, which is then kept: no command's key may
            // fire now (a shortcut goes to its action, not to a widget).
            event->accept();
            return true;
        case QEvent::Shortcut:
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::InputMethod:
            if (watched->isWidgetType() || watched->isWindowType())
                return TKeyKeeper::Instance().Keep(watched, event);
            return false;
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
    // Keys typed meanwhile go on once the caller has done its part (shown
    // the page it opened, say).
    TKeyKeeper::Instance().HandOnLater();

    if (!state->Finished)
        return false;  // cancelled, or the program is quitting
    if (cancelled)
        return false;
    if (state->Error)
        std::rethrow_exception(state->Error);
    return true;
}
