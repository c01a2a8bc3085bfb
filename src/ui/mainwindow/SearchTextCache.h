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
class TSearchTextCache : public QObject {
    Q_OBJECT
public:
    explicit TSearchTextCache(QObject *parent = nullptr);
    ~TSearchTextCache() override;

    // The upper-cased text of the page known by key (an object that lives
    // exactly as long as the page view), read from memo when the page has an
    // editor and from loadedText otherwise; line breaks read as CR LF either
    // way, so positions are the editor's offsets.
    QString UpperText(QObject *key, const TPadMemo *memo, const QString &loadedText);

    // Copies held and copies built so far (for measurements and tests).
    int Count() const { return FEntries.size(); }
    qint64 Builds() const { return FBuilds; }

private:
    struct TEntry {
        QPointer<QTextDocument> Document;  // the document the copy was made from; none for loaded text
        QString Upper;
        bool Valid = false;
        QMetaObject::Connection Changed;
    };

    QHash<QObject *, TEntry> FEntries;
    qint64 FBuilds = 0;
};
