#pragma once

#include <QString>
#include <QStringList>

// Small helpers every part of the program uses.

// Directory the program keeps its files in, ending in a separator: the
// executable's directory, or the per-user data location when the program is
// installed or its directory is not writable.
QString AppDir();
// The executable's directory, ending in a separator, whether or not AppDir
// had to move elsewhere.
QString ProgramDir();
// The directory in which an installed program finds the files it shares with
// every user (its guide "Readme.txt"), ending in a separator; empty when
// programDir is not the program directory of an installation (a build or a
// copy unpacked anywhere).
QString InstalledDataDir(const QString &programDir);
// A file shipped with the program: beside the executable in programDir
// (empty: the running executable's directory), else in the installation's
// shared directory; empty when neither holds it.
QString FindProgramFile(const QString &name, const QString &programDir = QString());
// A folder the pages can live in: an existing directory this user may write
// to.
bool IsUsableDataDirectory(const QString &dir);
// The folder that holds "Data" and "Data.recycle", ending in a separator:
// dataDirectory when it is set and usable, else appDir (the program's own).
QString DataRootDir(const QString &dataDirectory, const QString &appDir);
// AppDir() + Name (trimmed), ending in a separator.
QString AppSubDir(const QString &name);
// Joins a directory and a name, adding a separator only when needed.
QString IncludeTrailingSeparator(const QString &dir);

// The whole text is a 32-bit integer: leading blanks, an optional sign, then
// decimal digits, or hexadecimal digits after "$", "x" or "0x".
bool TryStrToInt(const QString &text, int &value);
bool IsInteger(const QString &text);
// The value of a hexadecimal digit (0-9, a-f, A-F), -1 for any other character.
int HexDigitValue(char16_t c);

// Names compared with ASCII letters folded to upper case and every other
// character as it is, as the settings file's names are compared.
int CompareTextAscii(const QString &a, const QString &b);
inline bool SameTextAscii(const QString &a, const QString &b) { return CompareTextAscii(a, b) == 0; }

// The lines of a text as a text list holds them: CR LF, a lone CR and a lone
// LF each end a line, and a final line break opens no further line.
QStringList SplitTextLines(const QString &text);

// Text without the blanks and control characters (every code up to the
// space) at its ends, or at its start only.
QStringView TrimControls(QStringView text);
QString TrimControls(const QString &text);
QStringView TrimLeftControls(QStringView text);

// Bytes as whole kilobytes, rounded up, with the locale's group separators.
QString FormatSizeKB(const QString &suffix, qint64 bytes);
