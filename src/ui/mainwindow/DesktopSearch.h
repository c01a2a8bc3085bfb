#pragma once

#include "platform/DesktopSearchHandler.h"

#include <QHash>
#include <QObject>

#include <functional>

class TPadWindow;

// The pages in the desktop's search box: pages whose title holds the
// search text, then lines that hold it, at most a screenful, read from the
// pages as the window holds them (unsaved edits included). A result shows
// its line (or title) and, under it, the page's title and the line's
// number; choosing it brings the window up on that page with the line
// selected. Asking for every result opens the window's own search with the
// text.
class TDesktopSearch : public QObject, public TDesktopSearchHandler {
    Q_OBJECT
public:
    // Opens the window's global search with a text.
    using TShowSearch = std::function<void(const QString &query)>;

    TDesktopSearch(TPadWindow &window, TShowSearch showSearch, QObject *parent = nullptr);

    QList<TDesktopSearchResult> Search(const QString &query) override;
    bool Describe(const QString &id, TDesktopSearchResult &result) override;
    void Activate(const QString &id) override;
    void ShowSearch(const QString &query) override;

private:
    // A result's one line and the line under it.
    TDesktopSearchResult Result(int pageIndex, int lineIndex, qsizetype column, const QString &text) const;

    // The page with this id: where the last search found it, if it is
    // still there, else looked up among all pages.
    int PageOf(const QString &pageId) const;

    TPadWindow &FWindow;
    TShowSearch FShowSearch;
    // Where the last search found each page it gave results of: the shell
    // asks about those results next.
    QHash<QString, int> FFoundPages;
};
