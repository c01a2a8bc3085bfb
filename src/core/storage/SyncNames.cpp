/*
 * Recognises engine transfer and lock files by fixed prefixes and suffixes, and conflict copies by
 * two regular expressions that also give back the original name. A conflict copy's adopted name is
 * a name-based UUID of that name. Each public method looks only at the base name, so a directory
 * part never changes a result.
 */
#include "SyncNames.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

namespace {

// "<base>.sync-conflict-YYYYMMDD-HHMMSS-<short device id><ext>"; the short
// device id is seven characters of the upper-case base32 id.
const QRegularExpression &SyncthingConflict()
{
    static const QRegularExpression re(
        QStringLiteral("^(.+)\\.sync-conflict-\\d{8}-\\d{6}-[A-Z2-7]{7}(\\.[^.]+)?$"));
    return re;
}

// "<base> (conflicted copy YYYY-MM-DD …)<ext>", also with an owner before the
// words ("(Anna's conflicted copy 2026-12-13)").
const QRegularExpression &ConflictedCopy()
{
    static const QRegularExpression re(
        QStringLiteral("^(.+) \\((?:[^()]+'s )?conflicted copy (?:[^()]* )?\\d{4}-\\d{2}-\\d{2}(?: [^()]*)?\\)(\\.[^.]+)?$"));
    return re;
}

QString BaseName(const QString &fileName)
{
    return QFileInfo(fileName).fileName();
}

// The name must be strictly longer than prefix plus suffix, so a bare ".part" or ".~lock." is no
// temp file. Only the suffix ignores case: "a.PART" matches, but ".SYNCTHING.x.tmp" does not.
bool HasPrefixAndSuffix(const QString &name, QLatin1String prefix, QLatin1String suffix)
{
    return name.size() > prefix.size() + suffix.size() && name.startsWith(prefix)
        && name.endsWith(suffix, Qt::CaseInsensitive);
}

} // namespace

bool TSyncNames::IsTempFile(const QString &fileName)
{
    const QString name = BaseName(fileName);
    const QLatin1String tmp(".tmp");
    const QLatin1String part(".part");
    // An empty prefix or suffix checks only the other end, and the length rule still asks for at
    // least one more character.
    return HasPrefixAndSuffix(name, QLatin1String(".syncthing."), tmp)
        || HasPrefixAndSuffix(name, QLatin1String("~syncthing~"), tmp)
        || HasPrefixAndSuffix(name, QLatin1String(""), part)
        || HasPrefixAndSuffix(name, QLatin1String(".~lock."), QLatin1String(""));
}

QStringList TSyncNames::WithoutTempFiles(const QStringList &fileNames)
{
    QStringList kept;
    for (const QString &name : fileNames)
        if (!IsTempFile(name))
            kept << name;
    return kept;
}

bool TSyncNames::IsConflictCopy(const QString &fileName)
{
    return !OriginalName(fileName).isEmpty();
}

QString TSyncNames::OriginalName(const QString &fileName)
{
    const QString name = BaseName(fileName);
    // The Syncthing form is tried first and the first match wins. Captures 1 and 2 are the base
    // and the optional extension, so a copy of "a.txt" gives back "a.txt"; with no extension,
    // capture 2 is empty.
    for (const QRegularExpression *re : {&SyncthingConflict(), &ConflictedCopy()}) {
        const QRegularExpressionMatch m = re->match(name);
        if (m.hasMatch())
            return m.captured(1) + m.captured(2);
    }
    return QString();
}

QString TSyncNames::AdoptedName(const QString &fileName)
{
    // A name-based UUID: the same copy name gives the same id everywhere.
    static const QUuid space(QStringLiteral("{6B0E5C1A-3F2D-4E8B-9A71-D25C0F4B8E93}"));
    return QUuid::createUuidV5(space, BaseName(fileName)).toString(QUuid::WithBraces).toUpper()
        + QStringLiteral(".txt");
}
