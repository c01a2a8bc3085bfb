/*
 * Coordinates upgrade checks and installs for the thread that owns the manager. Each operation
 * runs its work on a QThread made by StartWorker and sends its result back with queued calls to
 * CheckCompleted or InstallCompleted, which clear FBusy before calling the caller's callback.
 * FBusy lets only one operation run at a time. FCancelRequested is shared with the worker as its
 * cancel flag, and the endpoint and public key from the configuration take the place of the
 * built-in ones.
 */
#include "UpgradeManager.h"

#include "UpgradeAnswer.h"
#include "UpgradeBuiltIn.h"
#include "UpgradeInstaller.h"
#include "Version.h"
#include "config/AppConfigMgr.h"
#include "config/SysUtils.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

TUpgradeManager *UpgradeManager = nullptr;

const QString TUpgradeManager::Platform = QStringLiteral("linux-x86_64");

namespace {

// The seconds count in the second argument makes each check ask for a different address.
const QString CheckPath = QStringLiteral("/url-router.php?page=jotterly-upgrade-script&platform=%1&t=%2");

int intervalDays(TCheckUpgradeInterval interval)
{
    switch (interval) {
    case cuiEveryDay: return 1;
    case cuiEveryWeek: return 7;
    // A month counts as 30 days.
    case cuiEveryMonth: return 30;
    case cuiNever: break;
    }
    // cuiNever, and any value not listed, gives 0, which StartAutoCheck treats as never checking.
    return 0;
}

} // namespace

TUpgradeManager::TUpgradeManager(TAppConfigMgr &config, QString programDir, QString mainProgramFile,
                                 const TClock &clock, QObject *parent)
    : QObject(parent),
      FConfig(config),
      FProgramDir(IncludeTrailingSeparator(std::move(programDir))),
      FMainProgramFile(std::move(mainProgramFile)),
      FClock(clock),
      FDownloadTimeLimitMs(UpgradeDownloadTimeLimitMs),
      FBuiltIn(BuildServer())
{
}

TUpgradeManager::~TUpgradeManager()
{
    // Workers are told to stop first, so that each wait below returns soon.
    Cancel();
    for (QThread *worker : std::as_const(FWorkers)) {
        worker->wait();
        delete worker;
    }
}

QString TUpgradeManager::DefaultProgramDir()
{
    return IncludeTrailingSeparator(QCoreApplication::applicationDirPath());
}

QString TUpgradeManager::DefaultMainProgramFile()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

int TUpgradeManager::DayNumber(const QDate &date)
{
    // Counts days from a fixed base date: 1899-12-31 gives 1, and earlier dates give negative
    // numbers.
    return static_cast<int>(QDate(1899, 12, 30).daysTo(date));
}

void TUpgradeManager::SetTimeouts(int connectMs, int responseMs)
{
    FHttp.ConnectTimeoutMs = connectMs;
    FHttp.ResponseTimeoutMs = responseMs;
}

TUpgradeServer TUpgradeManager::BuildServer()
{
    return TUpgradeServer{QString::fromUtf8(UpgradeBuiltInEndpoint), QString::fromUtf8(UpgradeBuiltInPublicKey)};
}

QString TUpgradeManager::Endpoint() const
{
    const QString configured = FConfig.UpgradeEndpoint().trimmed();
    // A non-empty configured endpoint wins over the built-in one.
    return !configured.isEmpty() ? configured : FBuiltIn.Endpoint.trimmed();
}

QString TUpgradeManager::PublicKey() const
{
    // One key is in force: a key set in Config.ini takes the built-in one's
    // place instead of widening whom the program trusts.
    const QString configured = FConfig.UpgradePublicKey().trimmed();
    return !configured.isEmpty() ? configured : FBuiltIn.PublicKey.trimmed();
}

QUrl TUpgradeManager::CheckAddress() const
{
    QString endpoint = Endpoint();
    // CheckPath starts with '/', so an endpoint ending in "/" would otherwise give a double slash.
    while (endpoint.endsWith(QLatin1Char('/')))
        endpoint.chop(1);
    const qint64 seconds = FClock.Now().toSecsSinceEpoch();
    return QUrl(endpoint + CheckPath.arg(Platform, QString::number(seconds)));
}

void TUpgradeManager::StartWorker(std::function<void()> work)
{
    QThread *worker = QThread::create(std::move(work));
    FWorkers.append(worker);
    // The context object is this, so the cleanup runs on the manager's thread.
    connect(worker, &QThread::finished, this, [this, worker] {
        FWorkers.removeOne(worker);
        worker->deleteLater();
    });
    worker->start();
}

void TUpgradeManager::StartAutoCheck(TUpgradeCheckCallback callback)
{
    // Unlike CheckForUpgrade, this returns silently without calling the callback.
    if (FBusy || !HasServer())
        return;
    const int interval = intervalDays(FConfig.CheckUpgradeInterval());
    if (interval == 0)
        return;
    const int today = DayNumber(FClock.Now().date());
    if (FConfig.LastUpgradeCheckDate() == 0) {
        // The first run only starts the count: the first automatic check
        // comes one interval later.
        FConfig.SetLastUpgradeCheckDate(today);
        try {
            FConfig.Save();
        } catch (...) {
        }
        return;
    }
    // A clock set back gives a negative difference and never checks.
    if (today - FConfig.LastUpgradeCheckDate() >= interval)
        CheckForUpgrade(std::move(callback));
}

void TUpgradeManager::CheckForUpgrade(TUpgradeCheckCallback callback)
{
    if (FBusy || !HasServer()) {
        if (callback)
            callback(ugrFailed, TUpgradeInfo());
        return;
    }
    FBusy = true;
    // Cleared so that a Cancel from an earlier operation does not stop this one.
    FCancelRequested = false;
    const QUrl address = CheckAddress();
    THttpOptions http = FHttp;
    http.MaxBytes = MaxAnswerBytes;
    StartWorker([this, address, http, callback = std::move(callback)] {
        TUpgradeInfo info;
        TUpgradeCheckResult result = ugrFailed;
        // A cancel that comes before the worker runs gives ugrFailed without any request.
        if (!FCancelRequested) {
            QBuffer body;
            // The whole answer is held in memory, bounded by MaxAnswerBytes.
            body.open(QIODevice::WriteOnly);
            if (UpgradeHttpGet(address, body, http, FCancelRequested).Ok)
                result = ParseUpgradeAnswer(body.data(), JotterlyRelease, info);
        }
        // Queued to the manager's thread, with result and info copied into the call.
        QMetaObject::invokeMethod(
            this, [this, result, info, callback] { CheckCompleted(result, info, callback); }, Qt::QueuedConnection);
    });
}

void TUpgradeManager::CheckCompleted(TUpgradeCheckResult result, const TUpgradeInfo &info,
                                     const TUpgradeCheckCallback &callback)
{
    FBusy = false;
    // Only a check that got an answer moves the date, so a failed check is tried again at the next
    // automatic start.
    if (result != ugrFailed) {
        FConfig.SetLastUpgradeCheckDate(DayNumber(FClock.Now().date()));
        try {
            FConfig.Save();
        } catch (...) {
            // The date is kept in memory and written with the next save.
        }
    }
    if (callback)
        callback(result, info);
}

void TUpgradeManager::DownloadAndInstall(const TUpgradeInfo &info, TUpgradeProgressCallback progress,
                                         TUpgradeInstallCallback callback)
{
    if (FBusy) {
        if (callback)
            callback(false, TUpgradeInstaller::Translated(TUpgradeInstaller::BusyMessage));
        return;
    }
    FBusy = true;
    FCancelRequested = false;
    FProgressCallback = std::move(progress);

    TInstallJob job;
    job.Info = info;
    job.ProgramDir = FProgramDir;
    job.MainProgramFile = FMainProgramFile;
    job.CheckSumSalt = FConfig.UpgradeCheckSumSalt();
    // The key is fixed when the job is made, so settings changed during the install do not affect
    // it.
    job.PublicKey = PublicKey();
    job.Http = FHttp;
    job.DownloadTimeLimitMs = FDownloadTimeLimitMs;
    StartWorker([this, job = std::move(job), callback = std::move(callback)] {
        // Reports are thinned out to at most one per 50 ms; the last one always
        // goes, so the window ends on the full count.
        QElapsedTimer sinceReport;
        bool pending = false;
        qint64 pendingReceived = 0;
        qint64 pendingTotal = 0;
        auto report = [this](qint64 received, qint64 total) {
            QMetaObject::invokeMethod(
                this,
                [this, received, total] {
                    if (FProgressCallback)
                        FProgressCallback(received, total);
                },
                Qt::QueuedConnection);
        };
        // Runs on the worker inside Run; its reference captures stay valid because Run returns
        // before these locals end.
        auto progress = [&](qint64 received, qint64 total) {
            // For example, with a report at 0 ms, calls at 20 and 40 ms are only held, and a call
            // at 55 ms posts the 55 ms count.
            if (sinceReport.isValid() && sinceReport.elapsed() < ProgressIntervalMs) {
                pending = true;
                pendingReceived = received;
                pendingTotal = total;
                return;
            }
            sinceReport.start();
            pending = false;
            report(received, total);
        };
        TUpgradeInstaller installer(job, FCancelRequested, progress);
        QString message;
        const bool success = installer.Run(message);
        // Posted before InstallCompleted from the same thread, so this last count reaches the
        // callback first.
        if (pending)
            report(pendingReceived, pendingTotal);
        QMetaObject::invokeMethod(
            this, [this, success, message, callback] { InstallCompleted(success, message, callback); },
            Qt::QueuedConnection);
    });
}

void TUpgradeManager::InstallCompleted(bool success, const QString &message, const TUpgradeInstallCallback &callback)
{
    FBusy = false;
    // Reports already queued have run by now, because they were posted before this call.
    FProgressCallback = nullptr;
    if (callback)
        callback(success, message);
}

void TUpgradeManager::Cancel()
{
    // Only sets the flag; the worker's HTTP loop and installer read it through their references.
    FCancelRequested = true;
}

bool TUpgradeManager::HasPendingUpgrade() const
{
    struct stat st;
    // lstat counts even a dangling link as a pending kept old executable.
    return ::lstat(QFile::encodeName(TUpgradeInstaller::OldExecutable(FProgramDir, FMainProgramFile)).constData(), &st)
           == 0;
}

void TUpgradeManager::CleanUpAfterUpgrade()
{
    try {
        // Errors are ignored here, and so is the result of the unlink below.
        TUpgradeInstaller::RemoveTree(TUpgradeInstaller::WorkDir(FProgramDir));
    } catch (...) {
    }
    ::unlink(QFile::encodeName(TUpgradeInstaller::OldExecutable(FProgramDir, FMainProgramFile)).constData());
}
