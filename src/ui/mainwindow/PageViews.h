#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

class QEvent;
class QFont;
class QMainWindow;
class QSplitter;
class QWidget;
class TDataManager;
class TLayer;
class TLayerList;
class TLongLinePageView;
class TOutsideChangeWatcher;
class TPadMemo;
class TPadTabSet;
class TVertTabSetListBox;
struct TFolderChanges;
struct TLeftPage;
struct TPageItem;

// The pages as the window shows them: one record per page of the page store,
// in the store's order, so that record i is page i everywhere; the tab bar,
// the vertical tab list and the stack of page layers are views of that list.
// Every change of the pages (add, remove, move, rename, the read-only flag,
// a reload) goes through here, to the store and to the views together.
//
// Editors are made when a page is first shown: until then the page's layer
// is empty and its record keeps the text loaded from its file, so that many
// pages start quickly. Each page still has its own editor with its own undo
// history, selection and modified flag from then on.
//
// While a global search filters the tabs, each record says whether its page
// is listed; tab positions count the listed pages only.
class TPageViews : public QObject {
    Q_OBJECT
public:
    // The views are made inside panel (a widget with a vertical box layout),
    // below whatever it holds already.
    TPageViews(TDataManager &store, QMainWindow *window, QWidget *panel);
    ~TPageViews() override;

    // ---- Pages ----
    int PageCount() const { return FPages.size(); }
    QString PageTitle(int pageIndex) const;
    bool PageReadOnly(int pageIndex) const;
    // The page's title, with "*" in front for a read-only page.
    QString TabCaption(int pageIndex) const;
    QString PageId(int pageIndex) const;
    int CurrentPageIndex() const;
    TLayer *PageLayer(int pageIndex) const;
    // The page's editor when it was made already, else null.
    TPadMemo *ExistingPageMemo(int pageIndex) const;
    // The loaded text of a page whose editor was not made yet.
    QString PendingPageText(int pageIndex) const;
    // The page's current text, unsaved edits included, without making its
    // editor.
    QString PageText(int pageIndex) const;
    // The page's editor has edits not written yet.
    bool PageModified(int pageIndex) const;
    // Some page has edits not written yet.
    bool AnyPageModified() const;
    TPadMemo *ActiveMemo() const;
    // The editor of a valid page, made now if the page was not shown yet;
    // null for a page shown in another view.
    TPadMemo *PageMemo(int pageIndex);
    bool CanEditActivePage() const;
    void SelectPage(int pageIndex);
    // "新建页", or the first of "新建页(1)", "新建页(2)", … no page has.
    QString MakeNewPageTitle() const;

    // ---- Changing the pages (store and views together) ----
    // Shows the store's pages, or makes the default page when it has none,
    // selects the first page and starts following changes others make to
    // the page files.
    void LoadPages();
    // Adds a page at the end and selects it; -1 when the store refused it.
    int CreatePage(const QString &title);
    void CreateDefaultPage();
    // False when the store refused it.
    bool DeletePage(int pageIndex, bool toRecycle);
    // Moves a page and selects it; without moveTab the tab bar is dragging
    // the tab and moves it and the selection itself.
    bool MovePageTo(int fromIndex, int toIndex, bool moveTab);
    // False when the store refused it (the window has said why).
    bool RenamePage(int pageIndex, QString title);
    // Keeps the old flag when its file kept it; returns the flag in force.
    bool SetPageReadOnly(int pageIndex, bool readOnly);
    // A page's view as its file holds it now: the text in its editor, or the
    // unreadable-page view when the file could not be read.
    void ShowPageItem(int pageIndex, const TPageItem &item);
    // Shows a page the store appended by itself, keeping the current page
    // and the focus.
    void AppendPageItem(const TPageItem &item);
    // Follows what others changed in the page directory, store and views
    // together, one step at a time (each with its signal): pages whose file
    // is gone leave (each one's last state is added to left), pages that
    // arrived are added, and the pages move into the order of their
    // numbers. The current page and the focus stay where they are.
    void ApplyFolderChanges(const TFolderChanges &changes, QVector<TLeftPage> &left);
    // Shows and selects a page the store has just been given back (from the
    // recycle bin).
    void AddRestoredPage(const TPageItem &item);
    // Writes every page whose editor holds unsaved changes; raises when the
    // window and the store disagree about the pages or a write fails. A page
    // whose file someone else is still writing waits for a later save, except
    // atEnd (the program ends): it is written then, or the save raises.
    void SavePages(bool atEnd = false);
    // For the end of the program after SavePages failed: writes each
    // modified page again on its own, and puts one that still cannot be
    // written into the rescue place, whence the next start brings it back.
    void RescueUnsavedPages();

    // ---- Tab views ----
    TPadTabSet *TabBar() const { return FHorzTabSet; }
    TVertTabSetListBox *VertTabList() const { return FVertTabSetListBox; }
    QWidget *VertTabPanel() const { return FVertTabPanel; }
    // The panel around the page layers; every editor lies inside it.
    QWidget *PagePanel() const;
    bool IsVertical() const;
    // Shows the horizontal tab bar or the vertical list (of this width).
    void SetVertical(bool vertical, int width);
    // The vertical list's width while it is shown, else -1.
    int ShownVertTabWidth() const;
    int TabCount() const;
    void SelectTab(int tabIndex);
    // The next (+1) or previous (−1) tab, round from the last to the first.
    void StepTab(int delta);
    void RefreshTabs(int pageIndex);
    // Every page in the tab views again, page pageIndex (the current one
    // when negative) selected.
    void RebuildTabs(int pageIndex);
    // Only these pages (in page order) in the tab views, without dragging;
    // none hides the editor area.
    void ShowFilteredTabs(const QVector<int> &pageIndexes);
    bool IsFiltered() const { return FFiltered; }
    // The listed pages while filtering, in tab order.
    QVector<int> ListedPages() const;

    // ---- Page look ----
    QFont PageFont() const;
    // Gives one editor the page font, colours and the view options.
    void ApplyPageLook(TPadMemo *memo);
    void SetWordWrap(bool wrap);
    void SetShowLineNumbers(bool show);
    // The look of every page made so far, after the font or colours changed.
    void ApplyPageLooks();

    // ---- Pages shown in the long-line view ----
    // The current page's long-line view, if it is shown in one.
    TLongLinePageView *ActiveLongLineView() const;
    // Turns a page shown in the long-line view into an ordinary page: with
    // split, its long lines are cut into rows as one edit that undo takes
    // back (every character stays, only line breaks are added); without,
    // it is edited as it is. False when the page cannot be (read-only, not
    // in the view, or the program quits while it opens).
    bool OpenLongLinePage(int pageIndex, bool split);
    // Gives a page shown without an editor in the long-line view a new
    // text, written by the periodic save as an edited page's is. False for
    // a page that has an editor or no text of its own (unreadable).
    bool SetViewedPageText(int pageIndex, const QString &text);

    // Large pages are left for the event loop while this is set (the window
    // is being made), so that the window appears at once.
    void SetDeferLargePages(bool defer) { FDeferLargePages = defer; }

signals:
    void PageAdded(int pageIndex);
    void PageRemoved(int pageIndex, const QString &pageId);
    void PageMoved(int fromIndex, int toIndex);
    void PageChanged(int pageIndex);
    void CurrentPageChanged(int pageIndex);
    void EditorCreated(QObject *pageKey, TPadMemo *memo);
    // Right before a newer version of the page's file replaces its text, or
    // its long lines are split.
    void ManyLinesChanging(int pageIndex);
    void PageWritten(int pageIndex, const QString &text);
    // A page's editor now holds edits not written yet (its modified flag
    // was set); said once until the page is written.
    void PageEdited();
    // The active editor, its read-only flag or the listed pages changed.
    void StateChanged();
    // A change of the pages while a search filters the tabs: the search
    // filters them again, keeping page keep selected when it matches.
    void FilterStale(int keep);
    void ErrorOccurred(const QString &text);
    // Pages others added or removed in the page directory, by title: said
    // once for each look at it.
    void PagesChangedOutside(const QStringList &added, const QStringList &removed);
    void TabContextMenuRequested(const QPoint &globalPos);
    // A double click on a page's title, or on the free part of the tabs.
    void TitleDoubleClicked();
    void FreeTabAreaDoubleClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TPageView {
        QString Title;
        bool ReadOnly = false;
        // Holds the page's editor, or the view that stands for it.
        TLayer *Layer = nullptr;
        // The text loaded from the file while the page has no editor yet.
        bool Pending = false;
        QString LoadedText;
        // LoadedText was changed and not written yet (a page without an
        // editor, shown in the long-line view).
        bool TextModified = false;
        // The user chose to edit its long lines as they are: it keeps its
        // editor.
        bool EditAsIs = false;
        bool Listed = true;
    };

    void CreateViews(QWidget *panel);
    // Looks at the files of pages first .. last before the program writes
    // them; false when one of them is still being written by someone else.
    bool LookBeforeWrites(int first, int last);
    // Writes one modified page; false when it is left for a later save.
    bool WritePage(int pageIndex, bool atEnd);
    // The text of a modified page: its editor's, or the one given to a page
    // shown without an editor.
    QString UnsavedText(int pageIndex) const;
    void MarkWritten(int pageIndex);
    void WriteMovedAsidePage(int pageIndex);
    void AddPageView(const QString &title, const QString &text, bool readOnly);
    // pageId: the store's id of the page, read before the store forgot it.
    void RemovePageView(int pageIndex, const QString &pageId);
    void SetPending(TPageView &page, const QString &text);
    TPadMemo *MemoOf(const TPageView &page) const;
    void SetupMemo(TPadMemo *memo, bool readOnly);
    void NameEditor(TPadMemo *memo, const QString &title);
    void UpdateMemoColor(TPadMemo *memo);
    void ApplyViewLook(TLongLinePageView *view);
    int PageOfLayer(const QObject *layer) const;
    int TabOfPage(int pageIndex) const;
    int PageOfTab(int tabIndex) const;

    void TabSetClick();
    // A tab dragged on the bar moved: the other view and the page follow.
    void TabSetDraggedTabMoved();
    void TabSetDblClick();
    void SyncVertTabItems();
    void SyncVertTabSelection();
    void UpdateVertTabItemHeight();
    void VertTabRowChanged(int row);
    void VertTabDoubleClick(const QPoint &pos);
    bool VertTabMouseEvent(QEvent *event);

    TDataManager &FStore;
    QMainWindow *FWindow;
    // Null until the pages are loaded.
    TOutsideChangeWatcher *FOutsideChanges = nullptr;
    QVector<TPageView> FPages;
    bool FFiltered = false;
    bool FLoadingPages = false;
    bool FDeferLargePages = false;
    bool FWordWrap = true;
    bool FShowLineNumbers = false;

    TLayerList *FLayerList = nullptr;
    TPadTabSet *FHorzTabSet = nullptr;
    QWidget *FHorzTabPanel = nullptr;
    QWidget *FVertTabPanel = nullptr;
    TVertTabSetListBox *FVertTabSetListBox = nullptr;
    QSplitter *FSplitter = nullptr;
    int FVertTabDragIndex = -1;
    QPoint FVertTabPressPos;
    bool FVertTabKeyNavigating = false;
    bool FUpdatingTabViews = false;
    // The page on top while a search lists no page, disabled until a page
    // is selected again.
    QPointer<TLayer> FDisabledLayer;
};
