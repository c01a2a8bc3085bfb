#pragma once

#include "Clock.h"
#include "ErrorNotice.h"

#include <QMainWindow>

#include <functional>

class QAction;
class QActionGroup;
class QLineEdit;
class QPlainTextEdit;
class QMenu;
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
class TRemoteCommands;
class TTextProcessing;
class TPadMemo;
class TUpgradeController;
class TPageFiles;
class TPageHistoryKeeper;
class TPageViews;
class TPadWindow;
class TWindowLife;

// The visible window: where the menus, the commands and the features beside
// it meet. The pages and their tab views live in TPageViews, every other
// feature in its own class; each is a Qt child of the window, reaches the
// window through the narrow TPadWindow and hears of changes through its
// signals. The window is an independent top-level window: closing it only
// hides it, and only the Exit command ends the program.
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

    // A new page with this title at the end, selected, its editor focused
    // while the window is shown; -1 when the store refused it (said in a box).
    int CreatePage(const QString &title);
    // An error box over the window.
    void ShowError(const QString &text);
    // Ends the global search: every page listed again, the search bar
    // hidden.
    void CloseSearch();
    // Ends a global search that filters the tabs.
    void CloseSearchIfFiltering();

    TPageViews &Pages() const { return *FPages; }
    TPadWindow &PadWindow() const { return *FPadWindow; }
    TGlobalSearch *GlobalSearch() const { return FGlobalSearch; }
    TFindReplace *FindReplace() const { return FFindReplace; }
    TReminderController *Reminders() const { return FReminders; }
    TClipboardCollector *ClipboardCollector() const { return FClipboardCollector; }
    TInsertions *Insertions() const { return FInsertions; }
    TPageHotKeys *PageHotKeys() const { return FPageHotKeys; }
    TPageFiles *PageFiles() const { return FPageFiles; }
    TPageHistoryKeeper *PageHistory() const { return FPageHistory; }
    TAppearance *Appearance() const { return FAppearance; }
    THelpMenu *HelpMenu() const { return FHelpMenu; }
    TRemoteCommands *RemoteCommands() const { return FRemoteCommands; }
    bool SaveTimerActive() const;

public slots:
    void ExitActionExecute();
    // The periodic save: every second while a page has edits not written
    // yet, from the first edit until all is written (or for as long as
    // writing fails).
    void SaveTimerTimer();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Building the window.
    void CreateFeatures(const TClock &clock);
    void CreateActions();
    QAction *NewAction(const char *name, const QString &caption, const QList<QKeySequence> &keys = {});
    QAction *NewEditAction(const char *name, const QString &caption, const QKeySequence &key,
                           std::function<void(QLineEdit *)> onLineEdit, std::function<void(QPlainTextEdit *)> onTextEdit);
    void CreateMenus();
    void CreateEditorContextMenu();
    void CreateTabContextMenu();
    void ApplySettings();
    // Opens the settings window on a page; on OK saves them and announces
    // the change.
    void ShowConfigDialog(int pageIndex);
    void RecycleBinActionExecute();

    // Commands.
    void NewPageActionExecute();
    void DeletePageActionExecute();
    void ChgPageTitleActionExecute();
    void TogglePageReadOnlyActionExecute();
    void MoveCurrentPage(int target);
    void RunTitleDoubleClickAction();
    void ApplyTabBarDisplayMode();
    void ToggleTabBarDisplayMode();
    void UpdateActions();
    void UpdateEditorContextMenu();
    QWidget *FocusedEditField() const;
    // Saves the pages before a command that changes them; false (said in a
    // box) when that failed.
    bool SavePagesFirst();

    TDataManager &FDataManager;
    // The periodic save's error box: not again every second while the
    // cause lasts.
    TErrorNotice FSaveErrorNotice;
    // The periodic save is running; the timer stays off meanwhile, also
    // when a page is edited under its error box.
    bool FSaving = false;
    TConfigDialog FConfigDialog;
    bool FExiting = false;

    // The features, in the order they hear of changed settings.
    TPageViews *FPages = nullptr;
    TPadWindow *FPadWindow = nullptr;
    TAppearance *FAppearance = nullptr;
    TWindowLife *FWindowLife = nullptr;
    TGlobalSearch *FGlobalSearch = nullptr;
    TFindReplace *FFindReplace = nullptr;
    TReminderController *FReminders = nullptr;
    TInsertions *FInsertions = nullptr;
    TPageHotKeys *FPageHotKeys = nullptr;
    TTextProcessing *FTextProcessing = nullptr;
    TUpgradeController *FUpgradeController = nullptr;
    TPageFiles *FPageFiles = nullptr;
    THelpMenu *FHelpMenu = nullptr;
    TClipboardCollector *FClipboardCollector = nullptr;
    TRemoteCommands *FRemoteCommands = nullptr;
    TPageHistoryKeeper *FPageHistory = nullptr;
    QTimer *FSaveTimer = nullptr;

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
};
