#pragma once

#include <QString>

struct stat;

// How a file looked at one moment: which file it was and when and how it
// was last written. Two stamps of a path differ when anything wrote, replaced,
// removed or re-permitted the file in between.
struct TFileStamp {
    bool Exists = false;
    quint64 Device = 0;
    quint64 Inode = 0;
    qint64 Size = 0;
    qint64 ModifiedNs = 0;
    qint64 ChangedNs = 0;  // also moves on a change of permissions

    static TFileStamp Of(const QString &fileName);
    // The stamp of what stat or fstat returned.
    static TFileStamp FromStat(const struct stat &st);

    bool operator==(const TFileStamp &other) const
    {
        return Exists == other.Exists && Device == other.Device && Inode == other.Inode && Size == other.Size
            && ModifiedNs == other.ModifiedNs && ChangedNs == other.ChangedNs;
    }
    bool operator!=(const TFileStamp &other) const { return !(*this == other); }
};
