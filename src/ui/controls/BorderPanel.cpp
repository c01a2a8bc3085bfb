/*
 * Paints a filled panel with a one-pixel frame: the fill covers the whole widget, then four
 * one-pixel strips are drawn along its edges, while the layout's one-pixel margins keep children
 * off them.
 */
#include "BorderPanel.h"

#include <QPainter>
#include <QVBoxLayout>

TBorderPanel::TBorderPanel(QWidget *parent)
    : QWidget(parent)
{
    // The paint event fills every pixel, so the background need not be erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
}

void TBorderPanel::SetBorderColor(TColorSource source)
{
    FBorderColor = std::move(source);
    update();
}

void TBorderPanel::SetColor(TColorSource source)
{
    FColor = std::move(source);
    update();
}

QColor TBorderPanel::BorderColor() const
{
    // Falls back to the fill colour, which itself falls back to the palette's window colour.
    return FBorderColor ? FBorderColor() : Color();
}

QColor TBorderPanel::Color() const
{
    return FColor ? FColor() : palette().color(QPalette::Window);
}

void TBorderPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect r = rect();
    painter.fillRect(r, Color());
    const QColor border = BorderColor();
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), border);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), border);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), border);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), border);
}
