#include "PackageExtractor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVector>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/unzip.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Top-level places of the user's own files beside the program: a package
// carries program files only and may never write over pages or settings.
bool isUserDataPath(const QStringList &parts)
{
    const QString &first = parts.first();
    if (first.compare(QLatin1String("Data"), Qt::CaseInsensitive) == 0
        || first.compare(QLatin1String("Data.recycle"), Qt::CaseInsensitive) == 0)
        return true;
    return parts.size() == 1 && first.compare(QLatin1String("Config.ini"), Qt::CaseInsensitive) == 0;
}

// Creates the directories of relativeDir below root one by one, refusing
// to go through anything that is not a real directory (a symbolic link put
// there meanwhile is never followed).
bool makeDirectoriesBelow(const QString &root, const QString &relativeDir)
{
    QString path = root;
    for (const QString &part : relativeDir.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(path);
        if (::mkdir(native.constData(), 0755) != 0 && errno != EEXIST)
            return false;
        struct stat st;
        if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return false;
    }
    return true;
}

} // namespace

bool PackageEntryPath(const QString &entryName, QString &relativePath)
{
    relativePath.clear();
    QString name = entryName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.startsWith(QLatin1Char('/')))
        return false;
    // A control character (a NUL above all) would cut or bend the name the
    // file system sees.
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    QStringList parts;
    for (const QString &part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return false;
        if (part != QLatin1String("."))
            parts << part;
    }
    if (parts.isEmpty())
        return true;  // the extraction directory itself
    // A drive ("C:"), also behind "./".
    if (parts.first().size() >= 2 && parts.first().at(1) == QLatin1Char(':'))
        return false;
    if (isUserDataPath(parts))
        return false;
    relativePath = parts.join(QLatin1Char('/'));
    return true;
}

namespace {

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
        if (!PackageEntryPath(info.name, entry.RelativePath))
            return false;
        if (entry.RelativePath.isEmpty()) {
            // "./" names the directory itself; a file cannot have that name.
            if (entry.IsDirectory)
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
    // A link where the file goes is refused, not written through.
    const int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                          0666);
    if (fd < 0)
        return false;
    QFile out;
    if (!out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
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
    struct stat st;
    if (entry.Executable && (::fstat(out.handle(), &st) != 0 || ::fchmod(out.handle(), (st.st_mode & 0777) | 0111) != 0))
        return false;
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
    struct stat st;
    if (!QDir().mkpath(root) || ::lstat(QFile::encodeName(root).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    qint64 written = 0;
    int index = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            return false;
        QString relative;
        if (!PackageEntryPath(info.name, relative) || relative.isEmpty())
            continue;  // the directory itself, checked above
        if (index >= entries.size())
            return false;
        const TEntry &entry = entries.at(index++);
        const QString target = root + QLatin1Char('/') + entry.RelativePath;
        const qsizetype slash = entry.RelativePath.lastIndexOf(QLatin1Char('/'));
        if (!makeDirectoriesBelow(root, entry.IsDirectory ? entry.RelativePath : entry.RelativePath.left(qMax(slash, 0))))
            return false;
        if (entry.IsDirectory)
            continue;
        if (!extractFile(zip, entry, target, written, maxTotalBytes))
            return false;
    }
    return zip.getZipError() == UNZ_OK && index == entries.size();
}
