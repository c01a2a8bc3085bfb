#include "FileIO.h"

#include "Exception.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtEndian>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray nativePath(const QString &fileName)
{
    return QFile::encodeName(fileName);
}

// Closes a descriptor on scope exit unless released.
struct FdGuard {
    int fd;
    ~FdGuard() { if (fd >= 0) ::close(fd); }
};

void writeAll(int fd, const QByteArray &bytes, const QString &fileName)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EOSError::FromErrno(errno, fileName);
        }
        p += n;
        left -= n;
    }
}

void syncDirectory(const QString &dir)
{
    // Makes the rename itself durable. Some file systems refuse to sync a
    // directory; the data is already on disk then, so that is not an error.
    const int fd = ::open(nativePath(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool IsRegularFile(const QString &fileName)
{
    struct stat st;
    return ::lstat(nativePath(fileName).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

void ForceDirectories(const QString &dir)
{
    if (dir.isEmpty())
        return;
    QFileInfo info(dir);
    if (info.isDir())
        return;
    const QString parent = info.absolutePath();
    if (parent != info.absoluteFilePath())
        ForceDirectories(parent);
    if (::mkdir(nativePath(dir).constData(), 0777) != 0 && errno != EEXIST)
        throw EOSError::FromErrno(errno, dir);
    if (!QFileInfo(dir).isDir())
        throw EOSError::FromErrno(ENOTDIR, dir);
}

void WriteFileReplacing(const QString &fileName, const QByteArray &bytes)
{
    const QString tmpName = fileName + QStringLiteral(".tmp");
    const QString dir = QFileInfo(fileName).absolutePath();
    try {
        ForceDirectories(dir);
        {
            FdGuard file{::open(nativePath(tmpName).constData(),
                                O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666)};
            if (file.fd < 0)
                throw EOSError::FromErrno(errno, tmpName);
            writeAll(file.fd, bytes, tmpName);
            if (::fsync(file.fd) != 0)
                throw EOSError::FromErrno(errno, tmpName);
            const int fd = file.fd;
            file.fd = -1;
            if (::close(fd) != 0)
                throw EOSError::FromErrno(errno, tmpName);
        }
        if (::rename(nativePath(tmpName).constData(), nativePath(fileName).constData()) != 0)
            throw EOSError::FromErrno(errno, fileName);
        syncDirectory(dir);
    } catch (...) {
        // Only ever remove our own temporary file, never whatever else may
        // stand under that name.
        if (IsRegularFile(tmpName))
            ::unlink(nativePath(tmpName).constData());
        throw;
    }
}

bool ReadFileBytes(const QString &fileName, QByteArray &bytes)
{
    bytes.clear();
    QFile file(fileName);
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

QString DecodeAnsi(const QByteArray &bytes)
{
    QStringDecoder decoder("GB18030");
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

QByteArray EncodeAnsi(const QString &text)
{
    QStringEncoder encoder("GB18030");
    if (!encoder.isValid())
        return text.toLatin1();
    return encoder.encode(text);
}

QString DecodeText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder decoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
        return decoder.decode(QByteArrayView(bytes).sliced(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(QStringConverter::Utf16BE, QStringConverter::Flag::Stateless);
        return decoder.decode(QByteArrayView(bytes).sliced(2));
    }
    // Without a mark the bytes are in the ANSI code page, except text that is
    // valid UTF-8 beyond plain ASCII: that is what editors on this system
    // write, GB18030 text is almost never valid UTF-8, and reading it as
    // GB18030 would garble it for good at the next rewrite.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString asUtf8 = utf8.decode(bytes);
    if (!utf8.hasError())
        return asUtf8;
    return DecodeAnsi(bytes);
}

QByteArray EncodeUtf16LEWithBom(const QString &text)
{
    QByteArray bytes(2 + text.size() * 2, Qt::Uninitialized);
    bytes[0] = '\xFF';
    bytes[1] = '\xFE';
    qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data() + 2);
    return bytes;
}

QByteArray EncodeUtf8WithBom(const QString &text)
{
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

bool RenameFile(const QString &from, const QString &to)
{
    const QByteArray src = nativePath(from);
    const QByteArray dst = nativePath(to);
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // The file system cannot refuse to replace by itself: check first.
    struct stat st;
    if (::lstat(dst.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(src.constData(), dst.constData()) == 0;
}

QStringList ListTextFiles(const QString &dir)
{
    QStringList names;
    QDirIterator it(dir, QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = info.fileName();
        if (name.startsWith(QLatin1Char('.')) || !info.isFile()
            || !name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
            continue;
        names.append(name);
    }
    // Upper-cased code-unit order, ties broken exactly: the order an NTFS
    // directory lists its entries in.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = QString::compare(a.toUpper(), b.toUpper(), Qt::CaseSensitive);
        return c != 0 ? c < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    return names;
}
