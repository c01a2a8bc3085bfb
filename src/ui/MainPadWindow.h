#pragma once

#include "mainwindow/PadWindow.h"

class TMainForm;
class TPageViews;

// The main window as its features see it: page questions go to the page
// views, window services to the window, and the page views' changes come
// out as this interface's signals.
class TMainPadWindow final : public TPadWindow {
    Q_OBJECT
public:
    TMainPadWindow(TMainForm &form, TPageViews &pages);

    QWidget *Widget() const override;
    int PageCount() const override;
    QString PageTitle(int pageIndex) const override;
    QString PageId(int pageIndex) const override;
    int CurrentPageIndex() const override;
    QObject *PageKey(int pageIndex) const override;
    TPadMemo *ExistingPageMemo(int pageIndex) const override;
    QString PageLoadedText(int pageIndex) const override;
    QString PageText(int pageIndex) const override;
    bool PageReadOnly(int pageIndex) const override;
    TPadMemo *PageMemo(int pageIndex) override;
    TPadMemo *ActiveMemo() const override;
    bool CanEditActivePage() const override;
    void SelectPage(int pageIndex) override;
    int CreatePage(const QString &title) override;
    QString NewPageTitle() const override;
    void SavePages() override;
    void CloseSearch() override;
    bool IsWindowShown() const override;
    void ShowWindow() override;
    void HideWindow() override;
    void ToggleWindow() override;
    void ShowError(const QString &text) override;
    QSystemTrayIcon *TrayIcon() const override;

private:
    TMainForm &FForm;
    TPageViews &FPages;
};
