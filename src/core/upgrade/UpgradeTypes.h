#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

// What an upgrade check found.
enum TUpgradeCheckResult { ugrFailed = 0, ugrNoUpgrade = 1, ugrUpgradeAvailable = 2 };

// The offered release, as the update endpoint describes it.
struct TUpgradeInfo {
    int VersionNumber = 0;    // release number of the offered version
    QString VersionString;    // version as the user sees it
    QString DownloadUrl;      // address of the zip package
    QString CheckSum;         // expected package checksum, hexadecimal
    QString ReleaseNotes;     // may be empty
    QString Signature;        // Base64 Ed25519 signature of the package bytes; may be empty
};

// Where a copy asks for new versions, and the Ed25519 public key (Base64)
// its packages must be signed with; each empty when none is set.
struct TUpgradeServer {
    QString Endpoint;
    QString PublicKey;
};

// Called once per check, on the user-interface thread.
using TUpgradeCheckCallback = std::function<void(TUpgradeCheckResult result, const TUpgradeInfo &info)>;
// Called while a package downloads; total is 0 or less when the server
// announces no length.
using TUpgradeProgressCallback = std::function<void(qint64 received, qint64 total)>;
// Called once per installation; the message is empty on success.
using TUpgradeInstallCallback = std::function<void(bool success, const QString &message)>;
