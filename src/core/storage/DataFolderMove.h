#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Moves the pages and the recycle bin ("Data" and "Data.recycle") from one
// data folder to another. Every file is first written whole into the new
// place, each by the program's safe write (a ".tmp" file, flushed, renamed,
// the directory flushed); the old files are removed only once all of them
// have arrived. A failure before that takes back what was written into the
// new place and leaves the old folder as it was, so the pages are always
// complete in exactly one of the two.
class TDataFolderMove {
public:
    // The folders that hold "Data" and "Data.recycle".
    TDataFolderMove(const QString &fromRoot, const QString &toRoot);

    // The folder holds pages of the program: a page file in "Data" or any
    // file in "Data.recycle".
    static bool HoldsPages(const QString &root);

    // What moves, relative to the roots ("Data/<id>.txt",
    // "Data.recycle/index.ini"): the visible regular files of the two
    // folders. The data lock, ".tmp" files, hidden files and subfolders are
    // not the program's pages and stay.
    QStringList Files() const;

    // The new place holds pages or a bin file other than copies, byte for
    // byte, of files that move (which a move cut off by a crash leaves).
    bool NewPlaceHoldsOthers() const;

    // Moves every file. Raises EOSError, with nothing moved and the new
    // place as it was, when a file cannot be read or written, when another
    // file of the same name is in the new place already (an equal copy is
    // written again), or when the old folders would not let their files be
    // removed afterwards. arrived, when given, runs once every file is in
    // the new place and before an old one is removed: the moment to record
    // that the pages now live there; an exception from it takes the move
    // back. Returns the old files that could still not be removed afterwards
    // (copies of what is now in the new place).
    QStringList Run(const std::function<void()> &arrived = {}) const;

private:
    QString FFromRoot;
    QString FToRoot;
};
