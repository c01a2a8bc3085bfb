/*
 * Keeps, for each page key, a copy of its editor's text, and the first and last match of the
 * current search text in it. Entry creates an entry on first use. It connects the key's
 * destruction, which removes the entry, and the editor's textChanged, which drops the copy and
 * emits TextChanged. CopyEntry makes a copy again only when the copy was invalidated or the
 * editor's document is another one. A page with only loaded text is searched in that text
 * directly. When the search text holds a line break, its lone breaks are first turned into CR LF.
 */
#include "SearchTextCache.h"

#include "controls/PadMemo.h"
#include "text/CaselessPattern.h"

#include <QTextDocument>

#include <climits>

namespace {

// A CR not followed by LF, or an LF not preceded by CR.
bool HasLoneBreak(QStringView text)
{
    // For example "a\rb" and "\nb" hold a lone break, and "a\r\nb" holds none.
    const qsizetype n = text.size();
    for (qsizetype i = text.indexOf(QLatin1Char('\r')); i >= 0; i = text.indexOf(QLatin1Char('\r'), i + 1))
        if (i + 1 >= n || text.at(i + 1) != QLatin1Char('\n'))
            return true;
    for (qsizetype i = text.indexOf(QLatin1Char('\n')); i >= 0; i = text.indexOf(QLatin1Char('\n'), i + 1))
        if (i == 0 || text.at(i - 1) != QLatin1Char('\r'))
            return true;
    return false;
}

} // namespace

TSearchTextCache::TSearchTextCache(QObject *parent)
    : QObject(parent)
{
}

TSearchTextCache::~TSearchTextCache() = default;

TSearchTextCache::TEntry &TSearchTextCache::Entry(QObject *key, const TPadMemo *memo)
{
    auto it = FEntries.find(key);
    if (it == FEntries.end()) {
        it = FEntries.insert(key, TEntry());
        // Clear empties FEntries but keeps these connections, so an entry made again for the same
        // key does not connect destroyed a second time.
        if (!FKeyConnections.contains(key))
            FKeyConnections.insert(key, connect(key, &QObject::destroyed, this, [this, key] {
                FEntries.remove(key);
                FKeyConnections.remove(key);
            }));
    }
    TEntry &entry = *it;
    if (!entry.Changed) {
        entry.Changed = connect(memo, &TPadMemo::textChanged, this, [this, key] {
            const auto found = FEntries.find(key);
            if (found != FEntries.end()) {
                // Only the copy is dropped here. First and Last are reset when CopyEntry makes the
                // next copy.
                found->Valid = false;
                found->Copy.clear();
            }
            emit TextChanged(key);
        });
    }
    return entry;
}

void TSearchTextCache::Watch(QObject *key, const TPadMemo *memo)
{
    if (key && memo)
        Entry(key, memo);
}

TSearchTextCache::TEntry &TSearchTextCache::CopyEntry(const TPage &page)
{
    TEntry &entry = Entry(page.Key, page.Memo);
    QTextDocument *document = page.Memo->document();
    // The copy is also made again when the editor's document was replaced or deleted. A deleted
    // one leaves the QPointer null, which no longer equals the document.
    if (entry.Valid && entry.Document == document)
        return entry;
    entry.Document = document;
    entry.Copy = page.Memo->Text();
    entry.Valid = true;
    // The old match positions belong to the old text.
    entry.First = entry.Last = -1;
    ++FBuilds;
    return entry;
}

QString TSearchTextCache::Text(const TPage &page)
{
    return page.Memo ? CopyEntry(page).Copy : page.LoadedText;
}

qsizetype TSearchTextCache::TextIndex(const QString &text, bool loaded, const TCaselessPattern &pattern,
                                      qsizetype from)
{
    // Only a search text with a line break can tell a lone CR or LF from
    // the CR LF the editor will make of it.
    const QString &upper = pattern.Upper();
    // For example, a search text with CR LF in it would miss "a\nb" in a loaded text. The
    // converted text matches, and the start is an offset as the editor will hold it.
    if (loaded && (upper.contains(QLatin1Char('\r')) || upper.contains(QLatin1Char('\n'))) && HasLoneBreak(text)) {
        QString asEdited = PadText::ToDocumentBreaks(text);
        asEdited.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        return pattern.IndexIn(asEdited, from);
    }
    return pattern.IndexIn(text, from);
}

qsizetype TSearchTextCache::Index(const TPage &page, const TCaselessPattern &pattern, qsizetype from)
{
    if (page.Memo)
        return pattern.IndexIn(CopyEntry(page).Copy, from);
    return TextIndex(page.LoadedText, true, pattern, from);
}

TSearchTextCache::TEntry &TSearchTextCache::MatchEntry(const TPage &page, const TCaselessPattern &pattern)
{
    TEntry &entry = CopyEntry(page);
    if (entry.Pattern != pattern.Upper()) {
        entry.Pattern = pattern.Upper();
        entry.First = entry.Last = -1;
    }
    return entry;
}

int TSearchTextCache::FirstMatch(const TPage &page, const TCaselessPattern &pattern)
{
    // A page without an editor has no kept positions, and 0 reports none.
    if (!page.Memo)
        return 0;
    TEntry &entry = MatchEntry(page, pattern);
    if (entry.First < 0)
        entry.First = pattern.MatchPos(entry.Copy, 1);
    return entry.First;
}

int TSearchTextCache::LastMatch(const TPage &page, const TCaselessPattern &pattern)
{
    if (!page.Memo)
        return 0;
    TEntry &entry = MatchEntry(page, pattern);
    if (entry.Last < 0)
        entry.Last = entry.First == 0 ? 0 : pattern.LastMatchBefore(entry.Copy, INT_MAX);
    return entry.Last;
}

int TSearchTextCache::Count() const
{
    // Entries whose copy an edit dropped stay in the hash but are not counted.
    return int(std::count_if(FEntries.cbegin(), FEntries.cend(), [](const TEntry &entry) { return entry.Valid; }));
}

void TSearchTextCache::Clear()
{
    // Only the textChanged connections are cut. The destroyed connections stay in FKeyConnections,
    // so a deleted key still removes its entry.
    for (TEntry &entry : FEntries)
        disconnect(entry.Changed);
    FEntries.clear();
}
