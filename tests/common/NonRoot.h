#pragma once

// Some checks need a reader that file permissions stop, and root reads a file
// of mode 000. Run as root, such a test function runs itself again as the user
// "nobody" (through setpriv, from a copy of the test program in a directory
// nobody can reach) and takes that run's verdict.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

enum class TNonRootRun {
    NotRoot,      // this process is no root: run the checks here
    Passed,       // the run as nobody passed
    Failed,       // the run as nobody failed: see the output
    Unavailable,  // no setpriv, no user nobody or no directory nobody can reach
};

namespace NonRootDetail {

// Every directory from / down to dir lets others pass through.
inline bool OthersCanReach(const QString &dir)
{
    QString path = QDir(dir).absolutePath();
    while (true) {
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !(st.st_mode & S_IXOTH))
            return false;
        if (path == QLatin1String("/"))
            return true;
        path = QFileInfo(path).absolutePath();
    }
}

} // namespace NonRootDetail

// A new temporary directory that the user nobody can reach (not the test
// command's own, which only root may enter); null when there is none.
inline std::unique_ptr<QTemporaryDir> NobodyReachableTempDir()
{
    for (const QString &base : {QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("/var/tmp")}) {
        if (!NonRootDetail::OthersCanReach(base))
            continue;
        auto dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/jotterly-nobody-XXXXXX"));
        if (dir->isValid()) {
            ::chmod(QFile::encodeName(dir->path()).constData(), 0755);
            return dir;
        }
    }
    return nullptr;
}

// The ids of the user nobody and the setpriv program that switches to them.
inline bool NobodyAccount(uid_t &uid, gid_t &gid, QString &setpriv)
{
    setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    const struct passwd *nobody = ::getpwnam("nobody");
    if (setpriv.isEmpty() || !nobody)
        return false;
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
    return true;
}

// setpriv's arguments that run a program as nobody.
inline QStringList AsNobodyArguments(uid_t uid, gid_t gid, const QString &program, const QStringList &args)
{
    return QStringList{QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(gid),
                       QStringLiteral("--clear-groups"), QStringLiteral("--"), program}
        + args;
}

inline TNonRootRun RunTestFunctionAsNobody(const QString &testFunction, QString &output)
{
    if (::geteuid() != 0)
        return TNonRootRun::NotRoot;
    uid_t uid;
    gid_t gid;
    QString setpriv;
    if (!NobodyAccount(uid, gid, setpriv)) {
        output = QStringLiteral("setpriv or the user nobody is missing");
        return TNonRootRun::Unavailable;
    }
    std::unique_ptr<QTemporaryDir> dir = NobodyReachableTempDir();
    if (!dir) {
        output = QStringLiteral("no temporary directory the user nobody can reach");
        return TNonRootRun::Unavailable;
    }
    // nobody owns the whole directory, so that everything below it is its
    // own, as the program's directory is its user's.
    const QString exe = dir->filePath(QStringLiteral("test-program"));
    QFile::copy(QCoreApplication::applicationFilePath(), exe);
    for (const char *sub : {"tmp", "home", "run"})
        QDir(dir->path()).mkpath(QString::fromLatin1(sub));
    for (const QString &path : {dir->path(), exe, dir->filePath("tmp"), dir->filePath("home"), dir->filePath("run")})
        if (::chown(QFile::encodeName(path).constData(), uid, gid) != 0) {
            output = QStringLiteral("cannot hand the temporary directory to nobody");
            return TNonRootRun::Unavailable;
        }
    ::chmod(QFile::encodeName(dir->path()).constData(), 0755);
    ::chmod(QFile::encodeName(exe).constData(), 0755);
    ::chmod(QFile::encodeName(dir->filePath("run")).constData(), 0700);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), dir->filePath("tmp"));
    env.insert(QStringLiteral("HOME"), dir->filePath("home"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir->filePath("run"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir->filePath("home/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir->filePath("home/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir->filePath("home/.cache"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess run;
    run.setProcessEnvironment(env);
    run.setWorkingDirectory(dir->path());
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(setpriv, AsNobodyArguments(uid, gid, exe, {testFunction}));
    if (!run.waitForStarted(10000) || !run.waitForFinished(120000)) {
        run.kill();
        run.waitForFinished(5000);
        output = QStringLiteral("the run as nobody did not finish\n") + QString::fromLocal8Bit(run.readAll());
        return TNonRootRun::Failed;
    }
    output = QString::fromLocal8Bit(run.readAll());
    return run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0 ? TNonRootRun::Passed
                                                                            : TNonRootRun::Failed;
}

// In a test function: runs it as nobody when root and ends it with that
// verdict; returns only when this process should run the checks itself.
#define JOTTERLY_RUN_AS_NOBODY_WHEN_ROOT(function)                                                         \
    do {                                                                                                   \
        QString nobodyOutput;                                                                              \
        switch (RunTestFunctionAsNobody(QStringLiteral(function), nobodyOutput)) {                         \
        case TNonRootRun::NotRoot:                                                                         \
            break;                                                                                         \
        case TNonRootRun::Passed:                                                                          \
            return;                                                                                        \
        case TNonRootRun::Failed:                                                                          \
            QFAIL(qPrintable(QStringLiteral("as nobody:\n") + nobodyOutput));                              \
            return;                                                                                        \
        case TNonRootRun::Unavailable:                                                                     \
            QSKIP(qPrintable(QStringLiteral("needs a reader that permissions stop; running as root and ") \
                             + nobodyOutput));                                                            \
            return;                                                                                        \
        }                                                                                                  \
    } while (false)
