#include "PageRescue.h"

#include "DataManager.h"
#include "Exception.h"
#include "FileIO.h"
#include "PageFormat.h"
#include "SyncNames.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder only this user can enter; never one someone else made or a link
// someone laid in a shared temporary directory.
void EnsurePrivateFolder(const QString &dir)
{
    const QByteArray path = QFile::encodeName(dir);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        throw EOSError::FromErrno(errno, dir);
    struct stat st = {};
    if (::lstat(path.constData(), &st) != 0)
        throw EOSError::FromErrno(errno, dir);
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        throw EOSError::FromErrno(EPERM, dir);
    if ((st.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        throw EOSError::FromErrno(errno, dir);
}

} // namespace

TPageRescue::TPageRescue(const QString &dataDir, QStringList bases)
    : FDataDir(QDir::cleanPath(QFileInfo(dataDir).absoluteFilePath())), FBases(bases.isEmpty() ? DefaultBases() : std::move(bases))
{
}

QStringList TPageRescue::DefaultBases()
{
    QStringList bases;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        bases << runtime;
    bases << QDir::tempPath();
    return bases;
}

QString TPageRescue::RestoredTitle(const QString &title)
{
    return QCoreApplication::translate("Pages", "恢复的页面：") + title;
}

QString TPageRescue::FolderIn(const QString &base) const
{
    // One folder per data directory, so that copies of the program kept in
    // different places never take each other's pages.
    const QByteArray key = QCryptographicHash::hash(FDataDir.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QDir(base).filePath(QStringLiteral("jotterly-rescue-%1/%2").arg(::geteuid()).arg(QString::fromLatin1(key)));
}

QString TPageRescue::Write(const QString &pageId, const QString &title, const QString &text, bool readOnly) const
{
    const QByteArray bytes = EncodeUtf16LEWithBom(PageFileText(0, title, readOnly, text));
    QString lastError = QStringLiteral("no place to write to");
    for (const QString &base : FBases) {
        const QString folder = FolderIn(base);
        const QString fileName = QDir(folder).filePath(pageId + QStringLiteral(".txt"));
        try {
            EnsurePrivateFolder(QFileInfo(folder).path());
            EnsurePrivateFolder(folder);
            WriteFileReplacing(fileName, bytes);
            return fileName;
        } catch (const EJotterlyException &e) {
            lastError = e.Message();
        }
    }
    throw EOSError(lastError);
}

TPageItems TPageRescue::List() const
{
    TPageItems items;
    for (const QString &base : FBases) {
        const QString folder = FolderIn(base);
        // A rescue folder kept in step by a sync engine may hold its
        // transfer files: they are no pages.
        for (const QString &name : TSyncNames::WithoutTempFiles(ListTextFiles(folder))) {
            TPageItem item;
            if (TDataManager::ReadPageFromFile(QDir(folder).filePath(name), -1, item))
                items.push_back(item);
        }
    }
    return items;
}

int TPageRescue::Restore(TDataManager &store) const
{
    int restored = 0;
    for (const TPageItem &item : List()) {
        const QString title = RestoredTitle(item.PageTitle);
        const int index = store.AddPage(title);
        try {
            store.UpdatePage(index, title, item.PageText, item.ReadOnly);
        } catch (const EJotterlyException &) {
            // An empty page would only stand in the way of the next try.
            try {
                store.RemovePage(index, false);
            } catch (const EJotterlyException &) {
            }
            throw;
        }
        QFile::remove(item.FileName);
        ++restored;
    }
    return restored;
}
