#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

// The program's icon (a note pad). One design, drawn at every size the
// desktop asks for and written as a scalable drawing for the icon theme.
QIcon AppIcon();
// The icon drawn at size × size pixels.
QImage DrawAppIcon(int size);
// The same design as a scalable SVG document.
QString AppIconSvg();
