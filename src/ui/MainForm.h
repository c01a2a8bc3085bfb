#pragma once

#include "Clock.h"
#include "ErrorNotice.h"
#include "storage/PageItem.h"

#include <QHash>
#include <QMainWindow>
#include <QVector>

#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QLineEdit;
class QPlainTextEdit;
class QMenu;
class QSplitter;
class QSystemTrayIcon;
class QTimer;
class TAppearance;
class TClipboardCollector;
class TDataManager;
class TFindReplace;
class TGlobalSearch;
class THelpMenu;
class TInsertions;
class TPageHotKeys;
class TReminderController;
class TTextProcessing;
class TLayer;
class TLayerList;
class TLongLinePageView;
class TOutsideChangeWatcher;
class TPadMemo;
class TPadTabSet;
class TUpgradeController;
class TPageFiles;
class TVertTabSetListBox;
class TWindowLife;

// The visible window: one tab and one editor per page of the page store,
// kept index-aligned with it. It is an independent top-level window: closing
// it only hides it, and only the Exit command ends the program.
//
// Editors are made when a page is first shown: until then the layer of a page
// holds only its loaded text, so that many pages start quickly. Each page
// still has its own editor with its own undo history, selection and modified
// flag from then on.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // The clock stamps insertions and times reminders and clipboard copies.
    explicit TMainForm(TDataManager &dataManager, QWidget *parent = nullptr,
                       const TClock &clock = TClock::System());
    ~TMainForm() override;

    void ShowMainForm();
    void HideMainForm();
    // Hides the window when it is shown and in front, shows it otherwise
    // (the global hotkey's and "/toggle"'s rule).
    void ShowOrHideMainForm();
    bool IsShownState() const;
    QSystemTrayIcon *TrayIcon() const;
    // The settings window, opened on the given page: true when the user
    // confirmed it. Without one the settings commands are disabled.
    using TConfigDialog = std::function<bool(QWidget *parent, int pageIndex)>;
    void SetConfigDialog(TConfigDialog dialog);

    // Writes every modified page and puts the current page and the vertical
    // list's width into the settings; raises on a failed page write.
    void SaveData();
    // For the end of the program after SaveData failed: writes each modified
    // page again on its own, and puts one that still cannot be written (a
    // full disk) into the rescue place, whence the next start brings it
    // back. Raises nothing; says on stderr what it did.
    void RescueUnsavedPages();

    // Pages as the window holds them.
    int PageCount() const;
    int CurrentPageIndex() const;
    QString PageTitle(int pageIndex) const { return FPageTitles.value(pageIndex); }
    // The page's current text, unsaved edits included, without making its
    // editor.
    QString PageText(int pageIndex) const;
    bool PageReadOnly(int pageIndex) const { return FPageReadOnlyList.value(pageIndex); }
    // The page's title, with "*" in front for a read-only page.
    QString TabCaption(int pageIndex) const;
    TPadMemo *GetActiveMemo() const;
    // The editor of a valid page, made now if the page was not shown yet.
    TPadMemo *GetPageMemo(int pageIndex);
    bool CanEditActivePage() const;
    void SelectPage(int pageIndex, bool selectMatch = false);
    // Writes every page whose editor holds unsaved changes.
    void SavePages();
    QString MakeNewPageTitle() const;
    // Shows a page the recycle bin has just given back to the page store.
    void AddRestoredPage(const TPageItem &item);
    // Ends the global search: every page listed again, the search bar
    // hidden. Opening the clipboard page, a reminder's line or the recycle
    // bin calls this first.
    void CloseSearch();
    TGlobalSearch *GlobalSearch() const { return FGlobalSearch; }
    TFindReplace *FindReplace() const { return FFindReplace; }

    // For the features beside the window: pages by id, their lasting
    // identity and their text without making editors.
    QString GetPageId(int pageIndex) const;
    // The first page whose id equals pageId, ASCII letters in any case; -1
    // for none and for an empty id.
    int FindPageById(const QString &pageId) const;
    TLayer *PageLayer(int pageIndex) const;
    // The page's editor when it was made already, else null.
    TPadMemo *ExistingPageMemo(int pageIndex) const;
    // The loaded text of a page whose editor was not made yet.
    QString PendingPageText(int pageIndex) const;
    void CreatePage(const QString &title);
    // An error box over the window.
    void ShowError(const QString &text);
    // Ends a global search that filters the tabs.
    void CloseSearchIfFiltering();
    TReminderController *Reminders() const { return FReminders.get(); }
    TClipboardCollector *ClipboardCollector() const { return FClipboardCollector.get(); }
    TInsertions *Insertions() const { return FInsertions.get(); }
    TPageHotKeys *PageHotKeys() const { return FPageHotKeys.get(); }

    TPadTabSet *HorzTabSet() const { return FHorzTabSet; }
    TVertTabSetListBox *VertTabSetListBox() const { return FVertTabSetListBox; }
    QWidget *VertTabPanel() const { return FVertTabPanel; }
    TPageFiles *PageFiles() const { return FPageFiles; }
    TAppearance *Appearance() const { return FAppearance; }
    THelpMenu *HelpMenu() const { return FHelpMenu; }

public slots:
    void ExitActionExecute();
    // The periodic save (every second).
    void SaveTimerTimer();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Building the window.
    void CreateActions();
    QAction *NewAction(const char *name, const QString &caption, const QList<QKeySequence> &keys = {});
    QAction *NewEditAction(const char *name, const QString &caption, const QKeySequence &key,
                           std::function<void(QLineEdit *)> onLineEdit, std::function<void(QPlainTextEdit *)> onTextEdit);
    void CreateMenus();
    void CreateEditorContextMenu();
    void CreateTabContextMenu();
    void CreateTabViews();
    void CreateFeatures();
    void ApplySettings();
    void ApplyChangedSettings();
    // Opens the settings window on a page; on OK saves and applies them.
    void ShowConfigDialog(int pageIndex);
    void RecycleBinActionExecute();

    // Page views.
    void LoadPages();
    void AddPageView(const QString &title, const QString &text, bool readOnly);
    void RemovePageView(int pageIndex);
    void DeletePage(int pageIndex, bool toRecycle);
    // Moves a page and selects it; without MoveTab the tab bar is dragging
    // the tab and moves it and the selection itself.
    bool MovePageTo(int fromIndex, int toIndex, bool moveTab);
    void CreateDefaultPage();
    // A page's view as its file holds it now: the text in its editor, or the
    // unreadable-page view when the file could not be read.
    void ShowPageItem(int pageIndex, const TPageItem &item);
    // Shows a page the store appended by itself, keeping the current page.
    void AppendPageItem(const TPageItem &item);
    void RefreshTabs(int pageIndex);
    void RebuildTabs(int pageIndex);
    int TabOfPage(int pageIndex) const;
    int PageOfTab(int tabIndex) const;
    bool SearchFilterActive() const;
    TPadMemo *MemoOfLayer(TLayer *layer) const;
    void SetupMemo(TPadMemo *memo, bool readOnly);
    void NameEditor(TPadMemo *memo, const QString &title);
    void UpdateMemoColor(TPadMemo *memo);
    void ApplyPageLook(TPadMemo *memo);
    void ApplyViewLook(TLongLinePageView *view);
    QFont PageFont() const;

    // Commands.
    void NewPageActionExecute();
    void DeletePageActionExecute();
    void ChgPageTitleActionExecute();
    void TogglePageReadOnlyActionExecute();
    void MoveCurrentPage(int target);
    void StepTab(int delta);
    void SelectTab(int tabIndex);
    void RunTitleDoubleClickAction();
    void WordWrapActionExecute();
    void ShowLineNumbersActionExecute();
    void UpdateActions();
    void UpdateEditorContextMenu();
    QWidget *FocusedEditField() const;

    // Tab views.
    void TabSetClick();
    // A tab dragged on the bar moved: the other view and the page follow.
    void TabSetDraggedTabMoved();
    void TabSetDblClick();
    void SyncVertTabItems();
    void SyncVertTabSelection();
    void UpdateVertTabItemHeight();
    void ApplyTabBarDisplayMode();
    void ToggleTabBarDisplayMode();
    void VertTabRowChanged(int row);
    void VertTabDoubleClick(const QPoint &pos);
    bool VertTabMouseEvent(QEvent *event);

    TDataManager &FDataManager;
    // The periodic save's error box: not again every second while the
    // cause lasts.
    TErrorNotice FSaveErrorNotice;
    // The global search reaches the page views through this.
    class TSearchHost;
    std::unique_ptr<TSearchHost> FSearchHost;
    TGlobalSearch *FGlobalSearch = nullptr;
    TFindReplace *FFindReplace = nullptr;
    TWindowLife *FWindowLife = nullptr;
    TConfigDialog FConfigDialog;
    bool FLoadingPages = false;
    // The constructor runs: nothing may wait for a large page yet.
    bool FConstructing = true;
    bool FExiting = false;

    QStringList FPageTitles;
    QVector<bool> FPageReadOnlyList;
    // Loaded text of pages whose editor has not been made yet.
    QHash<TLayer *, QString> FPendingText;
    // Tab position → page index while a search filter is active.
    QVector<int> FSearchPageIndexes;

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

    QTimer *FSaveTimer = nullptr;
    TOutsideChangeWatcher *FOutsideChanges = nullptr;
    TUpgradeController *FUpgradeController = nullptr;
    TPageFiles *FPageFiles = nullptr;
    TAppearance *FAppearance = nullptr;
    THelpMenu *FHelpMenu = nullptr;
    QMenu *FTabContextMenu = nullptr;
    QMenu *FEditorContextMenu = nullptr;
    QMenu *FMemoPopTextMenu = nullptr;

    QAction *FExitAction = nullptr;
    QAction *FHideAction = nullptr;
    QAction *FNewPageAction = nullptr;
    QAction *FDeletePageAction = nullptr;
    QAction *FChgPageTitleAction = nullptr;
    QAction *FTogglePageReadOnlyAction = nullptr;
    QAction *FMoveToFirstPageAction = nullptr;
    QAction *FMoveToLastPageAction = nullptr;
    QAction *FMoveToPrevPageAction = nullptr;
    QAction *FMoveToNextPageAction = nullptr;
    QAction *FNextPageAction = nullptr;
    QAction *FPrevPageAction = nullptr;
    QAction *FUndoAction = nullptr;
    QAction *FCutAction = nullptr;
    QAction *FCopyAction = nullptr;
    QAction *FPasteAction = nullptr;
    QAction *FSelectAllAction = nullptr;
    QAction *FFindAction = nullptr;
    QAction *FFindNextAction = nullptr;
    QAction *FReplaceAction = nullptr;
    QAction *FGlobalSearchAction = nullptr;
    QAction *FToggleTabBarDisplayModeAction = nullptr;
    QAction *FHorzModeItem = nullptr;
    QAction *FVertModeItem = nullptr;
    QAction *FPopupPickMenuAction = nullptr;
    QAction *FWordWrapAction = nullptr;
    QAction *FShowLineNumbersAction = nullptr;
    QAction *FConfigAction = nullptr;
    QAction *FWindowTransparencyAction = nullptr;
    QAction *FRecycleBinAction = nullptr;
    QAction *FMemoPopDeleteItem = nullptr;
    QAction *FMemoPopCalcItem = nullptr;
    QAction *FMemoPopReadOnlyItem = nullptr;
    TTextProcessing *FTextProcessing = nullptr;

    std::unique_ptr<TReminderController> FReminders;
    std::unique_ptr<TClipboardCollector> FClipboardCollector;
    std::unique_ptr<TInsertions> FInsertions;
    std::unique_ptr<TPageHotKeys> FPageHotKeys;
};
