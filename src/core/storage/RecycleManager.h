#pragma once

#include "Clock.h"
#include "PageHistory.h"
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
    // Saves the index, merged with what others wrote into it meanwhile
    // (Refresh); an error is reported on stderr only.
    ~TRecycleManager();
    TRecycleManager(const TRecycleManager &) = delete;
    TRecycleManager &operator=(const TRecycleManager &) = delete;

    bool AddFromPageFile(const QString &sourceFileName, int originalIndex);
    // Keeps a page whose file is gone (removed by someone else) from the
    // text it last had: a new page file in the bin, recorded at the front.
    // Raises EOSError when the file or the index cannot be written.
    void AddPageText(const QString &pageId, const QString &title, const QString &text, bool readOnly,
                     int originalIndex);
    // Takes in what others changed in the bin while the program runs (a
    // sync engine keeps it in step with other machines): the entries of the
    // index file as it is now and of the engine's conflict copies of it are
    // merged with the ones known here, entries whose file is gone are
    // dropped and stray files adopted. The index is written only when that
    // changes its content; the conflict copies are removed once it is.
    // True when the items changed. Raises EOSError when the index cannot be
    // written.
    bool Refresh();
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
    // The index as its file holds it; entries without their file are left out.
    TRecycleItems ReadIndex(const QString &indexFile) const;
    QByteArray IndexBytes() const;
    // The engines' conflict copies of the index in the recycle directory.
    QStringList IndexConflictCopies() const;
    // Adds the entries of these index files that are not known here yet;
    // true when it added any.
    bool MergeIndexFiles(const QStringList &indexFiles);
    // Writes the index when its file does not hold these items already, then
    // removes the conflict copies that were merged.
    void SaveMerged(const QStringList &mergedCopies);
    bool ScanOrphanFiles();
    // Removes an item's file, and the page's history with it.
    bool DeleteItemFile(const TRecycleItem &item) const;
    // The pages' history beside the bin; a page's versions follow its file
    // when the file takes another name on its way into or out of the bin.
    TPageHistory History() const;
    void MoveHistory(const QString &fromId, const QString &toId) const;

    QString FAppDir;
    const TClock &FClock;
    TRecycleItems FItems;
};
