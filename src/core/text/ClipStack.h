#pragma once

#include <QString>
#include <functional>

// Rules of the clipboard page: copied texts stacked newest first, each as a
// header line with the date and time, the text and an empty line.

// The page's title: the configured one trimmed. When that is empty or the
// built-in "剪贴板" the settings keep by default, it is the default title in
// the UI's language ("Clipboard" in English).
QString ClipStackTitle(const QString &configuredTitle);

// The title to keep in the settings for what the user typed: trimmed, and
// the built-in "剪贴板" when it is empty or the default title in the UI's
// language, so that a default title goes on following the language.
QString ClipStackTitleToStore(const QString &typedTitle);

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
