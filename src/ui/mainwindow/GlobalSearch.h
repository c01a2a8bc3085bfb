#pragma once

#include <QObject>
#include <QString>
#include <QVector>

#include "SearchTextCache.h"

class QTimer;
class QWidget;
class TPadMemo;
class TPadWindow;
class TPageViews;
class TSearchBar;

// The global search: the bar above the tabs whose text filters the tab
// views down to the pages whose title or text contains it, shows the
// current page's place among them and steps from match to match across
// the pages. The text matches as typed, blanks included, but a text of
// nothing but blanks does not filter.
class TGlobalSearch : public QObject {
    Q_OBJECT
public:
    // The bar is made hidden inside barParent; the owner places it. The
    // search filters pages' tab views and follows their changes.
    TGlobalSearch(TPadWindow &window, TPageViews &pages, QWidget *barParent, QObject *parent = nullptr);
    ~TGlobalSearch() override;

    TSearchBar *Bar() const { return FBar; }
    // The field's text as typed.
    QString SearchText() const;
    // The filter is on: the field holds more than blanks.
    bool IsSearchActive() const;
    bool IsBarVisible() const;

    void OpenSearchBar();
    // Empties the field, shows every page again and hides the bar.
    void CloseSearch();
    // The global search command: closes an open bar, opens a closed one.
    void ToggleSearchBar();
    // Filters the tab views by the field's text, keeping page keep (the
    // current page when negative) selected when it matches; without a
    // search text every page is listed again.
    void ApplySearchFilter(int keep);
    // Selects the first match in the active editor, or puts the caret at the
    // start when its text holds none.
    void SelectFirstMatch();
    // After the user selected a page: its first match and its place among
    // the matching pages.
    void PageSelected();
    // Steps to the next (+1) or previous (−1) match, across the matching
    // pages and round from the last to the first.
    void FindNextMatch(int direction);

    // Copies of upper-cased page texts (exposed for measurements).
    const TSearchTextCache &TextCache() const { return *FTextCache; }

private:
    void SearchFieldChanged();
    // The page's title or text holds the search text.
    bool PageMatches(int pageIndex, const QString &upperPattern);
    void ClearButtonClick();
    void SetSearchStatus(const QString &text);
    void UpdateSearchArrows();
    void UpdateMatchStatus();
    QString UpperPattern() const;
    TSearchTextCache::TPage PageOf(int pageIndex) const;
    void WarmUp();
    void SelectMatch(TPadMemo *memo, int position);

    TPadWindow &FWindow;
    TPageViews &FPages;
    TSearchBar *FBar;
    TSearchTextCache *FTextCache;
    // Copies of the pages are made in short slices once the bar opens, so
    // that the first key typed finds them ready.
    QTimer *FWarmUpTimer;
    int FWarmUpIndex = 0;
    // Set while the program itself changes the field, so that this is not
    // taken for typing.
    bool FUpdatingSearch = false;
};
