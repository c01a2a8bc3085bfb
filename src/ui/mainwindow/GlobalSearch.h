#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>

#include <deque>
#include <functional>
#include <memory>

#include "SearchTextCache.h"
#include "text/CaselessPattern.h"

class QThreadPool;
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
//
// Keeping up with typing over many pages: what a text matched is kept for
// the last few texts, so a key that makes the text longer searches only the
// pages the shorter text matched, and a key taken back finds its pages
// ready. A search that still has much to read after a few milliseconds goes
// on on a worker thread over the pages' texts as they were when the key was
// typed; the window shows its result when it is done, unless a newer text
// has replaced it.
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
    // A search runs on the worker thread; its result is not shown yet.
    bool IsScanning() const { return FScan != nullptr; }
    // How long a search may read pages on the UI thread before the rest goes
    // to the worker thread (0: at once, however little is left).
    void SetScanSliceMs(int ms) { FScanSliceMs = ms; }

    void OpenSearchBar();
    // Empties the field, shows every page again and hides the bar.
    void CloseSearch();
    // Opens the bar with text in its field, the pages filtered by it as if
    // it had been typed there.
    void SearchFor(const QString &text);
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

    // Copies of the editors' texts (exposed for measurements and tests).
    const TSearchTextCache &TextCache() const { return *FTextCache; }

private:
    // How a page matched a search text.
    enum TPageMatch : quint8 { pmNone, pmTitle, pmText, pmUnknown };
    // What one search text matched, page by page in page order: how each
    // page matched, and where the first match in its text starts (for a
    // page still to read: where reading starts, as no match can start
    // before).
    struct TMatchSet {
        QString UpperPattern;
        QVector<quint8> Pages;
        QVector<qint32> First;
    };
    struct TScan;

    void SearchFieldChanged();
    // Starts filtering by the field's text; fromTyping: the user typed it,
    // and the field keeps the keyboard.
    void StartFilter(int keep, bool fromTyping);
    // The pages a search for upperPattern has to read, from the nearest
    // earlier result it narrows.
    TMatchSet StartingSet(const QString &upperPattern) const;
    // Reads page pageIndex of set from where the set says.
    void Match(TMatchSet &set, int pageIndex, const TCaselessPattern &pattern);
    // Reads the pages a scan holds the texts of, on any thread; false when
    // the scan was replaced meanwhile.
    static bool ReadPages(TScan &scan);
    void ScanDone(const std::shared_ptr<TScan> &scan);
    // Ends a search on the worker thread now: waits for it and shows it.
    void FinishScan();
    void CancelScan();
    void ShowFilter(const TMatchSet &set, int keep);
    void KeepFieldFocus(const std::function<void()> &change);
    void RememberMatchSet(TMatchSet set);
    void MarkStalePages();
    void ForgetMatchSets();
    void PagesRemade();

    void ClearButtonClick();
    void SetSearchStatus(const QString &text);
    void UpdateSearchArrows();
    void UpdateMatchStatus();
    const TCaselessPattern &Pattern();
    // Whether a listed page's text holds the search text.
    bool PageTextHolds(int pageIndex, const TCaselessPattern &pattern);
    TSearchTextCache::TPage PageOf(int pageIndex) const;
    void SelectMatch(TPadMemo *memo, int position);

    TPadWindow &FWindow;
    TPageViews &FPages;
    TSearchBar *FBar;
    TSearchTextCache *FTextCache;
    // The field's text made ready for searching.
    TCaselessPattern FPattern;
    QString FPatternText;
    // Results of recent search texts, the newest first.
    std::deque<TMatchSet> FMatchSets;
    // Pages whose text or title changed since those results were found.
    QSet<QObject *> FStaleKeys;
    QThreadPool *FScanPool;
    std::shared_ptr<TScan> FScan;
    int FScanSliceMs = 4;
    // Filters started so far.
    quint64 FFilterStarts = 0;
    // Set while the program itself changes the field, so that this is not
    // taken for typing.
    bool FUpdatingSearch = false;
};
