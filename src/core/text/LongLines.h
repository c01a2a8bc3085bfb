#pragma once

#include <QString>

// Lines up to this many characters open in the editor. A page with a longer
// line is shown read-only and its file is left as it is, by the window and
// by the command line alike.
constexpr int EditableLineLimit = 10000;

// Some line of the text (lines end at CR or LF) is longer than
// EditableLineLimit.
bool HasOverlongLine(const QString &text);
