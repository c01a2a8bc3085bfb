#include "GlobalSearch.h"

#include "PadWindow.h"
#include "PageViews.h"
#include "SearchBar.h"
#include "SearchTextCache.h"
#include "controls/Layer.h"
#include "controls/PadMemo.h"
#include "text/TextSearch.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

TGlobalSearch::TGlobalSearch(TPadWindow &window, TPageViews &pages, QWidget *barParent, QObject *parent)
    : QObject(parent),
      FWindow(window),
      FPages(pages),
      FBar(new TSearchBar(barParent)),
      FTextCache(new TSearchTextCache(this)),
      FWarmUpTimer(new QTimer(this))
{
    FWarmUpTimer->setSingleShot(true);
    FWarmUpTimer->setInterval(0);
    connect(FWarmUpTimer, &QTimer::timeout, this, &TGlobalSearch::WarmUp);
    FBar->hide();
    connect(FBar->Field(), &QLineEdit::textChanged, this, &TGlobalSearch::SearchFieldChanged);
    connect(FBar, &TSearchBar::EnterPressed, this, [this](bool backwards) { FindNextMatch(backwards ? -1 : 1); });
    connect(FBar, &TSearchBar::EscapePressed, this, &TGlobalSearch::CloseSearch);
    connect(FBar->ClearButton(), &QToolButton::clicked, this, &TGlobalSearch::ClearButtonClick);
    connect(FBar->PrevButton(), &QToolButton::clicked, this, [this] { FindNextMatch(-1); });
    connect(FBar->NextButton(), &QToolButton::clicked, this, [this] { FindNextMatch(1); });
    connect(FBar->CloseButton(), &QToolButton::clicked, this, &TGlobalSearch::CloseSearch);
    connect(&pages, &TPageViews::CurrentPageChanged, this, &TGlobalSearch::PageSelected);
    connect(&pages, &TPageViews::FilterStale, this, &TGlobalSearch::ApplySearchFilter);
}

TGlobalSearch::~TGlobalSearch() = default;

QString TGlobalSearch::SearchText() const
{
    return FBar->Field()->text();
}

bool TGlobalSearch::IsSearchActive() const
{
    return IsSearchTextActive(FBar->Field()->text());
}

bool TGlobalSearch::IsBarVisible() const
{
    return !FBar->isHidden();
}

QString TGlobalSearch::UpperPattern() const
{
    return UpperCaseText(FBar->Field()->text());
}

TSearchTextCache::TPage TGlobalSearch::PageOf(int pageIndex) const
{
    TSearchTextCache::TPage page;
    page.Key = FPages.PageLayer(pageIndex);
    page.Memo = FPages.ExistingPageMemo(pageIndex);
    if (!page.Memo)
        page.LoadedText = FPages.PendingPageText(pageIndex);
    return page;
}

void TGlobalSearch::WarmUp()
{
    // About a hundredth of a second at a time keeps the window responsive.
    QElapsedTimer slice;
    slice.start();
    while (FWarmUpIndex < FPages.PageCount() && slice.elapsed() < 10)
        FTextCache->UpperText(PageOf(FWarmUpIndex++));
    if (FWarmUpIndex < FPages.PageCount())
        FWarmUpTimer->start();
}

void TGlobalSearch::OpenSearchBar()
{
    FBar->show();
    FWarmUpIndex = 0;
    FWarmUpTimer->start();
    FBar->LayoutSearchField();
    UpdateSearchArrows();
    FBar->Field()->setFocus(Qt::ShortcutFocusReason);
    FBar->Field()->selectAll();
}

void TGlobalSearch::CloseSearch()
{
    FUpdatingSearch = true;
    FBar->Field()->clear();
    FUpdatingSearch = false;
    FPages.RebuildTabs(FPages.CurrentPageIndex());
    FBar->SetStatus(QString(), false);
    FBar->hide();
    // The copies serve only while searching.
    FWarmUpTimer->stop();
    FTextCache->Clear();
    UpdateSearchArrows();
    if (FWindow.IsWindowShown())
        if (TPadMemo *memo = FPages.ActiveMemo())
            memo->setFocus();
}

void TGlobalSearch::ToggleSearchBar()
{
    if (IsBarVisible())
        CloseSearch();
    else
        OpenSearchBar();
}

void TGlobalSearch::SearchFieldChanged()
{
    if (FUpdatingSearch)
        return;
    // Selecting a page moves the keyboard to its editor; the user is still
    // typing here, so the field gets the keyboard and its selection back.
    QLineEdit *field = FBar->Field();
    const int cursor = field->cursorPosition();
    const int selStart = field->selectionStart();
    const int selLength = field->selectionLength();
    ApplySearchFilter(FPages.CurrentPageIndex());
    FBar->LayoutSearchField();
    if (IsBarVisible() && field->isEnabled() && field->isVisible()) {
        field->setFocus(Qt::OtherFocusReason);
        if (selLength > 0 && cursor == selStart)
            field->setSelection(selStart + selLength, -selLength);
        else if (selLength > 0)
            field->setSelection(selStart, selLength);
        else
            field->setCursorPosition(cursor);
    }
    UpdateSearchArrows();
}

void TGlobalSearch::ClearButtonClick()
{
    FBar->Field()->clear();
    if (IsBarVisible())
        FBar->Field()->setFocus(Qt::OtherFocusReason);
}

bool TGlobalSearch::PageMatches(int pageIndex, const QString &upperPattern)
{
    return MatchPos(UpperCaseText(FPages.PageTitle(pageIndex)), upperPattern, 1) > 0
           || FTextCache->FirstMatch(PageOf(pageIndex), upperPattern) > 0;
}

void TGlobalSearch::ApplySearchFilter(int keep)
{
    if (!IsSearchActive()) {
        FPages.RebuildTabs(keep);
        SetSearchStatus(QString());
        return;
    }
    if (keep < 0)
        keep = FPages.CurrentPageIndex();
    const QString pattern = UpperPattern();
    QVector<int> matches;
    for (int i = 0; i < FPages.PageCount(); ++i)
        if (PageMatches(i, pattern))
            matches.append(i);
    FPages.ShowFilteredTabs(matches);
    if (matches.isEmpty()) {
        SetSearchStatus(QStringLiteral("0"));
        return;
    }
    if (!matches.contains(keep))
        keep = matches.first();
    FPages.SelectPage(keep);
    SelectFirstMatch();
    SetSearchStatus(QStringLiteral("%1/%2").arg(matches.indexOf(keep) + 1).arg(matches.size()));
}

void TGlobalSearch::SelectMatch(TPadMemo *memo, int position)
{
    if (position > 0)
        memo->SetSel(position - 1, FBar->Field()->text().size());
    else
        memo->SetSel(0, 0);
    memo->ScrollCaret();
}

void TGlobalSearch::SelectFirstMatch()
{
    if (!IsSearchActive())
        return;
    TPadMemo *memo = FPages.ActiveMemo();
    if (!memo)
        return;
    SelectMatch(memo, FTextCache->FirstMatch(PageOf(FPages.CurrentPageIndex()), UpperPattern()));
}

void TGlobalSearch::UpdateMatchStatus()
{
    const QVector<int> &pages = FPages.ListedPages();
    if (IsSearchActive() && !pages.isEmpty())
        SetSearchStatus(QStringLiteral("%1/%2").arg(pages.indexOf(FPages.CurrentPageIndex()) + 1).arg(pages.size()));
}

void TGlobalSearch::PageSelected()
{
    SelectFirstMatch();
    UpdateMatchStatus();
}

void TGlobalSearch::FindNextMatch(int direction)
{
    const QVector<int> pages = FPages.ListedPages();
    const int n = pages.size();
    if (!IsSearchActive() || n == 0)
        return;
    // A page whose file could not be read has no editor: the step goes on
    // to the next page.
    TPadMemo *memo = FPages.ActiveMemo();
    const bool fromField = FBar->Field()->hasFocus();
    const QString pattern = UpperPattern();
    // The first and last matches of each page are known after one search,
    // so a step searches only up to the next match.
    const auto firstIn = [&](int page) {
        return direction > 0 ? FTextCache->FirstMatch(PageOf(page), pattern)
                             : FTextCache->LastMatch(PageOf(page), pattern);
    };

    const int start = std::max<int>(pages.indexOf(FPages.CurrentPageIndex()), 0);
    const TSearchTextCache::TPage current = PageOf(FPages.CurrentPageIndex());
    int c = 0;
    if (memo && direction > 0) {
        const int from = memo->SelStart() + memo->SelLength() + 1;
        if (from <= FTextCache->LastMatch(current, pattern))
            c = MatchPos(FTextCache->UpperText(current), pattern, from);
    } else if (memo) {
        const int limit = memo->SelStart() + 1;
        const int first = FTextCache->FirstMatch(current, pattern);
        if (first > 0 && first < limit)
            c = LastMatchBefore(FTextCache->UpperText(current), pattern, limit);
    }
    if (c == 0) {
        // On to the next page whose text holds a match, round from the last
        // to the first; pages that match by their title only are passed
        // by. When no page's text holds one, the neighbouring page comes
        // next, as stepping through the tabs would.
        int target = (start + direction + n) % n;
        for (int i = target;; i = (i + direction + n) % n) {
            c = firstIn(pages.at(i));
            if (c > 0) {
                target = i;
                break;
            }
            if (i == start)
                break;
        }
        FPages.SelectPage(pages.at(target));
        memo = FPages.PageMemo(pages.at(target));
        // A page whose file could not be read has no editor to show a match
        // in; the keyboard stays in the field for the next step.
        if (!memo) {
            if (IsBarVisible())
                FBar->Field()->setFocus(Qt::OtherFocusReason);
            UpdateMatchStatus();
            return;
        }
    }

    // Stepping from the field leaves the keyboard there, so that Enter
    // steps on and never types into the page.
    if (fromField && IsBarVisible())
        FBar->Field()->setFocus(Qt::OtherFocusReason);
    else
        memo->setFocus();
    if (c <= 0)
        SelectFirstMatch();
    else
        SelectMatch(memo, c);
    UpdateMatchStatus();
}

void TGlobalSearch::SetSearchStatus(const QString &text)
{
    FBar->SetStatus(text, IsSearchActive());
    UpdateSearchArrows();
}

void TGlobalSearch::UpdateSearchArrows()
{
    FBar->SetArrowsActive(IsSearchActive() && !FPages.ListedPages().isEmpty());
}
