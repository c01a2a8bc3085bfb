/*
 * Finds where the program keeps its files and where shipped files lie, and supplies integer
 * parsing, name comparison, line splitting and trimming for text. AppDir settles once per run
 * between the executable's directory and the per-user data location, and AppSubDir builds on it.
 * DataRootDir falls back to the directory passed as appDir. InstalledDataDir tells an installed
 * program apart from a build or an unpacked copy, and FindProgramFile uses it after looking beside
 * the executable.
 */
#include "SysUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QtDebug>

#include <unistd.h>

QString IncludeTrailingSeparator(const QString &dir)
{
    if (dir.isEmpty() || dir.endsWith(QLatin1Char('/')))
        return dir;
    return dir + QLatin1Char('/');
}

QString InstalledDataDir(const QString &programDir)
{
    if (programDir.isEmpty())
        return QString();
    const QFileInfo shared(QDir(programDir).filePath(QStringLiteral(JOTTERLY_INSTALLED_DATA_DIR)));
    if (!shared.isDir())
        return QString();
    return IncludeTrailingSeparator(QDir::cleanPath(shared.absoluteFilePath()));
}

QString FindProgramFile(const QString &name, const QString &programDir)
{
    const QString dir = programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir;
    if (dir.isEmpty())
        return QString();
    // The copy beside the executable is checked first, so it wins over the installation's shared
    // copy.
    const QString beside = QDir(dir).filePath(name);
    if (QFileInfo(beside).isFile())
        return beside;
    const QString shared = InstalledDataDir(dir);
    if (!shared.isEmpty() && QFileInfo(shared + name).isFile())
        return shared + name;
    return QString();
}

QString AppDir()
{
    // The lambda runs only on the first call; later calls return the same directory even if
    // writability changes during the run.
    static const QString dir = [] {
        QString exeDir = QCoreApplication::applicationDirPath();
        // An installed program shares its directory with other programs and
        // may be started by root, to whom every directory is writable: its
        // files never go there.
        if (!exeDir.isEmpty() && InstalledDataDir(exeDir).isEmpty()
            && ::access(QFile::encodeName(exeDir).constData(), W_OK) == 0)
            return IncludeTrailingSeparator(exeDir);
        // Installed or read-only: keep data, recycle bin and settings
        // together in the user's own data directory instead.
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir().mkpath(data);
        return IncludeTrailingSeparator(data);
    }();
    return dir;
}

QString ProgramDir()
{
    return IncludeTrailingSeparator(QCoreApplication::applicationDirPath());
}

bool IsUsableDataDirectory(const QString &dir)
{
    return !dir.isEmpty() && QFileInfo(dir).isDir()
        && ::access(QFile::encodeName(dir).constData(), W_OK | X_OK) == 0;
}

QString DataRootDir(const QString &dataDirectory, const QString &appDir)
{
    if (dataDirectory.isEmpty())
        return IncludeTrailingSeparator(appDir);
    if (!IsUsableDataDirectory(dataDirectory)) {
        // A synced folder that is not mounted must not get a fresh, empty
        // page set: the program's own pages are shown instead.
        qWarning().noquote() << QStringLiteral("Jotterly: the data folder cannot be used, using ") + appDir
                                    + QStringLiteral(" instead: ") + dataDirectory;
        return IncludeTrailingSeparator(appDir);
    }
    // Normalising makes a relative or dotted folder absolute, so "notes/../pages" becomes the
    // absolute path of "pages" under the current directory, plus a separator.
    return IncludeTrailingSeparator(QDir::cleanPath(QFileInfo(dataDirectory).absoluteFilePath()));
}

QString AppSubDir(const QString &name)
{
    // The name is trimmed before joining, so " Data " gives AppDir() + "Data/".
    return IncludeTrailingSeparator(AppDir() + name.trimmed());
}

int HexDigitValue(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool TryStrToInt(const QString &text, int &value)
{
    value = 0;
    int i = 0;
    const int n = text.size();
    // Only spaces are skipped, not tabs; trailing blanks make the parse fail, since every
    // remaining character must be a digit.
    while (i < n && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < n && text.at(i) == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i < n && (text.at(i) == QLatin1Char('x') || text.at(i) == QLatin1Char('X'))) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text.at(i) == QLatin1Char('0')
               && (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // Text with nothing after the sign or prefix ("", "-", "$", "0x") fails, and value stays 0.
    if (i >= n)
        return false;
    // Decimal must fit a signed 32-bit value; hexadecimal may use all 32 bits.
    const quint64 limit = base == 16 ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
    quint64 acc = 0;
    for (; i < n; ++i) {
        int digit;
        const ushort c = text.at(i).unicode();
        // Every digit is read as hexadecimal; in base 10 the check against base rejects the
        // letters a-f.
        digit = HexDigitValue(c);
        if (digit < 0 || digit >= base)
            return false;
        acc = acc * base + digit;
        // The check runs after each digit, so acc never grows beyond limit * 16 + 15, which
        // quint64 holds.
        if (acc > limit)
            return false;
    }
    // Hexadecimal is reinterpreted as a signed 32-bit value: "$FFFFFFFF" gives -1 and "-$FFFFFFFF"
    // gives 1. Decimal "-2147483648" reaches 2147483648 and becomes INT_MIN once negated.
    const qint64 signedValue = base == 16 ? static_cast<qint64>(static_cast<qint32>(static_cast<quint32>(acc)))
                                          : static_cast<qint64>(acc);
    value = static_cast<int>(negative ? -signedValue : signedValue);
    return true;
}

bool IsInteger(const QString &text)
{
    int value;
    return TryStrToInt(text, value);
}

QStringView TrimLeftControls(QStringView text)
{
    qsizetype first = 0;
    // Codes up to 32 cover the space, tab, CR, LF and every other C0 control character.
    while (first < text.size() && text.at(first).unicode() <= 32)
        ++first;
    return text.mid(first);
}

QStringView TrimControls(QStringView text)
{
    text = TrimLeftControls(text);
    qsizetype last = text.size();
    while (last > 0 && text.at(last - 1).unicode() <= 32)
        --last;
    return text.left(last);
}

QString TrimControls(const QString &text)
{
    const QStringView trimmed = TrimControls(QStringView(text));
    // When nothing was trimmed, the original string is returned instead of building a new one.
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

QString FormatSizeKB(const QString &suffix, qint64 bytes)
{
    // Rounds up: 1 byte and 1024 bytes each give 1, 1025 bytes give 2, and zero or negative sizes
    // give 0.
    const qint64 kb = bytes <= 0 ? 0 : (bytes + 1023) / 1024;
    return QLocale::system().toString(kb) + suffix;
}

int CompareTextAscii(const QString &a, const QString &b)
{
    // Only a-z are folded, so accented letters in different cases still compare unequal.
    const auto fold = [](char16_t c) { return (c >= 'a' && c <= 'z') ? char16_t(c - ('a' - 'A')) : c; };
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = fold(a.at(i).unicode());
        const char16_t y = fold(b.at(i).unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    // When one name is a prefix of the other, the shorter sorts first: "ab" before "abc".
    return a.size() < b.size() ? -1 : 1;
}

QStringList SplitTextLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            // CR LF counts as one break, so "a\r\nb\n" gives ["a", "b"], while "a\n\nb" gives
            // ["a", "", "b"].
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    // Text after the last break is added as a line; empty text gives an empty list.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}
