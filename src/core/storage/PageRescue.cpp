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
#include <QSet>
#include <QStandardPaths>
#include <QtDebug>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Room for a few hundred lines: a page's title and the file it went to.
constexpr qint64 NoteSize = 16384;
const char NoteName[] = "rescue.note";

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

enum class TTrust { Missing, Own, Foreign };

// What is read must be this user's own: a folder of theirs that nobody else
// may enter (so nothing in it can be changed by others), a regular file of
// theirs in it. Links are never followed.
TTrust TrustOf(const QString &path, bool folder)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT ? TTrust::Missing : TTrust::Foreign;
    if (st.st_uid != ::geteuid())
        return TTrust::Foreign;
    if (folder)
        return S_ISDIR(st.st_mode) && (st.st_mode & 0777) == 0700 ? TTrust::Own : TTrust::Foreign;
    return S_ISREG(st.st_mode) ? TTrust::Own : TTrust::Foreign;
}

// The user's folder of a place and the data directory's folder in it are
// both private; anything else found there is named in ignored.
bool IsPrivateFolder(const QString &folder, QStringList *ignored)
{
    for (const QString &dir : {QFileInfo(folder).path(), folder}) {
        const TTrust trust = TrustOf(dir, true);
        if (trust == TTrust::Own)
            continue;
        if (trust == TTrust::Foreign && ignored)
            *ignored << dir;
        return false;
    }
    return true;
}

// An open note of this user's, at its full size; -1 when there is none.
int OpenNote(const QString &note, int flags)
{
    const int fd = ::open(QFile::encodeName(note).constData(), flags | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_size != NoteSize) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The written part of a note: the bytes before its first zero.
QByteArray ReadNoteText(int fd)
{
    QByteArray bytes(NoteSize, '\0');
    qint64 got = 0;
    while (got < NoteSize) {
        const ssize_t n = ::pread(fd, bytes.data() + got, size_t(NoteSize - got), got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    const int end = bytes.indexOf('\0');
    return end >= 0 ? bytes.left(end) : bytes;
}

bool WriteAt(int fd, const QByteArray &bytes, qint64 offset)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return ::fdatasync(fd) == 0;
}

} // namespace

QString TRescueReport::Message() const
{
    const auto folderOf = [](const QString &fileName) {
        return QDir::toNativeSeparators(QFileInfo(fileName).path());
    };
    QStringList lines;
    if (!Restored.empty()) {
        lines << QCoreApplication::translate("PageRescue", "上次退出时未能保存的页面已恢复：");
        for (const TRestored &page : Restored)
            lines << QCoreApplication::translate("PageRescue", "“%1”，取自 %2").arg(page.Title, folderOf(page.FileName));
    }
    if (!Lost.empty()) {
        if (!lines.isEmpty())
            lines << QString();
        lines << QCoreApplication::translate("PageRescue", "上次退出时，以下页面未保存的修改无处保管，已经丢失：");
        for (const TLost &page : Lost) {
            if (page.FileName.isEmpty())
                lines << QCoreApplication::translate("PageRescue", "“%1”").arg(page.Title);
            else
                lines << QCoreApplication::translate("PageRescue", "“%1”（曾保管在 %2，该处已被清空）")
                             .arg(page.Title, folderOf(page.FileName));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

TPageRescue::TPageRescue(const QString &dataDir, QStringList bases)
    : FDataDir(QDir::cleanPath(QFileInfo(dataDir).absoluteFilePath()))
{
    if (bases.isEmpty()) {
        FBases = DefaultBases();
        // The user's own directories may be missing on a fresh account.
        FOwnBases = UserBases();
    } else {
        FBases = std::move(bases);
    }
}

QStringList TPageRescue::UserBases()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return {QDir::cleanPath(state),
            QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))};
}

QStringList TPageRescue::DefaultBases()
{
    // Each place is tried in turn, so when the disk of the home directory is
    // full the shared ones, often on another file system, still take the
    // page. The runtime directory lives in memory and always has room, but
    // is gone after a log-out: it is the last resort.
    QStringList bases = UserBases();
    bases << QStringLiteral("/var/tmp") << QDir::tempPath();
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime))
        bases << runtime;
    QStringList unique;
    for (const QString &base : std::as_const(bases))
        if (!base.isEmpty() && !unique.contains(QDir::cleanPath(base)))
            unique << QDir::cleanPath(base);
    return unique;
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

void TPageRescue::MakeBase(const QString &base) const
{
    if (!FOwnBases.contains(base) || QFileInfo::exists(base))
        return;
    if (QDir().mkpath(base))
        ::chmod(QFile::encodeName(base).constData(), 0700);
}

void TPageRescue::Prepare() const
{
    for (const QString &base : FBases) {
        const QString folder = FolderIn(base);
        const QString note = QDir(folder).filePath(QLatin1String(NoteName));
        try {
            MakeBase(base);
            EnsurePrivateFolder(QFileInfo(folder).path());
            EnsurePrivateFolder(folder);
            const int fd = OpenNote(note, O_RDONLY);
            if (fd >= 0) {
                ::close(fd);
                return;
            }
            // Written out in full, so that the end writes into room the
            // file already has.
            WriteFileReplacing(note, QByteArray(NoteSize, '\0'));
            return;
        } catch (const EJotterlyException &) {
        }
    }
}

QString TPageRescue::Write(const QString &pageId, const QString &title, const QString &text, bool readOnly) const
{
    const QByteArray bytes = EncodeUtf16LEWithBom(PageFileText(0, title, readOnly, text));
    QString lastError = QStringLiteral("no place to write to");
    for (const QString &base : FBases) {
        const QString folder = FolderIn(base);
        const QString fileName = QDir(folder).filePath(pageId + QStringLiteral(".txt"));
        try {
            MakeBase(base);
            EnsurePrivateFolder(QFileInfo(folder).path());
            EnsurePrivateFolder(folder);
            WriteFileReplacing(fileName, bytes);
            AddToNote(fileName, title);
            return fileName;
        } catch (const EJotterlyException &e) {
            lastError = e.Message();
        }
    }
    AddToNote(QString(), title);
    throw EOSError(lastError);
}

void TPageRescue::AddToNote(const QString &fileName, const QString &title) const
{
    // One line per page: the file, a tab, the title (which loses its tabs
    // and line breaks, so that the line stays one).
    QString shownTitle = title;
    for (QChar &c : shownTitle)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    const QByteArray line = (fileName + QLatin1Char('\t') + shownTitle + QLatin1Char('\n')).toUtf8();
    bool recorded = false;
    ForEachNote(O_RDWR, [&](int fd) {
        const qint64 used = ReadNoteText(fd).size();
        recorded = used + line.size() <= NoteSize && WriteAt(fd, line, used);
        return recorded;
    });
    if (recorded)
        return;
    // A page kept in a place only goes unrecorded; one kept nowhere is
    // named in the log at least.
    if (fileName.isEmpty())
        qWarning().noquote() << QStringLiteral("Jotterly: no rescue note could record the lost page \"%1\"").arg(title);
}

std::vector<TPageRescue::TNoteEntry> TPageRescue::ReadNotes() const
{
    std::vector<TNoteEntry> entries;
    ForEachNote(O_RDONLY, [&](int fd) {
        const QString text = QString::fromUtf8(ReadNoteText(fd));
        for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const int tab = line.lastIndexOf(QLatin1Char('\t'));
            if (tab >= 0)
                entries.push_back({line.left(tab), line.mid(tab + 1)});
        }
        return false;
    });
    return entries;
}

void TPageRescue::ClearNotes() const
{
    ForEachNote(O_RDWR, [](int fd) {
        // Zeros over the written part: the file keeps its room.
        const qint64 used = ReadNoteText(fd).size();
        if (used > 0)
            WriteAt(fd, QByteArray(used, '\0'), 0);
        return false;
    });
}

void TPageRescue::ForEachNote(int openFlags, const std::function<bool(int fd)> &use) const
{
    for (const QString &base : FBases) {
        const QString folder = FolderIn(base);
        if (!IsPrivateFolder(folder, nullptr))
            continue;
        const int fd = OpenNote(QDir(folder).filePath(QLatin1String(NoteName)), openFlags);
        if (fd < 0)
            continue;
        const bool done = use(fd);
        ::close(fd);
        if (done)
            return;
    }
}

TPageItems TPageRescue::List() const
{
    TPageItems items;
    QStringList ignored;
    for (const QString &base : FBases) {
        const QString folder = FolderIn(base);
        if (!IsPrivateFolder(folder, &ignored))
            continue;
        // A rescue folder kept in step by a sync engine may hold its
        // transfer files: they are no pages.
        for (const QString &name : TSyncNames::WithoutTempFiles(ListTextFiles(folder))) {
            const QString fileName = QDir(folder).filePath(name);
            if (TrustOf(fileName, false) != TTrust::Own) {
                ignored << fileName;
                continue;
            }
            TPageItem item;
            if (TDataManager::ReadPageFromFile(fileName, -1, item))
                items.push_back(item);
        }
    }
    if (!ignored.isEmpty())
        qWarning().noquote() << QStringLiteral("Jotterly: ignored what is not this user's own in the rescue places: ")
                                    + ignored.join(QStringLiteral(", "));
    return items;
}

TRescueReport TPageRescue::Restore(TDataManager &store) const
{
    TRescueReport report;
    QSet<QString> restoredFiles;
    for (const TPageItem &item : List()) {
        const QString title = RestoredTitle(item.PageTitle);
        int index = -1;
        try {
            index = store.AddPage(title);
            store.UpdatePage(index, title, item.PageText, item.ReadOnly);
        } catch (const EJotterlyException &e) {
            // An empty page would only stand in the way of the next try.
            try {
                if (index >= 0)
                    store.RemovePage(index, false);
            } catch (const EJotterlyException &) {
            }
            report.Error = e.Message();
            break;
        }
        QFile::remove(item.FileName);
        restoredFiles.insert(item.FileName);
        report.Restored.push_back({title, item.FileName});
    }
    // A page is lost when no place took it, or when the place that did has
    // been emptied since (the runtime directory at a log-out). Pages still
    // waiting come back, and are named, at a later start.
    QSet<QString> seen;
    for (const TNoteEntry &entry : ReadNotes()) {
        if (restoredFiles.contains(entry.FileName))
            continue;
        if (!entry.FileName.isEmpty() && QFileInfo::exists(entry.FileName))
            continue;
        if (seen.contains(entry.FileName + QLatin1Char('\t') + entry.Title))
            continue;
        seen.insert(entry.FileName + QLatin1Char('\t') + entry.Title);
        report.Lost.push_back({entry.Title, entry.FileName});
    }
    ClearNotes();
    return report;
}
