#pragma once

#include <QString>

class QAbstractButton;
class QFontMetrics;
class QPalette;
class QSize;
class QTreeView;
class QWidget;

// Small helpers shared by the custom controls.

// True when the palette is a dark one (its window colour is dark). The
// controls ask this at paint time, so a palette switch repaints correctly.
bool IsDarkPalette(const QPalette &palette);
// The controls' own dark-theme test.
bool IsDarkControl(const QWidget *widget);

// The selected items of a list stay as plainly marked while another control
// has the focus as while the list has it.
void KeepSelectionVisible(QWidget *view);

// A read-only report list: one level of rows, each selected alone and as a
// whole row, its focus frame around the whole row too, and the selection
// kept visible without the focus.
void SetUpReportList(QTreeView *view);

// A length given at 96 DPI, scaled to the widget's current pixel density.
int ScaledPx(const QWidget *widget, int pixels96);

// Room left and right of a push button's text, at 96 DPI.
constexpr int ButtonTextRoom = 10;
// The least size of a push button whose text has room on both sides
// (ButtonTextRoom) and above and below: the style's own size hint leaves the
// text touching the frame. At least minimum (in pixels already scaled).
QSize RoomyButtonSize(const QAbstractButton *button, const QSize &minimum);

// Shortens text until it fits maxWidth: the last character of the text is
// dropped and suffix appended, one character at a time; a text shorter than
// two characters loses characters without a suffix.
QString TruncateText(const QString &text, const QFontMetrics &metrics, int maxWidth,
                     const QString &suffix = QStringLiteral("..."));
