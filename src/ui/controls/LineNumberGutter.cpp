/*
 * Draws the memo's line-number strip and maps pointer heights to lines. GutterWidth measures the
 * strip from the document's block count in a plain fixed-pitch copy of the memo's font and stores
 * the width that GutterRect, Invalidate and Paint depend on, so it must run before they have
 * anything to do. Paint and LineAt both walk blocks from the first visible one, shifting each
 * block's geometry by the content offset so that block positions become view positions.
 */
#include "LineNumberGutter.h"

#include "ControlUtils.h"
#include "PadMemo.h"

#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

TLineNumberGutter::TLineNumberGutter(TPadMemo *memo)
    : FMemo(memo)
{
}

void TLineNumberGutter::Invalidate()
{
    // A width of 0 means the strip is hidden or has not been measured, so there is nothing to
    // repaint.
    if (FWidth <= 0)
        return;
    const QRect r = GutterRect();
    if (!r.isEmpty())
        FMemo->update(r);
}

QRect TLineNumberGutter::GutterRect() const
{
    const QRect client = FMemo->contentsRect();
    // The strip ends 5 scaled pixels left of the text view. The max keeps the rectangle from
    // inverting when the view starts at the left edge.
    const int right = FMemo->viewport()->geometry().left() - ScaledPx(FMemo, 5);
    return QRect(QPoint(client.left(), client.top()), QPoint(std::max(right, client.left()) - 1, client.bottom()));
}

int TLineNumberGutter::LineCount() const
{
    return FMemo->document()->blockCount();
}

void TLineNumberGutter::SyncGutterFont()
{
    const QFont memoFont = FMemo->font();
    // Rebuilds the font only when it no longer matches: a different size from the memo's, or bold
    // or italic.
    if (FFont.family() == QLatin1String("Consolas") && FFont.pointSizeF() == memoFont.pointSizeF()
        && !FFont.bold() && !FFont.italic())
        return;
    FFont = memoFont;
    // Consolas where installed; elsewhere a fixed-pitch face, so all digits
    // have one width.
    FFont.setFamilies({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"),
                       QStringLiteral("Liberation Mono"), QStringLiteral("monospace")});
    FFont.setStyleHint(QFont::Monospace);
    FFont.setBold(false);
    FFont.setItalic(false);
    FFont.setUnderline(false);
    FFont.setStrikeOut(false);
}

int TLineNumberGutter::GutterWidth()
{
    if (!FVisible) {
        FWidth = 0;
        return 0;
    }
    SyncGutterFont();
    int digits = 0;
    // Example: 1234 lines give 4 digits; 7 lines give 1, which is raised to 2. The width is then
    // the advance of "00" plus 12 scaled pixels.
    for (int n = LineCount(); n > 0; n /= 10)
        ++digits;
    digits = std::max(digits, 2);
    const QFontMetrics fm(FFont, FMemo);
    FWidth = fm.horizontalAdvance(QString(digits, QLatin1Char('0'))) + ScaledPx(FMemo, 12);
    return FWidth;
}

QColor TLineNumberGutter::GutterBackColor() const
{
    const QColor c = FMemo->palette().color(QPalette::Base);
    if (IsDarkControl(FMemo))
        return QColor(c.red() * 90 / 100 + 255 * 10 / 100, c.green() * 90 / 100 + 255 * 10 / 100,
                      c.blue() * 90 / 100 + 255 * 10 / 100);
    return QColor(c.red() * 92 / 100, c.green() * 92 / 100, c.blue() * 92 / 100);
}

void TLineNumberGutter::Paint(QPainter &painter)
{
    if (!FVisible || FWidth <= 0)
        return;
    const QRect gutter = GutterRect();
    if (gutter.width() <= 0 || gutter.height() <= 0)
        return;
    painter.fillRect(gutter, GutterBackColor());

    // Numbers are clipped to the text's vertical extent, as the text is.
    const QRect view = FMemo->viewport()->geometry();
    painter.save();
    painter.setClipRect(QRect(gutter.left(), view.top(), gutter.width(), view.height()));
    painter.setFont(FFont);
    painter.setPen(FMemo->palette().color(QPalette::Disabled, QPalette::Text));

    // The numbers are right-aligned 4 scaled pixels short of the strip's right edge.
    const int right = gutter.right() + 1 - ScaledPx(FMemo, 4);
    const QPointF offset = FMemo->contentOffset();
    QTextBlock block = FMemo->firstVisibleBlock();
    while (block.isValid()) {
        const QRectF geometry = FMemo->blockBoundingGeometry(block).translated(offset);
        const int top = view.top() + qRound(geometry.top());
        // The first block that starts below the view ends the walk.
        if (top >= view.bottom() + 1)
            break;
        // A block whose bottom is above the view's top still passes the loop test but is not
        // drawn.
        if (block.isVisible() && geometry.bottom() > 0) {
            // The number sits on the block's first row only.
            const QTextLayout *layout = block.layout();
            // The height of the first row centres the number; a block without a layout uses the
            // memo font's height.
            const int rowHeight = layout && layout->lineCount() > 0 ? qRound(layout->lineAt(0).height())
                                                                     : FMemo->fontMetrics().height();
            const QRect row(gutter.left(), top, right - gutter.left(), rowHeight);
            painter.drawText(row, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                             QString::number(block.blockNumber() + 1));
        }
        block = block.next();
    }
    painter.restore();
}

int TLineNumberGutter::LineAt(int y) const
{
    QTextBlock block = FMemo->firstVisibleBlock();
    if (!block.isValid())
        return 0;
    const QPointF offset = FMemo->contentOffset();
    const qreal viewY = y - FMemo->viewport()->geometry().top();
    // A point above the first shown block gives the line before it, but never less than 0.
    if (viewY < FMemo->blockBoundingGeometry(block).translated(offset).top())
        return std::max(block.blockNumber() - 1, 0);
    // Only the rows between the view and the pointer are walked.
    for (;;) {
        const QTextBlock next = block.next();
        // The last block is returned for any height past the end of the text.
        if (!next.isValid() || viewY < FMemo->blockBoundingGeometry(block).translated(offset).bottom())
            return block.blockNumber();
        block = next;
    }
}
