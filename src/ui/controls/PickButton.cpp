/*
 * A small tab-bar button whose look is drawn by the tab set and whose left click asks the tab set
 * to open the pick menu. Popup rebuilds that menu from the current tab list each time it opens,
 * with one checkable entry per tab and the current tab checked, and selecting an entry sets the
 * tab index. Enter and leave events track hover and repaint, so the tab set's drawing can show it.
 */
#include "PickButton.h"

#include "ControlUtils.h"
#include "CustomPadTabSet.h"

#include <QActionGroup>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

TPickButton::TPickButton(TCustomPadTabSet *tabSet)
    : QWidget(tabSet), FTabSet(tabSet), FPickMenu(new QMenu(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setToolTip(tr("标签列表"));
    setAccessibleName(tr("页面列表"));
}

void TPickButton::Popup()
{
    FPickMenu->clear();
    // The group makes the checked entries mutually exclusive, so only one tab shows as current.
    auto *group = new QActionGroup(FPickMenu);
    group->setExclusive(true);
    const QFontMetrics fm(FTabSet->font(), FTabSet);
    const TTabList &tabs = FTabSet->Tabs();
    for (int i = 0; i < tabs.Count(); ++i) {
        // "&&" keeps the menu from turning a caption's ampersand into an
        // accelerator.
        QString caption = TruncateText(tabs[i], fm, 200);
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *action = FPickMenu->addAction(caption);
        action->setCheckable(true);
        action->setChecked(i == FTabSet->TabIndex());
        action->setData(i);
        group->addAction(action);
        // The index is checked again when triggered, because the tab list may have shrunk after
        // the menu was built.
        connect(action, &QAction::triggered, FTabSet, [this, i] {
            if (i < FTabSet->Tabs().Count())
                FTabSet->SetTabIndex(i);
        });
    }
    // One pixel below the bottom-left corner, so the menu opens just under the button.
    FPickMenu->popup(mapToGlobal(rect().bottomLeft() + QPoint(0, 1)));
}

void TPickButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    FTabSet->DrawPickButton(painter, this);
}

void TPickButton::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press keeps it from reaching the tab bar behind the button.
    event->accept();
}

void TPickButton::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // A release outside the button opens nothing, so dragging off cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        FTabSet->PopupPickMenu();
}

void TPickButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void TPickButton::enterEvent(QEnterEvent *)
{
    FMouseInControl = true;
    update();
}

void TPickButton::leaveEvent(QEvent *)
{
    FMouseInControl = false;
    update();
}
