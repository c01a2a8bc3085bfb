#pragma once

#include "upgrade/UpgradeTypes.h"

#include <QObject>

class QTimer;
class TPadWindow;

// The main window's part of the online upgrade: the Help menu's command that
// opens the upgrade window, and the one-shot work shortly after start-up that cleans
// up after an installed upgrade and runs the automatic check.
class TUpgradeController : public QObject {
    Q_OBJECT
public:
    TUpgradeController(TPadWindow &window, QObject *parent = nullptr);

    // "检查新版本(&U)...": opens the upgrade window, or says that the
    // package manager updates this copy.
    void CheckUpgradeActionExecute();
    // The program may replace its own files in programDir: it was built to,
    // it is no installed copy (a bin/ with the program's shared files
    // beside it), and this user can write there. Otherwise the system's
    // package manager updates it.
    static bool SelfUpgradeAllowed(const QString &programDir);
    // Starts the start-up timer (1.5 s, once).
    void Start();
    QTimer *UpgradeTimer() const { return FUpgradeTimer; }

    // Clean-up after an upgrade (once per run), then the automatic check.
    void UpgradeTimerTimer();
    // A new version was found by the automatic check: a balloon while the
    // window is away, otherwise the offer to upgrade now.
    void AutoCheckFoundUpgrade(const TUpgradeInfo &info);

    static constexpr int StartUpDelayMs = 1500;

private:
    TPadWindow &FWindow;
    QTimer *FUpgradeTimer = nullptr;
    bool FUpgradeCompletedDone = false;
};
