#pragma once

#include <QSet>
#include <QString>

// Writing pages out to the user's own files.

// A page title as a file name stem that desktop systems accept: blanks and
// control characters trimmed at both ends, control characters and < > : " /
// \ | ? * replaced by "_", cut to 180 characters (never inside a surrogate
// pair) and to a length in bytes that leaves room for a number and ".txt"
// within the file system's 255-byte limit, trailing blanks and dots removed,
// "未命名页面" for an empty result, and "_" in front of a reserved device
// name (CON, PRN, AUX, NUL, COM1–COM9, LPT1–LPT9, also before a dot).
QString SanitizeFileName(const QString &title);

// The first of "<stem>.txt", "<stem>(2).txt", "<stem>(3).txt", … in dir whose
// name is not in usedNames (case-folded names of this run) and that names no
// existing entry of any kind. The result is dir joined with that name.
QString UniqueExportPath(const QString &dir, const QString &stem, const QSet<QString> &usedNames);

// The directory has no entry at all besides "." and "..", hidden ones
// counted; a directory that cannot be listed counts as not empty.
bool IsDirectoryEmpty(const QString &dir);

// Saves a page's lines to a file of the user's choice: UTF-16LE after FF FE,
// every line followed by CR LF. The file is replaced whole (a temporary file
// beside it, flushed, renamed over it), keeping its permissions; on failure
// the old file is untouched and EOSError is raised.
void SaveTextToFile(const QString &fileName, const QString &text);

// Exports pages into one directory, one new UTF-8 file (with EF BB BF) per
// page named after its title. It never replaces anything: a name already
// taken on disk or earlier in the run gets a numbered sibling.
class TPageExporter {
public:
    explicit TPageExporter(QString dir);

    // Writes one page and returns the file's path. A failure raises EOSError
    // and leaves no partly written file behind.
    QString ExportPage(const QString &title, const QString &text);
    // Flushes the written files to disk.
    void Finish();
    int Count() const { return FCount; }

private:
    QString FDir;
    QSet<QString> FUsedNames;
    int FCount = 0;
};
