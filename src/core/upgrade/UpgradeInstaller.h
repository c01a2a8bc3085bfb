#pragma once

#include "UpgradeHttp.h"
#include "UpgradeTypes.h"

#include <QString>

#include <atomic>
#include <functional>

// A package download not finished by then fails, however steadily bytes
// trickle in.
inline constexpr int UpgradeDownloadTimeLimitMs = 30 * 60 * 1000;

// What an installation needs, taken from the settings before it starts so
// that the worker thread reads nothing shared.
struct TInstallJob {
    TUpgradeInfo Info;
    QString ProgramDir;        // ends in a separator
    QString MainProgramFile;   // the executable's file name
    QString CheckSumSalt;
    QString PublicKey;         // Base64; empty: nothing can be installed
    THttpOptions Http;
    int DownloadTimeLimitMs = UpgradeDownloadTimeLimitMs;
};

// Downloads, verifies, unpacks and installs one package over the program
// directory, on the calling (worker) thread. A package goes in only with the
// announced checksum and a valid signature under the job's public key; with
// no key nothing is even downloaded. No program file is changed
// before the package has been downloaded, verified and unpacked into the
// working directory "Upgrade"; the executable is put back when its
// replacement fails.
class TUpgradeInstaller {
public:
    TUpgradeInstaller(TInstallJob job, const std::atomic<bool> &cancel,
                      std::function<void(qint64 received, qint64 total)> progress);

    // True on success; otherwise message says why. The working directory
    // is gone afterwards either way (as far as it can be removed).
    bool Run(QString &message);

    static QString WorkDir(const QString &programDir) { return programDir + QStringLiteral("Upgrade/"); }
    static QString OldExecutable(const QString &programDir, const QString &mainFile)
    {
        return programDir + mainFile + QStringLiteral(".old");
    }
    // Removes a file, or a directory with everything below it, without
    // following symbolic links; a missing path is no error. Raises EOSError.
    static void RemoveTree(const QString &path);

    // The messages below are source texts: Translated gives them in the
    // installed language (any other text stays as it is).
    static QString Translated(const QString &message);
    static const QString BusyMessage;
    static const QString CancelledMessage;
    static const QString DownloadFailedMessage;
    static const QString VerifyFailedMessage;
    static const QString NoKeyMessage;
    static const QString ExtractFailedMessage;
    static const QString NoMainProgramMessage;
    static const QString CopyFailedMessage;

    static constexpr qint64 MaxPackageBytes = 512LL * 1024 * 1024;
    static constexpr qint64 MaxExtractedBytes = 1024LL * 1024 * 1024;

private:
    void Install();
    void Download();
    void Verify();
    void CopyTree();
    void ReplaceExecutable();

    TInstallJob FJob;
    const std::atomic<bool> &FCancel;
    std::function<void(qint64, qint64)> FProgress;
    QString FWorkDir;
    QString FPackage;
    QString FFilesDir;
};
