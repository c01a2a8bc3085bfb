#pragma once

#include "PageItem.h"
#include "config/SysUtils.h"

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
    // missing or unreadable; the item is then reset except for its index.
    static bool ReadPageFromFile(const QString &fileName, int pageIndex, TPageItem &pageItem);
    // The page files of a directory in page order, without writing anything.
    static QStringList ScanPageFiles(const QString &dataDir);
    // File name without directory and ".txt".
    static QString PageIdOf(const QString &fileName);

    int AddPage(const QString &pageTitle);
    void UpdatePage(int pageIndex, const QString &pageTitle, const QString &pageText, bool readOnly);
    void RemovePage(int pageIndex, bool removeToRecycle);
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

private:
    bool InRange(int pageIndex) const { return pageIndex >= 0 && pageIndex < FFileNames.size(); }
    void ScanDataDirectory();
    void RenumberPages();
    QString NewPageFileName() const;

    TRecycleManager *FRecycle;
    QString FDataDir;
    QStringList FFileNames;
};
