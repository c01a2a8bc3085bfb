#include "DataDirLock.h"

#include "Exception.h"
#include "FileIO.h"
#include "config/SysUtils.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TDataDirLock::TDataDirLock(const QString &dataDir)
{
    const QString lockName = IncludeTrailingSeparator(dataDir) + QStringLiteral(".jotterly.lock");
    try {
        ForceDirectories(dataDir);
    } catch (const EOSError &e) {
        FErrorText = e.Message();
        return;
    }
    FFd = ::open(QFile::encodeName(lockName).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (FFd < 0) {
        FErrorText = EOSError::FromErrno(errno, lockName).Message();
        return;
    }
    int result;
    do {
        result = ::flock(FFd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        FState = dlsLocked;
        return;
    }
    const int error = errno;
    FState = error == EWOULDBLOCK ? dlsHeldElsewhere : dlsUnavailable;
    FErrorText = EOSError::FromErrno(error, lockName).Message();
    ::close(FFd);
    FFd = -1;
}

TDataDirLock::~TDataDirLock()
{
    // Closing the descriptor releases the lock; the file stays, since
    // removing it could let two copies lock two different files.
    if (FFd >= 0)
        ::close(FFd);
}
