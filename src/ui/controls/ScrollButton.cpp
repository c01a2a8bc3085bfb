/*
 * Left or right scroll arrow of the tab bar. The tab set does the painting, and each left press
 * scrolls the tabs by one step through the tab set. Hover changes and enabled changes trigger a
 * repaint.
 */
#include "ScrollButton.h"

#include "CustomPadTabSet.h"

#include <QMouseEvent>
#include <QPainter>

TScrollButton::TScrollButton(TCustomPadTabSet *tabSet, TScrollBtnType buttonType)
    : QWidget(tabSet), FTabSet(tabSet), FButtonType(buttonType)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(buttonType == sbtRight ? tr("向右滚动") : tr("向左滚动"));
}

void TScrollButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    FTabSet->DrawScrollButton(painter, this);
}

void TScrollButton::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // Other buttons are accepted but do nothing.
    if (event->button() != Qt::LeftButton)
        return;
    if (FButtonType == sbtRight)
        FTabSet->ScrollTabsRight();
    else
        FTabSet->ScrollTabsLeft();
}

void TScrollButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A quick second click is one more step, never the bar's double-click.
    mousePressEvent(event);
}

void TScrollButton::enterEvent(QEnterEvent *)
{
    FMouseInControl = true;
    update();
}

void TScrollButton::leaveEvent(QEvent *)
{
    FMouseInControl = false;
    update();
}

void TScrollButton::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Repaints when enabled or disabled, so the drawing can show the arrow as unavailable.
    if (event->type() == QEvent::EnabledChange)
        update();
}
