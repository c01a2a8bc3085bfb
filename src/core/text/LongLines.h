#pragma once

#include <QString>
#include <QStringView>
#include <QVector>

// Lines up to this many characters open in the editor. A page with a longer
// line is shown read-only and its file is left as it is, by the window and
// by the command line alike.
constexpr int EditableLineLimit = 10000;

// Some line of the text (lines end at CR or LF) is longer than
// EditableLineLimit.
bool HasOverlongLine(const QString &text);

// Where a line is cut into rows of at most rowLength characters: the
// offsets within the line at which the second and every later row start.
// A cut never falls between the two halves of a surrogate pair, so a row
// may be one shorter.
QVector<qsizetype> RowStarts(QStringView line, int rowLength);
