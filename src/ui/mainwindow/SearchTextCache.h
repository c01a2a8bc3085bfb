#pragma once

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

class QTextDocument;
class TPadMemo;

// Upper-cased copies of the pages' texts for the search bar, so that a
// keystroke in the search field compares against ready texts instead of
// upper-casing every page again. A copy is rebuilt only after its page's
// text changed: an editor's document reports each change, and the text
// loaded for a page not shown yet does not change until its editor is made.
// With each copy the first and last place of the search text are kept, so
// that stepping round from one end of a long page to the other does not
// search the page again.
class TSearchTextCache : public QObject {
    Q_OBJECT
public:
    // A page as the cache reads it: key stands for the page's view as long
    // as it exists; memo is its editor, or none while the page holds only
    // its loaded text.
    struct TPage {
        QObject *Key = nullptr;
        const TPadMemo *Memo = nullptr;
        QString LoadedText;
    };

    explicit TSearchTextCache(QObject *parent = nullptr);
    ~TSearchTextCache() override;

    // The upper-cased text; line breaks read as CR LF either way, so
    // positions are the editor's offsets.
    QString UpperText(const TPage &page);
    // 1-based position of the first and of the last occurrence of
    // upperPattern in the page's upper-cased text, 0 if none.
    int FirstMatch(const TPage &page, const QString &upperPattern);
    int LastMatch(const TPage &page, const QString &upperPattern);
    // Drops every copy (the search has ended).
    void Clear();

    // Copies held and copies built so far (for measurements and tests).
    int Count() const { return FEntries.size(); }
    qint64 Builds() const { return FBuilds; }

private:
    struct TEntry {
        QPointer<QTextDocument> Document;  // the document the copy was made from; none for loaded text
        QString Upper;
        bool Valid = false;
        QMetaObject::Connection Changed;
        QString Pattern;  // the search text First and Last belong to
        int First = -1;   // -1: not known yet
        int Last = -1;
    };

    TEntry &Entry(const TPage &page);
    TEntry &MatchEntry(const TPage &page, const QString &upperPattern);

    QHash<QObject *, TEntry> FEntries;
    QHash<QObject *, QMetaObject::Connection> FKeyConnections;
    qint64 FBuilds = 0;
};
