#include "PageImport.h"

#include "Exception.h"
#include "FileIO.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>

#include <uchardet/uchardet.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <type_traits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct FdGuard {
    int fd;
    ~FdGuard()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Bytes a sequence started by this lead byte needs after it; -1 for a byte
// that cannot start one.
int followingBytes(uchar lead)
{
    if (lead < 0x80)
        return 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 1;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 2;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 3;
    return -1;
}

// The bytes end inside a multi-byte sequence.
bool endsInsideSequence(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    int continuation = 0;
    qsizetype i = n - 1;
    while (i >= 0 && continuation < 3 && (uchar(bytes[i]) & 0xC0) == 0x80) {
        --i;
        ++continuation;
    }
    return i >= 0 && followingBytes(uchar(bytes[i])) > continuation;
}

QString decodeUtf8(QByteArrayView bytes)
{
    // The decoder drops a leading byte-order mark by itself.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    return utf8.decode(bytes);
}

QString decodeByByteOrderMark(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decodeUtf8(bytes);
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
        return utf16.decode(QByteArrayView(bytes).sliced(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(QStringConverter::Utf16BE, QStringConverter::Flag::Stateless);
        return utf16.decode(QByteArrayView(bytes).sliced(2));
    }
    return DecodeLegacyText(bytes);
}

} // namespace

namespace {

// How much of a file the detector looks at: enough to be sure, quick on a
// large file.
constexpr qsizetype DetectionLimit = 1 << 20;

// The detector's names for encodings of more than one byte per character;
// any other answer is a single-byte code page.
bool isMultiByteCharset(const QByteArray &name)
{
    static const char *const names[] = {"BIG5", "SHIFT_JIS", "EUC-JP", "EUC-KR", "UHC", "EUC-TW", "GB18030",
                                        "ISO-2022-JP", "ISO-2022-KR", "ISO-2022-CN", "HZ-GB-2312"};
    for (const char *n : names)
        if (name == n)
            return true;
    return false;
}

// Whether bytes above ASCII mostly come in runs, as in a text of two-byte
// characters, rather than one by one between letters, as accented letters
// in a Western text do.
bool mostlyPairedHighBytes(QByteArrayView bytes)
{
    qsizetype runs = 0;
    qsizetype singles = 0;
    qsizetype length = 0;
    for (qsizetype i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && uchar(bytes[i]) >= 0x80) {
            ++length;
            continue;
        }
        if (length > 0) {
            ++runs;
            if (length == 1)
                ++singles;
        }
        length = 0;
    }
    return singles * 2 < runs;
}

bool decodesCleanly(const QByteArray &bytes, const char *encoding, QString &text)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return false;
    text = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

QString DetectedLegacyEncoding(const QByteArray &bytes)
{
    const QByteArrayView probe = QByteArrayView(bytes).first(std::min(bytes.size(), DetectionLimit));
    std::unique_ptr<std::remove_pointer_t<uchardet_t>, decltype(&uchardet_delete)> detector(uchardet_new(),
                                                                                           &uchardet_delete);
    if (!detector || uchardet_handle_data(detector.get(), probe.data(), size_t(probe.size())) != 0)
        return QString();
    uchardet_data_end(detector.get());
    QByteArray name = QByteArray(uchardet_get_charset(detector.get())).toUpper();
    // Korean's extended code page is known to the converters by this name.
    if (name == "UHC")
        name = "CP949";
    if (name.isEmpty() || name == "ASCII" || name == "GB18030" || name == "HZ-GB-2312")
        return QString();
    QString text;
    if (!decodesCleanly(bytes, name.constData(), text))
        return QString();
    // On a few bytes the detector often takes Chinese for a Western code
    // page; GB18030 then wins when it reads the bytes cleanly as pairs.
    if (!isMultiByteCharset(name) && name != "CP949" && mostlyPairedHighBytes(probe)
        && decodesCleanly(bytes, "GB18030", text))
        return QString();
    return QString::fromLatin1(name);
}

QString DecodeLegacyText(const QByteArray &bytes)
{
    const QString encoding = DetectedLegacyEncoding(bytes);
    if (encoding.isEmpty())
        return DecodeAnsi(bytes);
    QStringDecoder decoder(encoding.toLatin1().constData(), QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

bool HasUtf8Content(QByteArrayView bytes)
{
    // Without a byte above 0x7F there is no multi-byte sequence.
    const auto high = std::find_if(bytes.begin(), bytes.end(), [](char c) { return uchar(c) >= 0x80; });
    if (high == bytes.end() || endsInsideSequence(bytes))
        return false;
    // Checked in slices into one small buffer: the probe may be 100 MiB. The
    // decoder carries a sequence that runs over a slice's end into the next.
    constexpr qsizetype SliceSize = 1 << 20;
    QStringDecoder utf8(QStringConverter::Utf8);
    std::vector<QChar> buffer(static_cast<size_t>(utf8.requiredSpace(SliceSize)));
    for (qsizetype pos = high - bytes.begin(); pos < bytes.size(); pos += SliceSize) {
        utf8.appendToBuffer(buffer.data(), bytes.sliced(pos, std::min(SliceSize, bytes.size() - pos)));
        if (utf8.hasError())
            return false;
    }
    return true;
}

qsizetype Utf8ProbeEnd(QByteArrayView bytes, qint64 limit)
{
    if (bytes.size() <= limit)
        return bytes.size();
    qsizetype end = static_cast<qsizetype>(limit);
    // A character has at most three bytes after its first.
    while (end < bytes.size() && end < limit + 3 && (uchar(bytes[end]) & 0xC0) == 0x80)
        ++end;
    return end;
}

QString DecodeImportedText(const QByteArray &bytes, qint64 probeLimit)
{
    if (HasUtf8Content(QByteArrayView(bytes).first(Utf8ProbeEnd(bytes, probeLimit))))
        return decodeUtf8(bytes);
    return decodeByByteOrderMark(bytes);
}

QString ReadImportFile(const QString &fileName, qint64 probeLimit)
{
    // Not blocking: a named pipe must not hang the window on opening.
    FdGuard file{::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0)
        throw EOSError::FromErrno(errno, fileName);
    struct stat st;
    if (::fstat(file.fd, &st) != 0)
        throw EOSError::FromErrno(errno, fileName);
    if (S_ISDIR(st.st_mode))
        throw EOSError::FromErrno(EISDIR, fileName);
    if (!S_ISREG(st.st_mode))
        throw EOSError(QCoreApplication::translate("Pages", "不是普通文件 (%1)").arg(fileName));

    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(st.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(file.fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EOSError::FromErrno(errno, fileName);
        }
        if (n == 0)
            break;
        bytes.append(chunk, n);
    }
    return DecodeImportedText(bytes, probeLimit);
}
