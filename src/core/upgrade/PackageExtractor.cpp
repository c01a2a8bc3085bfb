#include "PackageExtractor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVector>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/unzip.h>

namespace {

// File type bits of a Unix mode as zip archives carry it in the high half
// of the external attributes.
constexpr quint32 TypeMask = 0170000;
constexpr quint32 TypeRegular = 0100000;
constexpr quint32 TypeDirectory = 0040000;
constexpr quint32 ExecuteBits = 0111;

struct TEntry {
    QString RelativePath;
    bool IsDirectory = false;
    bool Executable = false;
};

// The entry's path made relative and clean, or empty when it must be
// refused: absolute, with a drive, or climbing out with "..".
QString safeRelativePath(QString name)
{
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.startsWith(QLatin1Char('/')))
        return QString();
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
        return QString();
    QStringList parts;
    for (const QString &part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return QString();
        if (part != QLatin1String("."))
            parts << part;
    }
    return parts.join(QLatin1Char('/'));
}

// Reads the list of entries and refuses the package when any entry is
// unsafe or the declared sizes exceed the limit.
bool readEntries(QuaZip &zip, qint64 maxTotalBytes, QVector<TEntry> &entries)
{
    quint64 declared = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            return false;
        const quint32 mode = info.externalAttr >> 16;
        const quint32 type = mode & TypeMask;
        if (type != 0 && type != TypeRegular && type != TypeDirectory)
            return false;  // symbolic links and other special files
        TEntry entry;
        entry.IsDirectory = info.name.endsWith(QLatin1Char('/')) || info.name.endsWith(QLatin1Char('\\'))
                            || type == TypeDirectory;
        entry.RelativePath = safeRelativePath(info.name);
        if (entry.RelativePath.isEmpty()) {
            // "./" names the directory itself; anything else empty is unsafe.
            if (entry.IsDirectory && !info.name.contains(QLatin1String("..")))
                continue;
            return false;
        }
        entry.Executable = (mode & ExecuteBits) != 0;
        declared += info.uncompressedSize;
        if (declared > static_cast<quint64>(maxTotalBytes))
            return false;
        entries.append(entry);
    }
    return zip.getZipError() == UNZ_OK;
}

bool extractFile(QuaZip &zip, const TEntry &entry, const QString &target, qint64 &written, qint64 maxTotalBytes)
{
    QuaZipFile source(&zip);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = source.read(buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        written += n;
        if (written > maxTotalBytes)
            return false;
        if (out.write(buffer.constData(), n) != n)
            return false;
    }
    source.close();
    if (source.getZipError() != UNZ_OK)  // a damaged entry fails its CRC here
        return false;
    if (!out.flush())
        return false;
    if (entry.Executable)
        out.setPermissions(out.permissions() | QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther);
    out.close();
    return out.error() == QFileDevice::NoError;
}

} // namespace

bool ExtractPackage(const QString &zipFile, const QString &destDir, qint64 maxTotalBytes)
{
    QuaZip zip(zipFile);
    if (!zip.open(QuaZip::mdUnzip))
        return false;
    QVector<TEntry> entries;
    if (!readEntries(zip, maxTotalBytes, entries))
        return false;

    const QString root = QDir::cleanPath(QFileInfo(destDir).absoluteFilePath());
    if (!QDir().mkpath(root))
        return false;
    qint64 written = 0;
    int index = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            return false;
        if (safeRelativePath(info.name).isEmpty())
            continue;  // the directory itself, checked above
        if (index >= entries.size())
            return false;
        const TEntry &entry = entries.at(index++);
        const QString target = root + QLatin1Char('/') + entry.RelativePath;
        if (entry.IsDirectory) {
            if (!QDir().mkpath(target))
                return false;
            continue;
        }
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            return false;
        if (!extractFile(zip, entry, target, written, maxTotalBytes))
            return false;
    }
    return zip.getZipError() == UNZ_OK && index == entries.size();
}
