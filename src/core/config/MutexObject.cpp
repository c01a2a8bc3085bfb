/*
 * Gives an object an optional recursive mutex, created by SetThreadSafe. Lock and Unlock do
 * nothing while no mutex exists, so one class serves both plain and locked use.
 */
#include "MutexObject.h"

#include <QThread>

TMutexObject::TMutexObject()
    : FRecursiveLockEnabled(true)
{
}

TMutexObject::~TMutexObject() = default;

void TMutexObject::SetThreadSafe(bool value)
{
    if (value && !FLock)
        FLock = std::make_unique<QRecursiveMutex>();
    else if (!value)
        FLock.reset();
}

void TMutexObject::Lock()
{
    if (!FLock)
        return;
    if (FRecursiveLockEnabled) {
        FLock->lock();
        // After the lock is taken, the id of the thread that holds it is recorded.
        FLockThreadId = static_cast<quint32>(reinterpret_cast<quintptr>(QThread::currentThreadId()));
    }
}

void TMutexObject::Unlock()
{
    if (FLock && FRecursiveLockEnabled)
        FLock->unlock();
}
