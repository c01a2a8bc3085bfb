#include "MainForm.h"

#include "SearchHost.h"

#include "AppTheme.h"
#include "Exception.h"
#include "config/AppConfigMgr.h"
#include "config/SysUtils.h"
#include "controls/BorderPanel.h"
#include "controls/BusyWork.h"
#include "controls/CommandKeyGuard.h"
#include "controls/Layer.h"
#include "controls/LayerList.h"
#include "controls/PadMemo.h"
#include "controls/PadTabSet.h"
#include "controls/VertTabSetListBox.h"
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
#include "mainwindow/LongLinePageView.h"
#include "mainwindow/Insertions.h"
#include "mainwindow/OutsideChangeWatcher.h"
#include "mainwindow/PageFiles.h"
#include "mainwindow/PageHotKeys.h"
#include "mainwindow/ReminderController.h"
#include "mainwindow/SearchBar.h"
#include "mainwindow/TextProcessing.h"
#include "mainwindow/UnreadablePageView.h"
#include "mainwindow/UpgradeController.h"
#include "mainwindow/WindowLife.h"
#include "platform/SystemHelpers.h"
#include "platform/WindowServices.h"
#include "storage/DataManager.h"
#include "storage/PageRescue.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QSplitter>
#include <QStyleHints>
#include <QSystemTrayIcon>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>

#include <memory>

namespace {

const QString NewPageTitleBase = QStringLiteral("新建页");
const QString DefaultPageTitle = QStringLiteral("默认页");

// Lengths of the window's layout at 96 DPI.
constexpr int HorzTabPanelHeight = 25;
constexpr int SplitterWidth = 4;
constexpr int MinPanelWidth = 120;
constexpr int InitialClientWidth = 758;
constexpr int InitialClientHeight = 501;

} // namespace

TMainForm::TMainForm(TDataManager &dataManager, QWidget *parent, const TClock &clock)
    : QMainWindow(parent), FDataManager(dataManager), FSaveErrorNotice(clock), FSearchHost(std::make_unique<TSearchHost>(*this))
{
    setWindowTitle(QStringLiteral("Jotterly"));
    TBaseForm::ApplyFormFont(this);
    HideTaskbarButton();
    setMinimumSize(TBaseForm::Scaled(this, 200), TBaseForm::Scaled(this, 150));
    resize(TBaseForm::Scaled(this, InitialClientWidth), TBaseForm::Scaled(this, InitialClientHeight));

    FFindReplace = new TFindReplace(this, [this] { return GetActiveMemo(); }, [this] { return CanEditActivePage(); });
    FWindowLife = new TWindowLife(this, {[this] {
                                             if (TPadMemo *memo = GetActiveMemo())
                                                 memo->setFocus();
                                         },
                                         [this] { SavePages(); }});
    // Keys held with Alt or Super are commands in every window of the
    // program, never text.
    KeepCommandKeysFromTyping();

    // The creation order matters: the features beside the window bring
    // their commands to the menus, menus and tab views exist before the
    // pages fill them, and the settings are applied to complete pages.
    FReminders = std::make_unique<TReminderController>(*this, clock);
    FClipboardCollector = std::make_unique<TClipboardCollector>(*this, clock);
    FInsertions = std::make_unique<TInsertions>(*this, clock);
    FPageHotKeys = std::make_unique<TPageHotKeys>(*this);
    FTextProcessing = new TTextProcessing(*this);
    CreateActions();
    CreateEditorContextMenu();
    CreateTabContextMenu();
    FUpgradeController = new TUpgradeController(*this);
    CreateTabViews();
    CreateFeatures();
    CreateMenus();
    FWindowLife->CreateTrayIcon({FClipboardCollector->ClipStackShowAction()}, FExitAction);
    LoadPages();
    ApplySettings();

    FOutsideChanges = new TOutsideChangeWatcher(
        FDataManager,
        {[this] { return PageCount(); },
         [this](int i) {
             const TPadMemo *memo = MemoOfLayer(FLayerList->GetLayer(i));
             return memo && memo->Modified();
         },
         [this](int i) { return FPageTitles.value(i); },
         [this](int i, const TPageItem &item) { ShowPageItem(i, item); },
         [this](const TPageItem &item) { AppendPageItem(item); }},
        this);

    FSaveTimer = new QTimer(this);
    FSaveTimer->setInterval(1000);
    connect(FSaveTimer, &QTimer::timeout, this, &TMainForm::SaveTimerTimer);
    FSaveTimer->start();
    FUpgradeController->Start();

    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &TMainForm::UpdateActions);
    UpdateActions();
    FConstructing = false;
}

TMainForm::~TMainForm()
{
    // Nothing may search the page views while they are torn down.
    delete FGlobalSearch;
    FGlobalSearch = nullptr;
}

// ---- Building the window ----------------------------------------------------

QAction *TMainForm::NewAction(const char *name, const QString &caption, const QList<QKeySequence> &keys)
{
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
    FHideAction = NewAction("HideAction", QStringLiteral("隐藏(&H)"), {Qt::Key_Escape});
    connect(FHideAction, &QAction::triggered, this, &TMainForm::HideMainForm);
    FExitAction = NewAction("ExitAction", QStringLiteral("退出(&X)"));
    connect(FExitAction, &QAction::triggered, this, &TMainForm::ExitActionExecute);

    FNewPageAction = NewAction("NewPageAction", QStringLiteral("新建页面(&N)"),
                               {QKeySequence(Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_N)});
    connect(FNewPageAction, &QAction::triggered, this, &TMainForm::NewPageActionExecute);
    FDeletePageAction = NewAction("DeletePageAction", QStringLiteral("删除页面(&D)"),
                                  {QKeySequence(Qt::ALT | Qt::Key_Delete),
                                   QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Delete)});
    connect(FDeletePageAction, &QAction::triggered, this, &TMainForm::DeletePageActionExecute);
    FChgPageTitleAction = NewAction("ChgPageTitleAction", QStringLiteral("修改页面标题(&C)"), {Qt::Key_F2});
    connect(FChgPageTitleAction, &QAction::triggered, this, &TMainForm::ChgPageTitleActionExecute);
    FTogglePageReadOnlyAction = NewAction("TogglePageReadOnlyAction", QStringLiteral("只读(&R)"));
    FTogglePageReadOnlyAction->setCheckable(true);
    connect(FTogglePageReadOnlyAction, &QAction::triggered, this, &TMainForm::TogglePageReadOnlyActionExecute);

    FMoveToFirstPageAction = NewAction("MoveToFirstPageAction", QString(), {QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Home)});
    connect(FMoveToFirstPageAction, &QAction::triggered, this, [this] { MoveCurrentPage(0); });
    FMoveToLastPageAction = NewAction("MoveToLastPageAction", QString(), {QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_End)});
    connect(FMoveToLastPageAction, &QAction::triggered, this, [this] { MoveCurrentPage(PageCount() - 1); });
    FMoveToPrevPageAction = NewAction("MoveToPrevPageAction", QString(), {QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Left)});
    connect(FMoveToPrevPageAction, &QAction::triggered, this, [this] { MoveCurrentPage(CurrentPageIndex() - 1); });
    FMoveToNextPageAction = NewAction("MoveToNextPageAction", QString(), {QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Right)});
    connect(FMoveToNextPageAction, &QAction::triggered, this, [this] { MoveCurrentPage(CurrentPageIndex() + 1); });

    FNextPageAction = NewAction("NextPageAction", QStringLiteral("下一页"), {QKeySequence(Qt::CTRL | Qt::Key_Tab)});
    connect(FNextPageAction, &QAction::triggered, this, [this] { StepTab(1); });
    // One binding only: X11 reports Shift+Tab as Backtab, which Qt matches
    // to this sequence itself; a second binding of the same press would make
    // the key ambiguous, and an ambiguous key does nothing.
    FPrevPageAction = NewAction("PrevPageAction", QStringLiteral("上一页"),
                                {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)});
    connect(FPrevPageAction, &QAction::triggered, this, [this] { StepTab(-1); });

    // Alt alone with Home, End, the arrows and the digits switches tabs.
    const auto altKey = [this](const char *name, int key, std::function<void()> run) {
        QAction *a = NewAction(name, QString(), {QKeySequence(Qt::ALT | key)});
        connect(a, &QAction::triggered, this, std::move(run));
    };
    altKey("FirstTabAction", Qt::Key_Home, [this] { SelectTab(0); });
    altKey("LastTabAction", Qt::Key_End, [this] { SelectTab(FHorzTabSet->Tabs().Count() - 1); });
    altKey("PrevTabAction", Qt::Key_Left, [this] { StepTab(-1); });
    altKey("NextTabAction", Qt::Key_Right, [this] { StepTab(1); });
    for (int digit = 0; digit <= 9; ++digit) {
        const int tab = digit == 0 ? 9 : digit - 1;
        altKey("DigitTabAction", Qt::Key_0 + digit, [this, tab] {
            if (tab < FHorzTabSet->Tabs().Count())
                SelectTab(tab);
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
    FUndoAction = NewEditAction("UndoAction", QStringLiteral("撤销(&U)"), Qt::CTRL | Qt::Key_Z, &QLineEdit::undo,
                                &QPlainTextEdit::undo);
    FCutAction = NewEditAction("CutAction", QStringLiteral("剪切(&X)"), Qt::CTRL | Qt::Key_X, &QLineEdit::cut,
                               &QPlainTextEdit::cut);
    FCopyAction = NewEditAction("CopyAction", QStringLiteral("复制(&C)"), Qt::CTRL | Qt::Key_C, &QLineEdit::copy,
                                padOr(&TPadMemo::CopyRequest, &QPlainTextEdit::copy));
    FPasteAction = NewEditAction("PasteAction", QStringLiteral("粘贴(&P)"), Qt::CTRL | Qt::Key_V, &QLineEdit::paste,
                                 padOr(&TPadMemo::PasteRequest, &QPlainTextEdit::paste));
    FSelectAllAction = NewEditAction("SelectAllAction", QStringLiteral("全选(&A)"), Qt::CTRL | Qt::Key_A,
                                     &QLineEdit::selectAll, &QPlainTextEdit::selectAll);

    FFindAction = NewAction("FindAction", QStringLiteral("查找(&F)..."), {QKeySequence(Qt::CTRL | Qt::Key_F)});
    connect(FFindAction, &QAction::triggered, FFindReplace, &TFindReplace::ShowFindDialog);
    FFindNextAction = NewAction("FindNextAction", QStringLiteral("查找下一个(&N)"), {Qt::Key_F3});
    connect(FFindNextAction, &QAction::triggered, this, [this] {
        if (SearchFilterActive())
            FGlobalSearch->FindNextMatch(1);
        else
            FFindReplace->FindNext();
    });
    FReplaceAction = NewAction("ReplaceAction", QStringLiteral("替换(&R)..."),
                               {QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence(Qt::CTRL | Qt::Key_H)});
    connect(FReplaceAction, &QAction::triggered, FFindReplace, &TFindReplace::ShowReplaceDialog);
    FGlobalSearchAction = NewAction("GlobalSearchAction", QStringLiteral("全局搜索(&G)"),
                                    {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)});
    connect(FGlobalSearchAction, &QAction::triggered, this, [this] { FGlobalSearch->ToggleSearchBar(); });

    FToggleTabBarDisplayModeAction = NewAction("ToggleTabBarDisplayModeAction",
                                               QStringLiteral("切换标签栏显示方式(&S)"), {Qt::Key_F10});
    connect(FToggleTabBarDisplayModeAction, &QAction::triggered, this, &TMainForm::ToggleTabBarDisplayMode);
    auto *modeGroup = new QActionGroup(this);
    FHorzModeItem = new QAction(QStringLiteral("横向方式(&H)"), modeGroup);
    FHorzModeItem->setObjectName(QStringLiteral("HorzModeItem"));
    FHorzModeItem->setCheckable(true);
    connect(FHorzModeItem, &QAction::triggered, this, [this] {
        AppConfig->SetTabBarDisplayMode(tbdHorizontal);
        ApplyTabBarDisplayMode();
    });
    FVertModeItem = new QAction(QStringLiteral("纵向方式(&V)"), modeGroup);
    FVertModeItem->setObjectName(QStringLiteral("VertModeItem"));
    FVertModeItem->setCheckable(true);
    connect(FVertModeItem, &QAction::triggered, this, [this] {
        if (!FVertTabPanel->isHidden())
            AppConfig->SetVertTabBarWidth(FVertTabPanel->width());
        AppConfig->SetTabBarDisplayMode(tbdVertical);
        ApplyTabBarDisplayMode();
    });
    FPopupPickMenuAction = NewAction("PopupPickMenuAction", QString(), {QKeySequence(Qt::ALT | Qt::Key_D)});
    connect(FPopupPickMenuAction, &QAction::triggered, this, [this] { FHorzTabSet->PopupPickMenu(); });

    FWordWrapAction = NewAction("WordWrapAction", QStringLiteral("自动换行(&W)"), {QKeySequence(Qt::CTRL | Qt::Key_W)});
    FWordWrapAction->setCheckable(true);
    FWordWrapAction->setChecked(true);
    connect(FWordWrapAction, &QAction::triggered, this, &TMainForm::WordWrapActionExecute);
    FShowLineNumbersAction = NewAction("ShowLineNumbersAction", QStringLiteral("显示行号(&N)"));
    FShowLineNumbersAction->setCheckable(true);
    connect(FShowLineNumbersAction, &QAction::triggered, this, &TMainForm::ShowLineNumbersActionExecute);

    FConfigAction = NewAction("ConfigAction", QStringLiteral("设置(&O)..."), {Qt::Key_F8});
    connect(FConfigAction, &QAction::triggered, this, [this] { ShowConfigDialog(TConfigForm::cpGeneral); });
    FWindowTransparencyAction = NewAction("WindowTransparencyAction", QStringLiteral("窗口透明度(&W)..."));
    connect(FWindowTransparencyAction, &QAction::triggered, this, [this] { ShowConfigDialog(TConfigForm::cpGeneral); });
    SetConfigDialog(&::ShowConfigDialog);
    FRecycleBinAction = NewAction("RecycleBinAction", QStringLiteral("回收站(&R)..."));
    connect(FRecycleBinAction, &QAction::triggered, this, &TMainForm::RecycleBinActionExecute);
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
    FMemoPopDeleteItem = FEditorContextMenu->addAction(QStringLiteral("删除(&D)"));
    FMemoPopDeleteItem->setShortcut(Qt::Key_Delete);
    FMemoPopDeleteItem->setShortcutContext(Qt::WidgetShortcut);  // shown only; Del stays the editor's
    connect(FMemoPopDeleteItem, &QAction::triggered, this, [this] {
        TPadMemo *memo = GetActiveMemo();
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
    FMemoPopTextMenu = FEditorContextMenu->addMenu(QStringLiteral("文本处理(&T)"));
    FMemoPopCalcItem = FEditorContextMenu->addAction(QStringLiteral("计算表达式(&E)"));
    FMemoPopCalcItem->setObjectName(QStringLiteral("MemoPopCalcItem"));
    // Shown as "Ctrl+Enter"; the editor takes Return as well as Enter.
    FMemoPopCalcItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter));
    FMemoPopCalcItem->setShortcutContext(Qt::WidgetShortcut);  // the editor handles the key itself
    connect(FMemoPopCalcItem, &QAction::triggered, this, [this] {
        if (CanEditActivePage())
            GetActiveMemo()->ProcessCalculator();
    });
    FEditorContextMenu->addSeparator();
    FMemoPopReadOnlyItem = FEditorContextMenu->addAction(QStringLiteral("只读(&O)"));
    FMemoPopReadOnlyItem->setCheckable(true);
    connect(FMemoPopReadOnlyItem, &QAction::triggered, this, [this] {
        if (GetActiveMemo())
            TogglePageReadOnlyActionExecute();
    });
    connect(FEditorContextMenu, &QMenu::aboutToShow, this, &TMainForm::UpdateEditorContextMenu);

    // The Insert submenu stands before the text-processing one.
    auto *insertMenu = new QMenu(QStringLiteral("插入(&I)"), FEditorContextMenu);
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
    connect(FTabContextMenu, &QMenu::aboutToShow, FPageHotKeys.get(), &TPageHotKeys::RebuildMenu);
    QMenu *move = FTabContextMenu->addMenu(QStringLiteral("移动(&M)"));
    move->addAction(FMoveToFirstPageAction);
    move->addAction(FMoveToLastPageAction);
    move->addSeparator();
    move->addAction(FMoveToPrevPageAction);
    move->addAction(FMoveToNextPageAction);
    connect(FTabContextMenu, &QMenu::aboutToShow, this, &TMainForm::UpdateActions);
}

void TMainForm::CreateMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    FPageFiles->AddToFileMenu(file);
    file->addSeparator();
    file->addAction(FRecycleBinAction);
    file->addSeparator();
    file->addAction(FHideAction);
    file->addAction(FExitAction);

    QMenu *edit = menuBar()->addMenu(QStringLiteral("编辑(&E)"));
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

    QMenu *view = menuBar()->addMenu(QStringLiteral("视图(&V)"));
    view->addAction(FWindowLife->StayOnTopAction());
    view->addAction(FWindowTransparencyAction);
    view->addSeparator();
    view->addAction(FToggleTabBarDisplayModeAction);
    view->addSeparator();
    QMenu *mode = view->addMenu(QStringLiteral("标签栏显示方式(&T)"));
    mode->addAction(FHorzModeItem);
    mode->addAction(FVertModeItem);

    QMenu *page = menuBar()->addMenu(QStringLiteral("页面(&P)"));
    page->addAction(FNewPageAction);
    page->addAction(FDeletePageAction);
    page->addSeparator();
    page->addAction(FChgPageTitleAction);
    page->addSeparator();
    page->addAction(FTogglePageReadOnlyAction);
    page->addSeparator();
    QMenu *move = page->addMenu(QStringLiteral("移动(&M)"));
    move->addAction(FMoveToFirstPageAction);
    move->addAction(FMoveToLastPageAction);
    move->addSeparator();
    move->addAction(FMoveToPrevPageAction);
    move->addAction(FMoveToNextPageAction);

    QMenu *format = menuBar()->addMenu(QStringLiteral("格式(&O)"));
    format->addAction(FWordWrapAction);
    format->addAction(FShowLineNumbersAction);
    FAppearance->AddToFormatMenu(format);

    FInsertions->BuildInsertMenu(menuBar()->addMenu(QStringLiteral("插入(&I)")));

    QMenu *tools = menuBar()->addMenu(QStringLiteral("工具(&T)"));
    QMenu *textMenu = tools->addMenu(QStringLiteral("文本处理(&P)"));
    FTextProcessing->BuildMenus(textMenu, FMemoPopTextMenu);
    tools->addSeparator();
    tools->addAction(FClipboardCollector->ClipStackShowAction());
    tools->addAction(FReminders->ListRemindersAction());
    tools->addSeparator();
    tools->addAction(FConfigAction);

    FHelpMenu->AddToMenu(menuBar()->addMenu(QStringLiteral("帮助(&H)")));

    for (QMenu *menu : {edit, page})
        connect(menu, &QMenu::aboutToShow, this, &TMainForm::UpdateActions);
    connect(tools, &QMenu::aboutToShow, this, &TMainForm::UpdateActions);
    connect(file, &QMenu::aboutToShow, FPageFiles, &TPageFiles::UpdateActions);
}

void TMainForm::CreateTabViews()
{
    // A line of the look's button shadow runs around everything; the page
    // panel's one-pixel border is the page background, so no line of its own.
    auto *outer = new TBorderPanel(this);
    outer->setObjectName(QStringLiteral("MainPanel"));
    outer->SetBorderColor([] { return StyleColor(clBtnShadow); });
    setCentralWidget(outer);

    FGlobalSearch = new TGlobalSearch(*FSearchHost, outer, this);
    outer->layout()->addWidget(FGlobalSearch->Bar());

    FHorzTabPanel = new QWidget(outer);
    FHorzTabPanel->setFixedHeight(TBaseForm::Scaled(this, HorzTabPanelHeight));
    auto *horzLayout = new QVBoxLayout(FHorzTabPanel);
    horzLayout->setContentsMargins(0, 0, 0, 0);
    FHorzTabSet = new TPadTabSet(FHorzTabPanel);
    FHorzTabSet->setAccessibleName(QStringLiteral("页面"));
    horzLayout->addWidget(FHorzTabSet);
    outer->layout()->addWidget(FHorzTabPanel);

    FSplitter = new QSplitter(Qt::Horizontal, outer);
    FSplitter->setHandleWidth(TBaseForm::Scaled(this, SplitterWidth));
    FSplitter->setChildrenCollapsible(false);
    FSplitter->setOpaqueResize(true);
    outer->layout()->addWidget(FSplitter);

    FVertTabPanel = new QWidget(FSplitter);
    FVertTabPanel->setMinimumWidth(TBaseForm::Scaled(this, MinPanelWidth));
    auto *vertLayout = new QVBoxLayout(FVertTabPanel);
    vertLayout->setContentsMargins(0, 0, 0, 0);
    FVertTabSetListBox = new TVertTabSetListBox(FVertTabPanel);
    FVertTabSetListBox->setFrameShape(QFrame::NoFrame);
    FVertTabSetListBox->setAccessibleName(QStringLiteral("页面"));
    FVertTabSetListBox->setFont(font());
    vertLayout->addWidget(FVertTabSetListBox);
    FVertTabPanel->hide();

    auto *pagePanel = new TBorderPanel(FSplitter);
    pagePanel->setObjectName(QStringLiteral("MemoPanel"));
    pagePanel->SetColor([] { return StyleColor(AppConfig->BgColor()); });
    pagePanel->setMinimumWidth(TBaseForm::Scaled(this, MinPanelWidth));
    FLayerList = new TLayerList(pagePanel);
    pagePanel->layout()->addWidget(FLayerList);
    FSplitter->addWidget(FVertTabPanel);
    FSplitter->addWidget(pagePanel);
    FSplitter->setStretchFactor(0, 0);
    FSplitter->setStretchFactor(1, 1);
    connect(FSplitter, &QSplitter::splitterMoved, FVertTabSetListBox, [this] { FVertTabSetListBox->viewport()->update(); });

    FHorzTabSet->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FHorzTabSet, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { FTabContextMenu->popup(FHorzTabSet->mapToGlobal(pos)); });
    connect(FHorzTabSet, &TCustomPadTabSet::Click, this, &TMainForm::TabSetClick);
    connect(FHorzTabSet, &TCustomPadTabSet::DblClick, this, &TMainForm::TabSetDblClick);
    FHorzTabSet->SetOnTabMoved([this](TCustomPadTabSet *, int from, int to) { return MovePageTo(from, to, false); });
    connect(FHorzTabSet, &TCustomPadTabSet::DraggedTabMoved, this, &TMainForm::TabSetDraggedTabMoved);

    FVertTabSetListBox->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FVertTabSetListBox, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { FTabContextMenu->popup(FVertTabSetListBox->mapToGlobal(pos)); });
    connect(FVertTabSetListBox, &QListWidget::currentRowChanged, this, &TMainForm::VertTabRowChanged);
    FVertTabSetListBox->installEventFilter(this);
    FVertTabSetListBox->viewport()->installEventFilter(this);
}

// The main window's features that live in classes of their own.
void TMainForm::CreateFeatures()
{
    TPageFilesHost files;
    files.Window = this;
    files.ActiveMemo = [this] { return GetActiveMemo(); };
    files.NewPage = [this]() -> TPadMemo * {
        const int before = PageCount();
        NewPageActionExecute();
        return PageCount() > before ? GetPageMemo(PageCount() - 1) : nullptr;
    };
    files.PageCount = [this] { return PageCount(); };
    files.PageTitle = [this](int i) { return PageTitle(i); };
    files.PageText = [this](int i) { return PageText(i); };
    FPageFiles = new TPageFiles(std::move(files), this);

    TAppearanceHost look;
    look.Window = this;
    look.MainPanel = centralWidget();
    look.PagePanel = FLayerList->parentWidget();
    look.VertTabList = FVertTabSetListBox;
    look.TabBar = FHorzTabSet;
    look.PageFont = [this] { return PageFont(); };
    look.ApplyPageLook = [this](TPadMemo *memo) { ApplyPageLook(memo); };
    FAppearance = new TAppearance(std::move(look), this);

    FHelpMenu = new THelpMenu(THelpMenu::DefaultReadmeFile(), this);
    FHelpMenu->SetWindowHook(THelpMenu::hwUpgrade, [this] { FUpgradeController->CheckUpgradeActionExecute(); });
    FHelpMenu->SetWindowHook(THelpMenu::hwShortcuts, [this] { ShowShortcutsWindow(this); });
    FHelpMenu->SetWindowHook(THelpMenu::hwExpressionGuide, [this] { ShowExpressionGuide(this); });
    FHelpMenu->SetWindowHook(THelpMenu::hwAbout, [this] { ShowAboutWindow(this); });
    // The insert-text settings are the settings window's insert-text page.
    connect(FInsertions.get(), &TInsertions::InsertConfigRequested, this,
            [this] { ShowConfigDialog(TConfigForm::cpInsertText); });
}

void TMainForm::ApplySettings()
{
    ApplyAutostartAtStart(*AppConfig, AppConfig->IsFirstStart());
    FWindowLife->ApplyHotKey();
    FWindowLife->ApplyScreenSnap();
    FWindowLife->ApplyTransparency();
    FAppearance->ApplyTheme();
    FWordWrapAction->setChecked(AppConfig->WordWrap());
    FShowLineNumbersAction->setChecked(AppConfig->ShowLineNumbers());
    // Loading the pages already made the first page's editor.
    for (int i = 0; i < PageCount(); ++i)
        if (TPadMemo *memo = MemoOfLayer(FLayerList->GetLayer(i)))
            ApplyPageLook(memo);
    FWindowLife->ApplyStayOnTop();
    ApplyTabBarDisplayMode();
    FWindowLife->PlaceWindow();
    const int pageIndex = AppConfig->PageIndex();
    SelectPage(pageIndex >= 0 && pageIndex < PageCount() ? pageIndex : 0);
    FWindowLife->UpdateHotCornerTimer();
    FClipboardCollector->UpdateClipboardListener();
}

// After the settings window: what it may have changed, in the same order as
// at start-up; word wrap, stay-on-top, the tab bar and the window's place
// stay as they are.
void TMainForm::ApplyChangedSettings()
{
    FAppearance->ApplyTheme();
    FShowLineNumbersAction->setChecked(AppConfig->ShowLineNumbers());
    ShowLineNumbersActionExecute();
    FWindowLife->ApplyHotKey();
    FWindowLife->ApplyScreenSnap();
    FWindowLife->ApplyTransparency();
    FWindowLife->UpdateHotCornerTimer();
    FClipboardCollector->UpdateClipboardListener();
}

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
    struct TEnableAgain {
        TWindowLife *Life;
        ~TEnableAgain() { Life->SetHotKeysEnabled(true); }
    } enableAgain{FWindowLife};
    // The desktop's own settings may have changed the autostart entry since.
    AppConfig->SetRunOnStartup(AutostartEntryActive());
    const bool runOnStartup = AppConfig->RunOnStartup();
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
    ApplyChangedSettings();
}

void TMainForm::RecycleBinActionExecute()
{
    TRecycleManager *recycle = FDataManager.Recycle();
    if (!recycle)
        return;
    CloseSearchIfFiltering();
    try {
        SavePages();
    } catch (const EJotterlyException &e) {
        ShowError(QStringLiteral("自动保存失败：") + e.Message());
        return;
    }
    TPageItem item;
    if (ShowRecycleBin(this, FDataManager, *recycle, item))
        AddRestoredPage(item);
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
    SavePages();
    if (!AppConfig)
        return;
    FWindowLife->SaveWindowBounds();
    AppConfig->SetPageIndex(CurrentPageIndex());
    // isHidden, not isVisible: the window may be in the tray.
    if (!FVertTabPanel->isHidden())
        AppConfig->SetVertTabBarWidth(FVertTabPanel->width());
}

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
    FWindowLife->SaveWindowBounds();
    const bool minimizeOnClose = !AppConfig || AppConfig->MinOnClose();
    if (!minimizeOnClose || !QSystemTrayIcon::isSystemTrayAvailable()) {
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

// ---- Page views ---------------------------------------------------------------

int TMainForm::PageCount() const
{
    return FLayerList->LayerCount();
}

int TMainForm::CurrentPageIndex() const
{
    const int layer = FLayerList->LayerIndex();
    if (layer >= 0 && layer < PageCount())
        return layer;
    return PageOfTab(FHorzTabSet->TabIndex());
}

QString TMainForm::TabCaption(int pageIndex) const
{
    if (pageIndex < 0 || pageIndex >= FPageTitles.size())
        return QString();
    return (FPageReadOnlyList.value(pageIndex) ? QStringLiteral("*") : QString()) + FPageTitles.at(pageIndex);
}

QString TMainForm::GetPageId(int pageIndex) const
{
    return FDataManager.GetPageId(pageIndex);
}

int TMainForm::FindPageById(const QString &pageId) const
{
    if (pageId.isEmpty())
        return -1;
    for (int i = 0; i < FDataManager.GetPageCount(); ++i)
        if (SameTextAscii(FDataManager.GetPageId(i), pageId))
            return i;
    return -1;
}

TLayer *TMainForm::PageLayer(int pageIndex) const
{
    return FLayerList->GetLayer(pageIndex);
}

TPadMemo *TMainForm::ExistingPageMemo(int pageIndex) const
{
    return MemoOfLayer(FLayerList->GetLayer(pageIndex));
}

QString TMainForm::PendingPageText(int pageIndex) const
{
    return FPendingText.value(FLayerList->GetLayer(pageIndex));
}

void TMainForm::CloseSearchIfFiltering()
{
    if (SearchFilterActive())
        CloseSearch();
}

TPadMemo *TMainForm::MemoOfLayer(TLayer *layer) const
{
    return layer ? layer->findChild<TPadMemo *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QString TMainForm::PageText(int pageIndex) const
{
    TLayer *layer = FLayerList->GetLayer(pageIndex);
    const auto pending = FPendingText.constFind(layer);
    if (pending != FPendingText.cend())
        return *pending;
    if (const TPadMemo *memo = MemoOfLayer(layer))
        return memo->Text();
    return QString();
}

TPadMemo *TMainForm::GetActiveMemo() const
{
    return MemoOfLayer(FLayerList->ActiveLayer());
}

TPadMemo *TMainForm::GetPageMemo(int pageIndex)
{
    TLayer *layer = FLayerList->GetLayer(pageIndex);
    if (TPadMemo *memo = MemoOfLayer(layer))
        return memo;
    if (TUnreadablePageView::Of(layer) || TLongLinePageView::Of(layer))
        return nullptr;
    // While the window is being made a large page is left for the event
    // loop, so that the window appears and answers at once whatever the
    // page holds; it is filled as soon as the window is up.
    if (FConstructing && FPendingText.value(layer).size() >= TBusyWork::LargeText) {
        QTimer::singleShot(0, this, [this] {
            const int page = CurrentPageIndex();
            if (page < 0)
                return;
            GetPageMemo(page);
            if (TPadMemo *memo = GetActiveMemo(); memo && IsShownState())
                memo->setFocus();
            UpdateActions();
        });
        return nullptr;
    }
    if (TLongLinePageView::Needed(FPendingText.value(layer))) {
        // The page keeps its loaded text as its text: nothing is written
        // from the view.
        auto *view = new TLongLinePageView(layer);
        layer->layout()->addWidget(view);
        ApplyViewLook(view);
        if (layer == FLayerList->ActiveLayer())
            view->show();
        view->LoadText(FPendingText.value(layer));
        return nullptr;
    }
    auto *memo = new TPadMemo(layer);
    layer->layout()->addWidget(memo);
    // A large page loads while the window goes on; until its editor holds
    // the text, whatever reads or writes the page gets the text, never the
    // editor's empty one. When the program quits meanwhile, that stays so:
    // the editor is never written, and the quit is not held up.
    if (std::unique_ptr<QTextDocument> doc = TPadMemo::LoadDocument(this, FPendingText.value(layer), memo->font())) {
        memo->AdoptDocument(std::move(doc));
        FPendingText.remove(layer);
    }
    SetupMemo(memo, FPageReadOnlyList.at(pageIndex));
    NameEditor(memo, FPageTitles.at(pageIndex));
    FReminders->WatchPageMemo(layer, memo);
    if (layer == FLayerList->ActiveLayer())
        memo->show();
    return memo;
}

QFont TMainForm::PageFont() const
{
    const TTextFont &tf = AppConfig->TextFont();
    QFont f(tf.Name.isEmpty() ? font().family() : tf.Name);
    f.setPointSize(tf.Size > 0 ? tf.Size : 12);
    f.setBold(tf.Style & fsBold);
    f.setItalic(tf.Style & fsItalic);
    f.setUnderline(tf.Style & fsUnderline);
    f.setStrikeOut(tf.Style & fsStrikeOut);
    return f;
}

void TMainForm::ApplyPageLook(TPadMemo *memo)
{
    memo->setFont(PageFont());
    memo->SetMemoWordWrap(FWordWrapAction->isChecked());
    memo->SetShowLineNumbers(FShowLineNumbersAction->isChecked());
    UpdateMemoColor(memo);
}

void TMainForm::ApplyViewLook(TLongLinePageView *view)
{
    view->SetPageLook(PageFont(), StyleColor(clBtnFace), StyleColor(AppConfig->TextFont().Color),
                      FWordWrapAction->isChecked());
}

void TMainForm::SetupMemo(TPadMemo *memo, bool readOnly)
{
    memo->setFrameShape(QFrame::NoFrame);
    memo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(memo, &QWidget::customContextMenuRequested, this,
            [this, memo](const QPoint &pos) { FEditorContextMenu->popup(memo->mapToGlobal(pos)); });
    memo->SetReadOnly(readOnly);
    ApplyPageLook(memo);
    memo->SetModified(false);
    for (auto signal : {&QPlainTextEdit::selectionChanged, &QPlainTextEdit::textChanged})
        connect(memo, signal, this, &TMainForm::UpdateActions);
    connect(memo, &QPlainTextEdit::undoAvailable, this, &TMainForm::UpdateActions);
}

void TMainForm::NameEditor(TPadMemo *memo, const QString &title)
{
    // A screen reader announces which page the caret is in when the editor
    // takes the focus.
    memo->setAccessibleName(QStringLiteral("页面：") + title);
}

void TMainForm::UpdateMemoColor(TPadMemo *memo)
{
    const QColor text = StyleColor(AppConfig->TextFont().Color);
    const QColor background = memo->ReadOnly() ? StyleColor(clBtnFace) : StyleColor(AppConfig->BgColor());
    memo->SetMemoColors(background, text);
}

void TMainForm::LoadPages()
{
    TPageItems items;
    FDataManager.GetPageList(items);
    // One tab rebuild at the end instead of one per page.
    FLoadingPages = true;
    for (const TPageItem &item : items) {
        AddPageView(item.PageTitle, item.PageText, item.ReadOnly);
        if (!item.ReadError.isEmpty())
            ShowPageItem(PageCount() - 1, item);
    }
    FLoadingPages = false;
    if (PageCount() == 0)
        CreateDefaultPage();
    else
        RebuildTabs(0);
    SelectPage(0);
    // Said once, when the window is up; the pages stay in the window.
    const QString unreadable = TUnreadablePageView::StartMessage(items);
    if (!unreadable.isEmpty())
        QTimer::singleShot(0, this, [this, unreadable] { ShowError(unreadable); });
}

void TMainForm::ShowPageItem(int pageIndex, const TPageItem &item)
{
    TLayer *layer = FLayerList->GetLayer(pageIndex);
    if (!layer)
        return;
    const bool unreadable = !item.ReadError.isEmpty();
    const QString title = TUnreadablePageView::TitleOf(item);
    const bool readOnly = unreadable || item.ReadOnly;
    const bool captionChanged = FPageTitles.at(pageIndex) != title || FPageReadOnlyList.at(pageIndex) != readOnly;
    FPageTitles[pageIndex] = title;
    FPageReadOnlyList[pageIndex] = readOnly;
    TPadMemo *memo = MemoOfLayer(layer);
    delete TUnreadablePageView::Of(layer);
    delete TLongLinePageView::Of(layer);
    // A text the editor cannot lay out quickly goes to the long-line view.
    if (memo && !unreadable && TLongLinePageView::Needed(item.PageText)) {
        delete memo;
        memo = nullptr;
    }
    if (unreadable) {
        delete memo;
        FPendingText.remove(layer);
        auto *view = new TUnreadablePageView(item.ReadError, layer);
        layer->layout()->addWidget(view);
        view->show();
    } else if (memo) {
        TOutsideChangeWatcher::ReloadEditorText(memo, item.PageText);
        memo->SetReadOnly(readOnly);
        NameEditor(memo, title);
        UpdateMemoColor(memo);
    } else {
        FPendingText.insert(layer, item.PageText);
        if (layer == FLayerList->ActiveLayer())
            GetPageMemo(pageIndex);
    }
    if (captionChanged && !FLoadingPages)
        RefreshTabs(CurrentPageIndex());
    UpdateActions();
}

void TMainForm::AppendPageItem(const TPageItem &item)
{
    const int current = CurrentPageIndex();
    QWidget *focus = QApplication::focusWidget();
    AddPageView(item.PageTitle, item.PageText, item.ReadOnly);
    if (!item.ReadError.isEmpty())
        ShowPageItem(PageCount() - 1, item);
    SelectPage(current);
    if (focus)
        focus->setFocus();
}

void TMainForm::AddPageView(const QString &title, const QString &text, bool readOnly)
{
    FPageTitles.append(title);
    FPageReadOnlyList.append(readOnly);
    if (!SearchFilterActive() && !FLoadingPages) {
        FHorzTabSet->Tabs().Add(TabCaption(PageCount()));
        SyncVertTabItems();
    }
    TLayer *layer = FLayerList->NewLayer();
    auto *layout = new QVBoxLayout(layer);
    layout->setContentsMargins(0, 0, 0, 0);
    FPendingText.insert(layer, text);
    FReminders->MarkRemindersDirty();
    if (!FLoadingPages)
        SelectPage(PageCount() - 1);
}

void TMainForm::RemovePageView(int pageIndex)
{
    if (pageIndex < 0 || pageIndex >= PageCount())
        return;
    TLayer *layer = FLayerList->GetLayer(pageIndex);
    FPendingText.remove(layer);
    delete layer;
    FPageTitles.removeAt(pageIndex);
    FPageReadOnlyList.removeAt(pageIndex);
    FReminders->MarkRemindersDirty();
    RefreshTabs(qMin(pageIndex, PageCount() - 1));
}

void TMainForm::CreatePage(const QString &title)
{
    AddPageView(title, QString(), false);
    try {
        FDataManager.AddPage(title);
    } catch (const EJotterlyException &e) {
        RemovePageView(PageCount() - 1);
        ShowError(QStringLiteral("创建页面失败：") + e.Message());
        return;
    }
    if (IsShownState())
        GetPageMemo(PageCount() - 1)->setFocus();
}

void TMainForm::DeletePage(int pageIndex, bool toRecycle)
{
    try {
        FDataManager.RemovePage(pageIndex, toRecycle);
    } catch (const EJotterlyException &e) {
        ShowError(e.Message());
        return;
    }
    RemovePageView(pageIndex);
}

bool TMainForm::MovePageTo(int fromIndex, int toIndex, bool moveTab)
{
    if (fromIndex < 0 || fromIndex >= PageCount() || toIndex < 0 || toIndex >= PageCount() || fromIndex == toIndex)
        return false;
    FLayerList->GetLayer(fromIndex)->SetLayerIndex(toIndex);
    try {
        FDataManager.MovePage(fromIndex, toIndex);
    } catch (const EJotterlyException &e) {
        if (toIndex >= 0 && toIndex < PageCount())
            FLayerList->GetLayer(toIndex)->SetLayerIndex(fromIndex);
        ShowError(QStringLiteral("移动页面失败：") + e.Message());
        return false;
    }
    FPageTitles.move(fromIndex, toIndex);
    FPageReadOnlyList.move(fromIndex, toIndex);
    FReminders->MarkRemindersDirty();
    // Dragged on the tab bar, the bar moves the tab and its selection itself
    // once this returns (TabSetDraggedTabMoved follows); selecting through
    // it now would end the drag.
    if (!moveTab)
        return true;
    if (!SearchFilterActive())
        FHorzTabSet->MoveTab(fromIndex, toIndex);
    if (SearchFilterActive()) {
        RefreshTabs(toIndex);
    } else {
        SyncVertTabItems();
        SelectPage(toIndex);
    }
    return true;
}

void TMainForm::CreateDefaultPage()
{
    CreatePage(DefaultPageTitle);
}

void TMainForm::SelectPage(int pageIndex, bool selectMatch)
{
    if (pageIndex < 0 || pageIndex >= PageCount())
        return;
    FLayerList->setVisible(true);
    FLayerList->setEnabled(true);
    GetPageMemo(pageIndex);
    FLayerList->SetLayerIndex(pageIndex);
    const int tab = TabOfPage(pageIndex);
    if (tab < 0)
        FHorzTabSet->SetTabIndex(-1);
    else if (tab != FHorzTabSet->TabIndex())
        FHorzTabSet->SetTabIndex(tab);
    SyncVertTabSelection();
    if (selectMatch && FGlobalSearch)
        FGlobalSearch->SelectFirstMatch();
    UpdateActions();
}

int TMainForm::TabOfPage(int pageIndex) const
{
    if (!SearchFilterActive())
        return pageIndex;
    return FSearchPageIndexes.indexOf(pageIndex);
}

int TMainForm::PageOfTab(int tabIndex) const
{
    if (!SearchFilterActive())
        return tabIndex >= 0 && tabIndex < PageCount() ? tabIndex : -1;
    return FSearchPageIndexes.value(tabIndex, -1);
}

bool TMainForm::SearchFilterActive() const
{
    return FGlobalSearch && FGlobalSearch->IsSearchActive();
}

void TMainForm::CloseSearch()
{
    if (FGlobalSearch)
        FGlobalSearch->CloseSearch();
}

void TMainForm::RefreshTabs(int pageIndex)
{
    if (SearchFilterActive())
        FGlobalSearch->ApplySearchFilter(pageIndex);
    else
        RebuildTabs(pageIndex);
}

void TMainForm::RebuildTabs(int pageIndex)
{
    FSearchPageIndexes.clear();
    FHorzTabSet->SetDragEnabled(true);
    QStringList captions;
    captions.reserve(PageCount());
    for (int i = 0; i < PageCount(); ++i)
        captions << TabCaption(i);
    FHorzTabSet->Tabs().Clear();
    FHorzTabSet->Tabs().AddStrings(captions);
    SyncVertTabItems();
    SelectPage(pageIndex < 0 ? CurrentPageIndex() : pageIndex);
}

void TMainForm::SavePages()
{
    if (PageCount() != FDataManager.GetPageCount())
        throw EJotterlyException(QStringLiteral("页面数量与数据文件不一致，已停止保存。"));
    for (int i = 0; i < PageCount(); ++i) {
        TPadMemo *memo = MemoOfLayer(FLayerList->GetLayer(i));
        if (!memo || !memo->Modified())
            continue;
        if (FOutsideChanges)
            FOutsideChanges->BeforeWrite(i);
        FDataManager.UpdatePage(i, FPageTitles.at(i), memo->Text(), FPageReadOnlyList.at(i));
        memo->SetModified(false);
    }
}

void TMainForm::RescueUnsavedPages()
{
    // When the window and the store disagree about the pages, an index may
    // name another page's file: nothing is written to the store then.
    const bool storeInStep = PageCount() == FDataManager.GetPageCount();
    const TPageRescue rescue(FDataManager.DataDir());
    for (int i = 0; i < PageCount(); ++i) {
        TPadMemo *memo = MemoOfLayer(FLayerList->GetLayer(i));
        if (!memo || !memo->Modified())
            continue;
        const QString text = memo->Text();
        if (storeInStep) {
            try {
                if (FOutsideChanges)
                    FOutsideChanges->BeforeWrite(i);
                FDataManager.UpdatePage(i, FPageTitles.at(i), text, FPageReadOnlyList.at(i));
                memo->SetModified(false);
                continue;
            } catch (const EJotterlyException &) {
            }
        }
        try {
            const QString pageId = storeInStep ? FDataManager.GetPageId(i) : QStringLiteral("page-%1").arg(i);
            const QString kept = rescue.Write(pageId, FPageTitles.at(i), text, FPageReadOnlyList.at(i));
            // Kept: a later save at the end must not keep it a second time.
            memo->SetModified(false);
            qWarning().noquote() << QStringLiteral("Jotterly: the page \"%1\" could not be saved; its text is kept in %2 "
                                                   "and comes back at the next start")
                                        .arg(FPageTitles.at(i), kept);
        } catch (const EJotterlyException &e) {
            qWarning().noquote() << QStringLiteral("Jotterly page rescue failed: ") + e.Message();
        }
    }
}

void TMainForm::SaveTimerTimer()
{
    // Stopped while saving so that an error box never stacks on another.
    FSaveTimer->stop();
    try {
        SavePages();
        FSaveErrorNotice.Succeeded();
    } catch (const EJotterlyException &e) {
        // The save is tried again every second all the same.
        if (FSaveErrorNotice.ShouldShow()) {
            ShowError(QStringLiteral("自动保存失败：") + e.Message());
            FSaveErrorNotice.Dismissed();
        }
    }
    FSaveTimer->start();
}

QString TMainForm::MakeNewPageTitle() const
{
    QString title = NewPageTitleBase;
    for (int n = 1; FPageTitles.contains(title, Qt::CaseSensitive); ++n)
        title = QStringLiteral("%1(%2)").arg(NewPageTitleBase).arg(n);
    return title;
}

void TMainForm::AddRestoredPage(const TPageItem &item)
{
    AddPageView(item.PageTitle, item.PageText, item.ReadOnly);
    if (!item.ReadError.isEmpty())
        ShowPageItem(PageCount() - 1, item);
    SelectPage(PageCount() - 1);
    if (IsShownState())
        if (TPadMemo *memo = GetPageMemo(PageCount() - 1))
            memo->setFocus();
}

bool TMainForm::CanEditActivePage() const
{
    const TPadMemo *memo = GetActiveMemo();
    return memo && (!SearchFilterActive() || !FSearchPageIndexes.isEmpty()) && !memo->ReadOnly();
}

// ---- Commands -------------------------------------------------------------------

void TMainForm::NewPageActionExecute()
{
    if (SearchFilterActive())
        CloseSearch();
    CreatePage(MakeNewPageTitle());
}

void TMainForm::DeletePageActionExecute()
{
    const int current = CurrentPageIndex();
    TPadMemo *memo = GetActiveMemo();
    // A page whose file could not be read has no editor; it goes into the
    // recycle bin as it is, never for good. A page shown in the long-line
    // view has none either, and text.
    const bool unreadable = current >= 0 && TUnreadablePageView::Of(FLayerList->GetLayer(current));
    const bool longLines = current >= 0 && TLongLinePageView::Of(FLayerList->GetLayer(current));
    if (current < 0 || (!memo && !unreadable && !longLines))
        return;
    const bool hasText = unreadable || longLines || memo->GetTextLen() > 0;
    const bool toRecycle = unreadable || (!(QApplication::keyboardModifiers() & Qt::ShiftModifier) && hasText);
    if (hasText) {
        const QString title = FPageTitles.at(current);
        const QString question = toRecycle ? QStringLiteral("确实将页面 “%1” 移到回收站吗？").arg(title)
                                           : QStringLiteral("确实永久删除页面 “%1” 吗？此操作不可恢复。").arg(title);
        if (ShowMsgBox(this, question, mtConfirmation, {mbYes, mbNo}, 0) != mrYes)
            return;
    }
    try {
        SavePages();
    } catch (const EJotterlyException &e) {
        ShowError(QStringLiteral("自动保存失败：") + e.Message());
        return;
    }
    const QString pageId = FDataManager.GetPageId(current);
    const int before = PageCount();
    DeletePage(current, toRecycle);
    if (PageCount() == before)
        return;
    AppConfig->ClearPageHotKeyByPageId(pageId);
    if (PageCount() == 0)
        CreateDefaultPage();
}

void TMainForm::ChgPageTitleActionExecute()
{
    const int current = CurrentPageIndex();
    if (current < 0)
        return;
    QString title = FPageTitles.at(current);
    if (!InputTextDialog(this, QStringLiteral("修改页面标题"), QStringLiteral("标题:"), false, false, title))
        return;
    bool renamed = false;
    try {
        renamed = FDataManager.RenamePage(current, title);
    } catch (const EJotterlyException &e) {
        ShowError(e.Message());
        return;
    }
    if (!renamed) {
        ShowError(QStringLiteral("页面重命名失败。"));
        return;
    }
    // The store keeps a title on one line; so does the window.
    title.replace(QRegularExpression(QStringLiteral("\r\n|\r|\n")), QStringLiteral(" "));
    FPageTitles[current] = title;
    if (TPadMemo *memo = ExistingPageMemo(current))
        NameEditor(memo, title);
    RefreshTabs(current);
}

void TMainForm::TogglePageReadOnlyActionExecute()
{
    const int current = CurrentPageIndex();
    TPadMemo *memo = GetActiveMemo();
    if (current < 0 || !memo) {
        FTogglePageReadOnlyAction->setChecked(memo && memo->ReadOnly());
        return;
    }
    bool readOnly = !FPageReadOnlyList.at(current);
    try {
        FDataManager.SetPageReadOnly(current, readOnly);
    } catch (const EJotterlyException &e) {
        // The flag lives in the page file: a page whose file kept the old
        // flag keeps it in the window too.
        ShowError(e.Message());
        readOnly = !readOnly;
    }
    FPageReadOnlyList[current] = readOnly;
    memo->SetReadOnly(readOnly);
    UpdateMemoColor(memo);
    FTogglePageReadOnlyAction->setChecked(readOnly);
    RefreshTabs(current);
}

void TMainForm::MoveCurrentPage(int target)
{
    const int current = CurrentPageIndex();
    if (SearchFilterActive() || current < 0 || target < 0 || target >= PageCount() || target == current)
        return;
    if (MovePageTo(current, target, true))
        SelectPage(target);
}

void TMainForm::SelectTab(int tabIndex)
{
    if (tabIndex >= 0 && tabIndex < FHorzTabSet->Tabs().Count())
        FHorzTabSet->SetTabIndex(tabIndex);
}

void TMainForm::StepTab(int delta)
{
    const int count = FHorzTabSet->Tabs().Count();
    if (count == 0)
        return;
    const int index = FHorzTabSet->TabIndex();
    int next;
    if (delta > 0)
        next = index + 1 >= count ? 0 : index + 1;
    else
        next = index <= 0 ? count - 1 : index - 1;
    FHorzTabSet->SetTabIndex(next);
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

void TMainForm::WordWrapActionExecute()
{
    const bool wrap = FWordWrapAction->isChecked();
    AppConfig->SetWordWrap(wrap);
    for (int i = 0; i < PageCount(); ++i) {
        TLayer *layer = FLayerList->GetLayer(i);
        if (TPadMemo *memo = MemoOfLayer(layer))
            memo->SetMemoWordWrap(wrap);
        else if (TLongLinePageView *view = TLongLinePageView::Of(layer))
            ApplyViewLook(view);
    }
}

void TMainForm::ShowLineNumbersActionExecute()
{
    const bool show = FShowLineNumbersAction->isChecked();
    AppConfig->SetShowLineNumbers(show);
    for (int i = 0; i < PageCount(); ++i)
        if (TPadMemo *memo = MemoOfLayer(FLayerList->GetLayer(i)))
            memo->SetShowLineNumbers(show);
}

QWidget *TMainForm::FocusedEditField() const
{
    QWidget *focus = QApplication::focusWidget();
    if (qobject_cast<QLineEdit *>(focus) || qobject_cast<QPlainTextEdit *>(focus))
        return focus;
    return GetActiveMemo();
}

void TMainForm::UpdateActions()
{
    const int current = CurrentPageIndex();
    const int count = PageCount();
    TPadMemo *memo = GetActiveMemo();
    const bool filtered = SearchFilterActive();

    FDeletePageAction->setEnabled(current >= 0);
    FChgPageTitleAction->setEnabled(current >= 0);
    FTogglePageReadOnlyAction->setEnabled(memo && current >= 0);
    FTogglePageReadOnlyAction->setChecked(memo && memo->ReadOnly());
    FMoveToFirstPageAction->setEnabled(!filtered && current > 0);
    FMoveToPrevPageAction->setEnabled(!filtered && current > 0);
    FMoveToLastPageAction->setEnabled(!filtered && current >= 0 && current < count - 1);
    FMoveToNextPageAction->setEnabled(!filtered && current >= 0 && current < count - 1);

    // Edit commands follow the focused edit field; the page editor's rules
    // are the ones below.
    const bool editable = memo && (!filtered || !FSearchPageIndexes.isEmpty());
    const bool writable = editable && !memo->ReadOnly();
    const bool hasSelection = editable && memo->SelLength() > 0;
    const TQuickCopyMode quickCopy = AppConfig ? AppConfig->QuickCopyMode() : qcmDisabled;
    const QMimeData *clip = QApplication::clipboard()->mimeData();
    FUndoAction->setEnabled(writable && memo->document()->isUndoAvailable());
    FCutAction->setEnabled(writable && hasSelection);
    FCopyAction->setEnabled(editable
                            && (hasSelection || quickCopy == qcmLine || quickCopy == qcmParagraph || quickCopy == qcmAll));
    FPasteAction->setEnabled(writable && clip && clip->hasText());
    FSelectAllAction->setEnabled(editable && memo->GetTextLen() > 0);
    FReplaceAction->setEnabled(writable);

    FTextProcessing->UpdateActions(CanEditActivePage() && memo->SelLength() > 0);
    FInsertions->UpdateActions();
}

void TMainForm::UpdateEditorContextMenu()
{
    UpdateActions();
    TPadMemo *memo = GetActiveMemo();
    const bool canEdit = CanEditActivePage();
    FMemoPopTextMenu->setEnabled(canEdit);
    FMemoPopCalcItem->setEnabled(canEdit);
    FMemoPopDeleteItem->setEnabled(memo && !memo->ReadOnly() && memo->SelLength() > 0);
    FMemoPopReadOnlyItem->setEnabled(memo && CurrentPageIndex() >= 0);
    FMemoPopReadOnlyItem->setChecked(memo && memo->ReadOnly());
}

// ---- Tab views --------------------------------------------------------------------

void TMainForm::TabSetClick()
{
    const int page = PageOfTab(FHorzTabSet->TabIndex());
    if (page >= 0) {
        GetPageMemo(page);
        FLayerList->SetLayerIndex(page);
    }
    SyncVertTabSelection();
    if (FGlobalSearch)
        FGlobalSearch->PageSelected();
    UpdateActions();
}

void TMainForm::TabSetDraggedTabMoved()
{
    SyncVertTabItems();
    TabSetClick();
}

void TMainForm::TabSetDblClick()
{
    const QPoint pos = FHorzTabSet->mapFromGlobal(QCursor::pos());
    if (FHorzTabSet->ItemAtPos(pos) >= 0)
        RunTitleDoubleClickAction();
    else
        NewPageActionExecute();
}

void TMainForm::SyncVertTabItems()
{
    FUpdatingTabViews = true;
    FVertTabSetListBox->SetItems(FHorzTabSet->Tabs().Items());
    FUpdatingTabViews = false;
}

void TMainForm::SyncVertTabSelection()
{
    FUpdatingTabViews = true;
    const int index = FHorzTabSet->TabIndex();
    FVertTabSetListBox->SetItemIndex(index >= 0 && index < FVertTabSetListBox->count() ? index : -1);
    FUpdatingTabViews = false;
}

void TMainForm::UpdateVertTabItemHeight()
{
    FVertTabSetListBox->setFont(font());
    const int height = QFontMetrics(font()).boundingRect(QStringLiteral("Wg")).height();
    FVertTabSetListBox->SetItemHeight(height >= 10 && height < 1000 ? height + 8 : 18);
}

void TMainForm::ApplyTabBarDisplayMode()
{
    const bool vertical = AppConfig->TabBarDisplayMode() == tbdVertical;
    const int width = qMax(AppConfig->VertTabBarWidth(), TBaseForm::Scaled(this, MinPanelWidth));
    if (vertical) {
        UpdateVertTabItemHeight();
        SyncVertTabItems();
        SyncVertTabSelection();
        FHorzTabPanel->hide();
        FVertTabPanel->show();
        FSplitter->setSizes({width, qMax(FSplitter->width() - width, 1)});
    } else {
        FVertTabPanel->hide();
        FHorzTabPanel->show();
    }
    FMoveToFirstPageAction->setText(vertical ? QStringLiteral("移至最顶部(&F)") : QStringLiteral("移至最左侧(&F)"));
    FMoveToLastPageAction->setText(vertical ? QStringLiteral("移至最底部(&A)") : QStringLiteral("移至最右侧(&A)"));
    FMoveToPrevPageAction->setText(vertical ? QStringLiteral("向上移动(&U)") : QStringLiteral("向左移动(&L)"));
    FMoveToNextPageAction->setText(vertical ? QStringLiteral("向下移动(&D)") : QStringLiteral("向右移动(&R)"));
    FHorzModeItem->setChecked(!vertical);
    FVertModeItem->setChecked(vertical);
}

void TMainForm::ToggleTabBarDisplayMode()
{
    if (AppConfig->TabBarDisplayMode() == tbdHorizontal) {
        AppConfig->SetTabBarDisplayMode(tbdVertical);
    } else {
        AppConfig->SetVertTabBarWidth(FVertTabPanel->width());
        AppConfig->SetTabBarDisplayMode(tbdHorizontal);
    }
    ApplyTabBarDisplayMode();
}

void TMainForm::VertTabRowChanged(int row)
{
    if (FUpdatingTabViews)
        return;
    const bool keyNavigating = FVertTabKeyNavigating;
    FVertTabKeyNavigating = false;
    if (row >= 0)
        FHorzTabSet->SetTabIndex(row);
    // Walking the list with the arrow keys keeps the keyboard in the list.
    if (keyNavigating && FVertTabSetListBox->isVisible())
        FVertTabSetListBox->setFocus();
}

void TMainForm::VertTabDoubleClick(const QPoint &pos)
{
    const QModelIndex index = FVertTabSetListBox->indexAt(pos);
    if (!index.isValid())
        return;
    if (FVertTabSetListBox->ItemIndex() < 0)
        NewPageActionExecute();
    else
        RunTitleDoubleClickAction();
}

bool TMainForm::VertTabMouseEvent(QEvent *event)
{
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint pos = mouse->position().toPoint();
    const int count = FVertTabSetListBox->count();
    // The row under the pointer; below the last row counts as the last one.
    const auto rowAt = [&](const QPoint &p) {
        const QModelIndex index = FVertTabSetListBox->indexAt(p);
        if (index.isValid())
            return index.row();
        return count > 0 && p.y() >= 0 ? count - 1 : -1;
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            return false;
        FVertTabPressPos = pos;
        if (SearchFilterActive()) {
            FVertTabDragIndex = -1;
        } else {
            const QModelIndex index = FVertTabSetListBox->indexAt(pos);
            FVertTabDragIndex = index.isValid() ? index.row() : FVertTabSetListBox->ItemIndex();
        }
        return false;
    case QEvent::MouseMove: {
        if (!(mouse->buttons() & Qt::LeftButton) || FVertTabDragIndex < 0 || SearchFilterActive())
            return false;
        if ((pos - FVertTabPressPos).manhattanLength() < QApplication::startDragDistance())
            return true;
        const int target = rowAt(pos);
        if (target >= 0 && target != FVertTabDragIndex && MovePageTo(FVertTabDragIndex, target, true)) {
            FHorzTabSet->SetTabIndex(target);
            FVertTabDragIndex = target;
        }
        return true;  // no rubber-band selection while dragging
    }
    case QEvent::MouseButtonRelease: {
        FVertTabDragIndex = -1;
        // Released off the rows (a row dragged below the last one), the list
        // would end the press on no row and take the mark off the current
        // page's row: it ends it on that row instead.
        const QListWidgetItem *current = FVertTabSetListBox->currentItem();
        if (mouse->button() != Qt::LeftButton || FVertTabSetListBox->indexAt(pos).isValid() || !current)
            return false;
        QMouseEvent onRow(mouse->type(), QPointF(FVertTabSetListBox->visualItemRect(current).center()),
                          mouse->globalPosition(), mouse->button(), mouse->buttons(), mouse->modifiers(),
                          mouse->pointingDevice());
        QCoreApplication::sendEvent(FVertTabSetListBox->viewport(), &onRow);
        return true;
    }
    case QEvent::MouseButtonDblClick:
        VertTabDoubleClick(pos);
        return true;
    default:
        return false;
    }
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FVertTabSetListBox && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down)
            FVertTabKeyNavigating = true;
    } else if (watched == FVertTabSetListBox->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return VertTabMouseEvent(event);
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
