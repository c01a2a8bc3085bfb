#pragma once

#include <QString>

#include <functional>

// Keeps every other copy of the program off one data directory for as long
// as it lives: an exclusive lock (flock) on the file ".jotterly.lock" in it.
// The single-instance socket only reaches copies of the same user and
// display; two sessions of one user would otherwise overwrite each other's
// pages. The lock ends with the process, however it ends.
//
// The lock file says who holds it ("program <pid>" or "command <pid>"), so
// that one who finds it taken can tell the user, and can wait for a command
// line that holds it only for the moment of a write.
class TDataDirLock {
public:
    enum TState {
        dlsLocked,          // this process holds the directory
        dlsHeldElsewhere,   // another process holds it
        dlsUnavailable,     // no lock could be taken (no directory, no locks on this file system)
    };
    enum THolder {
        dlhUnknown,   // the lock file does not say (yet), or its process is gone
        dlhProgram,   // the program, for as long as it runs
        dlhCommand,   // jotterly-cli, while it writes
    };
    // Asked each time the lock was found taken by someone who may let it go
    // soon (not a running program), with the number of tries so far; true
    // when it has waited a moment and the lock is to be tried again.
    using TWait = std::function<bool(int tries)>;

    // Creates the directory when it is missing. Without wait the lock is
    // tried once.
    explicit TDataDirLock(const QString &dataDir, THolder holder = dlhProgram, const TWait &wait = TWait());
    ~TDataDirLock();
    TDataDirLock(const TDataDirLock &) = delete;
    TDataDirLock &operator=(const TDataDirLock &) = delete;

    TState State() const { return FState; }
    // Why the lock is unavailable.
    const QString &ErrorText() const { return FErrorText; }
    // Who held the directory at the last try (dlsHeldElsewhere).
    THolder Holder() const { return FHolder; }
    qint64 HolderPid() const { return FHolderPid; }
    // The message for a directory held elsewhere: that another session runs
    // Jotterly and, when the lock file says, who holds the directory.
    QString HeldElsewhereText() const;

    // Sleeps a moment between tries, for up to ms milliseconds in all.
    static TWait WaitUpTo(int ms);
    // How long the program and the command line wait for another command
    // line's write: far longer than a write of the largest page takes.
    static constexpr int CommandWaitMs = 5000;

private:
    bool TryLock();
    void ReadHolder();

    int FFd = -1;
    TState FState = dlsUnavailable;
    QString FErrorText;
    THolder FHolder = dlhUnknown;
    qint64 FHolderPid = 0;
};
