#include "UpgradeController.h"

#include "MainForm.h"
#include "forms/MessageForm.h"
#include "forms/UpgradeForm.h"
#include "upgrade/UpgradeManager.h"

#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

TUpgradeController::TUpgradeController(TMainForm &form)
    : QObject(&form), FForm(form)
{
    FUpgradeTimer = new QTimer(this);
    FUpgradeTimer->setSingleShot(true);
    FUpgradeTimer->setInterval(StartUpDelayMs);
    connect(FUpgradeTimer, &QTimer::timeout, this, &TUpgradeController::UpgradeTimerTimer);
}

void TUpgradeController::CheckUpgradeActionExecute()
{
    ShowUpgradeWindow(&FForm);
}

void TUpgradeController::Start()
{
    FUpgradeTimer->start();
}

void TUpgradeController::UpgradeTimerTimer()
{
    FUpgradeTimer->stop();
    TUpgradeManager *manager = UpgradeManager;
    if (!manager)
        return;
    if (!FUpgradeCompletedDone && manager->HasPendingUpgrade()) {
        FUpgradeCompletedDone = true;
        manager->CleanUpAfterUpgrade();
    }
    QPointer<TUpgradeController> self(this);
    manager->StartAutoCheck([self](TUpgradeCheckResult result, const TUpgradeInfo &info) {
        if (self && result == ugrUpgradeAvailable)
            self->AutoCheckFoundUpgrade(info);
    });
}

void TUpgradeController::AutoCheckFoundUpgrade(const TUpgradeInfo &info)
{
    if (!FForm.isVisible() || FForm.isMinimized()) {
        QSystemTrayIcon *tray = FForm.TrayIcon();
        if (tray && tray->isVisible())
            tray->showMessage(QStringLiteral("软件升级"),
                              QStringLiteral("发现新版本 %1，可通过“帮助 → 检查新版本”升级。").arg(info.VersionString),
                              QSystemTrayIcon::Information);
        return;
    }
    if (ShowMsgBox(&FForm, QStringLiteral("发现新版本 %1，是否立即升级？").arg(info.VersionString), mtConfirmation,
                   {mbYes, mbNo}, 0)
        == mrYes)
        ShowUpgradeWindow(&FForm);
}
