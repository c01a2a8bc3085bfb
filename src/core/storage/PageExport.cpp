/*
 * Turns page titles into file names and writes pages to files the user picks. SanitizeFileName
 * shapes a stem and UniqueExportPath takes the first free numbered name for it. TPageExporter
 * creates each file exclusively and records the case-folded names it used, so a later page with
 * the same title gets the next number. SaveTextToFile instead replaces one chosen file as a whole
 * through QSaveFile.
 */
#include "PageExport.h"

#include "Exception.h"
#include "FileIO.h"
#include "config/SysUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const UnnamedPageStem = QT_TRANSLATE_NOOP("Pages", "未命名页面");
constexpr int MaxStemChars = 180;
// A name may take 255 bytes; the stem leaves room for a "_" in front and a
// number and ".txt" behind it.
constexpr int MaxStemBytes = 255 - 1 - int(sizeof("(2147483647).txt") - 1);

bool isTrimmedAway(QChar c)
{
    // Every C0 control and the space count; other blanks, such as U+00A0, stay.
    return c.unicode() <= 32;
}

bool isForbidden(QChar c)
{
    return c.unicode() < 32 || QStringLiteral("<>:\"/\\|?*").contains(c);
}

bool isReservedDeviceName(const QString &stem)
{
    static const QSet<QString> reserved = [] {
        QSet<QString> names{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL")};
        for (int i = 1; i <= 9; ++i) {
            names.insert(QStringLiteral("COM%1").arg(i));
            names.insert(QStringLiteral("LPT%1").arg(i));
        }
        return names;
    }();
    const QString upper = stem.toUpper();
    const qsizetype dot = upper.indexOf(QLatin1Char('.'));
    // The comparison uses the upper-cased part before the first dot: "Con.txt" matches CON, while
    // "CONSOLE" and "COM10" do not.
    return reserved.contains(dot >= 0 ? upper.left(dot) : upper);
}

// Cuts the name to at most maxChars UTF-16 units and maxBytes bytes of its
// file-system form, always between whole characters.
QString cutName(const QString &name, int maxChars, int maxBytes)
{
    int bytes = 0;
    qsizetype end = 0;
    while (end < name.size()) {
        // Two units are taken only for a well-formed pair; a lone surrogate counts as one. With
        // maxChars 2, "a😀b" stops after "a", since taking the pair would make 3 units.
        const qsizetype width = name.at(end).isHighSurrogate() && end + 1 < name.size()
                                        && name.at(end + 1).isLowSurrogate() ? 2 : 1;
        const int charBytes = static_cast<int>(QFile::encodeName(name.mid(end, width)).size());
        if (end + width > maxChars || bytes + charBytes > maxBytes)
            break;
        bytes += charBytes;
        end += width;
    }
    return name.left(end);
}

bool entryExists(const QString &path)
{
    struct stat st;
    // lstat sees a symbolic link itself, so even one leading nowhere counts as taken.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

QString SanitizeFileName(const QString &title)
{
    qsizetype first = 0;
    qsizetype last = title.size();
    while (first < last && isTrimmedAway(title.at(first)))
        ++first;
    while (last > first && isTrimmedAway(title.at(last - 1)))
        --last;
    QString name = title.mid(first, last - first);
    for (QChar &c : name)
        if (isForbidden(c))
            c = QLatin1Char('_');
    // MaxStemBytes is 255 − 1 − 16 = 238, so such a stem plus a leading "_" and "(2147483647).txt"
    // still fits in 255 bytes.
    name = cutName(name, MaxStemChars, MaxStemBytes);
    // Cutting can leave a blank or a dot at the end, so these are removed after the cut.
    while (!name.isEmpty() && (name.endsWith(QLatin1Char(' ')) || name.endsWith(QLatin1Char('.'))))
        name.chop(1);
    if (name.isEmpty())
        return QCoreApplication::translate("Pages", UnnamedPageStem);
    // This check runs last, on the final stem: "nul.txt " is trimmed to "nul.txt", whose part
    // before the dot is NUL, and becomes "_nul.txt".
    if (isReservedDeviceName(name))
        name.prepend(QLatin1Char('_'));
    return name;
}

QString UniqueExportPath(const QString &dir, const QString &stem, const QSet<QString> &usedNames)
{
    // The directory is taken as it is: on this system blanks at either end
    // belong to its name.
    const QString base = IncludeTrailingSeparator(dir);
    for (int n = 1;; ++n) {
        // Stem "Notes" tries "Notes.txt", then "Notes(2).txt", "Notes(3).txt" and so on; the loop
        // ends only on a free name.
        const QString name = n == 1 ? stem + QStringLiteral(".txt") : QStringLiteral("%1(%2).txt").arg(stem).arg(n);
        // usedNames holds case-folded names, so "notes.txt" used earlier in this run also blocks
        // "Notes.txt".
        if (!usedNames.contains(name.toCaseFolded()) && !entryExists(base + name))
            return base + name;
    }
}

bool IsDirectoryEmpty(const QString &dir)
{
    DIR *d = ::opendir(QFile::encodeName(dir).constData());
    if (!d)
        return false;
    bool empty = true;
    // readdir lists "." and ".." too; the first other entry ends the scan.
    while (const dirent *entry = ::readdir(d)) {
        const char *name = entry->d_name;
        if (qstrcmp(name, ".") != 0 && qstrcmp(name, "..") != 0) {
            empty = false;
            break;
        }
    }
    ::closedir(d);
    return empty;
}

void SaveTextToFile(const QString &fileName, const QString &text)
{
    QString lines;
    lines.reserve(text.size() + 2);
    // Every line that SplitTextLines gives, the last one included, gets its own CR LF.
    for (const QString &line : SplitTextLines(text)) {
        lines += line;
        lines += QStringLiteral("\r\n");
    }
    const QByteArray bytes = EncodeUtf16LEWithBom(lines);

    QSaveFile file(fileName);
    const auto fail = [&] {
        return EOSError(QStringLiteral("%1 (%2)").arg(file.errorString(), fileName));
    };
    if (!file.open(QIODevice::WriteOnly))
        throw fail();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        throw fail();
    }
    if (!file.commit())
        throw fail();
    // commit renames within that directory; syncing the directory keeps the rename across a crash.
    SyncDirectory(QFileInfo(fileName).absolutePath());
}

TPageExporter::TPageExporter(QString dir)
    : FDir(std::move(dir))
{
}

QString TPageExporter::ExportPage(const QString &title, const QString &text)
{
    const QString stem = SanitizeFileName(title);
    const QByteArray bytes = EncodeUtf8WithBom(text);
    // A name that turns up between the check and the creation is skipped
    // like any other taken name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = UniqueExportPath(FDir, stem, FUsedNames);
        // With O_EXCL, creation fails with EEXIST if the name appeared after UniqueExportPath
        // looked, so no existing file or link is written through; the umask narrows the 0666 mode.
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            // The next pass sees the new entry through lstat and moves on to the following number;
            // after 100 attempts, EEXIST is raised naming the directory.
            if (errno == EEXIST)
                continue;
            throw EOSError::FromErrno(errno, path);
        }
        bool open = true;
        try {
            WriteAllBytes(fd, bytes, path);
            // The flag is cleared before close, so a failing close is not followed by a second
            // close of the same descriptor.
            open = false;
            if (::close(fd) != 0)
                throw EOSError::FromErrno(errno, path);
        } catch (...) {
            // The file is this run's own: a half-written one goes.
            if (open)
                ::close(fd);
            ::unlink(QFile::encodeName(path).constData());
            throw;
        }
        // The name is recorded case-folded, so later pages of this run skip it even if the file
        // leaves the disk.
        FUsedNames.insert(QFileInfo(path).fileName().toCaseFolded());
        ++FCount;
        return path;
    }
    throw EOSError::FromErrno(EEXIST, FDir);
}

void TPageExporter::Finish()
{
    // syncfs flushes the whole file system that holds the directory; its result is not checked,
    // and a directory that cannot be opened is skipped, so Finish never raises.
    const int fd = ::open(QFile::encodeName(FDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}
