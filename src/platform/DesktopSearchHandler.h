#pragma once

#include <QList>
#include <QString>

// One result shown in the desktop's search box.
struct TDesktopSearchResult {
    // Stands for the result in later calls (any characters).
    QString Id;
    // The result's one line, and the smaller line under it.
    QString Name;
    QString Description;
};

// What answers the desktop's search box (GNOME Shell's search, KRunner):
// the program's pages, as its window holds them. Called on the thread the
// bus objects live on.
class TDesktopSearchHandler {
public:
    virtual ~TDesktopSearchHandler() = default;

    // The results for a search text, best first.
    virtual QList<TDesktopSearchResult> Search(const QString &query) = 0;
    // A result Search gave, as it reads now; false when it is gone.
    virtual bool Describe(const QString &id, TDesktopSearchResult &result) = 0;
    // The user chose a result: the window shows it.
    virtual void Activate(const QString &id) = 0;
    // The user asked to see every result: the window's own search shows
    // them for the search text.
    virtual void ShowSearch(const QString &query) = 0;
};
