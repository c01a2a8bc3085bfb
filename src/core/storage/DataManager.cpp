#include "DataManager.h"

#include "Exception.h"
#include "FileIO.h"
#include "PageFormat.h"
#include "PageOrder.h"
#include "RecycleManager.h"
#include "SyncNames.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>
#include <QtDebug>

#include <algorithm>
#include <cerrno>

namespace {

// A page file that is a symbolic link to a file without the page header: the
// file belongs to someone else, and any write would change it.
bool IsLinkToForeignText(const QString &fileName, const QString &text)
{
    return QFileInfo(fileName).isSymLink() && !IsPageFormat(text);
}

// Reads a page file's text; false when it cannot be read, does not decode
// without loss, or must not be written (error then says why).
bool ReadTextFile(const QString &fileName, QString &text, QString *error = nullptr)
{
    text.clear();
    QByteArray bytes;
    if (!ReadFileBytes(fileName, bytes, error))
        return false;
    if (!DecodeTextExact(bytes, text)) {
        if (error)
            *error = QCoreApplication::translate("Pages", "文件内容不是能无损读取的文本，已保持原样 (%1)").arg(fileName);
        return false;
    }
    if (IsLinkToForeignText(fileName, text)) {
        text.clear();
        if (error)
            *error = QCoreApplication::translate("Pages", "文件是指向其他文件的链接，其内容不是页面格式，已保持原样 (%1)").arg(fileName);
        return false;
    }
    return true;
}

bool ReadOrderNumber(const QString &fileName, int &number, bool *decimal = nullptr)
{
    number = 0;
    if (decimal)
        *decimal = false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return OrderNumberFromHead(file.read(16), number, decimal);
}

// A title is one line of the file: a line break inside it would shift the
// header and turn the flag line into page text.
QString TitleLine(const QString &title)
{
    QString t = title;
    t.replace(QLatin1String("\r\n"), QLatin1String(" "));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t;
}

// Page files in page order. foreign tells whether some file does not start
// with an order number as the program writes it (a text put here by hand, or
// a file that cannot be read): the renumbering pass must look at it.
void SortedPageFiles(const QString &dataDir, QStringList &files, QVector<int> &keys, bool *foreign = nullptr)
{
    QStringList listed;
    // A sync engine's transfer or lock file is the engine's: never read,
    // numbered or changed here.
    for (const QString &name : TSyncNames::WithoutTempFiles(ListTextFiles(dataDir)))
        listed.append(dataDir + name);
    QVector<int> listedKeys(listed.size());
    bool anyForeign = false;
    for (int i = 0; i < listed.size(); ++i) {
        int number;
        bool decimal;
        listedKeys[i] = ReadOrderNumber(listed.at(i), number, &decimal) ? number : i;
        anyForeign = anyForeign || !decimal;
    }
    if (foreign)
        *foreign = anyForeign;
    files.clear();
    keys.clear();
    files.reserve(listed.size());
    keys.reserve(listed.size());
    for (const int i : PageOrder(listedKeys)) {
        files.append(listed.at(i));
        keys.append(listedKeys.at(i));
    }
}

// The title a text without the page header gets: its file's id, or for a
// sync engine's conflict copy the id of the file it copies.
QString ForeignTitle(const QString &fileName)
{
    const QString original = TSyncNames::OriginalName(fileName);
    return TDataManager::PageIdOf(original.isEmpty() ? fileName : original);
}

// A digest of what a page holds besides its order number.
QByteArray ContentDigest(const TPageItem &item)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArrayView(item.ReadOnly ? "1" : "0"));
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(item.PageTitle.utf16()), item.PageTitle.size() * 2));
    hash.addData(QByteArrayView("\n"));
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(item.PageText.utf16()), item.PageText.size() * 2));
    return item.ReadError.isEmpty() ? hash.result() : QByteArray();
}

void ReportRecycleIndexError(const EOSError &e)
{
    qWarning().noquote() << QStringLiteral("Jotterly recycle index save failed: ") + e.Message();
}

} // namespace

TDataManager::TDataManager(TRecycleManager *recycle, const QString &dataDir)
    : FRecycle(recycle), FDataDir(IncludeTrailingSeparator(dataDir))
{
    ScanDataDirectory();
}

QStringList TDataManager::ScanPageFiles(const QString &dataDir)
{
    QStringList files;
    QVector<int> keys;
    SortedPageFiles(IncludeTrailingSeparator(dataDir), files, keys);
    return files;
}

QString TDataManager::PageIdOf(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

void TDataManager::ScanDataDirectory()
{
    QVector<int> keys;
    bool foreign = false;
    SortedPageFiles(FDataDir, FFileNames, keys, &foreign);
    if (foreign) {
        RenumberPages();
        return;
    }
    for (int i = 0; i < keys.size(); ++i)
        if (keys[i] != i) {
            RenumberPages();
            return;
        }
}

void TDataManager::RenumberPages(bool skipChangedOutside)
{
    for (int i = 0; i < FFileNames.size(); ++i) {
        const QString &fileName = FFileNames.at(i);
        if (skipChangedOutside && PageChangedOutside(i))
            continue;
        QByteArray bytes;
        QString text;
        // A file that cannot be read, or not without loss, keeps its line 1
        // and every other byte.
        if (!ReadFileBytes(fileName, bytes) || !DecodeTextExact(bytes, text))
            continue;
        // A link keeps its file untouched unless that file is a page.
        if (IsLinkToForeignText(fileName, text))
            continue;
        const QByteArray newBytes = EncodeUtf16LEWithBom(RenumberedPageText(text, i, ForeignTitle(fileName)));
        // A file that already holds its number in the page encoding would be
        // written back byte for byte: leave it alone.
        if (newBytes == bytes)
            continue;
        WritePageFile(fileName, newBytes);
    }
}

void TDataManager::WritePageFile(const QString &fileName, const QByteArray &bytes)
{
    WriteFileReplacing(fileName, bytes);
    FFreedNames.remove(fileName);
    Remember(fileName, bytes);
}

void TDataManager::Remember(const QString &fileName, const QByteArray &bytes) const
{
    FStamps.insert(fileName, TFileStamp::Of(fileName));
    TPageItem item;
    QString text;
    if (DecodeTextExact(bytes, text))
        ReadPageText(text, ForeignTitle(fileName), item.PageTitle, item.PageText, item.ReadOnly);
    else
        item.ReadError = fileName;
    FContents.insert(fileName, ContentDigest(item));
}

bool TDataManager::ReadAndRemember(int pageIndex, TPageItem &pageItem) const
{
    const QString &fileName = FFileNames.at(pageIndex);
    // The stamp is taken first: a change made while the file is read shows
    // as a change afterwards.
    const TFileStamp stamp = TFileStamp::Of(fileName);
    const bool read = ReadPageFromFile(fileName, pageIndex, pageItem);
    FStamps.insert(fileName, stamp);
    FContents.insert(fileName, read ? ContentDigest(pageItem) : QByteArray());
    return read;
}

QString TDataManager::NewPageFileName() const
{
    QString name;
    do {
        name = FDataDir + QUuid::createUuid().toString(QUuid::WithBraces).toUpper() + QStringLiteral(".txt");
    } while (QFileInfo::exists(name));
    return name;
}

bool TDataManager::ReadPageFromFile(const QString &fileName, int pageIndex, TPageItem &pageItem)
{
    pageItem = TPageItem();
    if (!QFileInfo(fileName).isFile())
        return false;
    pageItem.PageIndex = pageIndex;
    pageItem.FileName = fileName;
    QString text;
    if (!ReadTextFile(fileName, text, &pageItem.ReadError))
        return false;
    ReadPageText(text, ForeignTitle(fileName), pageItem.PageTitle, pageItem.PageText, pageItem.ReadOnly);
    // A sync engine's copy of a page that two machines changed at once shows
    // as a page of its own beside the other version, marked so the user can
    // tell the two apart.
    if (TSyncNames::IsConflictCopy(fileName)) {
        const QString mark = QCoreApplication::translate("Pages", " (同步冲突)");
        if (!pageItem.PageTitle.endsWith(mark))
            pageItem.PageTitle += mark;
    }
    return true;
}

int TDataManager::AddPage(const QString &pageTitle)
{
    const QString fileName = NewPageFileName();
    FFileNames.append(fileName);
    const int index = FFileNames.size() - 1;
    try {
        UpdatePage(index, pageTitle, QString(), false);
    } catch (...) {
        FFileNames.removeAt(index);
        if (IsRegularFile(fileName))
            QFile::remove(fileName);
        throw;
    }
    return index;
}

void TDataManager::UpdatePage(int pageIndex, const QString &pageTitle, const QString &pageText, bool readOnly)
{
    if (!InRange(pageIndex))
        return;
    WritePageFile(FFileNames.at(pageIndex),
                  EncodeUtf16LEWithBom(PageFileText(pageIndex, TitleLine(pageTitle), readOnly, pageText)));
}

void TDataManager::RemovePage(int pageIndex, bool removeToRecycle)
{
    if (!InRange(pageIndex))
        return;
    const QString fileName = FFileNames.at(pageIndex);
    QString parked;
    if (removeToRecycle) {
        bool recycled = false;
        try {
            recycled = FRecycle && FRecycle->AddFromPageFile(fileName, pageIndex);
        } catch (const EOSError &e) {
            // The page file is in the bin already; only its index entry could
            // not be written (the bin adopts the file again at the next
            // start). Keeping the page listed would bring it back as a copy.
            if (QFileInfo::exists(fileName))
                throw;
            ReportRecycleIndexError(e);
            recycled = true;
        }
        if (!recycled)
            throw EJotterlyException(QCoreApplication::translate("Pages", "移动页面到回收站失败"));
    } else if (QFileInfo::exists(fileName)) {
        // Park the file under a free name first, so that a failed
        // renumbering can put it back.
        parked = fileName + QStringLiteral(".deleting");
        for (int n = 1; QFileInfo::exists(parked) || QFileInfo(parked).isSymLink(); ++n)
            parked = fileName + QStringLiteral(".deleting") + QString::number(n);
        if (!RenameFile(fileName, parked))
            throw EJotterlyException(QCoreApplication::translate("Pages", "删除页面文件失败：%1").arg(fileName));
    }
    FFileNames.removeAt(pageIndex);
    try {
        RenumberPages();
    } catch (...) {
        FFileNames.insert(pageIndex, fileName);
        if (removeToRecycle) {
            try {
                FRecycle->RevertNewestItem(fileName, pageIndex);
            } catch (...) {
            }
        } else if (!parked.isEmpty()) {
            RenameFile(parked, fileName);
        }
        FStamps.insert(fileName, TFileStamp::Of(fileName));
        try {
            RenumberPages();
        } catch (...) {
        }
        throw;
    }
    FStamps.remove(fileName);
    FContents.remove(fileName);
    if (!parked.isEmpty())
        QFile::remove(parked);
}

bool TDataManager::RestorePageFromRecycle(int recycleIndex, TPageItem &pageItem)
{
    pageItem = TPageItem();
    QString restored;
    bool moved = false;
    try {
        moved = FRecycle && FRecycle->Restore(recycleIndex, FDataDir, restored);
    } catch (const EOSError &e) {
        // The file is back in the page directory; only the bin's index could
        // not be rewritten. The page must be listed, or it would surface
        // only at the next start.
        if (restored.isEmpty())
            throw;
        ReportRecycleIndexError(e);
        moved = true;
    }
    if (!moved)
        return false;
    FFileNames.append(restored);
    RenumberPages();
    // The page is listed now, readable or not: the caller must show it, or
    // window and store would no longer agree (an unreadable one is shown
    // with its ReadError).
    ReadAndRemember(FFileNames.size() - 1, pageItem);
    return true;
}

bool TDataManager::RenamePage(int pageIndex, const QString &newPageTitle)
{
    if (!InRange(pageIndex))
        return false;
    const QString fileName = FFileNames.at(pageIndex);
    QString text;
    if (!QFileInfo(fileName).isFile() || !ReadTextFile(fileName, text) || !HasLines(text, 1))
        return false;
    WritePageFile(fileName, EncodeUtf16LEWithBom(ReplaceLine(text, 1, TitleLine(newPageTitle))));
    return true;
}

void TDataManager::MovePage(int curPageIndex, int newPageIndex)
{
    if (!InRange(curPageIndex) || !InRange(newPageIndex) || curPageIndex == newPageIndex)
        return;
    FFileNames.move(curPageIndex, newPageIndex);
    try {
        RenumberPages();
    } catch (...) {
        FFileNames.move(newPageIndex, curPageIndex);
        try {
            RenumberPages();
        } catch (...) {
        }
        throw;
    }
}

QString TDataManager::GetPageId(int pageIndex) const
{
    return InRange(pageIndex) ? PageIdOf(FFileNames.at(pageIndex)) : QString();
}

QString TDataManager::GetPageFileName(int pageIndex) const
{
    return InRange(pageIndex) ? FFileNames.at(pageIndex) : QString();
}

bool TDataManager::GetPageReadOnly(int pageIndex) const
{
    TPageItem item;
    return InRange(pageIndex) && ReadPageFromFile(FFileNames.at(pageIndex), pageIndex, item) && item.ReadOnly;
}

void TDataManager::SetPageReadOnly(int pageIndex, bool value)
{
    if (!InRange(pageIndex))
        return;
    TPageItem item;
    if (ReadPageFromFile(FFileNames.at(pageIndex), pageIndex, item))
        UpdatePage(pageIndex, item.PageTitle, item.PageText, value);
}

void TDataManager::GetPageList(TPageItems &list) const
{
    list.clear();
    list.resize(FFileNames.size());
    for (int i = 0; i < FFileNames.size(); ++i)
        ReadAndRemember(i, list[i]);
}

bool TDataManager::PageChangedOutside(int pageIndex) const
{
    if (!InRange(pageIndex))
        return false;
    const QString &fileName = FFileNames.at(pageIndex);
    const auto known = FStamps.constFind(fileName);
    return known != FStamps.cend() && *known != TFileStamp::Of(fileName);
}

bool TDataManager::TakeOrderOnlyChange(int pageIndex)
{
    if (!InRange(pageIndex))
        return false;
    const QString &fileName = FFileNames.at(pageIndex);
    const auto known = FContents.constFind(fileName);
    if (known == FContents.cend() || known->isEmpty())
        return false;
    const TFileStamp stamp = TFileStamp::Of(fileName);
    TPageItem item;
    if (!ReadPageFromFile(fileName, pageIndex, item) || ContentDigest(item) != *known)
        return false;
    FStamps.insert(fileName, stamp);
    return true;
}

bool TDataManager::ReloadPage(int pageIndex, TPageItem &pageItem)
{
    pageItem = TPageItem();
    return InRange(pageIndex) && ReadAndRemember(pageIndex, pageItem);
}

int TDataManager::KeepOutsideVersion(int pageIndex, const QString &shownTitle, TPageItem &pageItem)
{
    pageItem = TPageItem();
    if (!InRange(pageIndex))
        return -1;
    const QString fileName = FFileNames.at(pageIndex);
    FStamps.remove(fileName);
    // A link moves as a link, and its file with it.
    if (!QFileInfo(fileName).isFile())
        return -1;
    // The file moves as it is, so that even a version that cannot be read
    // keeps every byte; the page's own text is written to its name again by
    // the next save.
    const QString kept = NewPageFileName();
    if (!RenameFile(fileName, kept))
        throw EOSError::FromErrno(errno, fileName);
    FFreedNames.insert(fileName);
    FFileNames.append(kept);
    const int index = FFileNames.size() - 1;
    QByteArray bytes;
    QString text;
    if (ReadFileBytes(kept, bytes) && DecodeTextExact(bytes, text) && !IsLinkToForeignText(kept, text)) {
        QString title = shownTitle;
        QString pageText = text;
        bool readOnly = false;
        if (IsPageFormat(text))
            ParsePageText(text, title, pageText, readOnly);
        const QString content =
            PageFileText(index, TitleLine(title + QCoreApplication::translate("Pages", " (外部修改)")), readOnly, pageText);
        try {
            WritePageFile(kept, EncodeUtf16LEWithBom(content));
        } catch (const EOSError &e) {
            // The version is kept all the same, under its old header.
            qWarning().noquote() << QStringLiteral("Jotterly: cannot retitle a page changed outside: ")
                                        + e.Message();
        }
    }
    ReadAndRemember(index, pageItem);
    return index;
}

TFolderChanges TDataManager::FolderChanges() const
{
    TFolderChanges changes;
    // Nothing came or went, and no page file was written by anyone else
    // since the store read or wrote it: the order numbers are the ones it
    // knows. Most checks (those after the program's own saves) end here
    // without opening a file.
    QSet<QString> listed;
    for (const QString &name : TSyncNames::WithoutTempFiles(ListTextFiles(FDataDir)))
        listed.insert(FDataDir + name);
    const bool unchanged = listed == QSet<QString>(FFileNames.cbegin(), FFileNames.cend())
                           && std::all_of(FFileNames.cbegin(), FFileNames.cend(), [this](const QString &fileName) {
                                  const auto known = FStamps.constFind(fileName);
                                  return known != FStamps.cend() && *known == TFileStamp::Of(fileName);
                              });
    if (unchanged) {
        changes.Order = FFileNames;
        return changes;
    }
    QVector<int> keys;
    SortedPageFiles(FDataDir, changes.Order, keys);
    const QSet<QString> there(changes.Order.cbegin(), changes.Order.cend());
    listed = QSet<QString>(FFileNames.cbegin(), FFileNames.cend());
    QStringList kept;
    for (int i = 0; i < FFileNames.size(); ++i) {
        const QString &fileName = FFileNames.at(i);
        if (!there.contains(fileName) && !FFreedNames.contains(fileName) && !IsRegularFile(fileName))
            changes.Gone << i;
        else
            kept << fileName;
    }
    for (const QString &fileName : changes.Order)
        if (!listed.contains(fileName)) {
            changes.Arrived << fileName;
            kept << fileName;
        }
    // A listed page the directory does not show (one written again soon)
    // stays where it is; the others take the order of their numbers.
    QStringList order;
    for (const QString &fileName : changes.Order)
        order << fileName;
    for (int i = 0; i < kept.size(); ++i)
        if (!there.contains(kept.at(i)))
            order.insert(qMin(i, int(order.size())), kept.at(i));
    changes.Order = order;
    changes.OrderChanged = kept != order;
    return changes;
}

void TDataManager::ForgetPage(int pageIndex)
{
    if (!InRange(pageIndex))
        return;
    FStamps.remove(FFileNames.at(pageIndex));
    FContents.remove(FFileNames.at(pageIndex));
    FFreedNames.remove(FFileNames.at(pageIndex));
    FFileNames.removeAt(pageIndex);
}

int TDataManager::ListArrivedPage(const QString &fileName, TPageItem &pageItem)
{
    FFileNames.append(fileName);
    const int index = FFileNames.size() - 1;
    ReadAndRemember(index, pageItem);
    return index;
}

void TDataManager::MoveListedPage(int fromIndex, int toIndex)
{
    if (InRange(fromIndex) && InRange(toIndex))
        FFileNames.move(fromIndex, toIndex);
}

void TDataManager::RenumberChangedPages()
{
    RenumberPages(true);
}
