#pragma once

#include "FileStamp.h"
#include "PageItem.h"
#include "config/SysUtils.h"

#include <QHash>
#include <QStringList>

class TRecycleManager;

// Keeps the user's pages on disk: one file per page in the data directory,
// in an order the store owns. It holds no page text in memory; every call
// reads or writes the files directly.
//
// Page file: FF FE, then UTF-16LE lines "order number", "title", "0"/"1"
// (read-only), an empty line, and the page text up to the end of the file.
class TDataManager {
public:
    // Scans dataDir and renumbers the page files when their order numbers are
    // not 0 … n − 1 (write errors of that pass propagate).
    explicit TDataManager(TRecycleManager *recycle, const QString &dataDir = AppSubDir(QStringLiteral("Data")));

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
    void RemovePage(int pageIndex, bool removeToRecycle);
    // True when the page came back and is listed last; its item carries a
    // ReadError when the file cannot be read.
    bool RestorePageFromRecycle(int recycleIndex, TPageItem &pageItem);
    bool RenamePage(int pageIndex, const QString &newPageTitle);
    void MovePage(int curPageIndex, int newPageIndex);
    int GetPageCount() const { return FFileNames.size(); }
    QString GetPageId(int pageIndex) const;
    bool GetPageReadOnly(int pageIndex) const;
    void SetPageReadOnly(int pageIndex, bool value);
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
    // Keeps the version someone else left in the page's file: the file moves,
    // byte for byte, to a new page at the end, titled "<title> (外部修改)"
    // when it can be read (its own title, or shownTitle for a text without
    // the page header). Returns that page's index (its item filled), or -1
    // when there is no file to keep. The page's own name is free afterwards.
    int KeepOutsideVersion(int pageIndex, const QString &shownTitle, TPageItem &pageItem);

private:
    bool InRange(int pageIndex) const { return pageIndex >= 0 && pageIndex < FFileNames.size(); }
    void ScanDataDirectory();
    void RenumberPages();
    QString NewPageFileName() const;
    void WritePageFile(const QString &fileName, const QByteArray &bytes);
    void Remember(const QString &fileName) const;
    bool ReadAndRemember(int pageIndex, TPageItem &pageItem) const;

    TRecycleManager *FRecycle;
    QString FDataDir;
    QStringList FFileNames;
    // How each page file looked when the store last read or wrote it.
    mutable QHash<QString, TFileStamp> FStamps;
};
