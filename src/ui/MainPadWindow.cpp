/*
 * Exposes the main window to its features through the TPadWindow interface by plain delegation.
 * Page questions and selection go to TPageViews. Page creation, search closing, showing, hiding
 * and errors go to TMainForm, so the form's own rules apply there. The constructor chains the page
 * views' change signals onto this object's signals, so a feature subscribes once, here, and never
 * needs the page views themselves.
 */
#include "MainPadWindow.h"

#include "MainForm.h"
#include "controls/Layer.h"
#include "controls/PadMemo.h"
#include "mainwindow/PageViews.h"

TMainPadWindow::TMainPadWindow(TMainForm &form, TPageViews &pages) : TPadWindow(&form), FForm(form), FPages(pages)
{
    // Each connection is signal to signal: whenever TPageViews emits, the same TPadWindow signal
    // fires with the same arguments, in the order the page views emit them.
    connect(&pages, &TPageViews::PageAdded, this, &TPadWindow::PageAdded);
    connect(&pages, &TPageViews::PageRemoved, this, &TPadWindow::PageRemoved);
    connect(&pages, &TPageViews::PageMoved, this, &TPadWindow::PageMoved);
    connect(&pages, &TPageViews::PageChanged, this, &TPadWindow::PageChanged);
    connect(&pages, &TPageViews::CurrentPageChanged, this, &TPadWindow::CurrentPageChanged);
    connect(&pages, &TPageViews::EditorCreated, this, &TPadWindow::EditorCreated);
    connect(&pages, &TPageViews::ManyLinesChanging, this, &TPadWindow::ManyLinesChanging);
    connect(&pages, &TPageViews::PageWritten, this, &TPadWindow::PageWritten);
}

// The form itself is returned, so anything a feature parents to this widget sits over the main
// window.
QWidget *TMainPadWindow::Widget() const { return &FForm; }
int TMainPadWindow::PageCount() const { return FPages.PageCount(); }
QString TMainPadWindow::PageTitle(int pageIndex) const { return FPages.PageTitle(pageIndex); }
QString TMainPadWindow::PageId(int pageIndex) const { return FPages.PageId(pageIndex); }
int TMainPadWindow::CurrentPageIndex() const { return FPages.CurrentPageIndex(); }
// A page's key is its layer object, not its index.
QObject *TMainPadWindow::PageKey(int pageIndex) const { return FPages.PageLayer(pageIndex); }
TPadMemo *TMainPadWindow::ExistingPageMemo(int pageIndex) const { return FPages.ExistingPageMemo(pageIndex); }
// The loaded text comes from the page views' pending text for that page.
QString TMainPadWindow::PageLoadedText(int pageIndex) const { return FPages.PendingPageText(pageIndex); }
QString TMainPadWindow::PageText(int pageIndex) const { return FPages.PageText(pageIndex); }
bool TMainPadWindow::PageReadOnly(int pageIndex) const { return FPages.PageReadOnly(pageIndex); }
TPadMemo *TMainPadWindow::PageMemo(int pageIndex) { return FPages.PageMemo(pageIndex); }
TPadMemo *TMainPadWindow::ActiveMemo() const { return FPages.ActiveMemo(); }
bool TMainPadWindow::CanEditActivePage() const { return FPages.CanEditActivePage(); }
void TMainPadWindow::SelectPage(int pageIndex) { FPages.SelectPage(pageIndex); }
// Goes through the form rather than the page views, so the new page is selected and focused, and a
// refusal is shown in a box.
int TMainPadWindow::CreatePage(const QString &title) { return FForm.CreatePage(title); }
QString TMainPadWindow::NewPageTitle() const { return FPages.MakeNewPageTitle(); }
void TMainPadWindow::SavePages() { FPages.SavePages(); }
// Only a search that filters the tabs is ended; otherwise nothing changes.
void TMainPadWindow::CloseSearch() { FForm.CloseSearchIfFiltering(); }
bool TMainPadWindow::IsWindowShown() const { return FForm.IsShownState(); }
void TMainPadWindow::ShowWindow() { FForm.ShowMainForm(); }
void TMainPadWindow::HideWindow() { FForm.HideMainForm(); }
void TMainPadWindow::ToggleWindow() { FForm.ShowOrHideMainForm(); }
void TMainPadWindow::ShowError(const QString &text) { FForm.ShowError(text); }
QSystemTrayIcon *TMainPadWindow::TrayIcon() const { return FForm.TrayIcon(); }
