#include "DataManager.h"

#include "Exception.h"
#include "FileIO.h"
#include "PageFormat.h"
#include "PageHistory.h"
#include "PageOrder.h"
#include "RecycleManager.h"
#include "SyncNames.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QUuid>
#include <QtDebug>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

namespace {

// A page file that is a symbolic link to a file without the page header: the
// file belongs to someone else, and any write would change it.
bool IsLinkToForeignText(const QString &fileName, const QString &text)
{
    // Looked at on disk only for a text without the header, which is rare.
    return !IsPageFormat(text) && QFileInfo(fileName).isSymLink();
}

// Reads a page file's text; false when it cannot be read, does not decode
// without loss, or must not be written (error then says why).
bool DecodePageBytes(const QString &fileName, const QByteArray &bytes, QString &text, QString *error = nullptr)
{
    text.clear();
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

bool ReadTextFile(const QString &fileName, QString &text, QString *error = nullptr)
{
    text.clear();
    QByteArray bytes;
    return ReadFileBytes(fileName, bytes, error) && DecodePageBytes(fileName, bytes, text, error);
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
using TOrderOf = std::function<bool(const QString &fileName, int &number, bool *decimal)>;

void SortedPageFiles(const QString &dataDir, QStringList &files, QVector<int> &keys, bool *foreign = nullptr,
                     const TOrderOf &orderOf = TOrderOf())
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
        const bool numbered =
            orderOf ? orderOf(listed.at(i), number, &decimal) : ReadOrderNumber(listed.at(i), number, &decimal);
        listedKeys[i] = numbered ? number : i;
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

// Title, text and flag of a page file's text.
void ParseFileText(const QString &fileName, const QString &text, TPageItem &pageItem)
{
    // The file's name is looked at once; the title from it only for a text
    // without the header.
    const QString original = TSyncNames::OriginalName(fileName);
    if (text.isEmpty() || IsPageFormat(text))
        ParsePageText(text, pageItem.PageTitle, pageItem.PageText, pageItem.ReadOnly);
    else
        ReadPageText(text, TDataManager::PageIdOf(original.isEmpty() ? fileName : original), pageItem.PageTitle,
                     pageItem.PageText, pageItem.ReadOnly);
    // A sync engine's copy of a page that two machines changed at once shows
    // as a page of its own beside the other version, marked so the user can
    // tell the two apart.
    if (!original.isEmpty()) {
        const QString mark = QCoreApplication::translate("Pages", " (同步冲突)");
        if (!pageItem.PageTitle.endsWith(mark))
            pageItem.PageTitle += mark;
    }
}

// Mixes two 64-bit words into one: the halves of their 128-bit product.
quint64 Mix(quint64 a, quint64 b)
{
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return quint64(product) ^ quint64(product >> 64);
}

// A 64-bit hash of bytes, 32 a step in two independent lanes (a few
// gigabytes a second). Not a cryptographic digest: it tells apart the
// versions of a page file that syncing tools and editors write, for which a
// chance agreement of 1 in 2^64 is no concern. Each step keeps its lane's
// state and mixes the data with it, so that no chosen bytes wipe out what
// came before; the seed is drawn anew in every process.
quint64 HashBytes(const void *data, size_t n, quint64 seed)
{
    constexpr quint64 K0 = 0xA0761D6478BD642FULL;
    constexpr quint64 K1 = 0xE7037ED1A0B428DBULL;
    constexpr quint64 K2 = 0x8EBC6AF09C88C6E3ULL;
    const auto *p = static_cast<const uchar *>(data);
    const auto word = [p](size_t i) {
        quint64 w;
        std::memcpy(&w, p + i, sizeof w);
        return w;
    };
    quint64 a = seed ^ K0, b = seed ^ K1;
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        a ^= Mix(word(i) ^ a ^ K1, word(i + 8) ^ K2);
        b ^= Mix(word(i + 16) ^ b ^ K2, word(i + 24) ^ K1);
    }
    for (; i + 8 <= n; i += 8)
        a ^= Mix(word(i) ^ a ^ K1, K2);
    quint64 tail = 0;
    std::memcpy(&tail, p + i, n - i);
    a ^= Mix(tail ^ a ^ K2, n ^ K1);
    return Mix(a ^ K0, b ^ K2) ^ a ^ b;
}

quint64 TextHash(QStringView s, quint64 seed)
{
    return HashBytes(s.utf16(), size_t(s.size()) * 2, seed);
}

// The seed of this process's page digests.
quint64 DigestSeed()
{
    static const quint64 seed = QRandomGenerator::system()->generate64();
    return seed;
}

// A digest of what a page holds besides its order number: its flag, title
// and text (as decoded, so that the same page in another encoding is the
// same page). Empty for a page that could not be read.
QByteArray ContentDigest(const TPageItem &item)
{
    if (!item.ReadError.isEmpty())
        return QByteArray();
    quint64 h = TextHash(item.PageTitle, DigestSeed() ^ (item.ReadOnly ? 1 : 0));
    h = TextHash(item.PageText, h ^ quint64(item.PageTitle.size()));
    return QByteArray(reinterpret_cast<const char *>(&h), sizeof h);
}

// A digest of a file's bytes, all of them.
QByteArray BytesDigest(const QByteArray &bytes)
{
    const quint64 h = HashBytes(bytes.constData(), size_t(bytes.size()), DigestSeed() ^ 0x5A5A5A5A5A5A5A5AULL);
    return QByteArray(reinterpret_cast<const char *>(&h), sizeof h);
}

// The file system's time now, as it stamps files (nanoseconds).
qint64 NowNs()
{
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// How long after a write the file's stamp may still come out the same for
// another write: file systems take their times from a clock that moves in
// ticks of up to 10 ms, and two writes within one tick get the same time.
constexpr qint64 RacyNs = 20 * 1000000;

// A stamp taken at lookedNs (before the file was looked at) of a file last
// written so shortly before that a write right after the look could leave
// size, times and inode as they are.
bool IsRacy(const TFileStamp &stamp, qint64 lookedNs)
{
    return stamp.Exists && qMax(stamp.ModifiedNs, stamp.ChangedNs) >= lookedNs - RacyNs;
}

void ReportRecycleIndexError(const EOSError &e)
{
    qWarning().noquote() << QStringLiteral("Jotterly recycle index save failed: ") + e.Message();
}

} // namespace

TDataManager::TDataManager(TRecycleManager *recycle, const QString &dataDir, TScan scan)
    : FRecycle(recycle), FDataDir(IncludeTrailingSeparator(dataDir))
{
    ScanDataDirectory(scan);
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

void TDataManager::ScanDataDirectory(TScan scan)
{
    FFileNames.clear();
    FStartReads.clear();
    AdoptConflictCopies();
    QVector<int> keys;
    bool foreign = false;
    // Each file is opened once: what is read for its order number is the
    // whole page, kept for the first page list. A file that cannot be read
    // is looked at again then, as it is at that moment.
    TOrderOf readWhole;
    if (scan == WholePages)
        readWhole = [this](const QString &fileName, int &number, bool *decimal) {
            TStartRead page;
            QByteArray bytes;
            const qint64 looked = NowNs();
            if (!ReadFileBytes(fileName, bytes, page.Stamp))
                return ReadOrderNumber(fileName, number, decimal);
            if (IsRacy(page.Stamp, looked))
                page.RacyBytes = bytes;
            const bool numbered = OrderNumberFromHead(bytes.left(16), number, decimal);
            page.Item.FileName = fileName;
            QString text;
            if (DecodePageBytes(fileName, bytes, text, &page.Item.ReadError)) {
                bytes.clear();
                ParseFileText(fileName, text, page.Item);
                FStartReads.insert(fileName, page);
            }
            return numbered;
        };
    SortedPageFiles(FDataDir, FFileNames, keys, &foreign, readWhole);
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

void TDataManager::RenumberPages()
{
    FNumbersDue = false;
    for (int i = 0; i < FFileNames.size(); ++i) {
        const QString &fileName = FFileNames.at(i);
        // A file someone else changed keeps its number until their version
        // has been looked at (it may still be being written): writing it now
        // would take their version for the store's own.
        if (PageChangedOutside(i)) {
            FNumbersDue = true;
            continue;
        }
        // Taken before the file is read: a write that comes in meanwhile
        // stops the renumbering of this file.
        const TFileStamp before = TFileStamp::Of(fileName);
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
        if (!WritePageFileIf(fileName, newBytes, before))
            FNumbersDue = true;
    }
}

void TDataManager::WritePageFile(const QString &fileName, const QByteArray &bytes)
{
    WriteFileReplacing(fileName, bytes);
    FFreedNames.remove(fileName);
    Remember(fileName, bytes);
}

bool TDataManager::WritePageFileIf(const QString &fileName, const QByteArray &bytes, const TFileStamp &expected)
{
    if (!WriteFileReplacingIf(fileName, bytes, [&] { return TFileStamp::Of(fileName) == expected; }))
        return false;
    FFreedNames.remove(fileName);
    Remember(fileName, bytes);
    return true;
}

TFileStamp TDataManager::KnownStamp(const QString &fileName) const
{
    const auto known = FStamps.constFind(fileName);
    return known != FStamps.cend() ? *known : TFileStamp::Of(fileName);
}

void TDataManager::Know(const QString &fileName, const TFileStamp &stamp, qint64 lookedNs,
                        const QByteArray &bytes) const
{
    FStartReads.remove(fileName);
    FStamps.insert(fileName, stamp);
    if (IsRacy(stamp, lookedNs) && !bytes.isNull())
        FRacyDigests.insert(fileName, BytesDigest(bytes));
    else
        FRacyDigests.remove(fileName);
}

bool TDataManager::FileChangedSince(const QString &fileName, const TFileStamp &known) const
{
    if (known != TFileStamp::Of(fileName))
        return true;
    const auto racy = FRacyDigests.constFind(fileName);
    if (racy == FRacyDigests.cend())
        return false;
    // Written within a tick of the store's look: the stamp alone cannot
    // tell a write right after that look, so the bytes are compared once
    // the stamp no longer could be the same for a new write.
    const qint64 looked = NowNs();
    TFileStamp stamp;
    QByteArray bytes;
    if (!ReadFileBytes(fileName, bytes, stamp) || stamp != known || BytesDigest(bytes) != *racy)
        return true;
    if (!IsRacy(stamp, looked))
        FRacyDigests.remove(fileName);
    return false;
}

void TDataManager::Remember(const QString &fileName, const QByteArray &bytes) const
{
    const qint64 looked = NowNs();
    Know(fileName, TFileStamp::Of(fileName), looked, bytes);
    TPageItem item;
    QString text;
    if (DecodeTextExact(bytes, text))
        ParseFileText(fileName, text, item);
    else
        item.ReadError = fileName;
    FContents.insert(fileName, ContentDigest(item));
}

bool TDataManager::ReadAndRemember(int pageIndex, TPageItem &pageItem) const
{
    const QString &fileName = FFileNames.at(pageIndex);
    // The stamp is the one of the file read, taken before its first byte:
    // a change made while the file is read shows as a change afterwards.
    const qint64 looked = NowNs();
    TFileStamp stamp;
    QByteArray bytes;
    const bool read = ReadPageStamped(fileName, pageIndex, pageItem, stamp, &bytes);
    Know(fileName, stamp, looked, bytes);
    FContents.insert(fileName, read ? ContentDigest(pageItem) : QByteArray());
    return read;
}

bool TDataManager::ReadPageStamped(const QString &fileName, int pageIndex, TPageItem &pageItem, TFileStamp &stamp,
                                   QByteArray *fileBytes)
{
    pageItem = TPageItem();
    QByteArray bytes;
    if (ReadFileBytes(fileName, bytes, stamp)) {
        if (fileBytes)
            *fileBytes = bytes;
        pageItem.PageIndex = pageIndex;
        pageItem.FileName = fileName;
        QString text;
        if (!DecodePageBytes(fileName, bytes, text, &pageItem.ReadError))
            return false;
        ParseFileText(fileName, text, pageItem);
        return true;
    }
    // Missing, no regular file, or unreadable: the stamp first, then the
    // file looked at again as it is now, the error named when it is a file.
    if (fileBytes)
        fileBytes->clear();
    stamp = TFileStamp::Of(fileName);
    if (!QFileInfo(fileName).isFile())
        return false;
    pageItem.PageIndex = pageIndex;
    pageItem.FileName = fileName;
    QString text;
    if (!ReadTextFile(fileName, text, &pageItem.ReadError))
        return false;
    ParseFileText(fileName, text, pageItem);
    return true;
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
    TFileStamp stamp;
    return ReadPageStamped(fileName, pageIndex, pageItem, stamp);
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

bool TDataManager::UpdatePageIfUnchanged(int pageIndex, const QString &pageTitle, const QString &pageText,
                                         bool readOnly)
{
    if (!InRange(pageIndex))
        return false;
    const QString &fileName = FFileNames.at(pageIndex);
    return WritePageFileIf(fileName,
                           EncodeUtf16LEWithBom(PageFileText(pageIndex, TitleLine(pageTitle), readOnly, pageText)),
                           KnownStamp(fileName));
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
        Know(fileName, TFileStamp::Of(fileName), 0, QByteArray());
        try {
            RenumberPages();
        } catch (...) {
        }
        throw;
    }
    FStamps.remove(fileName);
    FRacyDigests.remove(fileName);
    FContents.remove(fileName);
    if (!parked.isEmpty()) {
        QFile::remove(parked);
        // Deleted for good, not into the bin: its earlier texts go too.
        TPageHistory(TPageHistory::HistoryDirOf(FDataDir), TClock::System(), QStringLiteral("local"))
            .RemovePage(PageIdOf(fileName));
    }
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
    // A version someone else left in the file is looked at first (it
    // becomes a page of its own or is shown), never renamed as the store's.
    if (PageChangedOutside(pageIndex))
        return false;
    const TFileStamp before = TFileStamp::Of(fileName);
    QString text;
    if (!QFileInfo(fileName).isFile() || !ReadTextFile(fileName, text) || !HasLines(text, 1))
        return false;
    return WritePageFileIf(fileName, EncodeUtf16LEWithBom(ReplaceLine(text, 1, TitleLine(newPageTitle))), before);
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

bool TDataManager::SetPageReadOnly(int pageIndex, bool value)
{
    if (!InRange(pageIndex) || PageChangedOutside(pageIndex))
        return false;
    const QString &fileName = FFileNames.at(pageIndex);
    const TFileStamp before = TFileStamp::Of(fileName);
    TPageItem item;
    if (!ReadPageFromFile(fileName, pageIndex, item))
        return false;
    return WritePageFileIf(
        fileName, EncodeUtf16LEWithBom(PageFileText(pageIndex, TitleLine(item.PageTitle), value, item.PageText)),
        before);
}

void TDataManager::GetPageList(TPageItems &list) const
{
    list.clear();
    list.resize(FFileNames.size());
    // The pages the directory's scan read are taken as read then, with the
    // stamps of that read: a file changed since shows as changed outside.
    QHash<QString, TStartRead> reads;
    reads.swap(FStartReads);
    for (int i = 0; i < FFileNames.size(); ++i) {
        const QString &fileName = FFileNames.at(i);
        const auto read = reads.find(fileName);
        if (read == reads.end()) {
            ReadAndRemember(i, list[i]);
            continue;
        }
        list[i] = std::move(read->Item);
        list[i].PageIndex = i;
        // Racy then, it is compared at the next look; otherwise the stamp
        // alone tells.
        Know(fileName, read->Stamp, read->RacyBytes.isNull() ? std::numeric_limits<qint64>::max() : 0,
             read->RacyBytes);
        FContents.insert(fileName, ContentDigest(list[i]));
    }
}

bool TDataManager::PageChangedOutside(int pageIndex) const
{
    if (!InRange(pageIndex))
        return false;
    const QString &fileName = FFileNames.at(pageIndex);
    const auto known = FStamps.constFind(fileName);
    return known != FStamps.cend() && FileChangedSince(fileName, *known);
}

bool TDataManager::TakeOrderOnlyChange(int pageIndex)
{
    if (!InRange(pageIndex))
        return false;
    const QString &fileName = FFileNames.at(pageIndex);
    const auto known = FContents.constFind(fileName);
    if (known == FContents.cend() || known->isEmpty())
        return false;
    const qint64 looked = NowNs();
    TFileStamp stamp;
    TPageItem item;
    QByteArray bytes;
    if (!ReadPageStamped(fileName, pageIndex, item, stamp, &bytes) || ContentDigest(item) != *known)
        return false;
    Know(fileName, stamp, looked, bytes);
    return true;
}

bool TDataManager::ReloadPage(int pageIndex, TPageItem &pageItem)
{
    pageItem = TPageItem();
    return InRange(pageIndex) && ReadAndRemember(pageIndex, pageItem);
}

int TDataManager::KeepOutsideVersion(int pageIndex, const QString &shownTitle, TPageItem &pageItem, bool retitle)
{
    pageItem = TPageItem();
    if (!InRange(pageIndex))
        return -1;
    const QString fileName = FFileNames.at(pageIndex);
    // The page's name is known as free: a file someone else puts there
    // before the page is written again is a change from outside as well.
    Know(fileName, TFileStamp(), 0, QByteArray());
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
    if (retitle && ReadFileBytes(kept, bytes) && DecodeTextExact(bytes, text) && !IsLinkToForeignText(kept, text)) {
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
                                  return known != FStamps.cend() && !FileChangedSince(fileName, *known);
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
    QStringList order = changes.Order;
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
    FRacyDigests.remove(FFileNames.at(pageIndex));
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
    RenumberPages();
}

int TDataManager::AdoptConflictCopies()
{
    int adopted = 0;
    for (const QString &name : TSyncNames::WithoutTempFiles(ListTextFiles(FDataDir))) {
        const QString copy = FDataDir + name;
        // A copy listed already (one that could not be adopted before) stays
        // the page it is.
        if (!TSyncNames::IsConflictCopy(name) || FFileNames.contains(copy))
            continue;
        try {
            if (AdoptConflictCopy(copy))
                ++adopted;
        } catch (const EJotterlyException &e) {
            // The copy stays as it is, a page under the engine's name.
            qWarning().noquote() << QStringLiteral("Jotterly: cannot adopt a conflict copy: ") + e.Message();
        }
    }
    return adopted;
}

bool TDataManager::AdoptConflictCopy(const QString &copy)
{
    // A link, and a copy that cannot be read without loss, stay as they are.
    if (QFileInfo(copy).isSymLink())
        return false;
    const TFileStamp before = TFileStamp::Of(copy);
    QByteArray bytes;
    QString text;
    if (!ReadFileBytes(copy, bytes) || !DecodeTextExact(bytes, text))
        return false;
    TPageItem item;
    ParseFileText(copy, text, item);
    QString content;
    if (IsPageFormat(text) && HasLines(text, 1)) {
        // Every line as the copy holds it but the title, which is marked.
        content = ReplaceLine(text, 1, TitleLine(item.PageTitle));
    } else {
        // A text without the page header goes behind the number of the file
        // it copies, or last.
        int order = 0;
        if (!ReadOrderNumber(copy, order) && !ReadOrderNumber(FDataDir + TSyncNames::OriginalName(copy), order))
            order = ListTextFiles(FDataDir).size();
        content = PageFileText(order, TitleLine(item.PageTitle), item.ReadOnly, item.PageText);
    }
    const QString adopted = FDataDir + TSyncNames::AdoptedName(copy);
    if (QFileInfo::exists(adopted) || QFileInfo(adopted).isSymLink()) {
        // Adopted before, here or on another machine whose page arrived
        // first: the copy goes once that page holds what the copy holds.
        TPageItem there;
        if (!ReadPageFromFile(adopted, -1, there) || there.PageTitle != item.PageTitle
            || there.PageText != item.PageText || there.ReadOnly != item.ReadOnly)
            return false;
    } else {
        WriteFileReplacing(adopted, EncodeUtf16LEWithBom(content));
        // The copy's time of writing, which the engine gave it on every
        // machine: each machine's new file is then the same to the engine in
        // time as well as in bytes, and no machine's counts as a change to
        // the other's.
        const struct timespec times[2] = {{0, UTIME_OMIT},
                                          {time_t(before.ModifiedNs / 1000000000), long(before.ModifiedNs % 1000000000)}};
        ::utimensat(AT_FDCWD, QFile::encodeName(adopted).constData(), times, 0);
    }
    // Removed only once its page is written, and only as it was read.
    if (TFileStamp::Of(copy) != before || !QFile::remove(copy)) {
        qWarning().noquote() << QStringLiteral("Jotterly: a conflict copy stays beside its page: ") + copy;
        return false;
    }
    SyncDirectory(FDataDir);
    return true;
}
