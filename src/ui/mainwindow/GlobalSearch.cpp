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
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <atomic>

namespace {

// Results of this many recent search texts are kept: a word typed letter
// by letter and taken back again.
constexpr std::size_t KeptMatchSets = 16;

// Less text than this left to read when the UI thread's slice runs out is
// read there all the same (a fraction of a millisecond).
constexpr qsizetype SmallScanChars = 256 * 1024;

} // namespace

// One search of the pages: what the UI thread found, and the pages it left
// for the worker thread with their titles and texts as they were then.
struct TGlobalSearch::TScan {
    std::atomic<bool> Cancelled{false};
    TCaselessPattern Pattern;
    TMatchSet Set;
    int Keep = -1;
    bool FromTyping = false;
    QVector<int> Indexes;
    QVector<QString> Titles;
    QVector<QString> Texts;
    QVector<bool> Loaded;
    // Written by the worker thread, read once it is done.
    QVector<quint8> Found;
    QVector<qint32> FoundFirst;
};

TGlobalSearch::TGlobalSearch(TPadWindow &window, TPageViews &pages, QWidget *barParent, QObject *parent)
    : QObject(parent),
      FWindow(window),
      FPages(pages),
      FBar(new TSearchBar(barParent)),
      FTextCache(new TSearchTextCache(this)),
      FScanPool(new QThreadPool(this))
{
    // One search at a time; a replaced one stops at its next page.
    FScanPool->setMaxThreadCount(1);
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

    // What was found for a page no longer holds once its text or title
    // changed, nor page by page once pages come, go or move.
    connect(FTextCache, &TSearchTextCache::TextChanged, this, [this](QObject *key) { FStaleKeys.insert(key); });
    connect(&pages, &TPageViews::PageChanged, this,
            [this](int pageIndex) { FStaleKeys.insert(FPages.PageLayer(pageIndex)); });
    // A page's new editor reads its line breaks as CR LF: places found in
    // the loaded text may have moved.
    connect(&pages, &TPageViews::EditorCreated, this, [this](QObject *key, TPadMemo *memo) {
        if (!IsBarVisible())
            return;
        FStaleKeys.insert(key);
        FTextCache->Watch(key, memo);
    });
    connect(&pages, &TPageViews::PageAdded, this, &TGlobalSearch::PagesRemade);
    connect(&pages, &TPageViews::PageRemoved, this, &TGlobalSearch::PagesRemade);
    connect(&pages, &TPageViews::PageMoved, this, &TGlobalSearch::PagesRemade);
}

TGlobalSearch::~TGlobalSearch()
{
    CancelScan();
    FScanPool->waitForDone();
}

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

const TCaselessPattern &TGlobalSearch::Pattern()
{
    const QString text = FBar->Field()->text();
    if (text != FPatternText) {
        FPattern = TCaselessPattern(text);
        FPatternText = text;
    }
    return FPattern;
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

void TGlobalSearch::OpenSearchBar()
{
    FBar->show();
    // Edits in pages already shown make what was found for them stale.
    for (int i = 0; i < FPages.PageCount(); ++i)
        if (const TPadMemo *memo = FPages.ExistingPageMemo(i))
            FTextCache->Watch(FPages.PageLayer(i), memo);
    FBar->LayoutSearchField();
    UpdateSearchArrows();
    FBar->Field()->setFocus(Qt::ShortcutFocusReason);
    FBar->Field()->selectAll();
}

void TGlobalSearch::CloseSearch()
{
    CancelScan();
    FUpdatingSearch = true;
    FBar->Field()->clear();
    FUpdatingSearch = false;
    FPages.RebuildTabs(FPages.CurrentPageIndex());
    FBar->SetStatus(QString(), false);
    FBar->hide();
    // The copies and results serve only while searching.
    FTextCache->Clear();
    ForgetMatchSets();
    FPattern = TCaselessPattern();
    FPatternText.clear();
    UpdateSearchArrows();
    if (FWindow.IsWindowShown())
        if (TPadMemo *memo = FPages.ActiveMemo())
            memo->setFocus();
}

void TGlobalSearch::SearchFor(const QString &text)
{
    OpenSearchBar();
    FBar->Field()->setText(text);
}

void TGlobalSearch::ToggleSearchBar()
{
    if (IsBarVisible())
        CloseSearch();
    else
        OpenSearchBar();
}

void TGlobalSearch::KeepFieldFocus(const std::function<void()> &change)
{
    // Selecting a page moves the keyboard to its editor; the user is still
    // typing here, so the field gets the keyboard and its selection back.
    QLineEdit *field = FBar->Field();
    const int cursor = field->cursorPosition();
    const int selStart = field->selectionStart();
    const int selLength = field->selectionLength();
    change();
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

void TGlobalSearch::SearchFieldChanged()
{
    if (FUpdatingSearch)
        return;
    StartFilter(FPages.CurrentPageIndex(), true);
}

void TGlobalSearch::ClearButtonClick()
{
    FBar->Field()->clear();
    if (IsBarVisible())
        FBar->Field()->setFocus(Qt::OtherFocusReason);
}

void TGlobalSearch::Match(TMatchSet &set, int pageIndex, const TCaselessPattern &pattern)
{
    qint32 &first = set.First[pageIndex];
    if (pattern.IsIn(FPages.PageTitle(pageIndex))) {
        set.Pages[pageIndex] = pmTitle;
        first = 0;
        return;
    }
    first = qint32(FTextCache->Index(PageOf(pageIndex), pattern, first));
    set.Pages[pageIndex] = first >= 0 ? pmText : pmNone;
    first = std::max(first, 0);
}

void TGlobalSearch::ApplySearchFilter(int keep)
{
    StartFilter(keep, false);
}

TGlobalSearch::TMatchSet TGlobalSearch::StartingSet(const QString &upperPattern) const
{
    const int n = FPages.PageCount();
    TMatchSet set{upperPattern, {}, {}};
    // The same text again: only pages changed since are read. A text
    // holding an earlier one matches only pages that one matched; the
    // longest such earlier text leaves the fewest pages to read.
    const TMatchSet *narrowest = nullptr;
    for (const TMatchSet &earlier : FMatchSets) {
        if (earlier.Pages.size() != n)
            continue;
        if (earlier.UpperPattern == upperPattern) {
            set = earlier;
            return set;
        }
        if (upperPattern.contains(earlier.UpperPattern)
            && (!narrowest || earlier.UpperPattern.size() > narrowest->UpperPattern.size()))
            narrowest = &earlier;
    }
    set.Pages.fill(pmUnknown, n);
    set.First.fill(0, n);
    if (!narrowest)
        return set;
    // A match of the longer text at p holds the earlier text at p + offset,
    // so it starts no sooner than the earlier text's first match − offset.
    const qint32 offset = qint32(upperPattern.indexOf(narrowest->UpperPattern));
    for (int i = 0; i < n; ++i) {
        const quint8 found = narrowest->Pages.at(i);
        if (found == pmNone)
            set.Pages[i] = pmNone;
        else if (found == pmText)
            set.First[i] = std::max(narrowest->First.at(i) - offset, 0);
    }
    return set;
}

void TGlobalSearch::StartFilter(int keep, bool fromTyping)
{
    ++FFilterStarts;
    CancelScan();
    if (!IsSearchActive()) {
        const auto rebuild = [&] {
            FPages.RebuildTabs(keep);
            SetSearchStatus(QString());
        };
        if (fromTyping)
            KeepFieldFocus(rebuild);
        else
            rebuild();
        return;
    }
    if (keep < 0)
        keep = FPages.CurrentPageIndex();
    MarkStalePages();
    const TCaselessPattern &pattern = Pattern();
    auto scan = std::make_shared<TScan>();
    scan->Pattern = pattern;
    scan->Keep = keep;
    scan->FromTyping = fromTyping;
    scan->Set = StartingSet(pattern.Upper());

    // Pages are read here for a few milliseconds: a narrowing key is
    // usually done by then and shows its result at once.
    QVector<quint8> &pages = scan->Set.Pages;
    const int n = pages.size();
    QElapsedTimer slice;
    slice.start();
    int i = 0;
    for (; i < n; ++i) {
        if (pages.at(i) != pmUnknown)
            continue;
        if (slice.elapsed() >= FScanSliceMs)
            break;
        Match(scan->Set, i, pattern);
    }
    if (i == n) {
        ScanDone(scan);
        return;
    }

    // The rest goes to the worker thread with the texts as they are now:
    // loaded texts are shared, not copied, and an editor's document is
    // never read off the UI thread.
    qsizetype chars = 0;
    for (; i < n; ++i) {
        if (pages.at(i) != pmUnknown)
            continue;
        const TSearchTextCache::TPage page = PageOf(i);
        scan->Indexes.append(i);
        scan->Titles.append(FPages.PageTitle(i));
        scan->Texts.append(FTextCache->Text(page));
        scan->Loaded.append(!page.Memo);
        chars += scan->Texts.constLast().size();
    }
    scan->Found.resize(scan->Indexes.size());
    scan->FoundFirst.resize(scan->Indexes.size());
    // A little text left (the slice ran out because the thread was kept
    // waiting) is read here: the result is shown with the key.
    if (FScanSliceMs > 0 && chars < SmallScanChars) {
        ReadPages(*scan);
        ScanDone(scan);
        return;
    }
    FScan = scan;
    FScanPool->start([this, scan] {
        if (!ReadPages(*scan))
            return;
        QMetaObject::invokeMethod(
            this,
            [this, scan] {
                if (FScan != scan)
                    return;
                FScan.reset();
                ScanDone(scan);
            },
            Qt::QueuedConnection);
    });
}

bool TGlobalSearch::ReadPages(TScan &scan)
{
    for (int k = 0; k < scan.Indexes.size(); ++k) {
        if (scan.Cancelled.load(std::memory_order_relaxed))
            return false;
        if (scan.Pattern.IsIn(scan.Titles.at(k))) {
            scan.Found[k] = pmTitle;
            scan.FoundFirst[k] = 0;
            continue;
        }
        const qsizetype first = TSearchTextCache::TextIndex(scan.Texts.at(k), scan.Loaded.at(k), scan.Pattern,
                                                            scan.Set.First.at(scan.Indexes.at(k)));
        scan.Found[k] = first >= 0 ? pmText : pmNone;
        scan.FoundFirst[k] = qint32(std::max<qsizetype>(first, 0));
    }
    return true;
}

void TGlobalSearch::ScanDone(const std::shared_ptr<TScan> &scan)
{
    for (int k = 0; k < scan->Indexes.size(); ++k) {
        scan->Set.Pages[scan->Indexes.at(k)] = scan->Found.at(k);
        scan->Set.First[scan->Indexes.at(k)] = scan->FoundFirst.at(k);
    }
    // The worker's texts are not needed any more.
    scan->Texts.clear();
    scan->Titles.clear();
    RememberMatchSet(scan->Set);
    const auto show = [&] { ShowFilter(scan->Set, scan->Keep); };
    if (scan->FromTyping)
        KeepFieldFocus(show);
    else
        show();
}

void TGlobalSearch::FinishScan()
{
    if (!FScan)
        return;
    const std::shared_ptr<TScan> scan = FScan;
    FScanPool->waitForDone();
    FScan.reset();
    ScanDone(scan);
}

void TGlobalSearch::CancelScan()
{
    if (!FScan)
        return;
    FScan->Cancelled = true;
    FScan.reset();
}

void TGlobalSearch::ShowFilter(const TMatchSet &set, int keep)
{
    QVector<int> matches;
    for (int i = 0; i < set.Pages.size(); ++i)
        if (set.Pages.at(i) == pmTitle || set.Pages.at(i) == pmText)
            matches.append(i);
    FPages.ShowFilteredTabs(matches);
    if (matches.isEmpty()) {
        SetSearchStatus(QStringLiteral("0"));
        return;
    }
    auto kept = std::lower_bound(matches.cbegin(), matches.cend(), keep);
    if (kept == matches.cend() || *kept != keep)
        kept = matches.cbegin();
    FPages.SelectPage(*kept);
    SelectFirstMatch();
    SetSearchStatus(QStringLiteral("%1/%2").arg(kept - matches.cbegin() + 1).arg(matches.size()));
}

void TGlobalSearch::RememberMatchSet(TMatchSet set)
{
    const auto same = std::find_if(FMatchSets.begin(), FMatchSets.end(),
                                   [&](const TMatchSet &earlier) { return earlier.UpperPattern == set.UpperPattern; });
    if (same != FMatchSets.end())
        FMatchSets.erase(same);
    FMatchSets.push_front(std::move(set));
    if (FMatchSets.size() > KeptMatchSets)
        FMatchSets.pop_back();
}

void TGlobalSearch::MarkStalePages()
{
    if (FStaleKeys.isEmpty())
        return;
    const int n = FPages.PageCount();
    for (int i = 0; i < n; ++i) {
        if (!FStaleKeys.contains(FPages.PageLayer(i)))
            continue;
        for (TMatchSet &set : FMatchSets) {
            if (i < set.Pages.size()) {
                set.Pages[i] = pmUnknown;
                set.First[i] = 0;
            }
        }
    }
    FStaleKeys.clear();
}

void TGlobalSearch::ForgetMatchSets()
{
    FMatchSets.clear();
    FStaleKeys.clear();
}

void TGlobalSearch::PagesRemade()
{
    ForgetMatchSets();
    // A search on the worker thread counted the pages as they were: it
    // starts again once the change is done, unless the change started a
    // new one itself.
    if (!FScan)
        return;
    const bool fromTyping = FScan->FromTyping;
    const quint64 starts = FFilterStarts;
    CancelScan();
    QTimer::singleShot(0, this, [this, fromTyping, starts] {
        if (FFilterStarts == starts)
            StartFilter(-1, fromTyping);
    });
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
    SelectMatch(memo, FTextCache->FirstMatch(PageOf(FPages.CurrentPageIndex()), Pattern()));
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

bool TGlobalSearch::PageTextHolds(int pageIndex, const TCaselessPattern &pattern)
{
    // The newest result is the field's text: a page found by its text needs
    // no reading.
    if (!FMatchSets.empty() && FMatchSets.front().UpperPattern == pattern.Upper()
        && pageIndex < FMatchSets.front().Pages.size()) {
        const quint8 found = FMatchSets.front().Pages.at(pageIndex);
        if (found == pmText)
            return true;
        if (found == pmNone)
            return false;
    }
    return FTextCache->Index(PageOf(pageIndex), pattern) >= 0;
}

void TGlobalSearch::FindNextMatch(int direction)
{
    // Steps go through the pages of the newest text.
    FinishScan();
    const QVector<int> pages = FPages.ListedPages();
    const int n = pages.size();
    if (!IsSearchActive() || n == 0)
        return;
    MarkStalePages();
    // A page whose file could not be read has no editor: the step goes on
    // to the next page.
    TPadMemo *memo = FPages.ActiveMemo();
    const bool fromField = FBar->Field()->hasFocus();
    const TCaselessPattern &pattern = Pattern();

    const int start = std::max<int>(pages.indexOf(FPages.CurrentPageIndex()), 0);
    const TSearchTextCache::TPage current = PageOf(FPages.CurrentPageIndex());
    int c = 0;
    // The first and last matches of each page are known after one search,
    // so a step searches only up to the next match.
    if (memo && direction > 0) {
        const int from = memo->SelStart() + memo->SelLength() + 1;
        if (from <= FTextCache->LastMatch(current, pattern))
            c = pattern.MatchPos(FTextCache->Text(current), from);
    } else if (memo) {
        const int limit = memo->SelStart() + 1;
        const int first = FTextCache->FirstMatch(current, pattern);
        if (first > 0 && first < limit)
            c = pattern.LastMatchBefore(FTextCache->Text(current), limit);
    }
    if (c == 0) {
        // On to the next page whose text holds a match, round from the last
        // to the first; pages that match by their title only are passed
        // by. When no page's text holds one, the neighbouring page comes
        // next, as stepping through the tabs would.
        int target = (start + direction + n) % n;
        bool found = false;
        for (int i = target;; i = (i + direction + n) % n) {
            if (PageTextHolds(pages.at(i), pattern)) {
                target = i;
                found = true;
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
        if (found) {
            const TSearchTextCache::TPage page = PageOf(pages.at(target));
            c = direction > 0 ? FTextCache->FirstMatch(page, pattern) : FTextCache->LastMatch(page, pattern);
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
