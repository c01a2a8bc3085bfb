#pragma once

#include "Clock.h"
#include "UpgradeHttp.h"
#include "UpgradeTypes.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>

class QDate;
class QThread;
class TAppConfigMgr;

// Asks the update endpoint whether a newer release exists, downloads,
// verifies and installs it over the program directory, and decides when to
// check on its own. Network and file work runs on a worker thread per
// operation; every progress report and result reaches the caller on the
// thread that owns the manager (the user-interface thread), also when the
// window that asked has gone meanwhile. One operation runs at a time.
class TUpgradeManager : public QObject {
    Q_OBJECT
public:
    // programDir: where the program's files are installed (default: the
    // executable's directory); mainProgramFile: the executable's file name.
    explicit TUpgradeManager(TAppConfigMgr &config, QString programDir = DefaultProgramDir(),
                             QString mainProgramFile = DefaultMainProgramFile(),
                             const TClock &clock = TClock::System(), QObject *parent = nullptr);
    // Cancels a running operation and waits for its worker to stop.
    ~TUpgradeManager() override;

    // Checks when the configured interval has passed since the last check;
    // without a server it does nothing at all.
    virtual void StartAutoCheck(TUpgradeCheckCallback callback);
    // Busy or without a server: answers ugrFailed at once, on the calling
    // thread.
    virtual void CheckForUpgrade(TUpgradeCheckCallback callback);
    // Busy: answers failure with BusyMessage at once. Without a key the
    // installation fails before anything is downloaded.
    virtual void DownloadAndInstall(const TUpgradeInfo &info, TUpgradeProgressCallback progress,
                                    TUpgradeInstallCallback callback);
    // The running operation stops at its next check point.
    virtual void Cancel();
    bool Busy() const { return FBusy; }

    // The server and key in force: those of Config.ini ("UpgradeEndpoint",
    // "UpgradePublicKey") where set, else the ones built into the program.
    QString Endpoint() const;
    QString PublicKey() const;
    // Without a server nothing is checked, by itself or on request.
    bool HasServer() const { return !Endpoint().isEmpty(); }
    // Without a key a new version can be announced but nothing installed.
    bool CanInstall() const { return !PublicKey().isEmpty(); }
    // The server and key this build carries (JOTTERLY_UPGRADE_ENDPOINT,
    // JOTTERLY_UPGRADE_PUBLIC_KEY); a test sets its own.
    static TUpgradeServer BuildServer();
    void SetBuiltInServer(const TUpgradeServer &server) { FBuiltIn = server; }

    // The old executable kept by an installation is still there.
    bool HasPendingUpgrade() const;
    // Removes the working directory and the kept old executable; errors are
    // ignored.
    void CleanUpAfterUpgrade();

    const QString &ProgramDir() const { return FProgramDir; }
    const QString &MainProgramFile() const { return FMainProgramFile; }
    // The check address for the configured endpoint at the clock's time.
    QUrl CheckAddress() const;
    // Shorter time-outs let tests meet a silent server without waiting.
    void SetTimeouts(int connectMs, int responseMs);
    // How long a package download may take in all; a test sets a short one.
    void SetDownloadTimeLimit(int ms) { FDownloadTimeLimitMs = ms; }

    // Days since 30 December 1899 (1 January 2024 is 45292).
    static int DayNumber(const QDate &date);
    static QString DefaultProgramDir();
    static QString DefaultMainProgramFile();

    static const QString Platform;  // "linux-x86_64"
    static constexpr qint64 MaxAnswerBytes = 1024 * 1024;
    static constexpr int ProgressIntervalMs = 50;

private:
    void StartWorker(std::function<void()> work);
    void CheckCompleted(TUpgradeCheckResult result, const TUpgradeInfo &info, const TUpgradeCheckCallback &callback);
    void InstallCompleted(bool success, const QString &message, const TUpgradeInstallCallback &callback);

    TAppConfigMgr &FConfig;
    QString FProgramDir;
    QString FMainProgramFile;
    const TClock &FClock;
    THttpOptions FHttp;
    int FDownloadTimeLimitMs;
    TUpgradeServer FBuiltIn;

    bool FBusy = false;
    // Set by the user-interface thread, read by the worker.
    std::atomic<bool> FCancelRequested{false};
    TUpgradeProgressCallback FProgressCallback;
    QList<QThread *> FWorkers;
};

// The upgrade manager of the running program: set by the application while
// it exists, null before and after.
extern TUpgradeManager *UpgradeManager;
