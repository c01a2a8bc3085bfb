#pragma once

#include "FileStamp.h"
#include "PageItem.h"
#include "config/SysUtils.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVector>

class TRecycleManager;

// How the page directory differs from the pages the store lists: pages that
// others added, removed or renumbered while the program runs (a sync engine
// keeping the directory in step with another machine, or a file copied in).
struct TFolderChanges {
    // Listed pages whose file is gone, in ascending order.
    QVector<int> Gone;
    // Page files that are not listed yet, in the directory's order.
    QStringList Arrived;
    // Every page file there, in the order their order numbers give.
    QStringList Order;
    bool OrderChanged = false;

    bool Any() const { return !Gone.isEmpty() || !Arrived.isEmpty() || OrderChanged; }
};

// Keeps the user's pages on disk: one file per page in the data directory,
// in an order the store owns. It holds no page text in memory; every call
// reads or writes the files directly.
//
// Page file: FF FE, then UTF-16LE lines "order number", "title", "0"/"1"
// (read-only), an empty line, and the page text up to the end of the file.
class TDataManager {
public:
    // How the directory is scanned when the store is made: HeadsOnly opens
    // each page file for its order number alone (a command that works on a
    // page or two); WholePages reads each file once, whole, and the first
    // GetPageList takes the pages from that read (the window's start).
    enum TScan { HeadsOnly, WholePages };
    // Scans dataDir and renumbers the page files when their order numbers are
    // not 0 … n − 1 (write errors of that pass propagate).
    explicit TDataManager(TRecycleManager *recycle, const QString &dataDir = AppSubDir(QStringLiteral("Data")),
                          TScan scan = HeadsOnly);

    // Reads and parses one page file (any path). False when the file is
    // missing, unreadable or does not decode without loss; the item is then
    // reset except for its index, file name and ReadError.
    static bool ReadPageFromFile(const QString &fileName, int pageIndex, TPageItem &pageItem);
    // The page files of a directory in page order, without writing anything.
    static QStringList ScanPageFiles(const QString &dataDir);
    // File name without directory and ".txt".
    static QString PageIdOf(const QString &fileName);

    int AddPage(const QString &pageTitle);
    void UpdatePage(int pageIndex, const QString &pageTitle, const QString &pageText, bool readOnly);
    // Writes the page as UpdatePage does, but only while its file is still
    // the one the store last read or wrote, looked at right before the new
    // file replaces it. False, with nothing written, when someone else
    // changed the file meanwhile: their version is to be kept or shown
    // first (KeepOutsideVersion, ReloadPage), then the page written again.
    bool UpdatePageIfUnchanged(int pageIndex, const QString &pageTitle, const QString &pageText, bool readOnly);
    void RemovePage(int pageIndex, bool removeToRecycle);
    // True when the page came back and is listed last; its item carries a
    // ReadError when the file cannot be read.
    bool RestorePageFromRecycle(int recycleIndex, TPageItem &pageItem);
    // False as well, with nothing written, while the file holds a version
    // someone else wrote that the store has not read yet.
    bool RenamePage(int pageIndex, const QString &newPageTitle);
    void MovePage(int curPageIndex, int newPageIndex);
    int GetPageCount() const { return FFileNames.size(); }
    QString GetPageId(int pageIndex) const;
    bool GetPageReadOnly(int pageIndex) const;
    // False, with nothing written, when the file cannot be read or holds a
    // version someone else wrote that the store has not read yet.
    bool SetPageReadOnly(int pageIndex, bool value);
    void GetPageList(TPageItems &list) const;

    const QString &DataDir() const { return FDataDir; }
    // The recycle bin deleted pages go to; null when there is none.
    TRecycleManager *Recycle() const { return FRecycle; }
    QString GetPageFileName(int pageIndex) const;

    // Someone else changed, replaced or removed the page's file since the
    // store last read or wrote it.
    bool PageChangedOutside(int pageIndex) const;
    // Reads the page again as its file holds it now.
    bool ReloadPage(int pageIndex, TPageItem &pageItem);
    // The file changed outside only in its order number (another machine
    // moved pages): its title, flag and text are those the store last read
    // or wrote. The change is then taken as seen.
    bool TakeOrderOnlyChange(int pageIndex);
    // Keeps the version someone else left in the page's file: the file moves,
    // byte for byte, to a new page at the end, titled "<title> (外部修改)"
    // when it can be read (its own title, or shownTitle for a text without
    // the page header). Returns that page's index (its item filled), or -1
    // when there is no file to keep. The page's own name is free afterwards.
    // Without retitle the file only moves: a program that is still writing
    // into it writes on into the kept page.
    int KeepOutsideVersion(int pageIndex, const QString &shownTitle, TPageItem &pageItem, bool retitle = true);

    // What changed in the directory. A page whose name KeepOutsideVersion
    // freed is not gone until the page has been written again.
    TFolderChanges FolderChanges() const;
    // The steps that bring the list in line with the directory, one at a
    // time so that the window can follow each; none of them writes a file.
    // Drops a page whose file is gone.
    void ForgetPage(int pageIndex);
    // Lists a page file that arrived at the end and reads it; returns its
    // index.
    int ListArrivedPage(const QString &fileName, TPageItem &pageItem);
    // Moves a listed page without renumbering the files.
    void MoveListedPage(int fromIndex, int toIndex);
    int PageIndexOfFile(const QString &fileName) const { return FFileNames.indexOf(fileName); }
    // Gives each page file its position as order number, writing only the
    // files whose line 1 changes. As in every renumbering, a file someone
    // else changed since the store last read it is left for the next pass,
    // after its change has been looked at.
    void RenumberChangedPages();
    // Some page file was left with an old order number by the last
    // renumbering.
    bool NumbersDue() const { return FNumbersDue; }
    // Makes each sync engine's conflict copy in the directory that is not
    // listed a page file of its own (named by TSyncNames::AdoptedName),
    // titled "<title> (同步冲突)", with the copy's text and flag; the copy
    // is removed once that file is written. Later edits of it are edits of
    // an ordinary page. A copy whose new name holds a page with other
    // content already, or that cannot be read, stays as it is. Returns how
    // many were adopted; the new files are not listed yet (they arrive).
    int AdoptConflictCopies();

private:
    // A page the directory's scan read, with the stamp of the file read.
    struct TStartRead {
        TPageItem Item;
        TFileStamp Stamp;
        // The file's bytes when the stamp was racy (see Know); null else.
        QByteArray RacyBytes;
    };

    bool InRange(int pageIndex) const { return pageIndex >= 0 && pageIndex < FFileNames.size(); }
    void ScanDataDirectory(TScan scan);
    // ReadPageFromFile, giving the stamp of the file it read.
    static bool ReadPageStamped(const QString &fileName, int pageIndex, TPageItem &pageItem, TFileStamp &stamp,
                                QByteArray *fileBytes = nullptr);
    // The file looked like stamp at lookedNs (the file system's time taken
    // before the look) and held bytes. A file written within a clock tick
    // before the look could be written again without its stamp moving:
    // a digest of its bytes is kept for the next look to compare.
    void Know(const QString &fileName, const TFileStamp &stamp, qint64 lookedNs, const QByteArray &bytes) const;
    // The file is no longer the one the store knew as known: its stamp
    // moved or, for a racy stamp, its bytes differ.
    bool FileChangedSince(const QString &fileName, const TFileStamp &known) const;
    void RenumberPages();
    QString NewPageFileName() const;
    void WritePageFile(const QString &fileName, const QByteArray &bytes);
    // Writes only while the file still looks as expected; false otherwise.
    bool WritePageFileIf(const QString &fileName, const QByteArray &bytes, const TFileStamp &expected);
    // The stamp the store last saw, or the file's own when it saw none.
    TFileStamp KnownStamp(const QString &fileName) const;
    bool AdoptConflictCopy(const QString &copy);
    void Remember(const QString &fileName, const QByteArray &bytes) const;
    bool ReadAndRemember(int pageIndex, TPageItem &pageItem) const;

    TRecycleManager *FRecycle;
    QString FDataDir;
    QStringList FFileNames;
    // How each page file looked when the store last read or wrote it.
    mutable QHash<QString, TFileStamp> FStamps;
    // And what its title, flag and text were then (a digest).
    mutable QHash<QString, QByteArray> FContents;
    // For a file whose stamp was taken within a tick of its last write: a
    // digest of all its bytes then, until a look shows it unchanged.
    mutable QHash<QString, QByteArray> FRacyDigests;
    // Page files moved aside by KeepOutsideVersion whose page has not been
    // written to its name again yet: their pages have not left.
    QSet<QString> FFreedNames;
    // Pages read whole by the scan, until the first GetPageList; a file the
    // store writes or reads again meanwhile leaves it.
    mutable QHash<QString, TStartRead> FStartReads;
    bool FNumbersDue = false;
};
