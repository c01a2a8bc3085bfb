#pragma once

#include <QString>
#include <QStringList>

// Names that file sync engines give their own files in a folder they keep in
// step: their temporary files while a transfer runs, and the copies they
// leave when two machines changed the same file.
class TSyncNames {
public:
    // A transfer or lock file of an engine (".syncthing.*.tmp",
    // "~syncthing~*.tmp", "*.part", ".~lock.*"): never a page.
    static bool IsTempFile(const QString &fileName);
    // The names that are not such files, in their order.
    static QStringList WithoutTempFiles(const QStringList &fileNames);
    // A conflict copy: "<base>.sync-conflict-<date>-<time>-<device><ext>" or
    // "<base> (conflicted copy <date>)<ext>".
    static bool IsConflictCopy(const QString &fileName);
    // The name the conflict copy was made from ("<base><ext>", without
    // directory); empty when the name is no conflict copy.
    static QString OriginalName(const QString &fileName);
    // The name a conflict copy's page takes once it is a page of its own:
    // a braced upper-case UUID made from the copy's name (without directory)
    // and ".txt". Every machine that finds the same copy picks the same name,
    // so that each of them adopting it still gives one page.
    static QString AdoptedName(const QString &fileName);
};
