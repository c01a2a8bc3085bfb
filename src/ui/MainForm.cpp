/*
 * Main window: the constructor builds the page views and the feature objects, then the actions,
 * the two context menus and the menu bar, then loads the pages and applies the settings, and each
 * step needs the ones before it. Every command is a QAction added to the window, so its shortcut
 * works anywhere in it. UpdateActions recomputes which commands are enabled whenever page state or
 * the clipboard changes and whenever a menu opens. Features talk to the form through FPadWindow,
 * whose SettingsChanged, PageDeleted and CommandStateChanged signals spread changes. A single-shot
 * one-second timer saves edited pages, and closing either hides the window to the tray or exits
 * through ExitActionExecute, which saves first.
 */
#include "MainForm.h"

#include "MainPadWindow.h"

#include "AppTheme.h"
#include "Exception.h"
#include "config/AppConfigMgr.h"
#include "controls/BorderPanel.h"
#include "controls/CommandKeyGuard.h"
#include "controls/Layer.h"
#include "controls/PadMemo.h"
#include "controls/PadTabSet.h"
#include "forms/AboutForm.h"
#include "forms/BaseForm.h"
#include "forms/ConfigForm.h"
#include "forms/ExpressionGuideForm.h"
#include "forms/InputForm.h"
#include "forms/MessageForm.h"
#include "forms/RecycleForm.h"
#include "forms/ShortcutsForm.h"
#include "mainwindow/Appearance.h"
#include "mainwindow/Autostart.h"
#include "mainwindow/ClipboardCollector.h"
#include "mainwindow/FindReplace.h"
#include "mainwindow/GlobalSearch.h"
#include "mainwindow/HelpMenu.h"
#include "mainwindow/Insertions.h"
#include "mainwindow/LongLinePageView.h"
#include "mainwindow/OutsideChangeWatcher.h"
#include "mainwindow/PageFiles.h"
#include "mainwindow/PageHistoryKeeper.h"
#include "mainwindow/PageHotKeys.h"
#include "mainwindow/PageViews.h"
#include "mainwindow/ReminderController.h"
#include "mainwindow/RemoteCommands.h"
#include "mainwindow/SearchBar.h"
#include "mainwindow/TextProcessing.h"
#include "mainwindow/UnreadablePageView.h"
#include "mainwindow/UpgradeController.h"
#include "mainwindow/WindowLife.h"
#include "platform/SystemHelpers.h"
#include "platform/WindowServices.h"
#include "storage/DataManager.h"

#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSystemTrayIcon>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace {

// Lengths of the window's layout at 96 DPI.
constexpr int InitialClientWidth = 758;
constexpr int InitialClientHeight = 501;
// How long the tray says that others added or removed pages.
constexpr int OutsideChangeBalloonMs = 5000;

} // namespace

// FSaveErrorNotice gets the clock; SaveTimerTimer asks it whether a failed autosave should show
// its error box this time.
TMainForm::TMainForm(TDataManager &dataManager, QWidget *parent, const TClock &clock)
    : QMainWindow(parent), FDataManager(dataManager), FSaveErrorNotice(clock)
{
    setWindowTitle(QStringLiteral("Jotterly"));
    TBaseForm::ApplyFormFont(this);
    HideTaskbarButton();
    setMinimumSize(TBaseForm::Scaled(this, 200), TBaseForm::Scaled(this, 150));
    resize(TBaseForm::Scaled(this, InitialClientWidth), TBaseForm::Scaled(this, InitialClientHeight));
    // Keys held with Alt or Super are commands in every window of the
    // program, never text.
    KeepCommandKeysFromTyping();

    // The creation order matters: the features bring their commands to the
    // menus, menus exist before the pages fill the views, and the settings
    // are applied to complete pages.
    CreateFeatures(clock);
    CreateActions();
    CreateEditorContextMenu();
    CreateTabContextMenu();
    CreateMenus();
    FWindowLife->CreateTrayIcon({FClipboardCollector->ClipStackShowAction()}, FExitAction);
    // Large-page deferral stays on from before the pages load until the last line of the
    // constructor, so loading, applying the settings and the first UpdateActions all run with it
    // on.
    FPages->SetDeferLargePages(true);
    FPages->LoadPages();
    ApplySettings();

    // The save ticks only while there is something to write: an idle
    // program in the tray is not woken every second.
    FSaveTimer = new QTimer(this);
    FSaveTimer->setSingleShot(true);
    FSaveTimer->setInterval(1000);
    connect(FSaveTimer, &QTimer::timeout, this, &TMainForm::SaveTimerTimer);
    // Edits made while a save runs do not start the timer; SaveTimerTimer starts it again
    // afterwards if anything is still modified. A running timer is not restarted, so a burst of
    // edits is saved one second after its first edit, not after its last.
    connect(FPages, &TPageViews::PageEdited, this, [this] {
        if (!FSaving && !FSaveTimer->isActive())
            FSaveTimer->start();
    });
    // Pages that are already modified right after loading are written without waiting for the
    // first edit.
    if (FPages->AnyPageModified())
        FSaveTimer->start();
    FUpgradeController->Start();

    // The Paste command is enabled only while the clipboard holds text, so it is recomputed on
    // every clipboard change.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &TMainForm::UpdateActions);
    UpdateActions();
    FPages->SetDeferLargePages(false);
}

// children() lists objects in the order they were made, so walking it backwards deletes the newest
// non-widget children first. Each deleted child removes itself from the form, which leaves the
// widgets to QObject's own teardown afterwards.
TMainForm::~TMainForm()
{
    // The features reach the page views' widgets: they go first, the last
    // made first, before the widgets are torn down.
    const QObjectList children = this->children();
    for (auto child = children.crbegin(); child != children.crend(); ++child)
        if (!(*child)->isWidgetType())
            delete *child;
}

// The page views and the features that live in classes of their own, each a
// child of the window. They hear of changed settings in the order they are
// made here: the theme first, the clipboard listener last.
void TMainForm::CreateFeatures(const TClock &clock)
{
    // A line of the look's button shadow runs around everything; the page
    // panel's one-pixel border is the page background, so no line of its own.
    auto *outer = new TBorderPanel(this);
    outer->setObjectName(QStringLiteral("MainPanel"));
    // A function is passed instead of a colour, so the border colour is read from the palette each
    // time the panel asks for it.
    outer->SetBorderColor([] { return StyleColor(clBtnShadow); });
    setCentralWidget(outer);
    // The page views come first: every feature below takes them or FPadWindow.
    FPages = new TPageViews(FDataManager, this, outer);
    // FPadWindow is what the features hold instead of the form, and the form emits its signals to
    // reach them.
    FPadWindow = new TMainPadWindow(*this, *FPages);
    connect(FPages, &TPageViews::StateChanged, this, &TMainForm::UpdateActions);
    connect(FPages, &TPageViews::ErrorOccurred, this, &TMainForm::ShowError);
    // Pages others added or removed are said once, in the tray, so that the
    // user need not look for them at the end of the tabs.
    connect(FPages, &TPageViews::PagesChangedOutside, this,
            [this](const QStringList &added, const QStringList &removed) {
                // Without a tray icon, or while it is hidden, the change goes unannounced.
                if (TrayIcon() && TrayIcon()->isVisible())
                    TrayIcon()->showMessage(TOutsideChangeWatcher::NoticeTitle(),
                                            TOutsideChangeWatcher::NoticeText(added, removed),
                                            QSystemTrayIcon::Information, OutsideChangeBalloonMs);
            });
    connect(FPages, &TPageViews::TitleDoubleClicked, this, &TMainForm::RunTitleDoubleClickAction);
    connect(FPages, &TPageViews::FreeTabAreaDoubleClicked, this, &TMainForm::NewPageActionExecute);
    connect(FPages, &TPageViews::TabContextMenuRequested, this, [this](const QPoint &pos) { FTabContextMenu->popup(pos); });
    // Editors are made as pages are shown, so each new editor is wired to the shared context menu
    // when it appears. mapToGlobal turns the editor-relative position into screen coordinates for
    // popup.
    connect(FPages, &TPageViews::EditorCreated, this, [this](QObject *, TPadMemo *memo) {
        connect(memo, &QWidget::customContextMenuRequested, this,
                [this, memo](const QPoint &pos) { FEditorContextMenu->popup(memo->mapToGlobal(pos)); });
    });

    FAppearance = new TAppearance(this, *FPages, *FPadWindow);
    // Keeps the menu's check mark and the views in step when the settings window changes line
    // numbering.
    connect(FPadWindow, &TPadWindow::SettingsChanged, this, [this] {
        FShowLineNumbersAction->setChecked(AppConfig->ShowLineNumbers());
        FPages->SetShowLineNumbers(AppConfig->ShowLineNumbers());
    });
    FWindowLife = new TWindowLife(this, *FPadWindow);
    FGlobalSearch = new TGlobalSearch(*FPadWindow, *FPages, outer, this);
    // The search bar goes in at index 0 of the outer panel's layout, above the page views.
    static_cast<QBoxLayout *>(outer->layout())->insertWidget(0, FGlobalSearch->Bar());
    FFindReplace = new TFindReplace(*FPadWindow, this);
    FReminders = new TReminderController(*FPadWindow, clock, this);
    FInsertions = new TInsertions(*FPadWindow, clock, this);
    FPageHotKeys = new TPageHotKeys(*FPadWindow, this);
    FTextProcessing = new TTextProcessing(*FPadWindow, this);
    FUpgradeController = new TUpgradeController(*FPadWindow, this);
    FPageFiles = new TPageFiles(*FPadWindow, this);
    FHelpMenu = new THelpMenu(THelpMenu::DefaultReadmeFile(), this);
    // The Help menu runs these window commands through hooks, so it never opens the windows
    // itself.
    FHelpMenu->SetWindowHook(THelpMenu::hwUpgrade, [this] { FUpgradeController->CheckUpgradeActionExecute(); });
    FHelpMenu->SetWindowHook(THelpMenu::hwShortcuts, [this] { ShowShortcutsWindow(this); });
    FHelpMenu->SetWindowHook(THelpMenu::hwExpressionGuide, [this] { ShowExpressionGuide(this); });
    FHelpMenu->SetWindowHook(THelpMenu::hwAbout, [this] { ShowAboutWindow(this); });
    // The insert-text settings are the settings window's insert-text page.
    connect(FInsertions, &TInsertions::InsertConfigRequested, this,
            [this] { ShowConfigDialog(TConfigForm::cpInsertText); });
    FClipboardCollector = new TClipboardCollector(*FPadWindow, clock, this);
    FRemoteCommands = new TRemoteCommands(*FPadWindow, this);
    FPageHistory = new TPageHistoryKeeper(*FPadWindow, FDataManager.DataDir(), clock, this);
}

// ---- Building the window ----------------------------------------------------

QAction *TMainForm::NewAction(const char *name, const QString &caption, const QList<QKeySequence> &keys)
{
    // The action is owned by the form, and its object name is the given name.
    auto *action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcuts(keys);
    // Every command works from anywhere in the window, menus closed or not.
    addAction(action);
    return action;
}

QAction *TMainForm::NewEditAction(const char *name, const QString &caption, const QKeySequence &key,
                                  std::function<void(QLineEdit *)> onLineEdit, std::function<void(QPlainTextEdit *)> onTextEdit)
{
    // Edit commands act on whichever edit field has the keyboard focus; the
    // editors handle their own keys, so these keys reach the commands only
    // from elsewhere in the window.
    QAction *action = NewAction(name, caption, {key});
    connect(action, &QAction::triggered, this, [this, onLineEdit = std::move(onLineEdit), onTextEdit = std::move(onTextEdit)] {
        // FocusedEditField returns a focused line or plain-text edit, else the long-line viewer,
        // else the active editor. When it returns null or another type, nothing runs.
        QWidget *field = FocusedEditField();
        if (auto *edit = qobject_cast<QLineEdit *>(field))
            onLineEdit(edit);
        else if (auto *edit = qobject_cast<QPlainTextEdit *>(field))
            onTextEdit(edit);
    });
    return action;
}

void TMainForm::CreateActions()
{
    // Escape hides the window; it does not exit.
    FHideAction = NewAction("HideAction", tr("隐藏(&H)"), {Qt::Key_Escape});
    connect(FHideAction, &QAction::triggered, this, &TMainForm::HideMainForm);
    FExitAction = NewAction("ExitAction", tr("退出(&X)"));
    connect(FExitAction, &QAction::triggered, this, &TMainForm::ExitActionExecute);

    FNewPageAction = NewAction("NewPageAction", tr("新建页面(&N)"),
                               {QKeySequence(Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_N)});
    connect(FNewPageAction, &QAction::triggered, this, &TMainForm::NewPageActionExecute);
    // Both presses run the same command; DeletePageActionExecute reads Shift as it runs to choose
    // permanent deletion.
    FDeletePageAction = NewAction("DeletePageAction", tr("删除页面(&D)"),
                                  {QKeySequence(Qt::ALT | Qt::Key_Delete),
                                   QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Delete)});
    connect(FDeletePageAction, &QAction::triggered, this, &TMainForm::DeletePageActionExecute);
    FChgPageTitleAction = NewAction("ChgPageTitleAction", tr("修改页面标题(&C)"), {Qt::Key_F2});
    connect(FChgPageTitleAction, &QAction::triggered, this, &TMainForm::ChgPageTitleActionExecute);
    FTogglePageReadOnlyAction = NewAction("TogglePageReadOnlyAction", tr("只读(&R)"));
    FTogglePageReadOnlyAction->setCheckable(true);
    connect(FTogglePageReadOnlyAction, &QAction::triggered, this, &TMainForm::TogglePageReadOnlyActionExecute);

    // The move commands start without captions; ApplyTabBarDisplayMode names them to match the tab
    // bar's direction.
    FMoveToFirstPageAction = NewAction("MoveToFirstPageAction", QString(), {QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Home)});
    // MoveCurrentPage rejects targets out of range. For example, from page 0 the previous-page
    // move aims at -1 and does nothing.
    connect(FMoveToFirstPageAction, &QAction::triggered, this, [this] { MoveCurrentPage(0); });
    FMoveToLastPageAction = NewAction("MoveToLastPageAction", QString(), {QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_End)});
    connect(FMoveToLastPageAction, &QAction::triggered, this, [this] { MoveCurrentPage(FPages->PageCount() - 1); });
    FMoveToPrevPageAction = NewAction("MoveToPrevPageAction", QString(), {QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Left)});
    connect(FMoveToPrevPageAction, &QAction::triggered, this, [this] { MoveCurrentPage(FPages->CurrentPageIndex() - 1); });
    FMoveToNextPageAction = NewAction("MoveToNextPageAction", QString(), {QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Right)});
    connect(FMoveToNextPageAction, &QAction::triggered, this, [this] { MoveCurrentPage(FPages->CurrentPageIndex() + 1); });

    FNextPageAction = NewAction("NextPageAction", tr("下一页"), {QKeySequence(Qt::CTRL | Qt::Key_Tab)});
    connect(FNextPageAction, &QAction::triggered, this, [this] { FPages->StepTab(1); });
    // One binding only: X11 reports Shift+Tab as Backtab, which Qt matches
    // to this sequence itself; a second binding of the same press would make
    // the key ambiguous, and an ambiguous key does nothing.
    FPrevPageAction = NewAction("PrevPageAction", tr("上一页"),
                                {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)});
    connect(FPrevPageAction, &QAction::triggered, this, [this] { FPages->StepTab(-1); });

    // Alt alone with Home, End, the arrows and the digits switches tabs.
    const auto altKey = [this](const char *name, int key, std::function<void()> run) {
        QAction *a = NewAction(name, QString(), {QKeySequence(Qt::ALT | key)});
        connect(a, &QAction::triggered, this, std::move(run));
    };
    altKey("FirstTabAction", Qt::Key_Home, [this] { FPages->SelectTab(0); });
    altKey("LastTabAction", Qt::Key_End, [this] { FPages->SelectTab(FPages->TabCount() - 1); });
    altKey("PrevTabAction", Qt::Key_Left, [this] { FPages->StepTab(-1); });
    altKey("NextTabAction", Qt::Key_Right, [this] { FPages->StepTab(1); });
    // Alt+1 to Alt+9 select tabs 0 to 8 and Alt+0 selects tab 9; digits past the tab count are
    // ignored. All ten actions share one object name.
    for (int digit = 0; digit <= 9; ++digit) {
        const int tab = digit == 0 ? 9 : digit - 1;
        altKey("DigitTabAction", Qt::Key_0 + digit, [this, tab] {
            if (tab < FPages->TabCount())
                FPages->SelectTab(tab);
        });
    }

    // A page editor's copy and paste go through its quick copy and its
    // paste normalisation.
    const auto padOr = [](void (TPadMemo::*padOp)(), void (QPlainTextEdit::*plainOp)()) {
        return [padOp, plainOp](QPlainTextEdit *edit) {
            if (auto *pad = qobject_cast<TPadMemo *>(edit))
                (pad->*padOp)();
            else
                (edit->*plainOp)();
        };
    };
    // Member pointers work as the std::function arguments because std::function calls them with
    // the edit as the object.
    FUndoAction = NewEditAction("UndoAction", tr("撤销(&U)"), Qt::CTRL | Qt::Key_Z, &QLineEdit::undo,
                                &QPlainTextEdit::undo);
    FCutAction = NewEditAction("CutAction", tr("剪切(&X)"), Qt::CTRL | Qt::Key_X, &QLineEdit::cut,
                               &QPlainTextEdit::cut);
    FCopyAction = NewEditAction("CopyAction", tr("复制(&C)"), Qt::CTRL | Qt::Key_C, &QLineEdit::copy,
                                padOr(&TPadMemo::CopyRequest, &QPlainTextEdit::copy));
    FPasteAction = NewEditAction("PasteAction", tr("粘贴(&P)"), Qt::CTRL | Qt::Key_V, &QLineEdit::paste,
                                 padOr(&TPadMemo::PasteRequest, &QPlainTextEdit::paste));
    FSelectAllAction = NewEditAction("SelectAllAction", tr("全选(&A)"), Qt::CTRL | Qt::Key_A,
                                     &QLineEdit::selectAll, &QPlainTextEdit::selectAll);

    FFindAction = NewAction("FindAction", tr("查找(&F)..."), {QKeySequence(Qt::CTRL | Qt::Key_F)});
    connect(FFindAction, &QAction::triggered, FFindReplace, &TFindReplace::ShowFindDialog);
    FFindNextAction = NewAction("FindNextAction", tr("查找下一个(&N)"), {Qt::Key_F3});
    // While the page list is filtered, F3 steps to the next global-search match; otherwise it
    // repeats the find dialog's search.
    connect(FFindNextAction, &QAction::triggered, this, [this] {
        if (FPages->IsFiltered())
            FGlobalSearch->FindNextMatch(1);
        else
            FFindReplace->FindNext();
    });
    FReplaceAction = NewAction("ReplaceAction", tr("替换(&R)..."),
                               {QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence(Qt::CTRL | Qt::Key_H)});
    connect(FReplaceAction, &QAction::triggered, FFindReplace, &TFindReplace::ShowReplaceDialog);
    FGlobalSearchAction = NewAction("GlobalSearchAction", tr("全局搜索(&G)"),
                                    {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)});
    connect(FGlobalSearchAction, &QAction::triggered, this, [this] { FGlobalSearch->ToggleSearchBar(); });

    FToggleTabBarDisplayModeAction = NewAction("ToggleTabBarDisplayModeAction",
                                               tr("切换标签栏显示方式(&S)"), {Qt::Key_F10});
    connect(FToggleTabBarDisplayModeAction, &QAction::triggered, this, &TMainForm::ToggleTabBarDisplayMode);
    // A QActionGroup is exclusive by default, so only one of the two modes is checked at a time.
    auto *modeGroup = new QActionGroup(this);
    FHorzModeItem = new QAction(tr("横向方式(&H)"), modeGroup);
    FHorzModeItem->setObjectName(QStringLiteral("HorzModeItem"));
    FHorzModeItem->setCheckable(true);
    connect(FHorzModeItem, &QAction::triggered, this, [this] {
        AppConfig->SetTabBarDisplayMode(tbdHorizontal);
        ApplyTabBarDisplayMode();
    });
    FVertModeItem = new QAction(tr("纵向方式(&V)"), modeGroup);
    FVertModeItem->setObjectName(QStringLiteral("VertModeItem"));
    FVertModeItem->setCheckable(true);
    // When the bar is already vertical, the width currently shown is stored first, so choosing
    // vertical again keeps a width the user dragged.
    connect(FVertModeItem, &QAction::triggered, this, [this] {
        if (FPages->IsVertical())
            AppConfig->SetVertTabBarWidth(FPages->ShownVertTabWidth());
        AppConfig->SetTabBarDisplayMode(tbdVertical);
        ApplyTabBarDisplayMode();
    });
    FPopupPickMenuAction = NewAction("PopupPickMenuAction", QString(), {QKeySequence(Qt::ALT | Qt::Key_D)});
    connect(FPopupPickMenuAction, &QAction::triggered, this, [this] { FPages->TabBar()->PopupPickMenu(); });

    FWordWrapAction = NewAction("WordWrapAction", tr("自动换行(&W)"), {QKeySequence(Qt::CTRL | Qt::Key_W)});
    FWordWrapAction->setCheckable(true);
    // Checked by default; ApplySettings replaces this with the stored setting.
    FWordWrapAction->setChecked(true);
    connect(FWordWrapAction, &QAction::triggered, this, [this](bool wrap) {
        AppConfig->SetWordWrap(wrap);
        FPages->SetWordWrap(wrap);
    });
    FShowLineNumbersAction = NewAction("ShowLineNumbersAction", tr("显示行号(&N)"));
    FShowLineNumbersAction->setCheckable(true);
    connect(FShowLineNumbersAction, &QAction::triggered, this, [this](bool show) {
        AppConfig->SetShowLineNumbers(show);
        FPages->SetShowLineNumbers(show);
    });

    FConfigAction = NewAction("ConfigAction", tr("设置(&O)..."), {Qt::Key_F8});
    connect(FConfigAction, &QAction::triggered, this, [this] { ShowConfigDialog(TConfigForm::cpGeneral); });
    // Transparency lives on the general page of the settings window, so it opens the same page as
    // the settings command.
    FWindowTransparencyAction = NewAction("WindowTransparencyAction", tr("窗口透明度(&W)..."));
    connect(FWindowTransparencyAction, &QAction::triggered, this, [this] { ShowConfigDialog(TConfigForm::cpGeneral); });
    // The leading :: picks the free function, not the member of the same name.
    SetConfigDialog(&::ShowConfigDialog);
    FRecycleBinAction = NewAction("RecycleBinAction", tr("回收站(&R)..."));
    connect(FRecycleBinAction, &QAction::triggered, this, &TMainForm::RecycleBinActionExecute);
    // The handler checks for a recycle bin again, so the command does nothing even if it is
    // triggered while disabled.
    FRecycleBinAction->setEnabled(FDataManager.Recycle() != nullptr);
}

void TMainForm::CreateEditorContextMenu()
{
    FEditorContextMenu = new QMenu(this);
    FEditorContextMenu->addAction(FUndoAction);
    FEditorContextMenu->addSeparator();
    FEditorContextMenu->addAction(FCutAction);
    FEditorContextMenu->addAction(FCopyAction);
    FEditorContextMenu->addAction(FPasteAction);
    FMemoPopDeleteItem = FEditorContextMenu->addAction(tr("删除(&D)"));
    FMemoPopDeleteItem->setShortcut(Qt::Key_Delete);
    FMemoPopDeleteItem->setShortcutContext(Qt::WidgetShortcut);  // shown only; Del stays the editor's
    connect(FMemoPopDeleteItem, &QAction::triggered, this, [this] {
        // Replacing the selection with empty text deletes it. The item does nothing on a read-only
        // editor or with no selection.
        TPadMemo *memo = FPages->ActiveMemo();
        if (memo && !memo->ReadOnly() && memo->SelLength() > 0)
            memo->SetMemoSelText(QString(), true);
    });
    FEditorContextMenu->addSeparator();
    FEditorContextMenu->addAction(FSelectAllAction);
    FEditorContextMenu->addSeparator();
    FEditorContextMenu->addAction(FFindAction);
    FEditorContextMenu->addAction(FReplaceAction);
    FEditorContextMenu->addAction(FGlobalSearchAction);
    FEditorContextMenu->addSeparator();
    FMemoPopTextMenu = FEditorContextMenu->addMenu(tr("文本处理(&T)"));
    FMemoPopCalcItem = FEditorContextMenu->addAction(tr("计算表达式(&E)"));
    FMemoPopCalcItem->setObjectName(QStringLiteral("MemoPopCalcItem"));
    // Shown as "Ctrl+Enter"; the editor takes Return as well as Enter.
    FMemoPopCalcItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter));
    FMemoPopCalcItem->setShortcutContext(Qt::WidgetShortcut);  // the editor handles the key itself
    connect(FMemoPopCalcItem, &QAction::triggered, this, [this] {
        // CanEditActivePage guards the call, so ProcessCalculator only runs on an editor that can
        // be edited.
        if (FPages->CanEditActivePage())
            FPages->ActiveMemo()->ProcessCalculator();
    });
    FEditorContextMenu->addSeparator();
    FMemoPopReadOnlyItem = FEditorContextMenu->addAction(tr("只读(&O)"));
    FMemoPopReadOnlyItem->setCheckable(true);
    // Runs the same toggle as the Page menu; UpdateEditorContextMenu sets the item's check mark
    // again the next time the menu opens.
    connect(FMemoPopReadOnlyItem, &QAction::triggered, this, [this] {
        if (FPages->ActiveMemo())
            TogglePageReadOnlyActionExecute();
    });
    FEditorContextMenu->addAction(FPageHistory->HistoryAction());
    // The enabled states are recomputed each time the menu opens, not only when pages change.
    connect(FEditorContextMenu, &QMenu::aboutToShow, this, &TMainForm::UpdateEditorContextMenu);

    // The Insert submenu stands before the text-processing one.
    auto *insertMenu = new QMenu(tr("插入(&I)"), FEditorContextMenu);
    // Inserting before the text menu's own action puts the Insert submenu just above it.
    FEditorContextMenu->insertMenu(FMemoPopTextMenu->menuAction(), insertMenu);
    FInsertions->BuildInsertMenu(insertMenu);
    FInsertions->AttachContextMenu(FEditorContextMenu, insertMenu);
}

void TMainForm::CreateTabContextMenu()
{
    FTabContextMenu = new QMenu(this);
    FTabContextMenu->addAction(FNewPageAction);
    FTabContextMenu->addAction(FDeletePageAction);
    FTabContextMenu->addSeparator();
    FTabContextMenu->addAction(FChgPageTitleAction);
    FTabContextMenu->addSeparator();
    FTabContextMenu->addAction(FTogglePageReadOnlyAction);
    FTabContextMenu->addSeparator();
    FTabContextMenu->addMenu(FPageHotKeys->Menu());
    // The hot-key submenu is rebuilt on each opening, before the UpdateActions slot connected
    // below runs.
    connect(FTabContextMenu, &QMenu::aboutToShow, FPageHotKeys, &TPageHotKeys::RebuildMenu);
    QMenu *move = FTabContextMenu->addMenu(tr("移动(&M)"));
    move->addAction(FMoveToFirstPageAction);
    move->addAction(FMoveToLastPageAction);
    move->addSeparator();
    move->addAction(FMoveToPrevPageAction);
    move->addAction(FMoveToNextPageAction);
    connect(FTabContextMenu, &QMenu::aboutToShow, this, &TMainForm::UpdateActions);
}

void TMainForm::CreateMenus()
{
    QMenu *file = menuBar()->addMenu(tr("文件(&F)"));
    FPageFiles->AddToFileMenu(file);
    file->addSeparator();
    file->addAction(FRecycleBinAction);
    file->addSeparator();
    file->addAction(FHideAction);
    file->addAction(FExitAction);

    QMenu *edit = menuBar()->addMenu(tr("编辑(&E)"));
    edit->addAction(FUndoAction);
    edit->addSeparator();
    edit->addAction(FCutAction);
    edit->addAction(FCopyAction);
    edit->addAction(FPasteAction);
    edit->addSeparator();
    edit->addAction(FFindAction);
    edit->addAction(FFindNextAction);
    edit->addAction(FReplaceAction);
    edit->addAction(FGlobalSearchAction);
    edit->addSeparator();
    edit->addAction(FSelectAllAction);

    QMenu *view = menuBar()->addMenu(tr("视图(&V)"));
    view->addAction(FWindowLife->StayOnTopAction());
    view->addAction(FWindowTransparencyAction);
    view->addSeparator();
    view->addAction(FToggleTabBarDisplayModeAction);
    view->addSeparator();
    QMenu *mode = view->addMenu(tr("标签栏显示方式(&T)"));
    mode->addAction(FHorzModeItem);
    mode->addAction(FVertModeItem);

    QMenu *page = menuBar()->addMenu(tr("页面(&P)"));
    page->addAction(FNewPageAction);
    page->addAction(FDeletePageAction);
    page->addSeparator();
    page->addAction(FChgPageTitleAction);
    page->addSeparator();
    page->addAction(FTogglePageReadOnlyAction);
    page->addAction(FPageHistory->HistoryAction());
    page->addSeparator();
    QMenu *move = page->addMenu(tr("移动(&M)"));
    move->addAction(FMoveToFirstPageAction);
    move->addAction(FMoveToLastPageAction);
    move->addSeparator();
    move->addAction(FMoveToPrevPageAction);
    move->addAction(FMoveToNextPageAction);

    QMenu *format = menuBar()->addMenu(tr("格式(&O)"));
    format->addAction(FWordWrapAction);
    format->addAction(FShowLineNumbersAction);
    FAppearance->AddToFormatMenu(format);

    FInsertions->BuildInsertMenu(menuBar()->addMenu(tr("插入(&I)")));

    QMenu *tools = menuBar()->addMenu(tr("工具(&T)"));
    QMenu *textMenu = tools->addMenu(tr("文本处理(&P)"));
    // Fills both the menu bar's submenu and the editor context menu's. FMemoPopTextMenu must
    // already exist, which is why CreateEditorContextMenu runs before CreateMenus.
    FTextProcessing->BuildMenus(textMenu, FMemoPopTextMenu);
    tools->addSeparator();
    tools->addAction(FClipboardCollector->ClipStackShowAction());
    tools->addAction(FReminders->ListRemindersAction());
    tools->addSeparator();
    tools->addAction(FConfigAction);

    FHelpMenu->AddToMenu(menuBar()->addMenu(tr("帮助(&H)")));

    // Edit, Page and Tools recompute the shared actions when they open; the File menu asks the
    // page-files feature instead, and View and Format recompute nothing.
    for (QMenu *menu : {edit, page})
        connect(menu, &QMenu::aboutToShow, this, &TMainForm::UpdateActions);
    connect(tools, &QMenu::aboutToShow, this, &TMainForm::UpdateActions);
    connect(file, &QMenu::aboutToShow, FPageFiles, &TPageFiles::UpdateActions);
}

void TMainForm::ApplySettings()
{
    // The theme is applied before the page looks, and the tab bar mode before the window is
    // placed.
    ApplyAutostartAtStart(*AppConfig, AppConfig->IsFirstStart());
    FWindowLife->ApplyHotKey();
    FWindowLife->ApplyScreenSnap();
    FWindowLife->ApplyTransparency();
    FAppearance->ApplyTheme();
    FWordWrapAction->setChecked(AppConfig->WordWrap());
    FShowLineNumbersAction->setChecked(AppConfig->ShowLineNumbers());
    // Loading the pages already made the first page's editor.
    FPages->SetWordWrap(AppConfig->WordWrap());
    FPages->SetShowLineNumbers(AppConfig->ShowLineNumbers());
    FPages->ApplyPageLooks();
    FWindowLife->ApplyStayOnTop();
    ApplyTabBarDisplayMode();
    FWindowLife->PlaceWindow();
    const int pageIndex = AppConfig->PageIndex();
    // A stored index outside the pages falls back to page 0. For example, index 7 with 5 pages
    // selects page 0.
    FPages->SelectPage(pageIndex >= 0 && pageIndex < FPages->PageCount() ? pageIndex : 0);
    FWindowLife->UpdateHotCornerTimer();
    FClipboardCollector->UpdateClipboardListener();
}

// An empty function disables both commands, and ShowConfigDialog returns at once.
void TMainForm::SetConfigDialog(TConfigDialog dialog)
{
    FConfigDialog = std::move(dialog);
    // Without a settings window the commands have nothing to open.
    FConfigAction->setEnabled(bool(FConfigDialog));
    FWindowTransparencyAction->setEnabled(bool(FConfigDialog));
}

void TMainForm::ShowConfigDialog(int pageIndex)
{
    if (!FConfigDialog)
        return;
    // The hotkeys are off while the window is open, so that they can be
    // pressed there to choose them; they come back however it ends.
    FWindowLife->SetHotKeysEnabled(false);
    // The guard's destructor turns the hotkeys back on at every return and when an exception
    // leaves the method.
    struct TEnableAgain {
        TWindowLife *Life;
        ~TEnableAgain() { Life->SetHotKeysEnabled(true); }
    } enableAgain{FWindowLife};
    // The desktop's own settings may have changed the autostart entry since.
    AppConfig->SetRunOnStartup(AutostartEntryActive());
    // The value before the dialog, compared afterwards to see whether the user changed it there.
    const bool runOnStartup = AppConfig->RunOnStartup();
    TConfigForm::SetDesktopNotes({FWindowLife->HotKeyNote(), FWindowLife->HotCornersNote()});
    // A dialog that returns false means nothing is saved and nothing is told of changes.
    if (!FConfigDialog(this, pageIndex))
        return;
    // The entry is touched only when the user changed the setting here.
    if (!ApplyAutostartChange(runOnStartup, AppConfig->RunOnStartup()))
        AppConfig->SetRunOnStartup(AutostartEntryActive());
    try {
        AppConfig->Save();
    } catch (const EJotterlyException &e) {
        // The chosen settings still take effect; the file is written again
        // at exit.
        ShowError(e.Message());
    }
    // What the window may have changed; word wrap, stay-on-top, the tab bar
    // and the window's place stay as they are.
    emit FPadWindow->SettingsChanged();
}

void TMainForm::RecycleBinActionExecute()
{
    TRecycleManager *recycle = FDataManager.Recycle();
    if (!recycle)
        return;
    // A filtered page list is closed first, and pages are saved before the bin opens; a save
    // failure shows its error and stops.
    CloseSearchIfFiltering();
    if (!SavePagesFirst())
        return;
    TPageItem item;
    if (!ShowRecycleBin(this, FDataManager, *recycle, item))
        return;
    // The restored page is added at the end, so focus goes to the last page's editor, and only
    // while the window is shown.
    FPages->AddRestoredPage(item);
    if (IsShownState())
        if (TPadMemo *memo = FPages->PageMemo(FPages->PageCount() - 1))
            memo->setFocus();
}

// Callers stop when this returns false; the error has already been shown.
bool TMainForm::SavePagesFirst()
{
    try {
        FPages->SavePages();
        return true;
    } catch (const EJotterlyException &e) {
        ShowError(tr("自动保存失败：") + e.Message());
        return false;
    }
}

// ---- Showing and hiding -------------------------------------------------------

bool TMainForm::IsShownState() const
{
    return FWindowLife->IsShown();
}

QSystemTrayIcon *TMainForm::TrayIcon() const
{
    return FWindowLife->TrayIcon();
}

void TMainForm::ShowMainForm()
{
    FWindowLife->ShowMainForm();
}

void TMainForm::HideMainForm()
{
    FWindowLife->HideMainForm();
}

void TMainForm::ShowOrHideMainForm()
{
    FWindowLife->ShowOrHideMainForm();
}

void TMainForm::SaveData()
{
    // An EJotterlyException from saving leaves the method before the window bounds and page index
    // are stored; ExitActionExecute catches it.
    FPages->SavePages(true);
    if (!AppConfig)
        return;
    FWindowLife->SaveWindowBounds();
    AppConfig->SetPageIndex(FPages->CurrentPageIndex());
    if (FPages->IsVertical())
        AppConfig->SetVertTabBarWidth(FPages->ShownVertTabWidth());
}

void TMainForm::RescueUnsavedPages()
{
    FPages->RescueUnsavedPages();
}

int TMainForm::CreatePage(const QString &title)
{
    // A negative result means no page was made, and then no focus is moved.
    const int page = FPages->CreatePage(title);
    if (page >= 0 && IsShownState())
        if (TPadMemo *memo = FPages->PageMemo(page))
            memo->setFocus();
    return page;
}

void TMainForm::CloseSearch()
{
    FGlobalSearch->CloseSearch();
}

void TMainForm::CloseSearchIfFiltering()
{
    if (FPages->IsFiltered())
        CloseSearch();
}

// When saving fails the error is shown and the program keeps running. FExiting is set before quit,
// so a close event that arrives during exit is accepted instead of starting another exit.
void TMainForm::ExitActionExecute()
{
    try {
        SaveData();
    } catch (const EJotterlyException &e) {
        ShowError(e.Message());
        return;
    }
    FExiting = true;
    QApplication::quit();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // With MinOnClose closing hides the window and the program lives on in
    // the tray. Without a tray there would be no way back to it, so closing
    // exits then.
    if (FExiting) {
        event->accept();
        return;
    }
    // The window bounds are stored on every close, whether the window hides or the program exits.
    FWindowLife->SaveWindowBounds();
    // Without a configuration object, closing counts as minimise-on-close.
    const bool minimizeOnClose = !AppConfig || AppConfig->MinOnClose();
    if (!minimizeOnClose || !QSystemTrayIcon::isSystemTrayAvailable()) {
        // The event is ignored and the exit path decides; if its save fails, the window stays
        // open.
        event->ignore();
        ExitActionExecute();
        return;
    }
    event->accept();
}

void TMainForm::ShowError(const QString &text)
{
    ShowMsgBox(this, text, mtError, {mbOK});
}

bool TMainForm::SaveTimerActive() const
{
    return FSaveTimer->isActive();
}

void TMainForm::SaveTimerTimer()
{
    // Stopped while saving so that an error box never stacks on another.
    FSaveTimer->stop();
    // FSaving keeps PageEdited from starting the timer while a save, or its error box, is under
    // way.
    FSaving = true;
    bool failed = false;
    try {
        FPages->SavePages();
        // Succeeded resets the notice after a save that works; ShouldShow and Dismissed decide
        // when the next failure shows its box.
        FSaveErrorNotice.Succeeded();
    } catch (const EJotterlyException &e) {
        // The save is tried again every second all the same.
        failed = true;
        if (FSaveErrorNotice.ShouldShow()) {
            ShowError(tr("自动保存失败：") + e.Message());
            FSaveErrorNotice.Dismissed();
        }
    }
    FSaving = false;
    // Edits made under the error box are written a second later as well;
    // with everything written the next edit starts the timer again.
    if (failed || FPages->AnyPageModified())
        FSaveTimer->start();
}

// ---- Commands -------------------------------------------------------------------

void TMainForm::NewPageActionExecute()
{
    CloseSearchIfFiltering();
    CreatePage(FPages->MakeNewPageTitle());
}

void TMainForm::DeletePageActionExecute()
{
    const int current = FPages->CurrentPageIndex();
    TPadMemo *memo = FPages->ActiveMemo();
    // A page whose file could not be read has no editor; it goes into the
    // recycle bin as it is, never for good. A page shown in the long-line
    // view has none either, and text.
    const bool unreadable = current >= 0 && TUnreadablePageView::Of(FPages->PageLayer(current));
    const bool longLines = current >= 0 && TLongLinePageView::Of(FPages->PageLayer(current));
    // With no current page, or no editor and neither view, there is nothing to delete.
    if (current < 0 || (!memo && !unreadable && !longLines))
        return;
    // The memo is dereferenced only when neither view is shown, and the check above proves it
    // non-null then.
    const bool hasText = unreadable || longLines || memo->GetTextLen() > 0;
    // Traced: an unreadable page always goes to the recycle bin, even with Shift held. Shift on a
    // page with text deletes it for good after a warning. An empty page without Shift is deleted
    // for good without a question.
    const bool toRecycle = unreadable || (!(QApplication::keyboardModifiers() & Qt::ShiftModifier) && hasText);
    if (hasText) {
        const QString title = FPages->PageTitle(current);
        const QString question = toRecycle ? tr("确实将页面 “%1” 移到回收站吗？").arg(title)
                                           : tr("确实永久删除页面 “%1” 吗？此操作不可恢复。").arg(title);
        if (ShowMsgBox(this, question, mtConfirmation, {mbYes, mbNo}, 0) != mrYes)
            return;
    }
    // Pages are saved before deleting; a failed save stops the deletion.
    if (!SavePagesFirst())
        return;
    // The id is read before deleting, because afterwards the index no longer refers to this page.
    const QString pageId = FPages->PageId(current);
    if (!FPages->DeletePage(current, toRecycle))
        return;
    emit FPadWindow->PageDeleted(pageId);
    // Deleting the last page makes a default one, so the window never runs with no pages.
    if (FPages->PageCount() == 0)
        FPages->CreateDefaultPage();
}

void TMainForm::ChgPageTitleActionExecute()
{
    const int current = FPages->CurrentPageIndex();
    if (current < 0)
        return;
    // The dialog edits the title in place, and the page is renamed only when the dialog is
    // confirmed.
    QString title = FPages->PageTitle(current);
    if (InputTextDialog(this, tr("修改页面标题"), tr("标题:"), false, false, title))
        FPages->RenamePage(current, title);
}

void TMainForm::TogglePageReadOnlyActionExecute()
{
    const int current = FPages->CurrentPageIndex();
    TPadMemo *memo = FPages->ActiveMemo();
    // A page in the long-line view has its flag too: taking it off lets the
    // view offer its ways to edit the page.
    if (current < 0 || (!memo && !FPages->ActiveLongLineView())) {
        FTogglePageReadOnlyAction->setChecked(memo && memo->ReadOnly());
        return;
    }
    // SetPageReadOnly returns the flag the page now has, and the check mark shows that flag.
    FTogglePageReadOnlyAction->setChecked(FPages->SetPageReadOnly(current, !FPages->PageReadOnly(current)));
}

void TMainForm::MoveCurrentPage(int target)
{
    const int current = FPages->CurrentPageIndex();
    // While filtered, pages are not moved, and a target equal to the current page changes nothing.
    if (FPages->IsFiltered() || current < 0 || target < 0 || target >= FPages->PageCount() || target == current)
        return;
    if (FPages->MovePageTo(current, target, true))
        FPages->SelectPage(target);
}

void TMainForm::RunTitleDoubleClickAction()
{
    switch (AppConfig->DblClickTitleActionType()) {
    case dctDeletePage:
        DeletePageActionExecute();
        break;
    case dctChgPageTitle:
        ChgPageTitleActionExecute();
        break;
    case dctNoAction:
        break;
    }
}

// Edit commands go to a focused line or plain-text edit first. With focus elsewhere, such as on
// the tab bar, they go to the long-line viewer or else to the page editor.
QWidget *TMainForm::FocusedEditField() const
{
    QWidget *focus = QApplication::focusWidget();
    if (qobject_cast<QLineEdit *>(focus) || qobject_cast<QPlainTextEdit *>(focus))
        return focus;
    if (TLongLinePageView *view = FPages->ActiveLongLineView())
        return view->Viewer();
    return FPages->ActiveMemo();
}

void TMainForm::UpdateActions()
{
    const int current = FPages->CurrentPageIndex();
    const int count = FPages->PageCount();
    TPadMemo *memo = FPages->ActiveMemo();
    const bool filtered = FPages->IsFiltered();

    FDeletePageAction->setEnabled(current >= 0);
    FChgPageTitleAction->setEnabled(current >= 0);
    TLongLinePageView *longLineView = FPages->ActiveLongLineView();
    FTogglePageReadOnlyAction->setEnabled((memo || longLineView) && current >= 0);
    // The check comes from the editor when there is one, else from the page flag when the
    // long-line view is shown, else it is off.
    FTogglePageReadOnlyAction->setChecked(memo ? memo->ReadOnly() : longLineView && FPages->PageReadOnly(current));
    FMoveToFirstPageAction->setEnabled(!filtered && current > 0);
    FMoveToPrevPageAction->setEnabled(!filtered && current > 0);
    FMoveToLastPageAction->setEnabled(!filtered && current >= 0 && current < count - 1);
    FMoveToNextPageAction->setEnabled(!filtered && current >= 0 && current < count - 1);

    // Edit commands follow the focused edit field; the page editor's rules
    // are the ones below.
    const bool editable = memo && (!filtered || FPages->TabCount() > 0);
    const bool writable = editable && !memo->ReadOnly();
    const bool hasSelection = editable && memo->SelLength() > 0;
    const TQuickCopyMode quickCopy = AppConfig ? AppConfig->QuickCopyMode() : qcmDisabled;
    const QMimeData *clip = QApplication::clipboard()->mimeData();
    FUndoAction->setEnabled(writable && memo->document()->isUndoAvailable());
    FCutAction->setEnabled(writable && hasSelection);
    // The quick-copy modes line, paragraph and all copy without a selection, so Copy is enabled
    // then too.
    FCopyAction->setEnabled(editable
                            && (hasSelection || quickCopy == qcmLine || quickCopy == qcmParagraph || quickCopy == qcmAll));
    FPasteAction->setEnabled(writable && clip && clip->hasText());
    FSelectAllAction->setEnabled(editable && memo->GetTextLen() > 0);
    FReplaceAction->setEnabled(writable);
    // These overrides come after the editor rules, so while the long-line view is shown they
    // replace Copy, Select All and Replace.
    if (longLineView) {
        // The long-line view copies and selects as its keys do; it finds,
        // and its replace explains why nothing is replaced there.
        const QPlainTextEdit *viewer = longLineView->Viewer();
        FCopyAction->setEnabled(viewer->textCursor().hasSelection());
        FSelectAllAction->setEnabled(!viewer->document()->isEmpty());
        FReplaceAction->setEnabled(true);
    }

    // Emitted last, so listeners see every action's new state.
    emit FPadWindow->CommandStateChanged();
}

void TMainForm::UpdateEditorContextMenu()
{
    // The shared actions are recomputed first; the items below belong to this menu only.
    UpdateActions();
    TPadMemo *memo = FPages->ActiveMemo();
    const bool canEdit = FPages->CanEditActivePage();
    FMemoPopTextMenu->setEnabled(canEdit);
    FMemoPopCalcItem->setEnabled(canEdit);
    FMemoPopDeleteItem->setEnabled(memo && !memo->ReadOnly() && memo->SelLength() > 0);
    FMemoPopReadOnlyItem->setEnabled(memo && FPages->CurrentPageIndex() >= 0);
    FMemoPopReadOnlyItem->setChecked(memo && memo->ReadOnly());
}

void TMainForm::ApplyTabBarDisplayMode()
{
    const bool vertical = AppConfig->TabBarDisplayMode() == tbdVertical;
    // The move captions change with the direction: up and down for a vertical bar, left and right
    // for a horizontal one.
    FPages->SetVertical(vertical, AppConfig->VertTabBarWidth());
    FMoveToFirstPageAction->setText(vertical ? tr("移至最顶部(&F)") : tr("移至最左侧(&F)"));
    FMoveToLastPageAction->setText(vertical ? tr("移至最底部(&A)") : tr("移至最右侧(&A)"));
    FMoveToPrevPageAction->setText(vertical ? tr("向上移动(&U)") : tr("向左移动(&L)"));
    FMoveToNextPageAction->setText(vertical ? tr("向下移动(&D)") : tr("向右移动(&R)"));
    FHorzModeItem->setChecked(!vertical);
    FVertModeItem->setChecked(vertical);
}

void TMainForm::ToggleTabBarDisplayMode()
{
    if (AppConfig->TabBarDisplayMode() == tbdHorizontal) {
        AppConfig->SetTabBarDisplayMode(tbdVertical);
    } else {
        // Leaving vertical mode stores the panel's present width, so switching back restores it.
        AppConfig->SetVertTabBarWidth(FPages->VertTabPanel()->width());
        AppConfig->SetTabBarDisplayMode(tbdHorizontal);
    }
    ApplyTabBarDisplayMode();
}

