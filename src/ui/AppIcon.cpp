/*
 * Draws the application icon from one set of proportional constants, as raster images at any size
 * and as an SVG document on a 256-unit canvas. DrawAppIcon and AppIconSvg paint the same layers in
 * the same order: the pad, the binding strip kept within the pad's rounded top, the rules, and
 * last the pad's outline. AppIcon renders a fixed set of sizes once and keeps them.
 */
#include "AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// The design, in fractions of the icon's size: a yellow pad with rounded
// corners, an orange binding strip along its top and four ruled lines.
constexpr qreal PadLeft = 0.14, PadTop = 0.08, PadWidth = 0.72, PadHeight = 0.86;
constexpr qreal CornerRadius = 0.08;
constexpr qreal BindingHeight = 0.14;
constexpr qreal EdgeWidth = 1.0 / 32;
// Rule i lies FirstRule + i * RuleSpacing of the size below the pad's top. At 256 px that is about
// 82, 118, 154 and 189 px below it.
constexpr qreal RuleWidth = 1.0 / 24, RuleInset = 0.1, FirstRule = 0.32, RuleSpacing = 0.14;
constexpr int RuleCount = 4;
// Opaque ARGB values; svgColor writes them as #rrggbb without the alpha.
constexpr QRgb PaperColor = 0xFFFFD84D, EdgeColor = 0xFFC78F00, BindingColor = 0xFFE56B2F, RuleColor = 0xFF8A6A10;

// Lines are at least one pixel wide, so the small sizes keep them.
qreal lineWidth(qreal fraction, qreal size)
{
    // Example: at 16 px a 1/24 rule would be 0.67 px and becomes 1 px; at 48 px it stays 2 px.
    return qMax<qreal>(1.0, fraction * size);
}

QString svgColor(QRgb rgb)
{
    return QColor(rgb).name();
}

} // namespace

QImage DrawAppIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // Filled transparent first, so everything outside the pad stays see-through in the
    // premultiplied image.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const QRectF pad(s * PadLeft, s * PadTop, s * PadWidth, s * PadHeight);
    QPainterPath outline;
    outline.addRoundedRect(pad, s * CornerRadius, s * CornerRadius);
    p.fillPath(outline, QColor(PaperColor));
    // The clip rounds the binding's top corners to the outline. save and restore drop the clip
    // again before the rules are drawn.
    p.save();
    p.setClipPath(outline);
    p.fillRect(QRectF(pad.left(), pad.top(), pad.width(), s * BindingHeight), QColor(BindingColor));
    p.restore();
    p.setPen(QPen(QColor(RuleColor), lineWidth(RuleWidth, s)));
    for (int i = 0; i < RuleCount; ++i) {
        const qreal y = pad.top() + s * (FirstRule + RuleSpacing * i);
        p.drawLine(QPointF(pad.left() + s * RuleInset, y), QPointF(pad.right() - s * RuleInset, y));
    }
    // The outline is stroked last, over the binding's edge and the rules' surroundings. Without a
    // brush, drawPath only strokes.
    p.setPen(QPen(QColor(EdgeColor), lineWidth(EdgeWidth, s)));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
    return image;
}

QString AppIconSvg()
{
    // Drawn on a 256-unit canvas, in the same order as DrawAppIcon. The
    // binding strip is spelled out as a shape with rounded top corners
    // rather than clipped, which every SVG renderer draws alike.
    const qreal s = 256;
    const auto n = [](qreal v) { return QString::number(v, 'g', 6); };
    const qreal left = s * PadLeft, top = s * PadTop, right = s * (PadLeft + PadWidth), radius = s * CornerRadius;
    const QString x = n(left), y = n(top), w = n(s * PadWidth), h = n(s * PadHeight), r = n(radius);
    QString svg = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
                                 "viewBox=\"0 0 256 256\">\n");
    svg += QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" fill=\"%6\"/>\n")
               .arg(x, y, w, h, r, svgColor(PaperColor));
    // Runs up the binding's left side, around both rounded top corners along the pad's top, and
    // down to the binding's bottom. This gives the same shape as the clipped rectangle in
    // DrawAppIcon. At s = 256 the arcs start at y 40.96, have radius 20.48, and the bottom lies at
    // 56.32.
    svg += QStringLiteral("  <path d=\"M %1 %2 V %3 A %4 %4 0 0 1 %5 %6 H %7 A %4 %4 0 0 1 %8 %3 V %2 Z\" "
                          "fill=\"%9\" stroke=\"none\"/>\n")
               .arg(x, n(top + s * BindingHeight), n(top + radius), r, n(left + radius), y, n(right - radius),
                    n(right), svgColor(BindingColor));
    for (int i = 0; i < RuleCount; ++i) {
        const QString ruleY = n(s * (PadTop + FirstRule + RuleSpacing * i));
        svg += QStringLiteral("  <line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"%4\" stroke-width=\"%5\"/>\n")
                   .arg(n(left + s * RuleInset), ruleY, n(right - s * RuleInset), svgColor(RuleColor),
                        n(s * RuleWidth));
    }
    svg += QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" fill=\"none\" "
                          "stroke=\"%6\" stroke-width=\"%7\"/>\n")
               .arg(x, y, w, h, r, svgColor(EdgeColor), n(s * EdgeWidth));
    svg += QStringLiteral("</svg>\n");
    return svg;
}

QIcon AppIcon()
{
    // Built on the first call and shared by every later call. QIcon picks among these pixmaps by
    // the size asked for.
    static const QIcon icon = [] {
        QIcon i;
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            i.addPixmap(QPixmap::fromImage(DrawAppIcon(size)));
        return i;
    }();
    return icon;
}
