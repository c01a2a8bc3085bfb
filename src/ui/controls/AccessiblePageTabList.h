#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <functional>

// What assistive technology sees of a tab view: a page tab list whose
// children are page tabs, named by their captions. The tab of the current
// page carries the selected state, and a tab's press action selects its
// page. A tab view supplies its tabs through the five members below.
class TAccessiblePageTabList : public QAccessibleWidget {
public:
    explicit TAccessiblePageTabList(QWidget *view);
    ~TAccessiblePageTabList() override;

    virtual int TabCount() const = 0;
    virtual QString TabCaption(int index) const = 0;
    // In the view's coordinates; empty while the tab is out of view.
    virtual QRect TabRect(int index) const = 0;
    virtual int CurrentTab() const = 0;
    virtual void SelectTab(int index) = 0;
    // Buttons the view holds beside its tabs, as child widgets. They follow
    // the tabs among the children, so a tab's index stays its position.
    virtual QList<QWidget *> Buttons() const { return {}; }

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

    // Tells assistive technology that the tab at index became the current
    // one, or that the tabs of a view changed.
    static void NotifyCurrentTab(QWidget *view, int index);
    static void NotifyTabsChanged(QWidget *view);

private:
    class TTab;
    // The tabs' interfaces by position, made when first asked for; a tab
    // reads its caption and state from the view each time, so a position's
    // interface stays right while captions move.
    mutable QHash<int, QAccessible::Id> FTabs;
};

// A button a tab view draws itself: a push button named by its widget's
// accessible name, whose press action does what a click does.
class TAccessibleViewButton : public QAccessibleWidget {
public:
    TAccessibleViewButton(QWidget *button, std::function<void()> press);

    QStringList actionNames() const override;
    void doAction(const QString &name) override;

private:
    std::function<void()> FPress;
};
