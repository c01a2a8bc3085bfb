/*
 * Exposes a tab view to assistive technology as a page tab list whose children are first the tabs,
 * then the view's buttons. Each tab is a small TTab interface that holds only its list and
 * position and reads caption, rectangle and state from the view on every call. A tab's interface
 * is registered the first time its position is asked for and is kept in FTabs until the list is
 * destroyed. The static Notify members post selection and reorder events, and
 * TAccessibleViewButton maps a drawn button's press action onto a callback.
 */
#include "AccessiblePageTabList.h"

#include <QWidget>

class TAccessiblePageTabList::TTab : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TTab(const TAccessiblePageTabList *list, int index) : FList(list), FIndex(index) {}

    // A tab interface outlives a shrinking tab count: a position past the count reports invalid,
    // and becomes valid again once enough tabs exist.
    bool isValid() const override { return FList->isValid() && FIndex < FList->TabCount(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return FList->window(); }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(FList->widget()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? FList->TabCaption(FIndex) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = FList->TabRect(FIndex);
        if (r.isEmpty())
            return {};
        // The view gives the rectangle in its own coordinates; only the corner is mapped to the
        // screen and the size kept.
        return QRect(FList->widget()->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const QWidget *view = FList->widget();
        const bool current = FList->CurrentTab() == FIndex;
        s.selectable = true;
        s.selected = current;
        s.focusable = view->focusPolicy() != Qt::NoFocus;
        s.focused = current && view->hasFocus();
        s.invisible = !view->isVisible();
        // A tab scrolled out of the bar has an empty rectangle, so it counts as offscreen even
        // while the view is visible.
        s.offscreen = s.invisible || FList->TabRect(FIndex).isEmpty();
        s.disabled = !view->isEnabled();
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction() && isValid() && FList->widget()->isEnabled())
            const_cast<TAccessiblePageTabList *>(FList)->SelectTab(FIndex);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    int Index() const { return FIndex; }
    const TAccessiblePageTabList *List() const { return FList; }

private:
    const TAccessiblePageTabList *FList;
    int FIndex;
};

TAccessiblePageTabList::TAccessiblePageTabList(QWidget *view)
    : QAccessibleWidget(view, QAccessible::PageTabList)
{
}

TAccessiblePageTabList::~TAccessiblePageTabList()
{
    // Every tab interface this list registered is deleted with it, as the framework keeps
    // registered interfaces until told otherwise.
    for (const QAccessible::Id id : qAsConst(FTabs))
        QAccessible::deleteAccessibleInterface(id);
}

int TAccessiblePageTabList::childCount() const
{
    return TabCount() + Buttons().size();
}

QAccessibleInterface *TAccessiblePageTabList::child(int index) const
{
    const int tabs = TabCount();
    if (index >= tabs) {
        // value() gives null past the last button: with 5 tabs and 3 buttons, index 9 returns
        // null.
        QWidget *button = Buttons().value(index - tabs);
        return button ? QAccessible::queryAccessibleInterface(button) : nullptr;
    }
    if (index < 0)
        return nullptr;
    // A position not yet asked for reads as id 0 from the hash and gets a new interface below, so
    // each position's interface is made at most once.
    if (const QAccessible::Id id = FTabs.value(index))
        return QAccessible::accessibleInterface(id);
    auto *tab = new TTab(this, index);
    FTabs.insert(index, QAccessible::registerAccessibleInterface(tab));
    return tab;
}

int TAccessiblePageTabList::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    if (const int button = Buttons().indexOf(qobject_cast<QWidget *>(child->object())); button >= 0)
        return TabCount() + button;
    const auto *tab = dynamic_cast<const TTab *>(child);
    // A tab of another list, or one whose position is now past the count, is not a child.
    return tab && tab->List() == this && tab->isValid() ? tab->Index() : -1;
}

QAccessibleInterface *TAccessiblePageTabList::childAt(int x, int y) const
{
    const QPoint pos = widget()->mapFromGlobal(QPoint(x, y));
    const QList<QWidget *> buttons = Buttons();
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons.at(i)->isVisible() && buttons.at(i)->geometry().contains(pos))
            return child(TabCount() + i);
    for (int i = 0; i < TabCount(); ++i)
        if (TabRect(i).contains(pos))
            return child(i);
    return nullptr;
}

QAccessibleInterface *TAccessiblePageTabList::focusChild() const
{
    // The current tab stands for the focus while the view has it; child() returns null when no tab
    // is current (-1).
    return widget()->hasFocus() ? child(CurrentTab()) : nullptr;
}

void TAccessiblePageTabList::NotifyCurrentTab(QWidget *view, int index)
{
    if (!QAccessible::isActive() || index < 0)
        return;
    QAccessibleEvent event(view, QAccessible::Selection);
    event.setChild(index);
    QAccessible::updateAccessibility(&event);
}

void TAccessiblePageTabList::NotifyTabsChanged(QWidget *view)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(view, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

TAccessibleViewButton::TAccessibleViewButton(QWidget *button, std::function<void()> press)
    : QAccessibleWidget(button, QAccessible::PushButton), FPress(std::move(press))
{
}

QStringList TAccessibleViewButton::actionNames() const
{
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
}

void TAccessibleViewButton::doAction(const QString &name)
{
    // Other actions go to the widget's default handling; the press runs the callback only on an
    // enabled widget that has one.
    if (name != pressAction())
        QAccessibleWidget::doAction(name);
    else if (widget()->isEnabled() && FPress)
        FPress();
}
