#pragma once

#include <QRecursiveMutex>
#include <QtGlobal>
#include <memory>

// An object that can carry a lock. Without ThreadSafe (the default) Lock and
// Unlock cost one test each; with it they take a re-entrant lock.
class TMutexObject {
public:
    TMutexObject();
    virtual ~TMutexObject();
    TMutexObject(const TMutexObject &) = delete;
    TMutexObject &operator=(const TMutexObject &) = delete;

    void Lock();
    void Unlock();

    bool ThreadSafe() const { return FLock != nullptr; }
    void SetThreadSafe(bool value);

private:
    std::unique_ptr<QRecursiveMutex> FLock;
    bool FRecursiveLockEnabled;
    quint32 FLockThreadId = 0;
};

// Holds an object's lock for the length of a scope, so the lock is released
// also when the work in between raises.
class TObjectLocker {
public:
    explicit TObjectLocker(TMutexObject &object) : FObject(object) { FObject.Lock(); }
    ~TObjectLocker() { FObject.Unlock(); }
    TObjectLocker(const TObjectLocker &) = delete;
    TObjectLocker &operator=(const TObjectLocker &) = delete;

private:
    TMutexObject &FObject;
};
