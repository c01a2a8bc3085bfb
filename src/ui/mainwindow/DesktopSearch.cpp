/*
 * Answers desktop search queries over the pad's pages. Search finds title and line hits, gives
 * each one an id built from its page id and the hit, and remembers each page's index by id.
 * Describe and Activate later parse such an id, find the page again through PageOf, and then
 * either rebuild the result or open the window at that line. ShowSearch passes the query to the
 * supplied callback, or just shows the window when none was given.
 */
#include "DesktopSearch.h"

#include "PadWindow.h"
#include "controls/PadMemo.h"
#include "text/PageHits.h"

#include <QTextBlock>

TDesktopSearch::TDesktopSearch(TPadWindow &window, TShowSearch showSearch, QObject *parent)
    : QObject(parent), FWindow(window), FShowSearch(std::move(showSearch))
{
}

QList<TDesktopSearchResult> TDesktopSearch::Search(const QString &query)
{
    const std::vector<TPageHit> hits = PageHits::Find(
        query, FWindow.PageCount(), [this](int i) { return FWindow.PageTitle(i); },
        [this](int i) { return FWindow.PageText(i); });
    QList<TDesktopSearchResult> results;
    // Rebuilt for each query, so only the last search's pages are remembered.
    FFoundPages.clear();
    for (const TPageHit &hit : hits) {
        const QString pageId = FWindow.PageId(hit.PageIndex);
        FFoundPages.insert(pageId, hit.PageIndex);
        TDesktopSearchResult result = Result(hit.PageIndex, hit.LineIndex, hit.Column, hit.Text);
        result.Id = PageHits::HitId(pageId, hit);
        results.append(result);
    }
    return results;
}

int TDesktopSearch::PageOf(const QString &pageId) const
{
    const int found = FFoundPages.value(pageId, -1);
    // The remembered index is used only while the page at it still has that id; after pages move
    // or are removed, the page is looked up by id.
    if (found >= 0 && found < FWindow.PageCount() && FWindow.PageId(found) == pageId)
        return found;
    return FWindow.FindPageById(pageId);
}

bool TDesktopSearch::Describe(const QString &id, TDesktopSearchResult &result)
{
    QString pageId;
    int line = -1;
    qsizetype column = 0;
    if (!PageHits::ParseHitId(id, pageId, line, column))
        return false;
    const int page = PageOf(pageId);
    QString text;
    // A line below zero marks a title hit. A line hit fails when that line no longer exists in the
    // page text.
    if (page < 0 || (line >= 0 && !PageHits::LineAt(FWindow.PageText(page), line, text)))
        return false;
    result = Result(page, line, column, line < 0 ? FWindow.PageTitle(page) : text);
    result.Id = id;
    return true;
}

TDesktopSearchResult TDesktopSearch::Result(int pageIndex, int lineIndex, qsizetype column, const QString &text) const
{
    TDesktopSearchResult result;
    result.Name = PageHits::ShownText(text, column);
    if (lineIndex < 0)
        result.Description = tr("页面标题");
    else
        result.Description = tr("%1 · 第 %2 行")
                                 .arg(PageHits::ShownText(FWindow.PageTitle(pageIndex), 0),
                                      QString::number(lineIndex + 1));
    return result;
}

void TDesktopSearch::Activate(const QString &id)
{
    QString pageId;
    int line = -1;
    qsizetype column = 0;
    const int page = PageHits::ParseHitId(id, pageId, line, column) ? PageOf(pageId) : -1;
    // A page that went meanwhile: the window comes up as it is.
    if (page >= 0)
        FWindow.CloseSearch();
    FWindow.ShowWindow();
    if (page < 0)
        return;
    FWindow.SelectPageLine(page, line);
}

void TDesktopSearch::ShowSearch(const QString &query)
{
    if (FShowSearch)
        FShowSearch(query);
    else
        FWindow.ShowWindow();
}
