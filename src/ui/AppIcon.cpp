#include "AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap drawPad(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const QRectF page(s * 0.14, s * 0.08, s * 0.72, s * 0.86);
    QPainterPath path;
    path.addRoundedRect(page, s * 0.08, s * 0.08);
    p.fillPath(path, QColor(0xFF, 0xD8, 0x4D));
    p.setPen(QPen(QColor(0xC7, 0x8F, 0x00), qMax<qreal>(1.0, s / 32)));
    p.drawPath(path);
    // Binding strip and ruled lines.
    p.fillRect(QRectF(page.left(), page.top(), page.width(), s * 0.14), QColor(0xE5, 0x6B, 0x2F));
    p.setPen(QPen(QColor(0x8A, 0x6A, 0x10), qMax<qreal>(1.0, s / 24)));
    for (int i = 0; i < 4; ++i) {
        const qreal y = page.top() + s * (0.32 + 0.14 * i);
        p.drawLine(QPointF(page.left() + s * 0.1, y), QPointF(page.right() - s * 0.1, y));
    }
    return pm;
}

} // namespace

QIcon AppIcon()
{
    static const QIcon icon = [] {
        QIcon i;
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            i.addPixmap(drawPad(size));
        return i;
    }();
    return icon;
}
