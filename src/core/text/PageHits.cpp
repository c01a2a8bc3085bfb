/*
 * Finds a search text in page titles and lines for the desktop search box, shortens a title or
 * line for showing, and turns each hit into an id string that ParseHitId reads back. Find reads
 * pages only through the title and text callbacks and scans them with one TCaselessPattern per
 * query. It numbers lines by counting breaks up to each match, with CR LF as one break. LineAt
 * walks lines the same way, so a hit's LineIndex leads back to its line. HitId and ParseHitId
 * share the two prefixes below.
 */
#include "PageHits.h"

#include "CaselessPattern.h"
#include "TextSearch.h"

#include <climits>

namespace {

const QString TitlePrefix = QStringLiteral("title:");
const QString LinePrefix = QStringLiteral("line:");

bool IsBreak(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// The end of the line that holds position from: its first CR or LF, or the
// end of the text.
qsizetype LineEnd(const QString &text, qsizetype from)
{
    const QChar *data = text.constData();
    const qsizetype size = text.size();
    while (from < size && !IsBreak(data[from]))
        ++from;
    return from;
}

// A number of the id: digits only, so nothing else can pass for one.
bool ReadNumber(QStringView digits, qsizetype &value)
{
    // Ten digits at most keep the value within qsizetype; the caller still refuses a line number
    // above INT_MAX.
    if (digits.isEmpty() || digits.size() > 10)
        return false;
    for (QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    value = digits.toLongLong();
    return true;
}

} // namespace

std::vector<TPageHit> PageHits::Find(const QString &query, int pageCount, const std::function<QString(int)> &title,
                                     const std::function<QString(int)> &text, int maxHits)
{
    std::vector<TPageHit> hits;
    if (maxHits <= 0 || !IsSearchTextActive(query) || query.contains(QLatin1Char('\r'))
        || query.contains(QLatin1Char('\n')))
        return hits;
    const TCaselessPattern pattern(query);

    // All titles are scanned before any text, so title hits come first and can use up maxHits on
    // their own.
    for (int page = 0; page < pageCount && int(hits.size()) < maxHits; ++page) {
        const QString pageTitle = title(page);
        const qsizetype column = pattern.IndexIn(pageTitle);
        if (column >= 0)
            hits.push_back({page, -1, column, pageTitle});
    }

    for (int page = 0; page < pageCount && int(hits.size()) < maxHits; ++page) {
        const QString pageText = text(page);
        const QChar *data = pageText.constData();
        // Breaks are counted only up to each match, so a page is read once
        // and a page without a match only by the pattern's scan.
        int line = 0;
        qsizetype lineStart = 0;
        qsizetype counted = 0;
        for (qsizetype at = pattern.IndexIn(pageText); at >= 0 && int(hits.size()) < maxHits;) {
            for (qsizetype i = counted; i < at; ++i) {
                if (!IsBreak(data[i]))
                    continue;
                // CR LF counts as one break; stepping past the LF keeps it from adding a second
                // line.
                if (data[i] == QLatin1Char('\r') && i + 1 < pageText.size() && data[i + 1] == QLatin1Char('\n'))
                    ++i;
                ++line;
                lineStart = i + 1;
            }
            const qsizetype end = LineEnd(pageText, at);
            hits.push_back({page, line, at - lineStart, pageText.mid(lineStart, end - lineStart)});
            // One hit per line: the next one starts on a later line.
            counted = end;
            // Both the search and the count resume at the line's break, so that break is counted
            // before the next hit's line is known.
            at = end < pageText.size() ? pattern.IndexIn(pageText, end) : -1;
        }
    }
    return hits;
}

QString PageHits::QueryOfTerms(const QStringList &terms)
{
    return terms.join(QLatin1Char(' '));
}

bool PageHits::LineAt(const QString &text, int lineIndex, QString &line)
{
    if (lineIndex < 0)
        return false;
    qsizetype start = 0;
    for (int n = 0; n < lineIndex; ++n) {
        const qsizetype end = LineEnd(text, start);
        // No break follows this line, so the text has fewer than lineIndex + 1 lines.
        if (end >= text.size())
            return false;
        // A break is stepped over as Find counts it: CR LF as one, a lone CR or LF as one.
        start = end + (text.at(end) == QLatin1Char('\r') && end + 1 < text.size()
                               && text.at(end + 1) == QLatin1Char('\n')
                           ? 2
                           : 1);
    }
    line = text.mid(start, LineEnd(text, start) - start);
    return true;
}

qsizetype PageHits::MatchIn(const QString &query, QStringView text)
{
    if (!IsSearchTextActive(query))
        return -1;
    return TCaselessPattern(query).IndexIn(text);
}

QString PageHits::ShownText(const QString &text, qsizetype column)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    bool cutStart = false;
    bool cutEnd = false;
    if (end > MaxShownLength) {
        // A little of what comes before the match, and as much after it as
        // fits.
        start = qBound<qsizetype>(0, column - MaxShownLength / 4, text.size() - MaxShownLength);
        end = start + MaxShownLength;
        // A cut inside a surrogate pair drops that half, so the shown part may be one character
        // shorter.
        if (start > 0 && text.at(start).isLowSurrogate() && text.at(start - 1).isHighSurrogate())
            ++start;
        if (end < text.size() && text.at(end).isLowSurrogate() && text.at(end - 1).isHighSurrogate())
            --end;
        cutStart = start > 0;
        cutEnd = end < text.size();
    }
    QString shown = text.mid(start, end - start);
    // Control characters become blanks before trimming, so a leading tab is trimmed like a blank.
    for (QChar &c : shown)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    shown = shown.trimmed();
    if (cutStart)
        shown.prepend(QChar(0x2026));
    if (cutEnd)
        shown.append(QChar(0x2026));
    return shown;
}

QString PageHits::HitId(const QString &pageId, const TPageHit &hit)
{
    if (hit.IsTitle())
        return TitlePrefix + pageId;
    return LinePrefix + QString::number(hit.LineIndex) + QLatin1Char(':') + QString::number(hit.Column)
           + QLatin1Char(':') + pageId;
}

bool PageHits::ParseHitId(const QString &id, QString &pageId, int &lineIndex, qsizetype &column)
{
    if (id.startsWith(TitlePrefix)) {
        pageId = id.mid(TitlePrefix.size());
        lineIndex = -1;
        column = 0;
        return !pageId.isEmpty();
    }
    if (!id.startsWith(LinePrefix))
        return false;
    // line:<line>:<column>:<page id>; the page id is all that follows, so
    // it may hold colons itself.
    const qsizetype lineEnd = id.indexOf(QLatin1Char(':'), LinePrefix.size());
    const qsizetype columnEnd = lineEnd < 0 ? -1 : id.indexOf(QLatin1Char(':'), lineEnd + 1);
    qsizetype line = 0;
    qsizetype col = 0;
    // Each number must be digits alone between its colons; an empty field or a sign fails
    // ReadNumber, and the line must fit the int it is stored in.
    if (columnEnd < 0 || !ReadNumber(QStringView(id).mid(LinePrefix.size(), lineEnd - LinePrefix.size()), line)
        || !ReadNumber(QStringView(id).mid(lineEnd + 1, columnEnd - lineEnd - 1), col) || line > INT_MAX)
        return false;
    pageId = id.mid(columnEnd + 1);
    lineIndex = int(line);
    column = col;
    return !pageId.isEmpty();
}
