#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The one way the program writes a file it owns: the bytes go to
// "<name>.tmp", which is flushed to disk and renamed over the target, and the
// directory entry is flushed too. On any failure the ".tmp" file is removed,
// the target keeps its old content and EOSError is raised.
void WriteFileReplacing(const QString &fileName, const QByteArray &bytes);

// Reads a whole file; false on any error.
bool ReadFileBytes(const QString &fileName, QByteArray &bytes);

// Decodes file bytes by their byte-order mark (UTF-8, UTF-16LE, UTF-16BE);
// bytes without one are UTF-8 when they are valid UTF-8, else in the ANSI
// code page (GB18030). The mark is dropped.
QString DecodeText(const QByteArray &bytes);
// Text in the ANSI code page (GB18030), as older files hold it.
QString DecodeAnsi(const QByteArray &bytes);
QByteArray EncodeAnsi(const QString &text);

// FF FE followed by the text in UTF-16LE: the page file encoding.
QByteArray EncodeUtf16LEWithBom(const QString &text);
// EF BB BF followed by the text in UTF-8.
QByteArray EncodeUtf8WithBom(const QString &text);

// Creates a directory and its missing parents; raises EOSError on failure.
void ForceDirectories(const QString &dir);
// Moves a file; never replaces an existing target. False (errno set) on failure.
bool RenameFile(const QString &from, const QString &to);
// A regular file (not a directory) exists at this path.
bool IsRegularFile(const QString &fileName);

// Bare names of the visible regular files in a directory whose names end in
// ".txt" (any letter case), sorted by name as the file system lists them, so
// that every run sees the same order. A missing directory gives none.
QStringList ListTextFiles(const QString &dir);
