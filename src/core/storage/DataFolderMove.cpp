#include "DataFolderMove.h"

#include "Exception.h"
#include "FileIO.h"
#include "config/SysUtils.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace {

const QStringList MovedFolders{QStringLiteral("Data"), QStringLiteral("Data.recycle")};

// A file of the program in one of the moved folders: visible, regular, and
// not a write that was cut off.
bool IsMovedFile(const QFileInfo &info)
{
    const QString name = info.fileName();
    return info.isFile() && !name.startsWith(QLatin1Char('.'))
        && !name.endsWith(QLatin1String(".tmp"), Qt::CaseInsensitive);
}

QStringList FilesIn(const QString &dir)
{
    QStringList names;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        if (IsMovedFile(it.fileInfo()))
            names.append(it.fileName());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool EntryExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The file at copy is a regular file holding exactly what original holds.
bool IsEqualCopy(const QString &copy, const QString &original)
{
    QByteArray a;
    QByteArray b;
    return IsRegularFile(copy) && ReadFileBytes(copy, a) && ReadFileBytes(original, b) && a == b;
}

} // namespace

TDataFolderMove::TDataFolderMove(const QString &fromRoot, const QString &toRoot)
    : FFromRoot(IncludeTrailingSeparator(fromRoot)), FToRoot(IncludeTrailingSeparator(toRoot))
{
}

bool TDataFolderMove::HoldsPages(const QString &root)
{
    const QString dir = IncludeTrailingSeparator(root);
    return !ListTextFiles(dir + QStringLiteral("Data")).isEmpty()
        || !FilesIn(dir + QStringLiteral("Data.recycle")).isEmpty();
}

QStringList TDataFolderMove::Files() const
{
    QStringList files;
    for (const QString &folder : MovedFolders)
        for (const QString &name : FilesIn(FFromRoot + folder))
            files.append(folder + QLatin1Char('/') + name);
    return files;
}

bool TDataFolderMove::NewPlaceHoldsOthers() const
{
    QStringList found;
    for (const QString &name : ListTextFiles(FToRoot + QStringLiteral("Data")))
        found.append(QStringLiteral("Data/") + name);
    for (const QString &name : FilesIn(FToRoot + QStringLiteral("Data.recycle")))
        found.append(QStringLiteral("Data.recycle/") + name);
    return std::any_of(found.cbegin(), found.cend(),
                       [this](const QString &file) { return !IsEqualCopy(FToRoot + file, FFromRoot + file); });
}

QStringList TDataFolderMove::Run(const std::function<void()> &arrived) const
{
    const QStringList files = Files();
    if (QDir::cleanPath(QFileInfo(FFromRoot).absoluteFilePath())
        == QDir::cleanPath(QFileInfo(FToRoot).absoluteFilePath()))
        return {};

    // Everything that could stop the move half-way is looked at before the
    // first file is written.
    for (const QString &folder : MovedFolders) {
        const QString dir = FFromRoot + folder;
        if (QFileInfo(dir).isDir() && ::access(QFile::encodeName(dir).constData(), W_OK | X_OK) != 0)
            throw EOSError::FromErrno(errno, dir);
    }
    for (const QString &file : files)
        if (EntryExists(FToRoot + file) && !IsEqualCopy(FToRoot + file, FFromRoot + file))
            throw EOSError::FromErrno(EEXIST, FToRoot + file);

    QStringList written;
    QStringList madeFolders;
    try {
        for (const QString &folder : MovedFolders)
            if (!QFileInfo(FToRoot + folder).isDir()
                && std::any_of(files.cbegin(), files.cend(),
                               [&folder](const QString &f) { return f.startsWith(folder + QLatin1Char('/')); })) {
                ForceDirectories(FToRoot + folder);
                madeFolders.append(FToRoot + folder);
            }
        // The new folders' own entries survive a crash before a file in
        // them is counted as arrived.
        SyncDirectory(FToRoot);
        for (const QString &file : files) {
            QByteArray bytes;
            QString error;
            if (!ReadFileBytes(FFromRoot + file, bytes, &error))
                throw EOSError(error);
            WriteFileReplacing(FToRoot + file, bytes);
            written.append(FToRoot + file);
        }
        if (arrived)
            arrived();
    } catch (...) {
        // Only what this move wrote is taken back; the old files were never
        // touched.
        for (const QString &path : written)
            QFile::remove(path);
        for (const QString &folder : MovedFolders)
            SyncDirectory(FToRoot + folder);
        for (const QString &dir : madeFolders)
            QDir().rmdir(dir);
        SyncDirectory(FToRoot);
        throw;
    }

    // Everything has arrived: only now do the old files go.
    QStringList left;
    for (const QString &file : files)
        if (!QFile::remove(FFromRoot + file))
            left.append(FFromRoot + file);
    for (const QString &folder : MovedFolders)
        SyncDirectory(FFromRoot + folder);
    // An emptied bin folder goes too; "Data" keeps the data lock.
    QDir().rmdir(FFromRoot + QStringLiteral("Data.recycle"));
    return left;
}
