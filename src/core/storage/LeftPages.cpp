/*
 * Decides whether the last text of a page whose file vanished must go to this machine's bin, and
 * adds it there. KeepLeftPage fills in the facts one at a time and asks LastTextGoesToBin again
 * after each. The costly lookups, first the window's pages and then every bin file, therefore run
 * only while the answer can still be yes.
 */
#include "LeftPages.h"

#include "DataManager.h"
#include "RecycleManager.h"

namespace {

bool BinHoldsText(const TRecycleManager &bin, const QString &text)
{
    for (int i = 0; i < bin.Count(); ++i) {
        TPageItem item;
        // A bin item whose file cannot be read never counts as a match.
        if (TDataManager::ReadPageFromFile(bin.GetItemFileName(i), -1, item) && item.PageText == text)
            return true;
    }
    return false;
}

} // namespace

bool LastTextGoesToBin(const TLeftPageFacts &facts)
{
    if (!facts.TextKnown || facts.TextInBin || facts.TextStillAPage)
        return false;
    return facts.UnsavedEdits || !facts.TextEmpty;
}

bool KeepLeftPage(TRecycleManager &bin, const TLeftPage &page, const std::function<bool(const QString &)> &isPageText)
{
    TLeftPageFacts facts;
    facts.UnsavedEdits = page.UnsavedEdits;
    facts.TextKnown = page.TextKnown;
    facts.TextEmpty = page.Text.isEmpty();
    // Only looked up when it can matter: each look reads files.
    if (LastTextGoesToBin(facts))
        facts.TextStillAPage = isPageText && isPageText(page.Text);
    if (LastTextGoesToBin(facts))
        facts.TextInBin = BinHoldsText(bin, page.Text);
    if (!LastTextGoesToBin(facts))
        return false;
    bin.AddPageText(page.PageId, page.Title, page.Text, page.ReadOnly, page.OriginalIndex);
    return true;
}
