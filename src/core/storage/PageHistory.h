#pragma once

#include "Clock.h"

#include <QDateTime>
#include <QString>
#include <QVector>

// One kept version of a page, as its file name and size tell it.
struct TPageVersion {
    QString FileName;   // bare name inside the page's history folder
    QDateTime Time;     // when it was kept, UTC
    qint64 Size = 0;    // bytes of the file
};
using TPageVersions = QVector<TPageVersion>;

// The earlier texts of the pages: "Data.history" beside the page directory
// holds one folder per page id and one file per kept version, named
// "yyyyMMddTHHmmsszzzZ-<machine>.txt" by the UTC time it was kept and a tag
// of the machine that kept it, so that two machines sharing a synced folder
// never write the same name. A version file is the text in UTF-8 with a
// byte-order mark, written whole (temporary file, flush, rename) as every
// page file is.
//
// Old versions thin out as they age: every version of the last day, the
// newest of each hour for a week, the newest of each day up to DaysToKeep,
// then none. All pages' versions together stay within SizeCap bytes, the
// oldest going first. Nothing is read until a version is kept or asked for.
class TPageHistory {
public:
    static constexpr int DefaultDaysToKeep = 90;
    static constexpr qint64 DefaultSizeCap = 200LL * 1024 * 1024;
    // How often, at most, Keep looks at the size of all pages' versions.
    static constexpr qint64 CapCheckIntervalMs = 60LL * 60 * 1000;

    explicit TPageHistory(const QString &historyDir, const TClock &clock = TClock::System(),
                          const QString &machine = MachineTag());

    // "Data.history" beside the page directory dataDir ("…/Data").
    static QString HistoryDirOf(const QString &dataDir);
    // A short tag of this machine (from its machine id, else its host name)
    // made of lower-case letters and digits.
    static QString MachineTag();

    const QString &Dir() const { return FDir; }
    int DaysToKeep() const { return FDaysToKeep; }
    void SetDaysToKeep(int days);
    qint64 SizeCap() const { return FSizeCap; }
    void SetSizeCap(qint64 bytes) { FSizeCap = bytes; }

    // Keeps text as the page's newest version, unless the newest version
    // holds it already; then thins the page's versions (and now and then
    // keeps all pages within the size cap). True when a version was
    // written. Raises EOSError when it cannot be written; the page itself is
    // never touched.
    bool Keep(const QString &pageId, const QString &text);
    // The page's versions, newest first (none for an unknown page).
    TPageVersions Versions(const QString &pageId) const;
    // A version's text; false, with the reason on stderr, when its file
    // cannot be read or does not hold a text of this store.
    bool ReadVersion(const QString &pageId, const TPageVersion &version, QString &text) const;
    // The versions whose text can be read, newest first, with their texts;
    // the others are skipped (and named on stderr).
    void ReadableVersions(const QString &pageId, TPageVersions &versions, QStringList &texts) const;

    // Removes the versions the age rules no longer keep.
    void Thin(const QString &pageId);
    // Removes the oldest versions of all pages until they fit in the cap.
    void ApplySizeCap();
    // Removes every version of a page (deleted for good).
    void RemovePage(const QString &pageId);
    // Moves a page's versions to another id (the page's file was renamed).
    void MovePage(const QString &fromId, const QString &toId);

    // The version file name for a time and machine tag.
    static QString VersionFileName(const QDateTime &utc, const QString &machine);
    // Parses a version file name; false for any other name.
    static bool ParseVersionFileName(const QString &name, QDateTime &utc, QString *machine = nullptr);
    // Which of the versions (newest first) the age rules keep at now, for
    // daysToKeep days.
    static QVector<bool> KeptByAge(const TPageVersions &versions, const QDateTime &now, int daysToKeep);

private:
    QString PageDir(const QString &pageId) const;
    // The page's versions, newest first; sizes only when asked for.
    TPageVersions List(const QString &pageId, bool sizes) const;
    // Thin for the page's versions as just listed, newest first.
    void ThinListed(const QString &pageId, const TPageVersions &versions);
    static bool ValidPageId(const QString &pageId);

    QString FDir;
    const TClock &FClock;
    QString FMachine;
    int FDaysToKeep = DefaultDaysToKeep;
    qint64 FSizeCap = DefaultSizeCap;
    qint64 FLastCapCheck = 0;
    bool FCapChecked = false;
};
