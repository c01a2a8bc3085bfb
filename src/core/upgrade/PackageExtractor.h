#pragma once

#include <QString>
#include <QtGlobal>

// Where an archive entry named entryName is unpacked: a clean path relative
// to the extraction directory ("lib/a.so"; backslashes count as
// separators, "." components are dropped), empty for the directory itself.
// False when the entry must be refused: an absolute path, a drive, a ".."
// component, a control character, or a place of the user's own files beside
// the program ("Data" and "Data.recycle" with all below them, a top-level
// "Config.ini"; in any letter case).
bool PackageEntryPath(const QString &entryName, QString &relativePath);

// Unpacks a zip package into a directory (created when missing), keeping the
// archive's subdirectories. Nothing is written unless every entry is a plain
// file or directory that PackageEntryPath accepts: one refused entry or a
// symbolic link refuses the whole package. Symbolic links are never
// followed while writing. The unpacked total may not exceed maxTotalBytes,
// whatever the archive declares. False on any error or refusal.
bool ExtractPackage(const QString &zipFile, const QString &destDir, qint64 maxTotalBytes);
