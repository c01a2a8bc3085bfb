/*
 * Keeps earlier page texts as files in one folder per page id, thins them by age and keeps their
 * total size under a cap. Keep drives the work: it lists the page's versions without sizes and
 * skips the write when the newest file already holds the same bytes. Otherwise it writes a
 * UTF-8-with-mark file under a free millisecond name, thins that listing plus the new entry, and
 * runs ApplySizeCap at most once per CapCheckIntervalMs, tracked in FLastCapCheck. Reading lists
 * file names parsed into UTC times, newest first, and accepts only files that start with the UTF-8
 * mark and decode exactly.
 */
#include "PageHistory.h"

#include "Exception.h"
#include "FileIO.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSysInfo>

#include <algorithm>

namespace {

const QString TimeFormat = QStringLiteral("yyyyMMdd'T'HHmmsszzz");
const QString VersionSuffix = QStringLiteral(".txt");
constexpr qint64 HourSecs = 60 * 60;
constexpr qint64 DaySecs = 24 * HourSecs;

// On equal times the file name decides, descending, so two machines' versions of one millisecond
// keep a fixed order: "…Z-b.txt" sorts before "…Z-a.txt".
bool NewestFirst(const TPageVersion &a, const TPageVersion &b)
{
    if (a.Time != b.Time)
        return a.Time > b.Time;
    return a.FileName > b.FileName;
}

void Warn(const QString &text)
{
    qWarning().noquote() << QStringLiteral("Jotterly history: ") + text;
}

} // namespace

// Upper-case letters fold to lower case and every other character drops, so "Host-01" gives
// "host01". An empty result becomes "local", and at most 32 characters stay, the tag length
// ParseVersionFileName accepts.
TPageHistory::TPageHistory(const QString &historyDir, const TClock &clock, const QString &machine)
    : FDir(QDir::cleanPath(historyDir)), FClock(clock)
{
    // Only letters and digits go into file names.
    for (const QChar c : machine)
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            FMachine += c;
        else if (c >= u'A' && c <= u'Z')
            FMachine += c.toLower();
    if (FMachine.isEmpty())
        FMachine = QStringLiteral("local");
    FMachine.truncate(32);
}

// cleanPath drops a trailing slash, so "/home/u/Data/" gives "/home/u/Data.history", a sibling of
// the folder and not a child of it.
QString TPageHistory::HistoryDirOf(const QString &dataDir)
{
    QString dir = QDir::cleanPath(dataDir);
    return dir + QStringLiteral(".history");
}

QString TPageHistory::MachineTag()
{
    // The machine id is the same for every user and every start of this
    // machine and differs between machines; the host name stands in for it
    // where there is none. Hashed, so that it says nothing about either.
    QByteArray id = QSysInfo::machineUniqueId();
    if (id.isEmpty())
        id = QSysInfo::machineHostName().toUtf8();
    // The first 12 lower-case hex digits of the SHA-1, so the tag passes the constructor's
    // letter-and-digit filter unchanged.
    return QString::fromLatin1(QCryptographicHash::hash(id, QCryptographicHash::Sha1).toHex().left(12));
}

void TPageHistory::SetDaysToKeep(int days)
{
    // 0 becomes 1 and anything above 36500 becomes 36500, so keepSecs in KeptByAge stays positive.
    FDaysToKeep = std::clamp(days, 1, 36500);
}

QString TPageHistory::VersionFileName(const QDateTime &utc, const QString &machine)
{
    // The fixed-width digits make names sort as strings in time order, and toUTC makes the name
    // independent of the caller's zone.
    return utc.toUTC().toString(TimeFormat) + QStringLiteral("Z-") + machine + VersionSuffix;
}

bool TPageHistory::ParseVersionFileName(const QString &name, QDateTime &utc, QString *machine)
{
    // "yyyyMMddTHHmmsszzzZ-<tag>.txt", read by hand: a history of a thousand
    // versions is listed at every version kept.
    constexpr int TimeLength = 18;  // "yyyyMMddTHHmmsszzz"
    // The shortest name is 18 time characters, "Z-", one tag character and ".txt": 25 characters.
    if (name.size() < TimeLength + 2 + 1 + VersionSuffix.size() || !name.endsWith(VersionSuffix)
        || name.at(8) != u'T' || name.at(TimeLength) != u'Z' || name.at(TimeLength + 1) != u'-')
        return false;
    // 17 digits: the 18 time characters without the 'T' at index 8.
    int digits[17];
    int n = 0;
    for (int i = 0; i < TimeLength; ++i) {
        if (i == 8)
            continue;
        const QChar c = name.at(i);
        if (c < u'0' || c > u'9')
            return false;
        // Digit layout: 0–3 year, 4–5 month, 6–7 day, 8–9 hour, 10–11 minute, 12–13 second, 14–16
        // milliseconds.
        digits[n++] = c.unicode() - u'0';
    }
    const qsizetype tagEnd = name.size() - VersionSuffix.size();
    const qsizetype tagLength = tagEnd - (TimeLength + 2);
    if (tagLength < 1 || tagLength > 32)
        return false;
    for (qsizetype i = TimeLength + 2; i < tagEnd; ++i) {
        const QChar c = name.at(i);
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    const auto number = [&digits](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i)
            value = value * 10 + digits[i];
        return value;
    };
    const QDate date(number(0, 4), number(4, 2), number(6, 2));
    const int hour = number(8, 2), minute = number(10, 2), second = number(12, 2);
    // isValid rejects dates such as month 13 or 30 February; three digits always give milliseconds
    // 0–999.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return false;
    utc = QDateTime(date, QTime(hour, minute, second, number(14, 3)), Qt::UTC);
    if (machine)
        *machine = name.mid(TimeLength + 2, tagLength);
    return true;
}

bool TPageHistory::ValidPageId(const QString &pageId)
{
    // Page ids are page file names without ".txt": a name, never a path.
    return !pageId.isEmpty() && pageId != QLatin1String(".") && pageId != QLatin1String("..")
           && !pageId.contains(u'/') && !pageId.contains(QChar(0));
}

QString TPageHistory::PageDir(const QString &pageId) const
{
    return FDir + QLatin1Char('/') + pageId;
}

TPageVersions TPageHistory::Versions(const QString &pageId) const
{
    return List(pageId, true);
}

TPageVersions TPageHistory::List(const QString &pageId, bool sizes) const
{
    TPageVersions versions;
    if (!ValidPageId(pageId))
        return versions;
    const QDir dir(PageDir(pageId));
    if (!dir.exists())
        return versions;
    // Without sizes only the directory is read, no file looked at.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::NoSort);
    versions.reserve(names.size());
    for (const QString &name : names) {
        TPageVersion version;
        // Names that are no version names, such as a leftover ".tmp", are skipped and never
        // removed by thinning.
        if (!ParseVersionFileName(name, version.Time))
            continue;
        version.FileName = name;
        if (sizes)
            version.Size = QFileInfo(dir.filePath(name)).size();
        versions.append(version);
    }
    std::sort(versions.begin(), versions.end(), NewestFirst);
    return versions;
}

bool TPageHistory::ReadVersion(const QString &pageId, const TPageVersion &version, QString &text) const
{
    text.clear();
    const QString fileName = PageDir(pageId) + QLatin1Char('/') + version.FileName;
    QByteArray bytes;
    QString error;
    // The id is checked before any read, so an invalid id is warned about with an empty reason.
    if (!ValidPageId(pageId) || !ReadFileBytes(fileName, bytes, &error)) {
        Warn(QStringLiteral("cannot read %1: %2").arg(fileName, error));
        return false;
    }
    // Written with a UTF-8 mark, always: anything else is no version of
    // ours, or one damaged since.
    if (!bytes.startsWith("\xEF\xBB\xBF") || !DecodeTextExact(bytes, text)) {
        text.clear();
        Warn(QStringLiteral("skipped %1: not a text this program wrote").arg(fileName));
        return false;
    }
    return true;
}

void TPageHistory::ReadableVersions(const QString &pageId, TPageVersions &versions, QStringList &texts) const
{
    versions.clear();
    texts.clear();
    const TPageVersions all = Versions(pageId);
    versions.reserve(all.size());
    texts.reserve(all.size());
    for (const TPageVersion &version : all) {
        QString text;
        if (!ReadVersion(pageId, version, text))
            continue;
        versions.append(version);
        texts.append(text);
    }
}

bool TPageHistory::Keep(const QString &pageId, const QString &text)
{
    if (!ValidPageId(pageId))
        return false;
    const QString dir = PageDir(pageId);
    const QByteArray bytes = EncodeUtf8WithBom(text);
    // The listing is newest first, so first() is the newest version.
    const TPageVersions versions = List(pageId, false);
    // The newest version holds this text already: nothing new to keep.
    // The size tells most differences without reading the file.
    if (!versions.isEmpty()) {
        const QString newest = dir + QLatin1Char('/') + versions.first().FileName;
        QByteArray held;
        // A size that differs proves the text changed without reading the file; only an equal size
        // costs a read and a byte comparison.
        if (QFileInfo(newest).size() == bytes.size() && ReadFileBytes(newest, held) && held == bytes)
            return false;
    }
    ForceDirectories(dir);
    // A killed write leaves its ".tmp" behind; the version itself is whole
    // or absent.
    RemoveLeftOverTempFiles(dir, {VersionSuffix});
    const QDateTime now = FClock.Now().toUTC();
    QDateTime stamp = now;
    // Two versions within one millisecond on this machine: the later one
    // takes the next free millisecond, so that the names keep their order.
    QString fileName = dir + QLatin1Char('/') + VersionFileName(stamp, FMachine);
    // Each taken millisecond moves the stamp one on, so three versions in one millisecond end as
    // …000, …001 and …002.
    while (QFileInfo::exists(fileName)) {
        stamp = stamp.addMSecs(1);
        fileName = dir + QLatin1Char('/') + VersionFileName(stamp, FMachine);
    }
    // When this throws, no thinning or size capping runs.
    WriteFileReplacing(fileName, bytes);
    // The listing just made, with the new version, is what is thinned.
    TPageVersions listed = versions;
    // The new entry carries stamp, which can lie a few milliseconds past now; the folder is not
    // listed again.
    listed.append({QFileInfo(fileName).fileName(), stamp, bytes.size()});
    std::sort(listed.begin(), listed.end(), NewestFirst);
    ThinListed(pageId, listed);
    const qint64 nowMs = now.toMSecsSinceEpoch();
    // The cap runs on the first Keep of this object, after an hour, or when the clock went back
    // before the last check.
    if (!FCapChecked || nowMs - FLastCapCheck >= CapCheckIntervalMs || nowMs < FLastCapCheck) {
        FCapChecked = true;
        FLastCapCheck = nowMs;
        ApplySizeCap();
    }
    return true;
}

// Relies on the newest-first order: within each hour or day the first version met is kept. With 90
// days, keepSecs is 7,776,000 and hourlySecs 604,800. Versions 3 days old at 10:40 and 10:15 of
// one hour keep 10:40 and drop 10:15; one 100 days old is dropped. With daysToKeep 1 both limits
// are 86,400, so only the last day survives.
QVector<bool> TPageHistory::KeptByAge(const TPageVersions &versions, const QDateTime &now, int daysToKeep)
{
    QVector<bool> kept(versions.size(), false);
    const qint64 nowSecs = now.toSecsSinceEpoch();
    const qint64 keepSecs = qint64(daysToKeep) * DaySecs;
    const qint64 hourlySecs = std::min<qint64>(7 * DaySecs, keepSecs);
    // The newest version of each hour (then each day) stands for it.
    QSet<qint64> hoursSeen;
    QSet<qint64> daysSeen;
    for (int i = 0; i < versions.size(); ++i) {
        const qint64 secs = versions.at(i).Time.toSecsSinceEpoch();
        const qint64 age = nowSecs - secs;
        // A negative age, a version stamped in the future, falls here too.
        if (age < DaySecs) {
            // Also a version from a machine whose clock runs ahead.
            kept[i] = true;
        } else if (age < hourlySecs) {
            // Hours and days count from the epoch, so they are UTC hours and days.
            const qint64 hour = secs / HourSecs;
            kept[i] = !hoursSeen.contains(hour);
            hoursSeen.insert(hour);
        } else if (age < keepSecs) {
            const qint64 day = secs / DaySecs;
            kept[i] = !daysSeen.contains(day);
            daysSeen.insert(day);
        }
    }
    return kept;
}

void TPageHistory::Thin(const QString &pageId)
{
    ThinListed(pageId, List(pageId, false));
}

void TPageHistory::ThinListed(const QString &pageId, const TPageVersions &versions)
{
    // The time is read again here, a moment after the one Keep stamped with.
    const QVector<bool> kept = KeptByAge(versions, FClock.Now().toUTC(), FDaysToKeep);
    const QString dir = PageDir(pageId);
    for (int i = 0; i < versions.size(); ++i)
        if (!kept.at(i) && !QFile::remove(dir + QLatin1Char('/') + versions.at(i).FileName))
            Warn(QStringLiteral("cannot remove %1/%2").arg(dir, versions.at(i).FileName));
}

// Sums every page folder's versions with their sizes. Above FSizeCap, it removes files oldest
// first, ties by path, until the total fits. With a 200 MiB cap and 201 MiB kept, it frees at
// least 1 MiB. A file that cannot be removed is warned about and its size still counts.
void TPageHistory::ApplySizeCap()
{
    struct TEntry {
        QString Path;
        QDateTime Time;
        qint64 Size;
    };
    std::vector<TEntry> entries;
    qint64 total = 0;
    const QDir root(FDir);
    for (const QString &pageId : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        for (const TPageVersion &version : Versions(pageId)) {
            entries.push_back({PageDir(pageId) + QLatin1Char('/') + version.FileName, version.Time, version.Size});
            total += version.Size;
        }
    }
    if (total <= FSizeCap)
        return;
    std::sort(entries.begin(), entries.end(), [](const TEntry &a, const TEntry &b) {
        return a.Time != b.Time ? a.Time < b.Time : a.Path < b.Path;
    });
    for (const TEntry &entry : entries) {
        if (total <= FSizeCap)
            break;
        if (QFile::remove(entry.Path))
            total -= entry.Size;
        else
            Warn(QStringLiteral("cannot remove %1").arg(entry.Path));
    }
}

void TPageHistory::RemovePage(const QString &pageId)
{
    if (!ValidPageId(pageId))
        return;
    QDir dir(PageDir(pageId));
    if (dir.exists() && !dir.removeRecursively())
        Warn(QStringLiteral("cannot remove %1").arg(dir.path()));
}

void TPageHistory::MovePage(const QString &fromId, const QString &toId)
{
    // An id moved onto itself does nothing.
    if (!ValidPageId(fromId) || !ValidPageId(toId) || fromId == toId)
        return;
    const QString from = PageDir(fromId);
    const QString to = PageDir(toId);
    if (!QFileInfo(from).isDir())
        return;
    // An existing target is never merged or overwritten; the versions stay under the old id with a
    // warning.
    if (QFileInfo::exists(to) || !RenameFile(from, to))
        Warn(QStringLiteral("cannot move %1 to %2").arg(from, to));
}
