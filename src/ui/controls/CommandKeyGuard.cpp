#include "CommandKeyGuard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

const char *const GuardName = "CommandKeyGuard";

class TCommandKeyGuard : public QObject {
public:
    explicit TCommandKeyGuard(QObject *parent) : QObject(parent) { setObjectName(QLatin1String(GuardName)); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Controls that take typed text say so by taking input-method text
        // (editable line edits, text editors, spin boxes and combo boxes);
        // a hotkey field, a list's type-ahead and read-only text keep their
        // keys.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()
            || !static_cast<QWidget *>(watched)->testAttribute(Qt::WA_InputMethodEnabled)
            || !IsCommandKeyText(*static_cast<QKeyEvent *>(event)))
            return false;
        // Unhandled here, the key goes on to the window as any key nobody
        // wanted.
        event->ignore();
        return true;
    }
};

} // namespace

bool IsCommandKeyText(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers m = event.modifiers();
    const QString text = event.text();
    if (text.isEmpty() || !text.at(0).isPrint())
        return false;
    if (m & Qt::MetaModifier)
        return true;
    if (!(m & Qt::AltModifier))
        return false;
    const bool altGr = (m & Qt::GroupSwitchModifier) || (m & Qt::ControlModifier);
    return !altGr;
}

void KeepCommandKeysFromTyping()
{
    if (!qApp || qApp->findChild<QObject *>(QLatin1String(GuardName), Qt::FindDirectChildrenOnly))
        return;
    qApp->installEventFilter(new TCommandKeyGuard(qApp));
}
