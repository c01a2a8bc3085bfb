#pragma once

#include "PageItem.h"

#include <QStringList>

#include <functional>
#include <vector>

class TDataManager;

// What a start says about the last end's rescue: the pages that came back
// and where each was kept, and the pages whose unsaved text was not kept
// anywhere.
struct TRescueReport {
    // A page back in the store: its new title and the file it came from.
    struct TRestored {
        QString Title;
        QString FileName;
    };
    // A page whose text the last end could not keep: its title, and the
    // file it went to when that place was emptied since (empty when no
    // place took it at all).
    struct TLost {
        QString Title;
        QString FileName;
    };
    std::vector<TRestored> Restored;
    std::vector<TLost> Lost;
    // Why the pages after the restored ones stay rescued for the next
    // start; empty when all came back.
    QString Error;

    // The text shown to the user; empty when there is nothing to say.
    QString Message() const;
};

// Where the text of a page goes when it cannot be saved as the program ends
// (a full disk at log-out): a page file in another place that has room,
// which the next start turns back into a page, so that nothing the user
// wrote is lost. The places belong to one data directory; their folders are
// private to the user, and only what the user owns there is ever read.
//
// Beside the pages each place's folder holds a note of every page the end
// kept or could not keep. It is made at its full size at start, while there
// is room, and written in place at the end, so that even on a full disk the
// next start can say which text was lost.
class TPageRescue {
public:
    // bases: the places tried in order (DefaultBases when empty).
    explicit TPageRescue(const QString &dataDir, QStringList bases = {});

    // The user's state directory ($XDG_STATE_HOME, else ~/.local/state) and
    // cache directory, which outlast a log-out; /var/tmp and the temporary
    // directory, shared with other users and often on another file system
    // than the user's home; last $XDG_RUNTIME_DIR, which the desktop empties
    // when the user logs out.
    static QStringList DefaultBases();
    // The title a rescued page comes back with.
    static QString RestoredTitle(const QString &title);

    // Makes the folder in the first place that takes one and the note in
    // it, so that the end can tell what it could not keep even when no
    // place has room left. Failures are left for the end to meet.
    void Prepare() const;
    // Writes one page into the first place that takes it and returns the
    // file written; raises the last place's error when none does. Either way
    // the note records it. A page rescued again replaces its earlier rescue.
    QString Write(const QString &pageId, const QString &title, const QString &text, bool readOnly) const;
    // The rescued pages waiting in every place; FileName is the rescue file.
    // Folders and files another user owns, links and folders others may
    // enter are passed over and named in the log.
    TPageItems List() const;
    // Adds every rescued page at the end of the store, titled by
    // RestoredTitle, and removes its rescue file once the page is on disk. A
    // page that cannot be written yet stays rescued, with the pages after
    // it, for the next start (the report's Error says why); otherwise the
    // notes are read into the report and emptied.
    TRescueReport Restore(TDataManager &store) const;

private:
    struct TNoteEntry {
        QString FileName;
        QString Title;
    };

    // The user's state and cache directories.
    static QStringList UserBases();
    // The folder of this data directory inside a place.
    QString FolderIn(const QString &base) const;
    // Makes the place itself when it is one of the user's own directories.
    void MakeBase(const QString &base) const;
    void AddToNote(const QString &fileName, const QString &title) const;
    std::vector<TNoteEntry> ReadNotes() const;
    void ClearNotes() const;
    // Hands the note of each place's folder, opened with openFlags, to use
    // until use returns true; folders that are not the user's own are passed
    // over.
    void ForEachNote(int openFlags, const std::function<bool(int fd)> &use) const;

    QString FDataDir;
    QStringList FBases;
    // The places that may be made when missing.
    QStringList FOwnBases;
};
