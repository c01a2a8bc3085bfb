#pragma once

#include "Clock.h"
#include "PageItem.h"
#include "config/SysUtils.h"

#include <QString>

// Keeps deleted pages: their files move unchanged into "Data.recycle" beside
// the page directory, and "index.ini" there records title, deletion time and
// former position of each. Item 0 is the most recently recycled page.
//
// An index entry can never address a file outside the recycle directory:
// every access to an item's file goes through ResolveItemFile.
class TRecycleManager {
public:
    // Loads the index and adopts stray ".txt" files; index save errors are
    // reported on stderr and start-up goes on.
    explicit TRecycleManager(const QString &appDir = AppDir(), const TClock &clock = TClock::System());
    // Saves the index; an error is reported on stderr only.
    ~TRecycleManager();
    TRecycleManager(const TRecycleManager &) = delete;
    TRecycleManager &operator=(const TRecycleManager &) = delete;

    bool AddFromPageFile(const QString &sourceFileName, int originalIndex);
    bool Restore(int index, const QString &dataPath, QString &restoredFileName);
    bool RevertNewestItem(const QString &originalFileName, int originalIndex);
    bool Delete(int index);
    bool Clear();
    void GetItems(TRecycleItems &items) const { items = FItems; }
    bool GetItem(int index, TRecycleItem &item) const;
    QString GetItemFileName(int index) const;
    int Count() const { return static_cast<int>(FItems.size()); }

    QString GetRecycleDir() const;
    QString GetIndexFileName() const;
    // The page title of a page file: its second line.
    static QString ReadPageTitle(const QString &fileName);

private:
    bool InRange(int index) const { return index >= 0 && index < Count(); }
    bool ResolveItemFile(const QString &fileName, QString &fullPath) const;
    QString MakeRecycleFileName(const QString &sourceFileName) const;
    static QString MakeRestoreFileName(const QString &dataPath, const QString &recycledFileName);
    QString FormatTime(const QDateTime &time) const;
    void LoadIndex();
    void SaveIndex();
    bool ScanOrphanFiles();
    bool DeleteItemFile(const TRecycleItem &item) const;

    QString FAppDir;
    const TClock &FClock;
    TRecycleItems FItems;
};
