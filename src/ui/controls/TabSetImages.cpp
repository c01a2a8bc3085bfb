/*
 * Draws the light theme's tab bar images with QPainter from their names, and nine-slices any
 * pixmap onto a target of arbitrary size. TabSetImage looks a name up in a static hash and calls
 * Create only on a miss; Create matches the name to one of the drawing helpers. An unmatched name
 * yields a null pixmap, which is cached like any other result. DrawSlicedBitmap does not use the
 * cache.
 */
#include "TabSetImages.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// The colour of the selected tab's top stripe.
const QColor Accent(0, 103, 192);

// QPixmap contents are undefined until filled, so every image starts out fully transparent.
QPixmap NewImage(int w, int h)
{
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    return pm;
}

QPixmap Background()
{
    // A grey strip with a base line 5 pixels above the bottom; below the
    // line the page colour, which the selected tab joins.
    QPixmap pm(150, 25);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, 20);
    g.setColorAt(0, QColor(0xF3, 0xF3, 0xF3));
    g.setColorAt(1, QColor(0xE8, 0xE8, 0xE8));
    // Rows 0–19 take the gradient, row 20 the base line and rows 21–24 white, so all 25 rows are
    // painted and the pixmap needs no transparent fill first.
    p.fillRect(QRect(0, 0, 150, 20), g);
    p.fillRect(QRect(0, 20, 150, 1), QColor(0xC8, 0xC8, 0xC8));
    p.fillRect(QRect(0, 21, 150, 4), Qt::white);
    return pm;
}

// A tab. Normal and hover tabs stand on the base line (their lower five
// pixels stay clear); the selected tab reaches down into the page colour.
QPixmap Tab(const QColor &fill, const QColor &border, bool selected)
{
    QPixmap pm = NewImage(60, 23);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    if (selected) {
        // The half-pixel offsets centre the 1-pixel border on pixel rows so antialiasing keeps it
        // sharp. The selected shape is 30 pixels tall in a 23-pixel image and is clipped, so its
        // rounded lower corners and bottom border fall outside the image.
        path.addRoundedRect(QRectF(0.5, 0.5, 59, 30), 4, 4);
        p.setClipRect(QRect(0, 0, 60, 23));
    } else {
        path.addRoundedRect(QRectF(0.5, 1.5, 59, 18), 4, 4);
    }
    p.fillPath(path, fill);
    p.setPen(QPen(border, 1));
    p.drawPath(path);
    if (selected) {
        // Antialiasing is switched off so the stripe covers whole pixels: rows 1 and 2, columns 3
        // to 56, inside the rounded corners.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(QRect(3, 1, 54, 2), Accent);
    }
    return pm;
}

} // namespace

QPixmap PickButtonGlyph(const QColor &ink)
{
    // Three list lines and a small down arrow.
    QPixmap pm = NewImage(22, 18);
    QPainter p(&pm);
    // The three lines sit at rows 5, 8 and 11, each 8 pixels wide from column 5.
    for (int i = 0; i < 3; ++i)
        p.fillRect(QRect(5, 5 + i * 3, 8, 1), ink);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPolygon(QPolygonF({QPointF(14, 9), QPointF(19, 9), QPointF(16.5, 12)}));
    return pm;
}

namespace {

QPixmap PickButton(bool hover)
{
    QPixmap pm = NewImage(22, 18);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Only the hover state gets a framed light background; both states draw the glyph, darker when
    // hovered.
    if (hover) {
        p.setPen(QColor(0xC8, 0xC8, 0xC8));
        p.setBrush(QColor(0xFD, 0xFD, 0xFD));
        p.drawRoundedRect(QRectF(0.5, 0.5, 21, 17), 3, 3);
    }
    p.drawPixmap(0, 0, PickButtonGlyph(hover ? QColor(0x20, 0x20, 0x20) : QColor(0x50, 0x50, 0x50)));
    return pm;
}

QPixmap ScrollButton(bool right, int state)  // 0 up, 1 hover, 2 disabled
{
    QPixmap pm = NewImage(15, 15);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (state == 1) {
        p.setPen(QColor(0xC8, 0xC8, 0xC8));
        p.setBrush(QColor(0xFD, 0xFD, 0xFD));
        p.drawRoundedRect(QRectF(0.5, 0.5, 14, 14), 3, 3);
    }
    // Disabled ink is the lightest and hover ink the darkest.
    const QColor ink = state == 2 ? QColor(0xC0, 0xC0, 0xC0) : state == 1 ? QColor(0x20, 0x20, 0x20)
                                                                          : QColor(0x50, 0x50, 0x50);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // The sign d flips the triangle. Pointing right, the tip is at x 10 and the base at x 5.5;
    // pointing left, the tip is at x 5 and the base at x 9.5.
    const qreal d = right ? 1 : -1;
    p.drawPolygon(QPolygonF({QPointF(7.5 + d * 2.5, 7.5), QPointF(7.5 - d * 2, 3.5), QPointF(7.5 - d * 2, 11.5)}));
    return pm;
}

QPixmap Create(const QString &name)
{
    if (name == QLatin1String("Background\\TabSet_Background"))
        return Background();
    if (name == QLatin1String("Tab\\TabSet_Tab_Up"))
        return Tab(QColor(0xEC, 0xEC, 0xEC), QColor(0xD2, 0xD2, 0xD2), false);
    if (name == QLatin1String("Tab\\TabSet_Tab_Hover"))
        return Tab(QColor(0xF8, 0xF8, 0xF8), QColor(0xC2, 0xC2, 0xC2), false);
    if (name == QLatin1String("Tab\\TabSet_Tab_Down"))
        return Tab(Qt::white, QColor(0xC0, 0xC0, 0xC0), true);
    if (name == QLatin1String("PickButton\\TabSet_PickButton_Up"))
        return PickButton(false);
    if (name == QLatin1String("PickButton\\TabSet_PickButton_Hover"))
        return PickButton(true);
    // Scroll button names are parsed rather than listed one by one. Take
    // ScrollButton\TabSet_ScrollRightButton_Hover: rest is RightButton_Hover, right is true, and
    // the text after the first underscore, Hover, is the state. A rest without an underscore keeps
    // the whole rest as the state, which matches nothing and returns a null pixmap.
    static const QString scroll = QStringLiteral("ScrollButton\\TabSet_Scroll");
    if (name.startsWith(scroll)) {
        const QString rest = name.mid(scroll.size());
        const bool right = rest.startsWith(QLatin1String("Right"));
        if (!right && !rest.startsWith(QLatin1String("Left")))
            return {};
        const QString state = rest.mid(rest.indexOf(QLatin1Char('_')) + 1);
        if (state == QLatin1String("Up"))
            return ScrollButton(right, 0);
        if (state == QLatin1String("Hover"))
            return ScrollButton(right, 1);
        if (state == QLatin1String("Disabled"))
            return ScrollButton(right, 2);
    }
    return {};
}

} // namespace

QPixmap TabSetImage(const QString &name)
{
    // A function-local static, built on first use and kept for the rest of the run; every name
    // ever asked for stays cached.
    static QHash<QString, QPixmap> cache;
    auto it = cache.find(name);
    if (it == cache.end())
        it = cache.insert(name, Create(name));
    return *it;
}

void DrawSlicedBitmap(QPainter &painter, const QRect &target, const QPixmap &source, int left, int right, int top,
                      int bottom)
{
    if (source.isNull() || target.isEmpty())
        return;
    const int sw = source.width();
    const int sh = source.height();
    const int tw = target.width();
    const int th = target.height();
    // Source and target columns and rows: margin, middle, margin.
    const int sx[3] = {0, left, sw - right};
    const int sws[3] = {left, sw - left - right, right};
    const int sy[3] = {0, top, sh - bottom};
    const int shs[3] = {top, sh - top - bottom, bottom};
    // Take margins of 5 and 5 drawn into an 8-pixel-wide target: l = 5 and r = min(5, 3) = 3, so
    // the middle width is 0 and only the two edge columns are drawn.
    const int l = std::min(left, tw), r = std::min(right, std::max(tw - l, 0));
    const int t = std::min(top, th), b = std::min(bottom, std::max(th - t, 0));
    const int tx[3] = {target.left(), target.left() + l, target.right() + 1 - r};
    const int tws[3] = {l, tw - l - r, r};
    const int ty[3] = {target.top(), target.top() + t, target.bottom() + 1 - b};
    const int ths[3] = {t, th - t - b, b};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Empty slices are skipped, such as a middle left with no room or a margin of zero.
            if (tws[col] <= 0 || ths[row] <= 0 || sws[col] <= 0 || shs[row] <= 0)
                continue;
            const QRect src(sx[col], sy[row], sws[col], shs[row]);
            const QRect dst(tx[col], ty[row], tws[col], ths[row]);
            // Corners are copied 1:1 at the target slice's size, so a clamped corner shows only
            // its top-left part. Edges and the centre are tiled from a copy of their own slice,
            // because drawTiledPixmap repeats a whole pixmap.
            if (row != 1 && col != 1)
                painter.drawPixmap(dst.topLeft(), source, QRect(src.topLeft(), dst.size()));
            else
                painter.drawTiledPixmap(dst, source.copy(src));
        }
    }
}
