/*
 * Implements the clipboard page's rules. Title functions map between the built-in title the
 * settings keep and its translated display form. ClipEntry builds one entry. Trimming counts
 * header lines to find where entries beyond the limit start and cuts the text there; lines before
 * the first header are always kept.
 */
#include "ClipStack.h"

#include "config/SysUtils.h"

#include <QCoreApplication>

namespace {

const QString CRLF = QStringLiteral("\r\n");
// The default title as the settings keep it, whatever the UI's language.
const QString StoredDefaultTitle = QStringLiteral("剪贴板");
// QT_TRANSLATE_NOOP only marks the text for translation; ShownDefaultTitle looks it up at each
// call, so the title follows the current UI language.
const char *const DefaultTitle = QT_TRANSLATE_NOOP("TClipStack", "剪贴板");

QString ShownDefaultTitle()
{
    return QCoreApplication::translate("TClipStack", DefaultTitle);
}

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

} // namespace

QString ClipStackTitle(const QString &configuredTitle)
{
    const QString title = TrimControls(configuredTitle);
    return title.isEmpty() || title == StoredDefaultTitle ? ShownDefaultTitle() : title;
}

QString ClipStackTitleToStore(const QString &typedTitle)
{
    const QString title = TrimControls(typedTitle);
    return title.isEmpty() || SameTextAscii(title, ShownDefaultTitle()) ? StoredDefaultTitle : title;
}

bool IsClipEntryHeader(const QString &line)
{
    const QString s = TrimControls(line);
    return s.size() > 11 && s.startsWith(QLatin1Char('-')) && s.endsWith(QLatin1Char('-'))
           && s.contains(QLatin1Char(':'));
}

QString ClipEntry(const QString &header, const QString &text)
{
    qsizetype start = 0;
    // Leading line breaks are dropped, and CR LF is added only when the header does not already
    // end in one, e.g. "\n-- 12:00 --" becomes "-- 12:00 --\r\n".
    while (start < header.size() && isLineBreak(header.at(start)))
        ++start;
    QString h = header.mid(start);
    if (!h.isEmpty() && !isLineBreak(h.back()))
        h += CRLF;
    return h + text + CRLF + CRLF;
}

int FindClipStackCut(int lineCount, const std::function<QString(int)> &lineAt, int maxItems)
{
    if (maxItems <= 0)
        return -1;
    int headers = 0;
    for (int i = 0; i < lineCount; ++i) {
        if (!IsClipEntryHeader(lineAt(i)))
            continue;
        // The header after maxItems headers opens the first dropped entry; with maxItems 2, the
        // third header's line is returned.
        if (headers == maxItems)
            return i;
        ++headers;
    }
    return -1;
}

bool TrimClipStack(QString &text, int maxItems)
{
    const QStringList lines = SplitTextLines(text);
    const int cut = FindClipStackCut(lines.size(), [&lines](int i) { return lines.at(i); }, maxItems);
    if (cut < 0)
        return false;
    QString kept;
    for (int i = 0; i < cut; ++i)
        kept += lines.at(i) + CRLF;
    text = kept;
    return true;
}
