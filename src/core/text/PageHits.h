#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <vector>

// Where a search text was found in the pages, for the desktop's search box
// (GNOME Shell's search, KRunner): a page whose title holds it, or one line
// of a page's text. Text is matched as the search bar matches it: caseless,
// blanks included, and a text of nothing but blanks finds nothing.
struct TPageHit {
    int PageIndex = -1;
    // The 0-based line of the page's text; -1 when the title matched.
    int LineIndex = -1;
    // Where the first match starts in the title or the line.
    qsizetype Column = 0;
    // The title, or the whole line without its break.
    QString Text;

    bool IsTitle() const { return LineIndex < 0; }
};

namespace PageHits {

// The most hits a search gives: the desktop shows only the first few.
constexpr int MaxHits = 20;
// A line or title longer than this is shown as a part around its match.
constexpr int MaxShownLength = 120;

// The pages whose title holds query, in page order, then every line that
// holds it, in page and line order, at most maxHits in all. A page is read
// through title(i) and text(i) for i in 0..pageCount-1; its text's lines
// end at CR LF, a lone CR or a lone LF. Texts are read only until the hits
// are complete. A query holding a line break finds nothing, as no title or
// line can hold one.
std::vector<TPageHit> Find(const QString &query, int pageCount, const std::function<QString(int)> &title,
                           const std::function<QString(int)> &text, int maxHits = MaxHits);

// The desktop's search terms as one search text: joined by single blanks,
// as they were typed.
QString QueryOfTerms(const QStringList &terms);

// The line at lineIndex of text (lines as Find counts them), without its
// break; false when the text has fewer lines.
bool LineAt(const QString &text, int lineIndex, QString &line);

// The first match of query in a title or line, or -1 (caseless, as Find).
qsizetype MatchIn(const QString &query, QStringView text);

// How a title or line is shown in one row: tabs and other control
// characters as blanks, blanks trimmed at both ends, and a text longer than
// MaxShownLength cut to that many characters around column (where the
// match starts), with "…" where something was left out. A cut never splits a
// surrogate pair.
QString ShownText(const QString &text, qsizetype column);

// A hit's identity for the desktop: it names the page by its lasting id
// (any characters), so it stays valid while titles change and pages move.
QString HitId(const QString &pageId, const TPageHit &hit);
// Reads an id HitId made; false for anything else.
bool ParseHitId(const QString &id, QString &pageId, int &lineIndex, qsizetype &column);

} // namespace PageHits
