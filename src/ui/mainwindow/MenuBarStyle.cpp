/*
 * A proxy style over Fusion. While the dark style is active, it paints the menu bar's items and
 * empty area itself in theme colours and recolours the bar's overflow arrow. Every other element,
 * and everything in light mode, goes to the base style unchanged. Items and empty area both finish
 * with DrawBottomLine, so the shadow line runs under the whole bar.
 */
#include "MenuBarStyle.h"

#include "AppTheme.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

// When QStyleFactory cannot create Fusion it returns null, and QProxyStyle then uses the
// application's style as its base.
TMenuBarStyle::TMenuBarStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

void TMenuBarStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                const QWidget *widget) const
{
    if (!IsDarkStyleActive() || (element != CE_MenuBarItem && element != CE_MenuBarEmptyArea)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    if (element == CE_MenuBarItem) {
        DrawDarkItem(option, painter, widget);
    } else {
        // The empty part of the bar gets the same face colour as idle items, so the bar reads as
        // one strip.
        painter->fillRect(option->rect, StyleColor(clBtnFace));
        DrawBottomLine(option->rect, painter, widget);
    }
}

QIcon TMenuBarStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option,
                                  const QWidget *widget) const
{
    const QIcon base = QProxyStyle::standardIcon(standardIcon, option, widget);
    if (standardIcon != SP_ToolBarHorizontalExtensionButton || !IsDarkStyleActive())
        return base;
    // Fusion's "»" is drawn in dark ink, which the dark bar swallows: the
    // same shape in the menu text colour.
    QList<QSize> sizes = base.availableSizes();
    // An icon that reports no sizes is drawn at 16 by 16.
    if (sizes.isEmpty())
        sizes << QSize(16, 16);
    QIcon tinted;
    for (const QSize &size : std::as_const(sizes)) {
        QPixmap pixmap = base.pixmap(size);
        QPainter painter(&pixmap);
        // SourceIn keeps the pixmap's alpha and replaces its colour, so the arrow keeps its shape
        // in the menu text colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRect(QPoint(0, 0), pixmap.size()), StyleColor(clMenuText));
        painter.end();
        tinted.addPixmap(pixmap);
    }
    return tinted;
}

void TMenuBarStyle::DrawDarkItem(const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    // An option that is not a menu item draws nothing.
    if (!item)
        return;
    const bool enabled = item->state & State_Enabled;
    // Selected is the item under the pointer or the one whose menu is open.
    const bool hot = enabled && (item->state & (State_Selected | State_Sunken));
    painter->fillRect(item->rect, hot ? StyleColor(clHighlight) : StyleColor(clBtnFace));
    DrawBottomLine(item->rect, painter, widget);

    int flags = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    // When the style hint says no, the mnemonic is hidden rather than underlined.
    if (!proxy()->styleHint(SH_UnderlineShortcut, item, widget))
        flags |= Qt::TextHideMnemonic;
    // Saving and restoring keeps this font and pen from leaking into later drawing.
    painter->save();
    painter->setFont(item->font);
    painter->setPen(!enabled ? StyleColor(clGrayText) : hot ? StyleColor(clHighlightText) : StyleColor(clMenuText));
    painter->drawText(item->rect, flags, item->text);
    painter->restore();
}

void TMenuBarStyle::DrawBottomLine(const QRect &rect, QPainter *painter, const QWidget *widget) const
{
    // The bar's last pixel row, below items and empty space alike.
    const int y = widget ? widget->rect().bottom() : rect.bottom();
    if (y >= rect.top() && y <= rect.bottom())
        painter->fillRect(QRect(rect.left(), y, rect.width(), 1), StyleColor(clBtnShadow));
}
