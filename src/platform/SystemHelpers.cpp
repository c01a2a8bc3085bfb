/*
 * Manages a freedesktop autostart entry and opens URLs, mail addresses and files through the
 * desktop. SetRunOnStartup writes the entry with the program path quoted for Exec and every value
 * escaped. ReadAutostartEntry parses the entry back, undoing both steps to find the program and
 * whether it is enabled. URLs and local files go through one opener that SetUrlOpener can replace;
 * while none is set, QDesktopServices opens them.
 */
#include "SystemHelpers.h"

#include "Exception.h"
#include "storage/FileIO.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <unistd.h>

namespace {

// A function-local static holds the replacement opener; while it is empty, the desktop's own
// handler is used.
TUrlOpener &urlOpener()
{
    static TUrlOpener opener;
    return opener;
}

bool openWithDesktop(const QUrl &url)
{
    return urlOpener() ? urlOpener()(url) : QDesktopServices::openUrl(url);
}

// Quoting of one Exec argument for a desktop entry: double quotes, with the
// reserved characters escaped, so no character of the path can change the
// command. "%" starts a field code there and is doubled.
QString quoteExecArgument(const QString &arg)
{
    // Example: the path /opt/a$b%c becomes "/opt/a\$b%%c", quotes included.
    QString out = QStringLiteral("\"");
    for (const QChar c : arg) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            out += QLatin1Char('%');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

// A desktop entry value holds no line breaks and escapes its backslashes.
QString escapeEntryValue(const QString &value)
{
    // In SetRunOnStartup, quoting comes first and this escaping second, so a backslash added by
    // quoteExecArgument is itself doubled in the file.
    QString out;
    for (const QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

// Only the first absolute directory of XDG_CONFIG_DIRS counts; relative or empty entries are
// skipped, and with none left, /etc/xdg is used.
QString systemConfigDir()
{
    const QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    for (const QString &dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir))
            return dir;
    return QStringLiteral("/etc/xdg");
}

// A relative or empty XDG_CONFIG_HOME is ignored in favour of .config in the home directory.
QString userConfigDir()
{
    const QString dir = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (QDir::isAbsolutePath(dir))
        return dir;
    return QDir::homePath() + QStringLiteral("/.config");
}

// The entry's file name: the value name in lower case, with nothing that
// could leave the autostart directory.
QString entryFileName(const QString &valueName)
{
    // Example: "My/App" becomes my_app.desktop; an empty name, "." or ".." falls back to
    // jotterly.desktop.
    QString name = valueName.isEmpty() ? QCoreApplication::applicationName() : valueName;
    name = name.toLower();
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("jotterly");
    return name + QStringLiteral(".desktop");
}

// The reverse of escapeEntryValue, with the other escapes an entry may use.
QString unescapeEntryValue(const QString &value)
{
    QString out;
    // A lone backslash at the end is kept as it is; any other escaped character not listed stands
    // for itself, so a doubled backslash gives one.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (next == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (next == QLatin1Char('s'))
            out += QLatin1Char(' ');
        else
            out += next;
    }
    return out;
}

// The first word of a desktop entry's Exec value: the program, with the
// quoting of quoteExecArgument undone.
QString execProgram(const QString &exec)
{
    // Example: the Exec value "/opt/a\\$b" -p first loses the entry escaping, leaving "/opt/a\$b"
    // -p, and the quote loop then yields /opt/a$b. Text without a leading quote ends at its first
    // space.
    const QString text = unescapeEntryValue(exec).trimmed();
    if (!text.startsWith(QLatin1Char('"')))
        return text.section(QLatin1Char(' '), 0, 0);
    QString out;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"'))
            break;
        if (c == QLatin1Char('\\') && i + 1 < text.size())
            out += text.at(++i);
        else if (c == QLatin1Char('%') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('%'))
            out += text.at(++i);
        else
            out += c;
    }
    return out;
}

} // namespace

bool TAutostartEntry::ProgramExists() const
{
    const QFileInfo info(Program);
    return !Program.isEmpty() && info.isFile() && info.isExecutable();
}

bool TAutostartEntry::RunsThisProgram() const
{
    if (!ProgramExists())
        return false;
    // Canonical paths resolve symbolic links on both sides, so a link to this executable still
    // matches it.
    return QFileInfo(Program).canonicalFilePath()
           == QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
}

TAutostartEntry ReadAutostartEntry(bool currentUser, const QString &valueName)
{
    TAutostartEntry entry;
    QFile file(AutostartEntryPath(currentUser, valueName));
    // A file that cannot be opened returns the entry before Present or Enabled are set.
    if (!file.open(QIODevice::ReadOnly))
        return entry;
    // A file that opens counts as present and enabled until a Hidden=true or
    // X-GNOME-Autostart-enabled=false line in the main group says otherwise.
    entry.Present = true;
    entry.Enabled = true;
    bool inMainGroup = false;
    const QString text = QString::fromUtf8(file.readAll());
    for (const QString &rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        // Keys count only inside [Desktop Entry]; any other group header stops the reading of keys
        // until that header appears again.
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines without '=', or starting with it, are skipped; when Exec appears more than once,
        // the last one wins.
        if (!inMainGroup || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("Hidden") && value == QLatin1String("true"))
            entry.Enabled = false;
        else if (key == QLatin1String("X-GNOME-Autostart-enabled") && value == QLatin1String("false"))
            entry.Enabled = false;
        else if (key == QLatin1String("Exec"))
            entry.Program = execProgram(value);
    }
    // A bare name is looked up as the desktop would, along PATH.
    if (!entry.Program.isEmpty() && !QDir::isAbsolutePath(entry.Program)) {
        const QString found = QStandardPaths::findExecutable(entry.Program);
        if (!found.isEmpty())
            entry.Program = found;
    }
    return entry;
}

QString AutostartEntryPath(bool currentUser, const QString &valueName)
{
    const QString base = currentUser ? userConfigDir() : systemConfigDir();
    return base + QStringLiteral("/autostart/") + entryFileName(valueName);
}

bool SetRunOnStartup(bool enable, bool currentUser, const QString &valueName, const QString &params)
{
    const QString path = AutostartEntryPath(currentUser, valueName);
    try {
        // Disabling removes the file; a file or directory that is already missing counts as
        // success.
        if (!enable) {
            if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT && errno != ENOTDIR)
                return false;
            return true;
        }
        // The program path is quoted, but params is appended as given, so the caller must pass it
        // already in Exec syntax.
        QString command = quoteExecArgument(QCoreApplication::applicationFilePath());
        if (!params.isEmpty())
            command += QLatin1Char(' ') + params;
        const QString name = valueName.isEmpty() ? QCoreApplication::applicationName() : valueName;
        const QString entry = QStringLiteral("[Desktop Entry]\n"
                                             "Type=Application\n"
                                             "Name=%1\n"
                                             "Exec=%2\n"
                                             "Terminal=false\n"
                                             "X-GNOME-Autostart-enabled=true\n")
                                  .arg(escapeEntryValue(name), escapeEntryValue(command));
        // Any EJotterlyException thrown while writing the file turns into false below.
        WriteFileReplacing(path, entry.toUtf8());
        return true;
    } catch (const EJotterlyException &) {
        return false;
    }
}

bool OpenUrl(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    // fromUserInput turns a bare host such as example.org into an http URL and an absolute path
    // into a file URL.
    const QUrl url = QUrl::fromUserInput(trimmed);
    if (!url.isValid())
        return false;
    return openWithDesktop(url);
}

bool OpenMail(const QString &address)
{
    QString text = address.trimmed();
    if (!text.startsWith(QLatin1String("mailto:")))
        text = QStringLiteral("mailto:") + text;
    return OpenUrl(text);
}

void SetUrlOpener(TUrlOpener opener)
{
    urlOpener() = std::move(opener);
}

bool ShellOpenFile(const QString &file, const QString &params, const QString &dir, TShowMode showMode)
{
    Q_UNUSED(showMode);
    if (file.isEmpty())
        return false;
    // Without params, the file is opened with its default application, after a relative path is
    // joined to dir and checked to exist. With params, the file is started as a program with those
    // arguments and dir as its working directory.
    if (params.isEmpty()) {
        QString path = file;
        if (QDir::isRelativePath(path) && !dir.isEmpty())
            path = QDir(dir).filePath(path);
        if (!QFileInfo::exists(path))
            return false;
        return openWithDesktop(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    }
    return QProcess::startDetached(file, QProcess::splitCommand(params), dir);
}
