/*
 * Implements a clickable text label that draws its caption itself and switches between a normal
 * and a hover style as the mouse enters and leaves. THyperTextStyle pairs a colour with font
 * styles and, when its styles change, asks its owning label to re-fit. With auto-size on,
 * AdjustLabelBounds sizes the widget to the measured caption and keeps the right edge fixed for
 * right alignment. A Click is emitted on a left-button release inside the widget that follows a
 * left press in it.
 */
#include "HyperLabel.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

// With no colour and style given, the style is blue and underlined.
THyperTextStyle::THyperTextStyle(TCustomHyperLabel *label)
    : THyperTextStyle(label, QColor(Qt::blue), fsUnderline)
{
}

THyperTextStyle::THyperTextStyle(TCustomHyperLabel *label, const QColor &color, TFontStyles style)
    : FHyperLabel(label), FColor(color), FStyle(style)
{
}

void THyperTextStyle::SetStyle(TFontStyles value)
{
    if (value == FStyle)
        return;
    FStyle = value;
    // The label is re-fitted because the hover style's underline adds one pixel row to sizeHint.
    if (FHyperLabel)
        FHyperLabel->AdjustLabelBounds();
}

// The normal style has no decoration; only the hover style underlines.
TCustomHyperLabel::TCustomHyperLabel(QWidget *parent)
    : QWidget(parent),
      FNormalStyle(this, QColor(Qt::blue), 0),
      FHoverStyle(this, QColor(Qt::blue), fsUnderline)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // The 65×18 starting size stays unless auto-size is on, in which case AdjustLabelBounds
    // replaces it with the measured size.
    resize(65, 18);
    AdjustLabelBounds();
}

TCustomHyperLabel::~TCustomHyperLabel() = default;

void TCustomHyperLabel::SetCaption(const QString &value)
{
    if (value == FCaption)
        return;
    FCaption = value;
    AdjustLabelBounds();
    updateGeometry();
    update();
}

void TCustomHyperLabel::SetAlignment(Qt::Alignment value)
{
    if (value == FAlignment)
        return;
    FAlignment = value;
    update();
}

void TCustomHyperLabel::SetAutoSize(bool value)
{
    if (value == FAutoSize)
        return;
    FAutoSize = value;
    AdjustLabelBounds();
}

void TCustomHyperLabel::SetLayout(TTextLayout value)
{
    if (value == FLayout)
        return;
    FLayout = value;
    update();
}

QColor TCustomHyperLabel::HoverColor() const
{
    // An invalid hover colour falls back to the normal colour.
    return FHoverStyle.Color().isValid() ? FHoverStyle.Color() : FNormalStyle.Color();
}

void TCustomHyperLabel::SetTransparent(bool value)
{
    if (value == FTransparent)
        return;
    FTransparent = value;
    // The opaque-paint hint is valid only while paintEvent fills the whole background.
    setAttribute(Qt::WA_OpaquePaintEvent, !value);
    update();
}

int TCustomHyperLabel::TextFlags() const
{
    // "&" is drawn as it is: no mnemonic processing.
    const Qt::Alignment horizontal = FAlignment & Qt::AlignHorizontal_Mask;
    // visualAlignment swaps left and right in right-to-left layouts. Vertical bits are left out
    // because paintEvent places the text vertically through FLayout.
    return int(QStyle::visualAlignment(layoutDirection(), horizontal)) | Qt::TextExpandTabs;
}

QSize TCustomHyperLabel::MeasureCaption() const
{
    // An empty caption is measured as a space, so auto-size keeps one line of height instead of
    // collapsing to zero.
    const QString text = FCaption.isEmpty() ? QStringLiteral(" ") : FCaption;
    return fontMetrics().boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), TextFlags(), text).size();
}

QSize TCustomHyperLabel::sizeHint() const
{
    const QSize text = MeasureCaption();
    // The extra row holds the underline, which is drawn at the text's bottom edge, just outside
    // its box.
    return {text.width(), text.height() + ((FHoverStyle.Style() & fsUnderline) ? 1 : 0)};
}

void TCustomHyperLabel::AdjustLabelBounds()
{
    if (!FAutoSize)
        return;
    const QSize size = sizeHint();
    const QRect old = geometry();
    const bool keepRight = (QStyle::visualAlignment(layoutDirection(), FAlignment) & Qt::AlignRight) != 0;
    // For example, with x=100 and width 65 and a measured width of 40, x becomes 125, so the right
    // edge stays at 165.
    if (keepRight)
        setGeometry(old.x() + old.width() - size.width(), old.y(), size.width(), size.height());
    else
        resize(size);
    updateGeometry();
}

void TCustomHyperLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!FTransparent)
        painter.fillRect(rect(), palette().color(QPalette::Window));

    QRect drawRect = rect();
    const int textHeight =
        fontMetrics().boundingRect(QRect(0, 0, width(), QWIDGETSIZE_MAX), TextFlags(), FCaption).height();
    // For example, with a height of 18 and a text height of 14, tlCenter shifts the text down by
    // 2.
    if (FLayout == tlCenter)
        drawRect.translate(0, (height() - textHeight) / 2);
    else if (FLayout == tlBottom)
        drawRect.translate(0, height() - textHeight);

    const THyperTextStyle &style = FIsHovering ? FHoverStyle : FNormalStyle;
    DrawLabelText(painter, drawRect, style);
    if ((style.Style() & fsUnderline) && isEnabled())
        DrawUnderline(painter, drawRect, textHeight, style);
}

void TCustomHyperLabel::DrawLabelText(QPainter &painter, const QRect &rect, const THyperTextStyle &style)
{
    painter.setFont(font());
    if (isEnabled()) {
        painter.setPen(style.Color());
        painter.drawText(rect, TextFlags(), FCaption);
        return;
    }
    // Embossed: a light copy one pixel down and right, the grey text on it.
    painter.setPen(palette().color(QPalette::Light));
    painter.drawText(rect.translated(1, 1), TextFlags(), FCaption);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawText(rect, TextFlags(), FCaption);
}

void TCustomHyperLabel::DrawUnderline(QPainter &painter, const QRect &rect, int textHeight, const THyperTextStyle &style)
{
    painter.setPen(QPen(style.Color(), 1));
    const int y = rect.top() + textHeight;
    painter.drawLine(rect.left(), y, rect.right(), y);
}

void TCustomHyperLabel::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    FIsHovering = true;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, HoverColor());
    setPalette(p);
    // The underline is a line of its own, never the font's.
    QFont f = font();
    const TFontStyles hover = FHoverStyle.Style();
    f.setBold(hover & fsBold);
    f.setItalic(hover & fsItalic);
    f.setStrikeOut(hover & fsStrikeOut);
    f.setUnderline(false);
    // The font is set only when it changed, since each FontChange re-runs AdjustLabelBounds.
    if (f != font())
        setFont(f);
    update();
    emit MouseEnter();
}

void TCustomHyperLabel::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    FIsHovering = false;
    update();
    emit MouseLeave();
}

void TCustomHyperLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        FPressed = true;
    QWidget::mousePressEvent(event);
}

void TCustomHyperLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // Dragging off the widget before release cancels the click.
    const bool click = FPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    FPressed = false;
    QWidget::mouseReleaseEvent(event);
    if (click && isEnabled())
        emit Click();
}

void TCustomHyperLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // Without double-clicks the second press is one more click.
    if (!FAllowDblClick) {
        // Marking a press lets the following release emit Click.
        FPressed = true;
        return;
    }
    // Clearing the press keeps the release after a double-click from also emitting Click.
    FPressed = false;
    if (isEnabled())
        emit DblClick();
}

void TCustomHyperLabel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new font changes the measured caption size.
    if (event->type() == QEvent::FontChange)
        AdjustLabelBounds();
    else if (event->type() == QEvent::EnabledChange)
        update();
}
