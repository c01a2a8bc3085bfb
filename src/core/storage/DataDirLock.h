#pragma once

#include <QString>

// Keeps every other copy of the program off one data directory for as long
// as it lives: an exclusive lock (flock) on the file ".jotterly.lock" in it.
// The single-instance socket only reaches copies of the same user and
// display; two sessions of one user would otherwise overwrite each other's
// pages. The lock ends with the process, however it ends.
class TDataDirLock {
public:
    enum TState {
        dlsLocked,          // this process holds the directory
        dlsHeldElsewhere,   // another process holds it
        dlsUnavailable,     // no lock could be taken (no directory, no locks on this file system)
    };

    // Creates the directory when it is missing.
    explicit TDataDirLock(const QString &dataDir);
    ~TDataDirLock();
    TDataDirLock(const TDataDirLock &) = delete;
    TDataDirLock &operator=(const TDataDirLock &) = delete;

    TState State() const { return FState; }
    // Why the lock is unavailable.
    const QString &ErrorText() const { return FErrorText; }

private:
    int FFd = -1;
    TState FState = dlsUnavailable;
    QString FErrorText;
};
