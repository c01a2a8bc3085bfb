#include "FileIO.h"

#include "Exception.h"
#include "FileStamp.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtEndian>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QSysInfo>

#include "config/SysUtils.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The file a write of fileName replaces: fileName itself, or the file its
// symbolic link (or chain of links) leads to. Raises EOSError when a link
// leads nowhere.
QString ReplacedFileOf(const QString &fileName)
{
    const QByteArray path = nativePath(fileName);
    struct stat st;
    if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return fileName;
    char *resolved = ::realpath(path.constData(), nullptr);
    if (!resolved)
        throw EOSError::FromErrno(errno, fileName);
    const QString target = QFile::decodeName(resolved);
    ::free(resolved);
    return target;
}

} // namespace

TFileCalls SystemFileCalls()
{
    TFileCalls calls;
    calls.Open = [](const char *path, int flags, mode_t mode) { return ::open(path, flags, mode); };
    calls.Write = [](int fd, const char *data, size_t size) { return ::write(fd, data, size); };
    calls.Sync = [](int fd) { return ::fsync(fd); };
    calls.Close = [](int fd) { return ::close(fd); };
    calls.Rename = [](const char *from, const char *to) { return ::rename(from, to); };
    return calls;
}

TFileCalls &FileCalls()
{
    static TFileCalls calls = SystemFileCalls();
    return calls;
}

void WriteAllBytes(int fd, const QByteArray &bytes, const QString &fileName)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = FileCalls().Write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EOSError::FromErrno(errno, fileName);
        }
        p += n;
        left -= n;
    }
}

void SyncDirectory(const QString &dir)
{
    const TFileCalls &calls = FileCalls();
    const int fd = calls.Open(nativePath(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd >= 0) {
        calls.Sync(fd);
        calls.Close(fd);
    }
}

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

void WriteFileReplacing(const QString &fileName, const QByteArray &bytes, const std::function<void()> &beforeReplace)
{
    // Replacing a link would cut it off from its file, which then keeps the
    // old text: the new text goes to the file the link leads to.
    const QString target = ReplacedFileOf(fileName);
    const QString tmpName = target + QStringLiteral(".tmp");
    const QString dir = QFileInfo(target).absolutePath();
    const TFileCalls &calls = FileCalls();
    bool created = false;
    try {
        ForceDirectories(dir);
        {
            FdGuard file{calls.Open(nativePath(tmpName).constData(),
                                    O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666)};
            if (file.fd < 0)
                throw EOSError::FromErrno(errno, tmpName);
            created = true;
            WriteAllBytes(file.fd, bytes, tmpName);
            if (calls.Sync(file.fd) != 0)
                throw EOSError::FromErrno(errno, tmpName);
            const int fd = file.fd;
            file.fd = -1;
            if (calls.Close(fd) != 0)
                throw EOSError::FromErrno(errno, tmpName);
        }
        if (beforeReplace)
            beforeReplace();
        if (calls.Rename(nativePath(tmpName).constData(), nativePath(target).constData()) != 0)
            throw EOSError::FromErrno(errno, target);
        created = false;
        SyncDirectory(dir);
    } catch (...) {
        // Only ever remove the temporary file this write made, never whatever
        // else may stand under that name.
        if (created && IsRegularFile(tmpName))
            ::unlink(nativePath(tmpName).constData());
        throw;
    }
}

bool ReadFileBytes(const QString &fileName, QByteArray &bytes, QString *error)
{
    TFileStamp stamp;
    return ReadFileBytes(fileName, bytes, stamp, error);
}

bool ReadFileBytes(const QString &fileName, QByteArray &bytes, TFileStamp &stamp, QString *error)
{
    bytes.clear();
    stamp = TFileStamp();
    const auto fail = [&](int code) {
        bytes.clear();
        if (error)
            *error = EOSError::FromErrno(code, fileName).Message();
        return false;
    };
    // O_NONBLOCK: a FIFO put under a page's name must not hang the program.
    FdGuard file{::open(nativePath(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0)
        return fail(errno);
    struct stat st;
    if (::fstat(file.fd, &st) != 0)
        return fail(errno);
    if (!S_ISREG(st.st_mode))
        return fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    stamp = TFileStamp::FromStat(st);
    if (st.st_size > 0 && st.st_size < (qint64(1) << 31) - 64)
        bytes.reserve(qsizetype(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        if (n == 0)
            break;
        if (bytes.size() > std::numeric_limits<int>::max() - 64 - n)
            return fail(EFBIG);
        bytes.append(buffer, n);
    }
    return true;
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

namespace {
// Some code unit is in D800 … DFFF.
bool HasSurrogate(const char16_t *p, qsizetype n)
{
    constexpr quint64 High5 = 0xF800F800F800F800ULL;
    constexpr quint64 Surrogate = 0xD800D800D800D800ULL;
    constexpr quint64 Ones = 0x0001000100010001ULL;
    constexpr quint64 Tops = 0x8000800080008000ULL;
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        quint64 units;
        std::memcpy(&units, p + i, sizeof units);
        // A lane is zero where its unit is a surrogate.
        const quint64 x = (units & High5) ^ Surrogate;
        if ((x - Ones) & ~x & Tops)
            return true;
    }
    for (; i < n; ++i)
        if ((p[i] & 0xF800) == 0xD800)
            return true;
    return false;
}

// The mark is taken off by hand; a second one after it is text (a zero-width
// no-break space) and must not be swallowed as another mark.
constexpr auto AfterMark = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;
} // namespace

QString DecodeText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder decoder(QStringConverter::Utf8, AfterMark);
        return decoder.decode(QByteArrayView(bytes).sliced(3));
    }
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder decoder(QStringConverter::Utf16LE, AfterMark);
        return decoder.decode(QByteArrayView(bytes).sliced(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(QStringConverter::Utf16BE, AfterMark);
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

bool DecodeTextExact(const QByteArray &bytes, QString &text)
{
    text.clear();
    const auto utf16 = [&](QStringConverter::Encoding encoding) {
        const QByteArrayView body = QByteArrayView(bytes).sliced(2);
        if (body.size() % 2 != 0)
            return false;
        if (encoding == QStringConverter::Utf16LE && QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            // The page file encoding is the string's own: the code units
            // are taken as they are, which is what the decoder gives.
            text = QString(reinterpret_cast<const QChar *>(body.data()), body.size() / 2);
        } else {
            QStringDecoder decoder(encoding, AfterMark);
            text = decoder.decode(body);
        }
        // Qt passes unpaired surrogates through; they are no text. Most
        // texts have no surrogate at all, which is seen four code units at
        // a time.
        const qsizetype n = text.size();
        const QChar *p = text.constData();
        if (!HasSurrogate(reinterpret_cast<const char16_t *>(p), n))
            return true;
        for (qsizetype i = 0; i < n; ++i) {
            if (p[i].isHighSurrogate()) {
                if (i + 1 >= n || !p[i + 1].isLowSurrogate())
                    return false;
                ++i;
            } else if (p[i].isLowSurrogate()) {
                return false;
            }
        }
        return true;
    };
    const auto utf8 = [&](QByteArrayView body) {
        QStringDecoder decoder(QStringConverter::Utf8, AfterMark);
        text = decoder.decode(body);
        return !decoder.hasError();
    };
    bool ok;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        ok = utf8(QByteArrayView(bytes).sliced(3));
    } else if (bytes.startsWith("\xFF\xFE")) {
        ok = utf16(QStringConverter::Utf16LE);
    } else if (bytes.startsWith("\xFE\xFF")) {
        ok = utf16(QStringConverter::Utf16BE);
    } else if (utf8(bytes)) {
        ok = true;
    } else {
        QStringDecoder decoder("GB18030");
        text = decoder.decode(bytes);
        // Valid bytes only, and the same bytes again when encoded back.
        ok = decoder.isValid() && !decoder.hasError() && EncodeAnsi(text) == bytes;
    }
    if (!ok)
        text.clear();
    return ok;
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

QStringList RemoveLeftOverTempFiles(const QString &dir, const QStringList &owned)
{
    QStringList removed;
    const QString tmp = QStringLiteral(".tmp");
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (!name.endsWith(tmp))
            continue;
        const QString base = name.chopped(tmp.size());
        bool ours = false;
        for (const QString &entry : owned) {
            if (entry.startsWith(QLatin1Char('.')))
                ours = ours || (base.size() > entry.size() && base.endsWith(entry, Qt::CaseInsensitive));
            else
                ours = ours || base == entry;
        }
        const QString path = IncludeTrailingSeparator(dir) + name;
        // A symbolic link or a directory under such a name is not ours.
        if (ours && IsRegularFile(path) && ::unlink(nativePath(path).constData()) == 0)
            removed.append(name);
    }
    return removed;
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
    // directory lists its entries in. Each name is upper-cased once, not at
    // every comparison.
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(names.size());
    for (const QString &name : names)
        keyed.emplace_back(name.toUpper(), name);
    std::sort(keyed.begin(), keyed.end());
    for (qsizetype i = 0; i < names.size(); ++i)
        names[i] = keyed[i].second;
    return names;
}

bool WriteFileReplacingIf(const QString &fileName, const QByteArray &bytes, const std::function<bool()> &stillSo)
{
    // Raised by the look right before the rename: the write stops there,
    // its ".tmp" file removed and the target left as it is.
    struct TTargetChanged {};
    try {
        WriteFileReplacing(fileName, bytes, [&] {
            if (!stillSo())
                throw TTargetChanged();
        });
    } catch (const TTargetChanged &) {
        return false;
    }
    return true;
}
