#include "DataDirLock.h"

#include "Exception.h"
#include "FileIO.h"
#include "config/SysUtils.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <memory>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const char *const HeldText = QT_TRANSLATE_NOOP("TApplication", "Jotterly 已在另一个会话中运行。");
const char *const ProgramHolderText = QT_TRANSLATE_NOOP("TDataDirLock", "数据目录由 Jotterly（进程 %1）使用。");
const char *const CommandHolderText = QT_TRANSLATE_NOOP("TDataDirLock", "数据目录由 jotterly-cli（进程 %1）使用。");

const char *const ProgramWord = "program";
const char *const CommandWord = "command";

bool ProcessExists(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

} // namespace

TDataDirLock::TDataDirLock(const QString &dataDir, THolder holder, const TWait &wait)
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
    for (int tries = 1;; ++tries) {
        if (TryLock())
            break;
        const int error = errno;
        if (error != EWOULDBLOCK) {
            FState = dlsUnavailable;
            FErrorText = EOSError::FromErrno(error, lockName).Message();
            break;
        }
        FState = dlsHeldElsewhere;
        FErrorText = EOSError::FromErrno(error, lockName).Message();
        ReadHolder();
        // A running program keeps the directory for as long as it runs:
        // waiting for it would only delay the refusal.
        if (FHolder == dlhProgram || !wait || !wait(tries))
            break;
    }
    if (FState != dlsLocked) {
        ::close(FFd);
        FFd = -1;
        return;
    }
    FHolder = holder;
    FHolderPid = QCoreApplication::applicationPid();
    // The record is written in place: replacing the file would give the
    // next one a new file to lock, beside the one held.
    const QByteArray record = QByteArray(holder == dlhCommand ? CommandWord : ProgramWord) + ' '
                              + QByteArray::number(FHolderPid) + '\n';
    if (::ftruncate(FFd, 0) != 0 || ::pwrite(FFd, record.constData(), size_t(record.size()), 0) < 0)
        FHolder = dlhUnknown;
}

TDataDirLock::~TDataDirLock()
{
    // Closing the descriptor releases the lock; the file stays, since
    // removing it could let two copies lock two different files. It is
    // emptied first, so that it never names a holder that has gone.
    if (FFd >= 0) {
        if (FState == dlsLocked && ::ftruncate(FFd, 0) != 0) {
            // Nothing to do: the next holder writes its own record.
        }
        ::close(FFd);
    }
}

bool TDataDirLock::TryLock()
{
    int result;
    do {
        result = ::flock(FFd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        FState = dlsLocked;
        FErrorText.clear();
    }
    return result == 0;
}

void TDataDirLock::ReadHolder()
{
    FHolder = dlhUnknown;
    FHolderPid = 0;
    char buffer[64];
    const ssize_t n = ::pread(FFd, buffer, sizeof buffer - 1, 0);
    if (n <= 0)
        return;
    const QList<QByteArray> words = QByteArray(buffer, int(n)).trimmed().split(' ');
    bool isNumber = false;
    const qint64 pid = words.value(1).toLongLong(&isNumber);
    // A record left by a process that ended without emptying the file
    // names nobody.
    if (words.size() != 2 || !isNumber || !ProcessExists(pid))
        return;
    if (words.first() == ProgramWord)
        FHolder = dlhProgram;
    else if (words.first() == CommandWord)
        FHolder = dlhCommand;
    else
        return;
    FHolderPid = pid;
}

QString TDataDirLock::HeldElsewhereText() const
{
    QString text = QCoreApplication::translate("TApplication", HeldText);
    if (FHolder == dlhProgram)
        text += QCoreApplication::translate("TDataDirLock", ProgramHolderText).arg(FHolderPid);
    else if (FHolder == dlhCommand)
        text += QCoreApplication::translate("TDataDirLock", CommandHolderText).arg(FHolderPid);
    return text;
}

TDataDirLock::TWait TDataDirLock::WaitUpTo(int ms)
{
    // The deadline starts with the first refusal.
    auto deadline = std::make_shared<QDeadlineTimer>();
    return [ms, deadline](int tries) {
        if (tries == 1)
            *deadline = QDeadlineTimer(ms);
        if (deadline->hasExpired())
            return false;
        QThread::msleep(quint64(qMin<qint64>(50, deadline->remainingTime())));
        return true;
    };
}
