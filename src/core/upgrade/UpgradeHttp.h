#pragma once

#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>

class QIODevice;

// Addresses the upgrade may fetch: HTTPS anywhere, plain HTTP only on this
// machine (127.0.0.0/8, ::1, "localhost"), where nothing travels a network.
bool IsAllowedUpgradeUrl(const QUrl &url);
// A redirect never leads from HTTPS to plain HTTP: a plain HTTP target is
// followed only from a plain HTTP address on this machine.
bool IsAllowedUpgradeRedirect(const QUrl &from, const QUrl &to);

struct THttpOptions {
    int ConnectTimeoutMs = 5000;    // until the request has been sent
    int ResponseTimeoutMs = 20000;  // longest wait for the next part of the answer
    int TotalTimeoutMs = -1;        // the whole exchange, redirects included; -1 for no limit
    qint64 MaxBytes = -1;           // body limit; -1 for none
    int MaxRedirects = 10;
};

struct THttpResult {
    bool Ok = false;          // status 200 and the whole body written
    bool Cancelled = false;   // stopped because the cancel flag was set
    int Status = 0;
};

// One HTTP GET of the upgrade's own client (user agent, time-outs,
// redirects), for a worker thread: it runs its own event loop until the
// answer is complete. The body of a 200 answer goes to sink in blocks as it
// arrives (little of it is ever held in memory); progress is told the bytes
// so far and the announced length (-1 when none). The request stops soon
// after cancel is set.
THttpResult UpgradeHttpGet(const QUrl &url, QIODevice &sink, const THttpOptions &options,
                           const std::atomic<bool> &cancel,
                           const std::function<void(qint64 received, qint64 total)> &progress = {});

extern const QString UpgradeUserAgent;  // "Mozilla/5.0 (compatible; Jotterly)"
