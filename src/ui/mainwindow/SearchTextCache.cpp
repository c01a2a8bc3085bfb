#include "SearchTextCache.h"

#include "controls/PadMemo.h"
#include "text/TextSearch.h"

#include <QTextDocument>

TSearchTextCache::TSearchTextCache(QObject *parent)
    : QObject(parent)
{
}

TSearchTextCache::~TSearchTextCache() = default;

QString TSearchTextCache::UpperText(QObject *key, const TPadMemo *memo, const QString &loadedText)
{
    auto it = FEntries.find(key);
    if (it == FEntries.end()) {
        it = FEntries.insert(key, TEntry());
        connect(key, &QObject::destroyed, this, [this, key] { FEntries.remove(key); });
    }
    TEntry &entry = *it;
    QTextDocument *document = memo ? memo->document() : nullptr;
    if (entry.Valid && entry.Document == document)
        return entry.Upper;

    if (entry.Document != document) {
        disconnect(entry.Changed);
        entry.Document = document;
        if (document)
            entry.Changed = connect(document, &QTextDocument::contentsChanged, this, [this, key] {
                const auto found = FEntries.find(key);
                if (found != FEntries.end())
                    found->Valid = false;
            });
    }
    if (memo) {
        entry.Upper = UpperCaseText(memo->Text());
    } else {
        // The editor will read every lone CR and lone LF as one CR LF.
        QString text = PadText::ToDocumentBreaks(loadedText);
        text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        entry.Upper = UpperCaseText(text);
    }
    entry.Valid = true;
    ++FBuilds;
    return entry.Upper;
}
