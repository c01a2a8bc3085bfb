#pragma once

#include <QString>
#include <QtGlobal>

// Unpacks a zip package into a directory (created when missing), keeping the
// archive's subdirectories. Nothing is written unless every entry is a plain
// file or directory whose relative path stays inside the directory: an entry
// with an absolute path, a ".." component or a symbolic link refuses the
// whole package. The unpacked total may not exceed maxTotalBytes, whatever
// the archive declares. False on any error or refusal.
bool ExtractPackage(const QString &zipFile, const QString &destDir, qint64 maxTotalBytes);
