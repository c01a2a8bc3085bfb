#pragma once

#include "PageItem.h"

#include <QStringList>

class TDataManager;

// Where the text of a page goes when it cannot be saved as the program ends
// (a full disk at log-out): a page file on another file system that has
// room, which the next start turns back into a page, so that nothing the
// user wrote is lost. The places belong to one data directory; their
// folders are private to the user.
class TPageRescue {
public:
    // bases: the places tried in order (DefaultBases when empty).
    explicit TPageRescue(const QString &dataDir, QStringList bases = {});

    // $XDG_RUNTIME_DIR when it is set, then the temporary directory.
    static QStringList DefaultBases();
    // The title a rescued page comes back with.
    static QString RestoredTitle(const QString &title);

    // Writes one page into the first place that takes it and returns the
    // file written; raises the last place's error when none does. A page
    // rescued again replaces its earlier rescue.
    QString Write(const QString &pageId, const QString &title, const QString &text, bool readOnly) const;
    // The rescued pages waiting in every place; FileName is the rescue file.
    TPageItems List() const;
    // Adds every rescued page at the end of the store, titled by
    // RestoredTitle, and removes its rescue file once the page is on disk.
    // Returns how many came back; a page that cannot be written yet raises
    // and stays rescued, with the pages after it, for the next start.
    int Restore(TDataManager &store) const;

private:
    // The folder of this data directory inside a place.
    QString FolderIn(const QString &base) const;

    QString FDataDir;
    QStringList FBases;
};
