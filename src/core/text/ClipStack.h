#pragma once

#include <QString>
#include <functional>

// Rules of the clipboard page: copied texts stacked newest first, each as a
// header line with the date and time, the text and an empty line.

// The page's title: the configured one trimmed, or "剪贴板" when that is
// empty.
QString ClipStackTitle(const QString &configuredTitle);

// A header line as the default date-time separator makes it: trimmed longer
// than 11 characters, "-" at both ends, a ":" inside.
bool IsClipEntryHeader(const QString &line);

// One entry: the header (evaluated date-time separator) without leading line
// breaks and ending in one, the text, and an empty line.
QString ClipEntry(const QString &header, const QString &text);

// The first line to drop so that at most maxItems entries stay (counted by
// their header lines), or -1 when nothing is dropped; maxItems <= 0 keeps
// everything.
int FindClipStackCut(int lineCount, const std::function<QString(int)> &lineAt, int maxItems);

// TrimClipStack over a whole text: when entries are dropped, the text
// becomes the kept lines, each ending in CR LF, and the result is true.
bool TrimClipStack(QString &text, int maxItems);
