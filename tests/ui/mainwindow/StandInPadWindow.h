#pragma once

// A stand-in of the main window for testing one feature without the rest:
// pages are plain records whose editors are made when asked for, and the
// window's services only record what they were asked to do. A test changes
// the pages through it, which sends the signals the real window sends.

#include "Exception.h"
#include "controls/PadMemo.h"
#include "mainwindow/PadWindow.h"

#include <QList>
#include <QSystemTrayIcon>
#include <QWidget>

#include <memory>

class TStandInPadWindow : public TPadWindow {
public:
    struct TPage {
        QString Id;
        QString Title;
        // The text while no editor was made.
        QString LoadedText;
        TPadMemo *Memo = nullptr;
        QObject *Key = nullptr;
        bool ReadOnly = false;
    };

    TStandInPadWindow() : FWidget(std::make_unique<QWidget>()) { FWidget->resize(400, 300); }
    ~TStandInPadWindow() override
    {
        // The editors live in the widget; the features watching them go
        // first with this object's children.
        FWidget.reset();
    }

    // ---- Changing the pages, as the window would ----
    int AddPage(const QString &title, const QString &text = QString(), const QString &id = QString())
    {
        TPage page;
        page.Id = id.isEmpty() ? QStringLiteral("page%1").arg(++FLastId) : id;
        page.Title = title;
        page.LoadedText = text;
        page.Key = new QObject(this);
        Pages.append(page);
        emit PageAdded(Pages.size() - 1);
        return Pages.size() - 1;
    }
    void RemovePage(int pageIndex)
    {
        const TPage page = Pages.takeAt(pageIndex);
        delete page.Memo;
        delete page.Key;
        if (Current >= Pages.size())
            Current = Pages.size() - 1;
        emit PageRemoved(pageIndex, page.Id);
    }
    void MovePage(int fromIndex, int toIndex)
    {
        Pages.move(fromIndex, toIndex);
        emit PageMoved(fromIndex, toIndex);
    }
    // The page's text came anew from its file.
    void ReloadPage(int pageIndex, const QString &text)
    {
        TPage &page = Pages[pageIndex];
        if (page.Memo)
            page.Memo->setPlainText(text);
        else
            page.LoadedText = text;
        emit PageChanged(pageIndex);
    }

    // ---- TPadWindow ----
    QWidget *Widget() const override { return FWidget.get(); }
    int PageCount() const override { return Pages.size(); }
    QString PageTitle(int pageIndex) const override { return Valid(pageIndex) ? Pages.at(pageIndex).Title : QString(); }
    QString PageId(int pageIndex) const override { return Valid(pageIndex) ? Pages.at(pageIndex).Id : QString(); }
    int CurrentPageIndex() const override { return Current; }
    QObject *PageKey(int pageIndex) const override { return Valid(pageIndex) ? Pages.at(pageIndex).Key : nullptr; }
    TPadMemo *ExistingPageMemo(int pageIndex) const override
    {
        return Valid(pageIndex) ? Pages.at(pageIndex).Memo : nullptr;
    }
    QString PageLoadedText(int pageIndex) const override
    {
        ++TextReads;
        return Valid(pageIndex) && !Pages.at(pageIndex).Memo ? Pages.at(pageIndex).LoadedText : QString();
    }
    QString PageText(int pageIndex) const override
    {
        if (!Valid(pageIndex))
            return QString();
        ++TextReads;
        const TPage &page = Pages.at(pageIndex);
        return page.Memo ? page.Memo->Text() : page.LoadedText;
    }
    bool PageReadOnly(int pageIndex) const override { return Valid(pageIndex) && Pages.at(pageIndex).ReadOnly; }
    TPadMemo *PageMemo(int pageIndex) override
    {
        if (!Valid(pageIndex))
            return nullptr;
        TPage &page = Pages[pageIndex];
        if (!page.Memo) {
            page.Memo = new TPadMemo(FWidget.get());
            page.Memo->setPlainText(page.LoadedText);
            page.Memo->SetModified(false);
            page.LoadedText.clear();
            emit EditorCreated(page.Key, page.Memo);
        }
        return page.Memo;
    }
    TPadMemo *ActiveMemo() const override { return Valid(Current) ? Pages.at(Current).Memo : nullptr; }
    bool CanEditActivePage() const override
    {
        const TPadMemo *memo = ActiveMemo();
        return memo && !memo->ReadOnly();
    }
    void SelectPage(int pageIndex) override
    {
        if (!Valid(pageIndex))
            return;
        PageMemo(pageIndex);
        Current = pageIndex;
        emit CurrentPageChanged(pageIndex);
    }
    int CreatePage(const QString &title) override
    {
        if (!RefuseNewPages.isEmpty()) {
            ShowError(QStringLiteral("创建页面失败：") + RefuseNewPages);
            return -1;
        }
        const int page = AddPage(title);
        SelectPage(page);
        return page;
    }
    QString NewPageTitle() const override { return QStringLiteral("新建页"); }
    void SavePages() override
    {
        ++Saves;
        if (!SaveError.isEmpty())
            throw EJotterlyException(SaveError);
    }
    void CloseSearch() override { ++SearchesClosed; }
    bool IsWindowShown() const override { return Shown; }
    void ShowWindow() override
    {
        Shown = true;
        ++ShowCount;
    }
    void HideWindow() override { Shown = false; }
    void ToggleWindow() override
    {
        if (Shown)
            HideWindow();
        else
            ShowWindow();
    }
    void ShowError(const QString &text) override { Errors << text; }
    QSystemTrayIcon *TrayIcon() const override { return Tray; }

    QList<TPage> Pages;
    int Current = -1;
    bool Shown = false;
    int ShowCount = 0;
    int Saves = 0;
    // Not empty: SavePages raises this.
    QString SaveError;
    // Not empty: CreatePage fails for this reason.
    QString RefuseNewPages;
    int SearchesClosed = 0;
    QStringList Errors;
    QSystemTrayIcon *Tray = nullptr;
    // How often a page's text was asked for (PageLoadedText, PageText).
    mutable int TextReads = 0;

private:
    bool Valid(int pageIndex) const { return pageIndex >= 0 && pageIndex < Pages.size(); }

    std::unique_ptr<QWidget> FWidget;
    int FLastId = 0;
};
