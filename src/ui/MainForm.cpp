#include "MainForm.h"

#include "AppIcon.h"
#include "Exception.h"
#include "config/AppConfigMgr.h"
#include "forms/BaseForm.h"
#include "forms/MessageForm.h"
#include "platform/WindowServices.h"
#include "storage/DataManager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSystemTrayIcon>

TMainForm::TMainForm(TDataManager &dataManager, QWidget *parent)
    : QMainWindow(parent), FDataManager(dataManager)
{
    setWindowTitle(QStringLiteral("Jotterly"));
    setWindowIcon(AppIcon());
    TBaseForm::ApplyFormFont(this);
    HideTaskbarButton();
    resize(720, 480);
    CreateMenus();
    CreateTrayIcon();
}

TMainForm::~TMainForm() = default;

void TMainForm::CreateMenus()
{
    FHideAction = new QAction(QStringLiteral("隐藏(&H)"), this);
    FHideAction->setShortcut(Qt::Key_Escape);
    connect(FHideAction, &QAction::triggered, this, &TMainForm::HideMainForm);

    FExitAction = new QAction(QStringLiteral("退出(&X)"), this);
    connect(FExitAction, &QAction::triggered, this, &TMainForm::ExitActionExecute);

    QMenu *file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    file->addAction(FHideAction);
    file->addAction(FExitAction);
    for (const char *title : {"编辑(&E)", "视图(&V)", "页面(&P)", "格式(&O)", "插入(&I)", "工具(&T)", "帮助(&H)"})
        menuBar()->addMenu(QString::fromUtf8(title));
}

void TMainForm::CreateTrayIcon()
{
    FTrayMenu = new QMenu(this);
    FTrayShowHideAction = FTrayMenu->addAction(QStringLiteral("显示主窗口(&S)"));
    connect(FTrayShowHideAction, &QAction::triggered, this, &TMainForm::ToggleMainForm);
    FTrayMenu->addSeparator();
    FTrayMenu->addAction(FExitAction);
    connect(FTrayMenu, &QMenu::aboutToShow, this, &TMainForm::UpdateTrayMenu);

    FTrayIcon = new QSystemTrayIcon(AppIcon(), this);
    FTrayIcon->setToolTip(QStringLiteral("Jotterly"));
    FTrayIcon->setContextMenu(FTrayMenu);
    connect(FTrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            ToggleMainForm();
    });
    FTrayIcon->show();
    UpdateTrayMenu();
}

void TMainForm::UpdateTrayMenu()
{
    FTrayShowHideAction->setText(FShown ? QStringLiteral("隐藏主窗口(&S)") : QStringLiteral("显示主窗口(&S)"));
}

void TMainForm::ToggleMainForm()
{
    if (QApplication::activeModalWidget())
        return;
    if (FShown)
        HideMainForm();
    else
        ShowMainForm();
}

void TMainForm::ShowMainForm()
{
    FShown = true;
    setEnabled(true);
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
    UpdateTrayMenu();
}

void TMainForm::HideMainForm()
{
    FShown = false;
    hide();
    UpdateTrayMenu();
}

void TMainForm::SaveData()
{
    // Pages, window bounds and the current page join here as the page views
    // and the settings come into the window.
}

void TMainForm::ExitActionExecute()
{
    try {
        SaveData();
    } catch (const EJotterlyException &e) {
        ShowMsgBox(this, e.Message(), mtError, {mbOK}, 0);
        return;
    }
    QApplication::quit();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // With MinOnClose closing hides the window and the program lives on in
    // the tray. Without a tray there would be no way back to it, so closing
    // exits then.
    const bool minimizeOnClose = !AppConfig || AppConfig->MinOnClose();
    if (!minimizeOnClose || !QSystemTrayIcon::isSystemTrayAvailable()) {
        event->ignore();
        ExitActionExecute();
        return;
    }
    event->accept();
    FShown = false;
    UpdateTrayMenu();
}
