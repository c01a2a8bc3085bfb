/*
 * Connects the main window to the upgrade machinery. The menu command first checks whether this
 * copy may replace its own files and then opens the upgrade window. Start arms a single-shot
 * timer. When it fires, post-upgrade clean-up runs once per controller, and the automatic check
 * follows only where self-upgrade is allowed. The check's callback reaches AutoCheckFoundUpgrade
 * only if the controller still exists and an upgrade was found. With no global UpgradeManager, the
 * timer does nothing, and the command opens the window without the check.
 */
#include "UpgradeController.h"

#include "PadWindow.h"
#include "config/SysUtils.h"
#include "forms/MessageForm.h"
#include "forms/UpgradeForm.h"
#include "upgrade/UpgradeManager.h"

#include <QFile>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <unistd.h>

#ifndef JOTTERLY_SELF_UPGRADE
#error "JOTTERLY_SELF_UPGRADE must be 1 or 0"
#endif

TUpgradeController::TUpgradeController(TPadWindow &window, QObject *parent)
    : QObject(parent), FWindow(window)
{
    FUpgradeTimer = new QTimer(this);
    FUpgradeTimer->setSingleShot(true);
    FUpgradeTimer->setInterval(StartUpDelayMs);
    connect(FUpgradeTimer, &QTimer::timeout, this, &TUpgradeController::UpgradeTimerTimer);
}

bool TUpgradeController::SelfUpgradeAllowed(const QString &programDir)
{
#if JOTTERLY_SELF_UPGRADE
    // An installed copy's files belong to whoever installed them, even when
    // root, who can write anywhere, runs it.
    return !programDir.isEmpty() && InstalledDataDir(programDir).isEmpty()
           && ::access(QFile::encodeName(programDir).constData(), W_OK) == 0;
#else
    // Builds without self-upgrade never allow it, whatever the directory.
    Q_UNUSED(programDir);
    return false;
#endif
}

void TUpgradeController::CheckUpgradeActionExecute()
{
    // A null manager skips the check, so the upgrade window is still opened.
    if (UpgradeManager && !SelfUpgradeAllowed(UpgradeManager->ProgramDir())) {
        ShowMsgBox(FWindow.Widget(), tr("此版本由系统的软件包管理器更新。"), mtInformation, {mbOK});
        return;
    }
    ShowUpgradeWindow(FWindow.Widget());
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
    // The clean-up comes before the permission test, so it also runs for copies that may not
    // upgrade themselves.
    if (!FUpgradeCompletedDone && manager->HasPendingUpgrade()) {
        FUpgradeCompletedDone = true;
        manager->CleanUpAfterUpgrade();
    }
    if (!SelfUpgradeAllowed(manager->ProgramDir()))
        return;
    // The check answers later; the guarded pointer turns a callback that arrives after this
    // controller is destroyed into a no-op.
    QPointer<TUpgradeController> self(this);
    manager->StartAutoCheck([self](TUpgradeCheckResult result, const TUpgradeInfo &info) {
        if (self && result == ugrUpgradeAvailable)
            self->AutoCheckFoundUpgrade(info);
    });
}

void TUpgradeController::AutoCheckFoundUpgrade(const TUpgradeInfo &info)
{
    // A hidden or minimised window gets no dialog; it gets only a tray balloon, and only when the
    // tray icon is visible, so otherwise the find goes unannounced.
    if (!FWindow.Widget()->isVisible() || FWindow.Widget()->isMinimized()) {
        QSystemTrayIcon *tray = FWindow.TrayIcon();
        if (tray && tray->isVisible())
            tray->showMessage(tr("软件升级"),
                              tr("发现新版本 %1，可通过“帮助 → 检查新版本”升级。").arg(info.VersionString),
                              QSystemTrayIcon::Information);
        return;
    }
    if (ShowMsgBox(FWindow.Widget(), tr("发现新版本 %1，是否立即升级？").arg(info.VersionString), mtConfirmation,
                   {mbYes, mbNo}, 0)
        == mrYes)
        ShowUpgradeWindow(FWindow.Widget());
}
