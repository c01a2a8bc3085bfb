/*
 * Shows only the search's matching pages as tabs and mirrors them into the vertical list, keeping
 * the page indexes.
 */
#include "SearchHost.h"

#include "controls/LayerList.h"
#include "controls/PadTabSet.h"

void TMainForm::TSearchHost::ShowFilteredTabs(const QVector<int> &pageIndexes)
{
    F.FSearchPageIndexes = pageIndexes;
    // Dragging is turned off while tab positions differ from page positions.
    F.FHorzTabSet->SetDragEnabled(false);
    QStringList captions;
    captions.reserve(pageIndexes.size());
    for (const int page : pageIndexes)
        captions << F.TabCaption(page);
    F.FHorzTabSet->Tabs().Clear();
    F.FHorzTabSet->Tabs().AddStrings(captions);
    F.SyncVertTabItems();
    if (pageIndexes.isEmpty()) {
        // No page to show: no editor either.
        F.FHorzTabSet->SetTabIndex(-1);
        F.FLayerList->setVisible(false);
        F.FLayerList->setEnabled(false);
        F.SyncVertTabSelection();
        F.UpdateActions();
    }
}
