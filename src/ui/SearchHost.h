/*
 * Adapts the main form to the global search's host interface: each override forwards to the
 * matching member of the form, so the search reaches pages only by index and keeps no page state
 * of its own.
 */
#pragma once

#include "MainForm.h"
#include "controls/Layer.h"
#include "mainwindow/GlobalSearch.h"

// The page views as the global search sees them.
class TMainForm::TSearchHost final : public TGlobalSearchHost {
public:
    explicit TSearchHost(TMainForm &form) : F(form) {}

    int PageCount() const override { return F.PageCount(); }
    // value() yields an empty title for an index the title list does not hold, rather than
    // failing.
    QString PageTitle(int pageIndex) const override { return F.FPageTitles.value(pageIndex); }
    QObject *PageKey(int pageIndex) const override { return F.PageLayer(pageIndex); }
    TPadMemo *ExistingPageMemo(int pageIndex) const override { return F.ExistingPageMemo(pageIndex); }
    QString PageLoadedText(int pageIndex) const override { return F.PendingPageText(pageIndex); }
    TPadMemo *PageMemo(int pageIndex) override { return F.GetPageMemo(pageIndex); }
    TPadMemo *ActiveMemo() const override { return F.GetActiveMemo(); }
    int CurrentPageIndex() const override { return F.CurrentPageIndex(); }
    void SelectPage(int pageIndex, bool selectMatch) override { F.SelectPage(pageIndex, selectMatch); }
    void RebuildTabs(int pageIndex) override { F.RebuildTabs(pageIndex); }
    void ShowFilteredTabs(const QVector<int> &pageIndexes) override;
    // A reference into the form, so the search sees later changes to the filtered list without
    // asking again.
    const QVector<int> &FilteredPages() const override { return F.FSearchPageIndexes; }
    bool IsWindowShown() const override { return F.IsShownState(); }

private:
    // Held by reference: the host is usable only while its form exists.
    TMainForm &F;
};
