#pragma once

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

class QTextDocument;
class TCaselessPattern;
class TPadMemo;

// The pages' texts as the search bar reads them, without an upper-cased
// copy of any: the search compares each character in upper case as it goes.
// A page not shown yet is read in the text loaded from its file, as it is.
// A page with an editor is read in a copy of the editor's text, because its
// document builds that text afresh each time it is asked; the copy is made
// again only after the text changed, and it has its line breaks as CR LF, so
// that positions in it are the editor's offsets. With each copy the first
// and last place of the search text are kept, so that stepping round from
// one end of a long page to the other does not search the page again.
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

    // The text the search reads: the editor's (line breaks as CR LF), else
    // the loaded text as the file had it.
    QString Text(const TPage &page);
    // The 0-based start of the first match in a text at or after from, or
    // -1; loaded: a page's loaded text, whose lone CR and lone LF the editor
    // will read as CR LF (a start found then is one in the text as the
    // editor reads it). Safe on any thread.
    static qsizetype TextIndex(const QString &text, bool loaded, const TCaselessPattern &pattern,
                               qsizetype from = 0);
    qsizetype Index(const TPage &page, const TCaselessPattern &pattern, qsizetype from = 0);
    // 1-based position of the first and of the last occurrence of pattern
    // in the text of a page with an editor, 0 if none.
    int FirstMatch(const TPage &page, const TCaselessPattern &pattern);
    int LastMatch(const TPage &page, const TCaselessPattern &pattern);
    // Reports changes of the editor's text from now on (TextChanged).
    void Watch(QObject *key, const TPadMemo *memo);
    // Drops every copy and stops watching (the search has ended).
    void Clear();

    // Copies of editors' texts held and made so far (for measurements and
    // tests).
    int Count() const;
    qint64 Builds() const { return FBuilds; }

signals:
    // The text of the page with this key changed in its editor.
    void TextChanged(QObject *key);

private:
    struct TEntry {
        QMetaObject::Connection Changed;  // the editor's text changed
        QPointer<QTextDocument> Document;  // the document the copy was made from
        QString Copy;
        bool Valid = false;
        QString Pattern;  // the upper-cased search text First and Last belong to
        int First = -1;   // -1: not known yet
        int Last = -1;
    };

    TEntry &Entry(QObject *key, const TPadMemo *memo);
    TEntry &CopyEntry(const TPage &page);
    TEntry &MatchEntry(const TPage &page, const TCaselessPattern &pattern);

    QHash<QObject *, TEntry> FEntries;
    QHash<QObject *, QMetaObject::Connection> FKeyConnections;
    qint64 FBuilds = 0;
};
