#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <sys/types.h>

struct TFileStamp;

// The one way the program writes a file it owns: the bytes go to
// "<name>.tmp", which is flushed to disk and renamed over the target, and the
// directory entry is flushed too. On any failure the ".tmp" file is removed,
// the target keeps its old content and EOSError is raised. A symbolic link
// is never replaced: the file it leads to is, in that file's own directory.
// beforeReplace, when given, runs once the new bytes are on disk, just before
// the rename: by raising it stops the write, leaving the target as it is.
void WriteFileReplacing(const QString &fileName, const QByteArray &bytes,
                        const std::function<void()> &beforeReplace = std::function<void()>());

// The system calls the write path makes (WriteFileReplacing, WriteAllBytes,
// SyncDirectory). Only a test replaces them, to see which calls are made in
// which order, or to make one of them fail.
struct TFileCalls {
    std::function<int(const char *path, int flags, mode_t mode)> Open;
    std::function<ssize_t(int fd, const char *data, size_t size)> Write;
    std::function<int(int fd)> Sync;
    std::function<int(int fd)> Close;
    std::function<int(const char *from, const char *to)> Rename;
};
// The operating system's own calls.
TFileCalls SystemFileCalls();
// The calls in use; the system's own unless a test put others in.
TFileCalls &FileCalls();

// Writes all of bytes to an open descriptor, going on after interruptions;
// raises EOSError naming fileName on failure.
void WriteAllBytes(int fd, const QByteArray &bytes, const QString &fileName);
// Flushes a directory's entries to disk, so that a rename or a new file in
// it survives a crash. Some file systems refuse this; their data is already
// on disk then, so that is no error.
void SyncDirectory(const QString &dir);

// Reads a whole file; false on any error, which is then described in error
// (the system's text and the file name) when one is given.
bool ReadFileBytes(const QString &fileName, QByteArray &bytes, QString *error = nullptr);
// Reads a whole file as ReadFileBytes does, and gives the stamp of the file
// it read: taken from the open file before its first byte is read, so that
// a write that comes in meanwhile shows as a change afterwards.
bool ReadFileBytes(const QString &fileName, QByteArray &bytes, TFileStamp &stamp, QString *error = nullptr);

// Decodes file bytes by their byte-order mark (UTF-8, UTF-16LE, UTF-16BE);
// bytes without one are UTF-8 when they are valid UTF-8, else in the ANSI
// code page (GB18030). The mark is dropped.
QString DecodeText(const QByteArray &bytes);
// Decodes as DecodeText does, but only when nothing is lost: false for
// bytes that are invalid in their encoding (they would turn into replacement
// characters), an odd byte count or an unpaired surrogate in UTF-16, so that
// writing the text back could never change what the file held.
bool DecodeTextExact(const QByteArray &bytes, QString &text);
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

// Removes the ".tmp" files a killed write leaves in a directory: regular
// files named "<owned>.tmp", where an owned entry beginning with a dot is an
// extension of any letter case (".txt") and any other entry a whole file name
// ("Config.ini"). Returns the removed names.
QStringList RemoveLeftOverTempFiles(const QString &dir, const QStringList &suffixes);

// Bare names of the visible regular files in a directory whose names end in
// ".txt" (any letter case), sorted by name as the file system lists them, so
// that every run sees the same order. A missing directory gives none.
QStringList ListTextFiles(const QString &dir);

// Writes as WriteFileReplacing does, but asks stillSo right before the
// rename whether the target may still be replaced (looked at as late as
// possible, so that what someone else wrote before is never replaced): when
// it says no, the ".tmp" file is removed, the target is left as it is and
// the result is false.
bool WriteFileReplacingIf(const QString &fileName, const QByteArray &bytes, const std::function<bool()> &stillSo);
