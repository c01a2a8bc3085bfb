#include "SearchTextCache.h"

#include "controls/PadMemo.h"
#include "text/TextSearch.h"

#include <QTextDocument>

#include <climits>

namespace {

// A CR not followed by LF, or an LF not preceded by CR.
bool HasLoneBreak(QStringView text)
{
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

TSearchTextCache::TEntry &TSearchTextCache::Entry(const TPage &page)
{
    QObject *key = page.Key;
    auto it = FEntries.find(key);
    if (it == FEntries.end()) {
        it = FEntries.insert(key, TEntry());
        if (!FKeyConnections.contains(key))
            FKeyConnections.insert(key, connect(key, &QObject::destroyed, this, [this, key] {
                FEntries.remove(key);
                FKeyConnections.remove(key);
            }));
    }
    TEntry &entry = *it;
    QTextDocument *document = page.Memo ? page.Memo->document() : nullptr;
    if (entry.Valid && entry.Document == document)
        return entry;

    if (entry.Document != document || !entry.Changed) {
        disconnect(entry.Changed);
        entry.Changed = {};
        entry.Document = document;
        if (document)
            entry.Changed = connect(document, &QTextDocument::contentsChanged, this, [this, key] {
                const auto found = FEntries.find(key);
                if (found != FEntries.end())
                    found->Valid = false;
            });
    }
    if (page.Memo) {
        entry.Upper = page.Memo->Text();
    } else if (HasLoneBreak(page.LoadedText)) {
        // The editor will read every lone CR and lone LF as one CR LF.
        entry.Upper = PadText::ToDocumentBreaks(page.LoadedText);
        entry.Upper.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    } else {
        entry.Upper = page.LoadedText;
    }
    UpperCaseInPlace(entry.Upper);
    entry.Valid = true;
    entry.First = entry.Last = -1;
    ++FBuilds;
    return entry;
}

QString TSearchTextCache::UpperText(const TPage &page)
{
    return Entry(page).Upper;
}

TSearchTextCache::TEntry &TSearchTextCache::MatchEntry(const TPage &page, const QString &upperPattern)
{
    TEntry &entry = Entry(page);
    if (entry.Pattern != upperPattern) {
        entry.Pattern = upperPattern;
        entry.First = entry.Last = -1;
    }
    return entry;
}

int TSearchTextCache::FirstMatch(const TPage &page, const QString &upperPattern)
{
    TEntry &entry = MatchEntry(page, upperPattern);
    if (entry.First < 0)
        entry.First = MatchPos(entry.Upper, upperPattern, 1);
    return entry.First;
}

int TSearchTextCache::LastMatch(const TPage &page, const QString &upperPattern)
{
    TEntry &entry = MatchEntry(page, upperPattern);
    if (entry.Last < 0)
        entry.Last = entry.First == 0 ? 0 : LastMatchBefore(entry.Upper, upperPattern, INT_MAX);
    return entry.Last;
}

void TSearchTextCache::Clear()
{
    for (TEntry &entry : FEntries)
        disconnect(entry.Changed);
    FEntries.clear();
}
