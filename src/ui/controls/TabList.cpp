/*
 * Edits the caption list of a TCustomPadTabSet and then reaches into the bar's selection index,
 * first visible tab and visible tab count so they keep matching the captions. Add, Insert, Put,
 * Clear and AddStrings finish with the bar's TabsChanged, while Delete does its own scrolling,
 * layout and repaint, and Move leaves the bar alone.
 */
#include "TabList.h"

#include "CustomPadTabSet.h"

int TTabList::Add(const QString &s)
{
    FItems.append(s);
    FTabSet->TabsChanged();
    return FItems.size() - 1;
}

void TTabList::Insert(int index, const QString &s)
{
    // The position is clamped into 0..Count, so an index below zero prepends and one past the end
    // appends instead of failing.
    FItems.insert(std::clamp(index, 0, int(FItems.size())), s);
    if (FTabSet->FTabIndex >= index)
        ++FTabSet->FTabIndex;
    FTabSet->TabsChanged();
}

void TTabList::Delete(int index)
{
    if (index < 0 || index >= FItems.size())
        return;
    TCustomPadTabSet &bar = *FTabSet;
    const int oldTabIndex = bar.FTabIndex;
    const int visibleBefore = bar.FVisibleTabCount;
    FItems.removeAt(index);
    const int last = FItems.size() - 1;
    // The selection keeps its index unless it fell off the end. For example, with five tabs and
    // tab 4 selected, deleting tab 4 gives last = 3 and selects 3; deleting the only caption gives
    // last = -1, so nothing is selected.
    bar.FTabIndex = oldTabIndex <= last ? oldTabIndex : last;
    if (!FItems.isEmpty()) {
        // Scrolled to the end: bring one earlier tab back instead of leaving
        // a gap on the right.
        if (bar.FFirstTabIndex + visibleBefore - 1 == last && bar.FFirstTabIndex > 0)
            --bar.FFirstTabIndex;
        // This runs only while captions remain, because with an empty list FTabIndex is -1 and
        // there is nothing to scroll to.
        bar.MakeTabVisible(bar.FTabIndex);
    }
    bar.UpdateLayout();
    bar.Invalidate();
    // The comparison uses the selection from before the removal, so the click fires when the
    // selected tab itself went, even if the selection index ends up the same.
    if (index == oldTabIndex)
        emit bar.Click();
}

void TTabList::Put(int index, const QString &s)
{
    if (index < 0 || index >= FItems.size())
        return;
    FItems[index] = s;
    FTabSet->TabsChanged();
}

void TTabList::Clear()
{
    FItems.clear();
    FTabSet->FFirstTabIndex = 0;
    FTabSet->FTabIndex = -1;
    FTabSet->TabsChanged();
}

void TTabList::Move(int curIndex, int newIndex)
{
    if (curIndex == newIndex || curIndex < 0 || curIndex >= FItems.size() || newIndex < 0 || newIndex >= FItems.size())
        return;
    FItems.move(curIndex, newIndex);
}

void TTabList::AddStrings(const QStringList &strings)
{
    // Painting is suspended while the strings are appended, and TabsChanged runs once for the
    // whole batch rather than once per string as repeated Add calls would.
    FTabSet->setUpdatesEnabled(false);
    FItems.append(strings);
    FTabSet->setUpdatesEnabled(true);
    FTabSet->TabsChanged();
}
