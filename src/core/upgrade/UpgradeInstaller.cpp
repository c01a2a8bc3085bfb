#include "UpgradeInstaller.h"

#include "Exception.h"
#include "PackageExtractor.h"
#include "PackageVerifier.h"
#include "storage/FileIO.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const QString TUpgradeInstaller::BusyMessage =
    QStringLiteral(QT_TRANSLATE_NOOP("TUpgradeInstaller", "升级程序正忙，请稍后再试。"));
const QString TUpgradeInstaller::CancelledMessage =
    QStringLiteral(QT_TRANSLATE_NOOP("TUpgradeInstaller", "升级已取消。"));
const QString TUpgradeInstaller::DownloadFailedMessage =
    QStringLiteral(QT_TRANSLATE_NOOP("TUpgradeInstaller", "下载升级包失败。"));
const QString TUpgradeInstaller::VerifyFailedMessage =
    QStringLiteral(QT_TRANSLATE_NOOP("TUpgradeInstaller", "升级包校验失败。"));
const QString TUpgradeInstaller::NoKeyMessage =
    QStringLiteral(QT_TRANSLATE_NOOP("TUpgradeInstaller", "此副本没有设置升级包的签名公钥，不能安装升级。"));
const QString TUpgradeInstaller::ExtractFailedMessage =
    QStringLiteral(QT_TRANSLATE_NOOP("TUpgradeInstaller", "无法解压升级包。"));
const QString TUpgradeInstaller::NoMainProgramMessage =
    QStringLiteral(QT_TRANSLATE_NOOP("TUpgradeInstaller", "升级包中没有找到主程序。"));
const QString TUpgradeInstaller::CopyFailedMessage =
    QStringLiteral(QT_TRANSLATE_NOOP("TUpgradeInstaller", "复制升级文件失败，请检查程序目录的写入权限。"));

QString TUpgradeInstaller::Translated(const QString &message)
{
    return QCoreApplication::translate("TUpgradeInstaller", message.toUtf8().constData());
}

namespace {

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

bool pathExists(const QString &path)
{
    struct stat st;
    return ::lstat(nativePath(path).constData(), &st) == 0;
}

struct TFdGuard {
    int fd;
    ~TFdGuard()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Copies a file through "<target>.tmp", flushed to disk and renamed over the
// target: a program file in use keeps its old content until the rename, and
// a failure leaves the target as it was. Raises EOSError.
void copyFileReplacing(const QString &source, const QString &target, mode_t mode)
{
    const QString tmp = target + QStringLiteral(".tmp");
    try {
        TFdGuard in{::open(nativePath(source).constData(), O_RDONLY | O_CLOEXEC)};
        if (in.fd < 0)
            throw EOSError::FromErrno(errno, source);
        if (IsRegularFile(tmp))
            ::unlink(nativePath(tmp).constData());
        TFdGuard out{::open(nativePath(tmp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode)};
        if (out.fd < 0)
            throw EOSError::FromErrno(errno, tmp);
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(in.fd, buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw EOSError::FromErrno(errno, source);
            }
            if (n == 0)
                break;
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::write(out.fd, buffer + done, static_cast<size_t>(n - done));
                if (w < 0) {
                    if (errno == EINTR)
                        continue;
                    throw EOSError::FromErrno(errno, tmp);
                }
                done += w;
            }
        }
        // The umask may have taken bits away; the file gets exactly these.
        if (::fchmod(out.fd, mode) != 0 || ::fsync(out.fd) != 0)
            throw EOSError::FromErrno(errno, tmp);
        const int fd = out.fd;
        out.fd = -1;
        if (::close(fd) != 0)
            throw EOSError::FromErrno(errno, tmp);
        if (::rename(nativePath(tmp).constData(), nativePath(target).constData()) != 0)
            throw EOSError::FromErrno(errno, target);
    } catch (...) {
        if (IsRegularFile(tmp))
            ::unlink(nativePath(tmp).constData());
        throw;
    }
}

mode_t permissionBits(const QString &path, mode_t fallback)
{
    struct stat st;
    if (::stat(nativePath(path).constData(), &st) != 0)
        return fallback;
    return st.st_mode & 0777;
}

class ECancelled : public EJotterlyException {
public:
    ECancelled() : EJotterlyException(TUpgradeInstaller::CancelledMessage) {}
};

// Removes everything inside the open directory dirFd (closed here). Each
// entry is looked at and opened relative to its directory without following
// a symbolic link, so a link is removed as a link, and a directory swapped
// for a link meanwhile is not entered either.
void removeDirectoryContents(int dirFd, const QString &path)
{
    DIR *dir = ::fdopendir(dirFd);
    if (!dir) {
        const int error = errno;
        ::close(dirFd);
        throw EOSError::FromErrno(error, path);
    }
    const std::unique_ptr<DIR, int (*)(DIR *)> guard(dir, ::closedir);
    // The names first: removing entries while reading may make the listing
    // skip others.
    std::vector<QByteArray> names;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0)
                throw EOSError::FromErrno(errno, path);
            break;
        }
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    for (const QByteArray &name : names) {
        const QString childPath = path + QLatin1Char('/') + QFile::decodeName(name);
        struct stat st;
        if (::fstatat(dirfd(dir), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;
            throw EOSError::FromErrno(errno, childPath);
        }
        if (S_ISDIR(st.st_mode)) {
            const int childFd = ::openat(dirfd(dir), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (childFd < 0)
                throw EOSError::FromErrno(errno, childPath);
            removeDirectoryContents(childFd, childPath);
        }
        if (::unlinkat(dirfd(dir), name.constData(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
            throw EOSError::FromErrno(errno, childPath);
    }
}

} // namespace

TUpgradeInstaller::TUpgradeInstaller(TInstallJob job, const std::atomic<bool> &cancel,
                                     std::function<void(qint64, qint64)> progress)
    : FJob(std::move(job)), FCancel(cancel), FProgress(std::move(progress))
{
    FWorkDir = WorkDir(FJob.ProgramDir);
    FPackage = FWorkDir + QStringLiteral("temp.zip");
    FFilesDir = FWorkDir + QStringLiteral("files/");
}

void TUpgradeInstaller::RemoveTree(const QString &path)
{
    // A trailing separator would make the system look through a link at
    // the end of the path; the link itself is what goes.
    QString target = path;
    while (target.size() > 1 && target.endsWith(QLatin1Char('/')))
        target.chop(1);
    const QByteArray native = nativePath(target);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0) {
        if (errno == ENOENT)
            return;
        throw EOSError::FromErrno(errno, target);
    }
    if (!S_ISDIR(st.st_mode)) {
        if (::unlink(native.constData()) != 0 && errno != ENOENT)
            throw EOSError::FromErrno(errno, target);
        return;
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        throw EOSError::FromErrno(errno, target);
    removeDirectoryContents(fd, target);
    if (::rmdir(native.constData()) != 0 && errno != ENOENT)
        throw EOSError::FromErrno(errno, target);
}

bool TUpgradeInstaller::Run(QString &message)
{
    message.clear();
    bool ok = false;
    try {
        Install();
        ok = true;
    } catch (const EJotterlyException &e) {
        message = Translated(e.Message());
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    }
    try {
        RemoveTree(FWorkDir);
    } catch (...) {
        // A leftover working directory is removed at the next start.
    }
    return ok;
}

void TUpgradeInstaller::Install()
{
    // Only a signature under a known key shows that a package comes from
    // its maker; without a key there is nothing worth downloading.
    if (FJob.PublicKey.trimmed().isEmpty())
        throw EJotterlyException(NoKeyMessage);
    RemoveTree(FWorkDir);
    ForceDirectories(FWorkDir);
    Download();
    if (FCancel)
        throw ECancelled();
    Verify();
    if (!ExtractPackage(FPackage, FFilesDir, MaxExtractedBytes))
        throw EJotterlyException(ExtractFailedMessage);
    if (!IsRegularFile(FFilesDir + FJob.MainProgramFile))
        throw EJotterlyException(NoMainProgramMessage);
    if (FCancel)
        throw ECancelled();
    CopyTree();
    ReplaceExecutable();
}

void TUpgradeInstaller::Download()
{
    QFile package(FPackage);
    // Each block goes to the file as it arrives.
    if (!package.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw EOSError(QStringLiteral("%1 (%2)").arg(package.errorString(), FPackage));
    THttpOptions http = FJob.Http;
    http.MaxBytes = MaxPackageBytes;
    http.TotalTimeoutMs = FJob.DownloadTimeLimitMs;
    const THttpResult result = UpgradeHttpGet(QUrl(FJob.Info.DownloadUrl), package, http, FCancel, FProgress);
    const bool written = package.flush();
    package.close();
    if (!result.Ok || !written) {
        QFile::remove(FPackage);
        throw EJotterlyException(FCancel || result.Cancelled ? CancelledMessage : DownloadFailedMessage);
    }
}

void TUpgradeInstaller::Verify()
{
    // The checksum shows that the package arrived as the server announced
    // it; without one nothing shows that.
    if (FJob.Info.CheckSum.isEmpty()
        || PackageCheckSum(FPackage, FJob.CheckSumSalt).compare(FJob.Info.CheckSum, Qt::CaseInsensitive) != 0)
        throw EJotterlyException(VerifyFailedMessage);
    // But it travels with the address, and its salt is no secret: whoever
    // answers in the server's place can compute it. Only the maker's
    // signature under the key in force lets a package in.
    if (FJob.Info.Signature.isEmpty() || !VerifyPackageSignature(FPackage, FJob.Info.Signature, FJob.PublicKey))
        throw EJotterlyException(VerifyFailedMessage);
}

void TUpgradeInstaller::CopyTree()
{
    const QDir files(FFilesDir);
    try {
        QDirIterator dirs(FFilesDir, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                          QDirIterator::Subdirectories);
        while (dirs.hasNext())
            ForceDirectories(FJob.ProgramDir + files.relativeFilePath(dirs.next()));
        QDirIterator it(FFilesDir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString source = it.next();
            const QString relative = files.relativeFilePath(source);
            if (relative.compare(FJob.MainProgramFile, Qt::CaseInsensitive) == 0)
                continue;
            copyFileReplacing(source, FJob.ProgramDir + relative, permissionBits(source, 0644));
        }
    } catch (const EJotterlyException &) {
        throw EJotterlyException(CopyFailedMessage);
    }
}

void TUpgradeInstaller::ReplaceExecutable()
{
    const QString exe = FJob.ProgramDir + FJob.MainProgramFile;
    const QString old = OldExecutable(FJob.ProgramDir, FJob.MainProgramFile);
    // The new executable keeps the old one's permissions, so it stays
    // runnable for whoever could run the old one.
    const mode_t mode = permissionBits(exe, 0755);
    if (pathExists(old) && ::unlink(nativePath(old).constData()) != 0)
        throw EOSError::FromErrno(errno, old);
    if (::rename(nativePath(exe).constData(), nativePath(old).constData()) != 0)
        throw EOSError::FromErrno(errno, exe);
    // The running program goes on from the kept old file; on this system a
    // hidden file would need another name, so the old one keeps its own.
    try {
        copyFileReplacing(FFilesDir + FJob.MainProgramFile, exe, mode);
    } catch (...) {
        if (pathExists(exe))
            ::unlink(nativePath(exe).constData());
        ::rename(nativePath(old).constData(), nativePath(exe).constData());
        throw;
    }
}
