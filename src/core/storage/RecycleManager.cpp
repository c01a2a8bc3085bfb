/*
 * The recycle bin of a data directory: page files moved or written into a "Data.recycle" folder,
 * plus an ini index naming each item's id, bare file name, title, deletion time and original
 * position. The constructor loads the index, merges entries from sync-engine conflict copies,
 * adopts text files the index does not name, and saves when anything changed; the destructor does
 * the same through Refresh against what is on disk by then. Each add inserts at the front and
 * saves at once, so item 0 is the newest deletion, which RevertNewestItem relies on. Whenever a
 * file is renamed into or out of the bin, its history is moved to the file's new base name.
 */
#include "RecycleManager.h"

#include "Exception.h"
#include "FileIO.h"
#include "PageHistory.h"
#include "PageFormat.h"
#include "SyncNames.h"
#include "config/IniDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>
#include <QtDebug>

#include <algorithm>

namespace {

const QString RecycleSection = QStringLiteral("Recycle");

// A fresh name for when the wanted one is taken: an upper-case braced UUID plus ".txt". Callers
// keep drawing until one does not exist.
QString BracedGuidName()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper() + QStringLiteral(".txt");
}

// A dangling symbolic link counts as existing too, so a broken link's name is never picked as a
// destination and never overwritten.
bool Exists(const QString &path)
{
    QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

void ReportIndexError(const char *what)
{
    qWarning().noquote() << QStringLiteral("Jotterly recycle index save failed: ") + QString::fromUtf8(what);
}

// Field by field and in order; lists of different lengths compare unequal through the
// four-iterator std::equal.
bool SameItems(const TRecycleItems &a, const TRecycleItems &b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const TRecycleItem &x, const TRecycleItem &y) {
        return x.RecycleId == y.RecycleId && x.FileName == y.FileName && x.PageTitle == y.PageTitle
            && x.DeletedAt == y.DeletedAt && x.OriginalIndex == y.OriginalIndex;
    });
}

// The order the items of a merged bin take: newest deletion first, equal
// times by file name. It depends on the items only, so that two machines
// that hold the same items write the same index and the sync engine sees
// one version of it, not two that keep replacing each other.
void SortMerged(TRecycleItems &items)
{
    // DeletedAt is compared as a string: the "yyyy-MM-dd HH:mm:ss" format makes string order the
    // time order, so ">" puts newer first. Names equal after toUpper keep their earlier relative
    // order.
    std::stable_sort(items.begin(), items.end(), [](const TRecycleItem &a, const TRecycleItem &b) {
        if (a.DeletedAt != b.DeletedAt)
            return a.DeletedAt > b.DeletedAt;
        return a.FileName.toUpper() < b.FileName.toUpper();
    });
}

} // namespace

TRecycleManager::TRecycleManager(const QString &appDir, const TClock &clock)
    : FAppDir(IncludeTrailingSeparator(appDir)), FClock(clock)
{
    // Failures are only logged: the bin still constructs, with whatever FItems holds by then.
    try {
        LoadIndex();
        // A sync engine's conflict copy of the index holds entries of another
        // machine's bin: they join this one's.
        const QStringList copies = IndexConflictCopies();
        const bool merged = MergeIndexFiles(copies);
        if (merged)
            SortMerged(FItems);
        // ScanOrphanFiles is called before "|| merged" so that it runs even when a merge happened.
        // The orphans it appends land after the sorted items.
        if (ScanOrphanFiles() || merged)
            SaveMerged(copies);
    } catch (const std::exception &e) {
        ReportIndexError(e.what());
    }
}

TRecycleManager::~TRecycleManager()
{
    try {
        // Entries another machine wrote into the index meanwhile are kept.
        Refresh();
    } catch (const std::exception &e) {
        ReportIndexError(e.what());
    }
}

QString TRecycleManager::GetRecycleDir() const
{
    return IncludeTrailingSeparator((FAppDir + QStringLiteral("Data.recycle")).trimmed());
}

QString TRecycleManager::GetIndexFileName() const
{
    return GetRecycleDir() + QStringLiteral("index.ini");
}

QString TRecycleManager::FormatTime(const QDateTime &time) const
{
    // SortMerged depends on this exact format to order by string comparison.
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool TRecycleManager::ResolveItemFile(const QString &fileName, QString &fullPath) const
{
    // Cleared first, so a false return never leaves a path behind.
    fullPath.clear();
    // Only bare page-file names: nothing with a directory part, and nothing
    // but ".txt" files, so the index itself can never be handed out.
    if (fileName.isEmpty() || QFileInfo(fileName).fileName() != fileName || fileName.contains(QLatin1Char('\\'))
        || !fileName.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        return false;
    // Both paths are made absolute and cleaned, and the result must lie strictly inside the bin: a
    // path that is the folder itself or escapes it is refused.
    const QString dir = IncludeTrailingSeparator(QDir::cleanPath(QFileInfo(GetRecycleDir()).absoluteFilePath()));
    const QString path = QDir::cleanPath(QFileInfo(dir + fileName).absoluteFilePath());
    if (!path.startsWith(dir, Qt::CaseInsensitive) || path.size() == dir.size())
        return false;
    fullPath = path;
    return true;
}

// The title is the second line of the decoded file. "x\r\nTitle\r\nbody" gives "Title". Empty when
// the file cannot be read, has one line only, or ends right after its first break.
QString TRecycleManager::ReadPageTitle(const QString &fileName)
{
    QByteArray bytes;
    if (!ReadFileBytes(fileName, bytes))
        return QString();
    const QString text = DecodeText(bytes);
    // The second line, ended by CR LF, CR or LF.
    qsizetype start = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF counts as one break: for "a\r\nT" the second line starts at 3, not at an empty
            // line at 2.
            start = (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ? i + 2
                                                                                                         : i + 1;
            break;
        }
    }
    if (start < 0 || start >= text.size())
        return QString();
    qsizetype end = start;
    while (end < text.size() && text.at(end) != QLatin1Char('\r') && text.at(end) != QLatin1Char('\n'))
        ++end;
    return text.mid(start, end - start);
}

QString TRecycleManager::MakeRecycleFileName(const QString &sourceFileName) const
{
    const QString dir = GetRecycleDir();
    ForceDirectories(dir);
    // The source's own name is kept when free. ForceDirectories may throw EOSError, which
    // AddFromPageFile and Restore catch and AddPageText lets through.
    QString dest = dir + QFileInfo(sourceFileName).fileName();
    while (Exists(dest))
        dest = dir + BracedGuidName();
    return dest;
}

QString TRecycleManager::MakeRestoreFileName(const QString &dataPath, const QString &recycledFileName)
{
    const QString dir = IncludeTrailingSeparator(dataPath.trimmed());
    ForceDirectories(dir);
    QString dest = dir + QFileInfo(recycledFileName).fileName();
    while (Exists(dest))
        dest = dir + BracedGuidName();
    return dest;
}

void TRecycleManager::LoadIndex()
{
    FItems = ReadIndex(GetIndexFileName());
}

TRecycleItems TRecycleManager::ReadIndex(const QString &indexFile) const
{
    TRecycleItems items;
    // A missing index is an empty bin, not an error.
    if (!QFileInfo(indexFile).isFile())
        return items;
    const TIniDocument ini(indexFile);
    // The count is clamped to 0 … 100000, so a damaged or negative value cannot drive the loop out
    // of bounds.
    const int count = qBound(0, ini.ReadInteger(RecycleSection, QStringLiteral("Count"), 0), 100000);
    for (int i = 0; i < count; ++i) {
        const QString section = QStringLiteral("Item%1").arg(i);
        TRecycleItem item;
        item.RecycleId = ini.ReadString(section, QStringLiteral("RecycleId"), QString());
        item.FileName = ini.ReadString(section, QStringLiteral("FileName"), QString());
        item.PageTitle = ini.ReadString(section, QStringLiteral("Title"), QString());
        item.DeletedAt = ini.ReadString(section, QStringLiteral("DeletedAt"), QString());
        item.OriginalIndex = ini.ReadInteger(section, QStringLiteral("OriginalIndex"), -1);
        QString path;
        // Entries whose name fails ResolveItemFile or whose file is gone are dropped as they are
        // read; the rest keep the index's order.
        if (ResolveItemFile(item.FileName, path) && QFileInfo(path).isFile())
            items.push_back(item);
    }
    return items;
}

QStringList TRecycleManager::IndexConflictCopies() const
{
    QStringList copies;
    const QDir dir(GetRecycleDir());
    // Sorted by name, so the copies are merged in the same order each time.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        if (TSyncNames::OriginalName(name).compare(QLatin1String("index.ini"), Qt::CaseInsensitive) == 0)
            copies << dir.filePath(name);
    return copies;
}

bool TRecycleManager::MergeIndexFiles(const QStringList &indexFiles)
{
    // Keys are upper-cased file names: an item differing only in case from a known one is skipped.
    // The first seen wins: FItems first, then each file in list order.
    QSet<QString> known;
    for (const TRecycleItem &item : FItems)
        known.insert(item.FileName.toUpper());
    bool added = false;
    for (const QString &indexFile : indexFiles)
        for (const TRecycleItem &item : ReadIndex(indexFile))
            if (!known.contains(item.FileName.toUpper())) {
                known.insert(item.FileName.toUpper());
                FItems.push_back(item);
                added = true;
            }
    return added;
}

QByteArray TRecycleManager::IndexBytes() const
{
    TIniDocument ini;
    // The index's bytes are built in memory so that SaveMerged and Refresh can compare them with
    // the file on disk.
    ini.WriteInteger(RecycleSection, QStringLiteral("Count"), Count());
    for (int i = 0; i < Count(); ++i) {
        const QString section = QStringLiteral("Item%1").arg(i);
        const TRecycleItem &item = FItems[i];
        ini.WriteString(section, QStringLiteral("RecycleId"), item.RecycleId);
        ini.WriteString(section, QStringLiteral("FileName"), item.FileName);
        ini.WriteString(section, QStringLiteral("Title"), item.PageTitle);
        ini.WriteString(section, QStringLiteral("DeletedAt"), item.DeletedAt);
        ini.WriteInteger(section, QStringLiteral("OriginalIndex"), item.OriginalIndex);
    }
    return EncodeUtf8WithBom(ini.Render());
}

void TRecycleManager::SaveMerged(const QStringList &mergedCopies)
{
    QByteArray onDisk;
    // Written only when the bytes differ, so two machines holding the same items do not keep
    // rewriting the file for the sync engine. An unreadable index counts as different.
    if (!ReadFileBytes(GetIndexFileName(), onDisk) || onDisk != IndexBytes())
        SaveIndex();
    // Only once their entries are safe in the index.
    for (const QString &copy : mergedCopies)
        QFile::remove(copy);
}

bool TRecycleManager::Refresh()
{
    const TRecycleItems before = FItems;
    // Someone else wrote the index (the engine brought another machine's):
    // the items then take the order that depends on them only.
    QByteArray onDisk;
    // Compared before FItems changes, so a difference means the file was written elsewhere since
    // this object last loaded or saved it.
    const bool foreignIndex = ReadFileBytes(GetIndexFileName(), onDisk) && onDisk != IndexBytes();
    // Items whose file has vanished, for instance removed on another machine, are dropped.
    FItems.erase(std::remove_if(FItems.begin(), FItems.end(),
                                [this](const TRecycleItem &item) {
                                    QString path;
                                    return !ResolveItemFile(item.FileName, path) || !QFileInfo(path).isFile();
                                }),
                 FItems.end());
    const QStringList copies = IndexConflictCopies();
    // The index on disk is merged like a conflict copy: entries written elsewhere since the load
    // join FItems.
    const bool merged = MergeIndexFiles(QStringList{GetIndexFileName()} + copies);
    ScanOrphanFiles();
    if (foreignIndex || merged)
        SortMerged(FItems);
    SaveMerged(copies);
    // True when the items differ from before in content or order.
    return !SameItems(before, FItems);
}

void TRecycleManager::SaveIndex()
{
    // The bin folder may not exist yet.
    ForceDirectories(GetRecycleDir());
    WriteFileReplacing(GetIndexFileName(), IndexBytes());
}

bool TRecycleManager::ScanOrphanFiles()
{
    const QString dir = GetRecycleDir();
    ForceDirectories(dir);
    bool added = false;
    // A file a sync engine is still receiving is no page yet.
    for (const QString &name : TSyncNames::WithoutTempFiles(ListTextFiles(dir))) {
        bool known = false;
        // A case-insensitive linear search per file: O(files × items).
        for (const TRecycleItem &item : FItems)
            if (item.FileName.compare(name, Qt::CaseInsensitive) == 0) {
                known = true;
                break;
            }
        if (known)
            continue;
        TRecycleItem item;
        // completeBaseName keeps inner dots: "a.b.txt" gives "a.b".
        item.RecycleId = QFileInfo(name).completeBaseName();
        item.FileName = name;
        item.PageTitle = ReadPageTitle(dir + name);
        // With no deletion time known, the file's modification time stands in; OriginalIndex -1
        // means no known position.
        item.DeletedAt = FormatTime(QFileInfo(dir + name).lastModified());
        item.OriginalIndex = -1;
        FItems.push_back(item);
        added = true;
    }
    return added;
}

bool TRecycleManager::AddFromPageFile(const QString &sourceFileName, int originalIndex)
{
    // Only an existing regular file; otherwise the bin is left untouched.
    if (!QFileInfo(sourceFileName).isFile())
        return false;
    QString dest;
    try {
        dest = MakeRecycleFileName(sourceFileName);
    } catch (const EOSError &) {
        return false;
    }
    TRecycleItem item;
    item.FileName = QFileInfo(dest).fileName();
    item.RecycleId = QFileInfo(dest).completeBaseName();
    // Read before the rename, while the source file is still in place.
    item.PageTitle = ReadPageTitle(sourceFileName);
    item.DeletedAt = FormatTime(FClock.Now());
    item.OriginalIndex = originalIndex;
    // On a failed rename nothing is recorded: the destination was only chosen as unused, never
    // created.
    if (!RenameFile(sourceFileName, dest))
        return false;
    // The page's history goes by the name it has in the bin.
    MoveHistory(QFileInfo(sourceFileName).completeBaseName(), item.RecycleId);
    FItems.insert(FItems.begin(), item);
    SaveIndex();
    return true;
}

void TRecycleManager::AddPageText(const QString &pageId, const QString &title, const QString &text, bool readOnly,
                                  int originalIndex)
{
    const QString dest = MakeRecycleFileName(pageId + QStringLiteral(".txt"));
    // An unknown position (-1) is written into the page file as 0; the item itself keeps -1.
    WriteFileReplacing(dest, EncodeUtf16LEWithBom(PageFileText(qMax(originalIndex, 0), title, readOnly, text)));
    TRecycleItem item;
    item.FileName = QFileInfo(dest).fileName();
    item.RecycleId = QFileInfo(dest).completeBaseName();
    item.PageTitle = title;
    item.DeletedAt = FormatTime(FClock.Now());
    item.OriginalIndex = originalIndex;
    MoveHistory(pageId, item.RecycleId);
    FItems.insert(FItems.begin(), item);
    SaveIndex();
}

bool TRecycleManager::Restore(int index, const QString &dataPath, QString &restoredFileName)
{
    restoredFileName.clear();
    QString source;
    // A bad index or a refused name leaves the bin unchanged.
    if (!InRange(index) || !ResolveItemFile(FItems[index].FileName, source))
        return false;
    // The file is gone: the stale entry is dropped and saved, and the call still fails.
    if (!QFileInfo(source).isFile()) {
        FItems.erase(FItems.begin() + index);
        SaveIndex();
        return false;
    }
    QString dest;
    try {
        dest = MakeRestoreFileName(dataPath, source);
    } catch (const EOSError &) {
        return false;
    }
    if (!RenameFile(source, dest))
        return false;
    // The page comes back with its history, also under a new name.
    MoveHistory(QFileInfo(source).completeBaseName(), QFileInfo(dest).completeBaseName());
    restoredFileName = dest;
    // Erased only after the rename succeeded, so a failure keeps the entry in the bin.
    FItems.erase(FItems.begin() + index);
    SaveIndex();
    return true;
}

// Undoes the newest deletion: only when item 0 has the same original index, its file exists and
// the original name is free; the file goes back under that name, where Restore may pick a new one.
bool TRecycleManager::RevertNewestItem(const QString &originalFileName, int originalIndex)
{
    if (FItems.empty() || originalFileName.isEmpty())
        return false;
    const TRecycleItem &item = FItems.front();
    QString source;
    if (item.OriginalIndex != originalIndex || !ResolveItemFile(item.FileName, source)
        || !QFileInfo(source).isFile() || Exists(originalFileName))
        return false;
    try {
        ForceDirectories(QFileInfo(originalFileName).absolutePath());
    } catch (const EOSError &) {
        return false;
    }
    if (!RenameFile(source, originalFileName))
        return false;
    MoveHistory(item.RecycleId, QFileInfo(originalFileName).completeBaseName());
    FItems.erase(FItems.begin());
    SaveIndex();
    return true;
}

bool TRecycleManager::DeleteItemFile(const TRecycleItem &item) const
{
    QString path;
    if (!ResolveItemFile(item.FileName, path))
        return false;
    // A file already missing counts as deleted; its history is removed either way.
    if (Exists(path) && !QFile::remove(path))
        return false;
    // Deleted for good: its earlier texts go too.
    History().RemovePage(QFileInfo(path).completeBaseName());
    return true;
}

TPageHistory TRecycleManager::History() const
{
    // A new TPageHistory over "Data.history" on each call.
    return TPageHistory(FAppDir + QStringLiteral("Data.history"), FClock, QStringLiteral("local"));
}

void TRecycleManager::MoveHistory(const QString &fromId, const QString &toId) const
{
    // Same id: nothing to move.
    if (fromId != toId)
        History().MovePage(fromId, toId);
}

bool TRecycleManager::Delete(int index)
{
    if (!InRange(index) || !DeleteItemFile(FItems[index]))
        return false;
    FItems.erase(FItems.begin() + index);
    SaveIndex();
    return true;
}

bool TRecycleManager::Clear()
{
    bool all = true;
    // Backwards, so erasing does not shift items not yet visited. Items that fail stay in the bin,
    // and the index is saved once at the end.
    for (int i = Count() - 1; i >= 0; --i) {
        if (DeleteItemFile(FItems[i]))
            FItems.erase(FItems.begin() + i);
        else
            all = false;
    }
    SaveIndex();
    return all;
}

bool TRecycleManager::GetItem(int index, TRecycleItem &item) const
{
    if (!InRange(index))
        return false;
    item = FItems[index];
    return true;
}

QString TRecycleManager::GetItemFileName(int index) const
{
    QString path;
    // Empty for an index out of range or a name ResolveItemFile refuses; the file itself may still
    // be missing.
    if (!InRange(index) || !ResolveItemFile(FItems[index].FileName, path))
        return QString();
    return path;
}
