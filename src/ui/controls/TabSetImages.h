#pragma once

#include <QPixmap>
#include <QString>

// The light theme's tab bar images, drawn once at their source size and kept:
// "Background\TabSet_Background" (150 × 25), "Tab\TabSet_Tab_Up|Hover|Down"
// (60 × 23), "PickButton\TabSet_PickButton_Up|Hover" (22 × 18) and
// "ScrollButton\TabSet_Scroll{Left,Right}Button_Up|Hover|Disabled" (15 × 15).
// An unknown name gives a null pixmap.
QPixmap TabSetImage(const QString &name);
// The pick button's glyph, three list lines and a small down arrow, in ink
// on a transparent 22 × 18 image.
QPixmap PickButtonGlyph(const QColor &ink);

// Draws source into target nine-sliced: the corners (given by the margins)
// at their size, the edges and the centre tiled without scaling.
class QPainter;
void DrawSlicedBitmap(QPainter &painter, const QRect &target, const QPixmap &source, int left, int right, int top,
                      int bottom);
