#include "TextCommandStream.h"

#include "LineCollator.h"
#include "TextCommand.h"
#include "TextProcessError.h"
#include "TextProcessor.h"

#include <QCoreApplication>

#include <QHash>

#include <new>
#include <vector>

namespace {

// Lines longer than this many block sizes are cut by the Chinese and width
// conversions anyway, so that memory stays bounded; a line break is where a
// conversion may be cut without changing its result.
constexpr qsizetype LongLineBlocks = 64;
// Base64 lines of 76 characters, 57 bytes each.
constexpr qsizetype Base64LineBytes = 57;
constexpr qsizetype Base64LineLength = 76;

bool StartsWithBom(QByteArrayView bytes)
{
    return bytes.size() >= 3 && bytes[0] == '\xEF' && bytes[1] == '\xBB' && bytes[2] == '\xBF';
}

// The length of the bytes without an unfinished UTF-8 sequence at their
// end: the cut falls where a sequence starts, so the bytes before it read
// the same alone as in the whole.
qsizetype CompleteUtf8Prefix(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    for (qsizetype k = 1; k <= 3 && k <= n; ++k) {
        const auto b = static_cast<unsigned char>(bytes[n - k]);
        if ((b & 0xC0) == 0x80)
            continue;
        const qsizetype need = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 && b < 0xF0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 1;
        return need > k ? n - k : n;
    }
    return n;
}

// Decodes the held bytes up to the last complete sequence (all of them at
// the end of the input) and takes them off. Each block is decoded on its
// own, as a whole input: a block starts where a sequence starts, so its
// bytes read as they do in the whole text. Only the first block of a text
// may lose a byte order mark; later ones keep one as a character.
QString DecodeBlock(QByteArray &held, bool &first, bool final)
{
    const qsizetype cut = final ? held.size() : CompleteUtf8Prefix(held);
    if (cut == 0)
        return QString();
    QStringConverter::Flags flags = QStringConverter::Flag::Stateless;
    if (!first)
        flags |= QStringConverter::Flag::ConvertInitialBom;
    first = false;
    QStringDecoder decoder(QStringConverter::Utf8, flags);
    QString text = decoder(QByteArrayView(held).first(cut));
    held.remove(0, cut);
    return text;
}

bool IsBase64Char(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'+'
        || u == u'/';
}

bool IsCaseCommand(int index)
{
    return index == tckUpperCase || index == tckLowerCase;
}

} // namespace

QByteArray ProcessTextBytes(QByteArray input, int index, const QLocale &collationLocale)
{
    // A leading UTF-8 byte order mark is dropped, as a file loaded into a
    // page loses it.
    const QByteArrayView body = StartsWithBom(input) ? QByteArrayView(input).sliced(3) : QByteArrayView(input);
    QByteArray output;
    if (IsByteTextCommand(index) && body.isValidUtf8()) {
        // The bytes already are the text's UTF-8 form: no round trip
        // through UTF-16 is needed for the commands that read only them.
        ProcessUtf8(body, index, [&output](QByteArrayView piece) { output.append(piece); });
        return output;
    }
    // Stateless: an unfinished sequence at the very end reads as U+FFFD
    // like any other malformed bytes, rather than being kept for more
    // input that never comes.
    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decode(input);
    // The bytes are not needed beside the text and its result.
    input = QByteArray();
    QStringEncoder encode(QStringConverter::Utf8);
    return encode(ProcessText(text, index, collationLocale));
}

bool RemoveDuplicateLinesUtf8(QByteArrayView input, const QLocale &collationLocale,
                              const std::function<void(QByteArrayView)> &write)
{
    const QByteArrayView body = StartsWithBom(input) ? input.sliced(3) : input;
    if (!body.isValidUtf8())
        return false;
    const char *const data = body.data();
    const qsizetype size = body.size();
    // The text's own break style, as DetectLineBreak and EndsWithLineBreak
    // tell it.
    const QByteArrayView lineBreak = body.contains("\r\n") ? QByteArrayView("\r\n")
                                     : body.contains('\n') ? QByteArrayView("\n")
                                     : body.contains('\r') ? QByteArrayView("\r")
                                                             : QByteArrayView("\r\n");
    const bool finalBreak = size > 0 && (data[size - 1] == '\r' || data[size - 1] == '\n');
    const TLineCollator collator(collationLocale);

    // Distinct lines seen: the hash of their identity and where they start
    // (plus one; zero marks a free slot), open addressing.
    struct TSlot {
        quint64 Hash = 0;
        quint64 Start = 0;
    };
    std::vector<TSlot> table(1024);
    qsizetype used = 0;
    std::vector<uint8_t> buffer;
    std::vector<uint8_t> other;
    const auto lineEnd = [&](qsizetype start) {
        qsizetype end = start;
        while (end < size && data[end] != '\r' && data[end] != '\n')
            ++end;
        return end;
    };
    const auto identity = [&](qsizetype start, qsizetype length, std::vector<uint8_t> &into) {
        return collator.Identity(QString::fromUtf8(data + start, length), into);
    };
    const auto insert = [&](quint64 hash, quint64 start) {
        size_t i = size_t(hash) & (table.size() - 1);
        while (table[i].Start != 0)
            i = (i + 1) & (table.size() - 1);
        table[i] = {hash, start};
    };

    QByteArray out;
    constexpr qsizetype FlushBytes = 64 * 1024;
    bool firstLine = true;
    bool emptySeen = false;
    const auto put = [&](qsizetype start, qsizetype length) {
        if (!firstLine)
            out.append(lineBreak);
        firstLine = false;
        out.append(data + start, length);
        if (out.size() >= FlushBytes) {
            write(out);
            out.clear();
        }
    };
    const auto line = [&](qsizetype start, qsizetype length) {
        if (length == 0) {
            if (!emptySeen)
                put(start, 0);
            emptySeen = true;
            return;
        }
        const QByteArrayView key = identity(start, length, buffer);
        const quint64 hash = qHashBits(key.data(), size_t(key.size()));
        for (size_t i = size_t(hash) & (table.size() - 1); table[i].Start != 0; i = (i + 1) & (table.size() - 1)) {
            if (table[i].Hash != hash)
                continue;
            const qsizetype seen = qsizetype(table[i].Start - 1);
            if (identity(seen, lineEnd(seen) - seen, other) == key)
                return;
        }
        if (++used * 2 > qsizetype(table.size())) {
            std::vector<TSlot> old(table.size() * 2);
            old.swap(table);
            for (const TSlot &slot : old)
                if (slot.Start != 0)
                    insert(slot.Hash, slot.Start);
        }
        insert(hash, quint64(start) + 1);
        put(start, length);
    };

    // Lines end at CR LF, a lone CR or a lone LF; text after the last break
    // is a line only if it is not empty, and an empty text is one empty line.
    qsizetype start = 0;
    bool anyLine = false;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n')
            continue;
        line(start, i - start);
        anyLine = true;
        if (c == '\r' && i + 1 < size && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size || !anyLine)
        line(start, size - start);
    if (finalBreak)
        out.append(lineBreak);
    if (!out.isEmpty())
        write(out);
    return true;
}

class TTextCommandStream::TDigestSink : public TTextDigest {
public:
    using TTextDigest::TTextDigest;
};

bool TTextCommandStream::Streams(int index)
{
    switch (index) {
    case tckUpperCase:
    case tckLowerCase:
    case tckToSimplified:
    case tckToTraditional:
    case tckToHalfWidth:
    case tckToFullWidth:
    case tckUrlEncode:
    case tckUrlDecode:
    case tckBase64Encode:
    case tckBase64Decode:
    case tckMd5:
    case tckSha1:
    case tckSha256:
        return true;
    default:
        return false;
    }
}

TTextCommandStream::TTextCommandStream(int index, TWrite write, qsizetype blockBytes)
    : FIndex(index),
      FWrite(std::move(write)),
      FBlockBytes(qMax<qsizetype>(blockBytes, 1)),
      FByteCommand(IsByteTextCommand(index)),
      // The byte commands take the byte order mark off themselves; a
      // second one is text.
      FFirstBlock(!FByteCommand)
{
    if (index == tckMd5 || index == tckSha1 || index == tckSha256)
        FDigest = std::make_unique<TDigestSink>(index);
}

TTextCommandStream::~TTextCommandStream() = default;

void TTextCommandStream::Feed(QByteArrayView bytes)
{
    try {
        FeedBytes(bytes, false);
    } catch (const std::bad_alloc &) {
        throw ETextProcessError(QCoreApplication::translate("TextProcessing", "内存不足"));
    }
}

void TTextCommandStream::Finish()
{
    try {
        FeedBytes(QByteArrayView(), true);
        if (FIndex == tckBase64Encode)
            Base64Encode(QByteArrayView(), true);
        else if (FDigest)
            FWrite(FDigest->HexResult());
    } catch (const std::bad_alloc &) {
        throw ETextProcessError(QCoreApplication::translate("TextProcessing", "内存不足"));
    }
}

void TTextCommandStream::FeedBytes(QByteArrayView bytes, bool final)
{
    // A whole block of valid bytes with nothing held before it is read
    // where it lies.
    if (FByteCommand && FStarted && FValid && FHeld.isEmpty() && bytes.size() >= FBlockBytes && !final) {
        const qsizetype cut = CompleteUtf8Prefix(bytes);
        if (bytes.first(cut).isValidUtf8()) {
            ConsumeUtf8(bytes.first(cut));
            FHeld.append(bytes.sliced(cut));
            return;
        }
    }
    FHeld.append(bytes);
    if (!FByteCommand) {
        if (FHeld.size() < FBlockBytes && !final)
            return;
        FText += DecodeBlock(FHeld, FFirstBlock, final);
        ProcessText(final);
        return;
    }
    if (!FStarted) {
        if (FHeld.size() < 3 && !final)
            return;
        if (StartsWithBom(FHeld))
            FHeld.remove(0, 3);
        FStarted = true;
    }
    if (FHeld.size() < FBlockBytes && !final)
        return;
    if (FValid) {
        const qsizetype cut = final ? FHeld.size() : CompleteUtf8Prefix(FHeld);
        const QByteArrayView block = QByteArrayView(FHeld).first(cut);
        if (block.isValidUtf8()) {
            ConsumeUtf8(block);
            FHeld.remove(0, cut);
            return;
        }
        // From here on the bytes are read as the whole text's decoding
        // reads them (malformed ones as U+FFFD) and written back as UTF-8.
        FValid = false;
    }
    ConsumeUtf8(QByteArray(FEncoder(DecodeBlock(FHeld, FFirstBlock, final))));
}

void TTextCommandStream::ConsumeUtf8(QByteArrayView utf8)
{
    switch (FIndex) {
    case tckUrlEncode:
        // Qt leaves exactly the unreserved characters of RFC 3986 as they
        // are and writes upper-case hex digits.
        FWrite(QByteArray::fromRawData(utf8.data(), utf8.size()).toPercentEncoding());
        break;
    case tckBase64Encode:
        Base64Encode(utf8, false);
        break;
    default:
        FDigest->Add(utf8);
        break;
    }
}

namespace {

const char Base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Base64 of size bytes (a multiple of three but at the end) at out, with
// "=" padding as QByteArray::toBase64 writes it; returns the end.
char *EncodeBase64(const unsigned char *in, qsizetype size, char *out)
{
    qsizetype i = 0;
    for (; i + 3 <= size; i += 3) {
        const unsigned v = unsigned(in[i]) << 16 | unsigned(in[i + 1]) << 8 | in[i + 2];
        *out++ = Base64Alphabet[v >> 18];
        *out++ = Base64Alphabet[(v >> 12) & 63];
        *out++ = Base64Alphabet[(v >> 6) & 63];
        *out++ = Base64Alphabet[v & 63];
    }
    if (i < size) {
        const unsigned v = unsigned(in[i]) << 16 | (i + 1 < size ? unsigned(in[i + 1]) << 8 : 0u);
        *out++ = Base64Alphabet[v >> 18];
        *out++ = Base64Alphabet[(v >> 12) & 63];
        *out++ = i + 1 < size ? Base64Alphabet[(v >> 6) & 63] : '=';
        *out++ = '=';
    }
    return out;
}

} // namespace

// Whole lines of 76 characters as their 57 bytes are complete; the last,
// shorter one at the end. Lines are separated by CR LF, with none after the
// last. The lines are written into one buffer kept from block to block.
void TTextCommandStream::Base64Encode(QByteArrayView bytes, bool final)
{
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    qsizetype size = bytes.size();
    // A line begun in the last block is finished first.
    if (!FPendingBytes.isEmpty() && size > 0) {
        const qsizetype take = qMin(Base64LineBytes - FPendingBytes.size(), size);
        FPendingBytes.append(bytes.first(take));
        in += take;
        size -= take;
    }
    const bool pendingLine = FPendingBytes.size() == Base64LineBytes || (final && !FPendingBytes.isEmpty());
    const qsizetype lines = size / Base64LineBytes + (final && size % Base64LineBytes ? 1 : 0);
    const qsizetype needed = (lines + 1) * (Base64LineLength + 2);
    if (FOut.size() < needed)
        FOut.resize(needed);
    char *const start = FOut.data();
    char *out = start;
    const auto line = [&](const unsigned char *data, qsizetype n) {
        if (FBase64LineWritten) {
            *out++ = '\r';
            *out++ = '\n';
        }
        out = EncodeBase64(data, n, out);
        FBase64LineWritten = true;
    };
    if (pendingLine) {
        line(reinterpret_cast<const unsigned char *>(FPendingBytes.constData()), FPendingBytes.size());
        FPendingBytes.clear();
    }
    for (qsizetype l = 0; l < lines; ++l) {
        const qsizetype n = qMin(Base64LineBytes, size - l * Base64LineBytes);
        line(in + l * Base64LineBytes, n);
    }
    const qsizetype done = lines * Base64LineBytes;
    if (done < size)
        FPendingBytes.append(reinterpret_cast<const char *>(in + done), size - done);
    if (out > start)
        FWrite(QByteArrayView(start, out - start));
}

void TTextCommandStream::ProcessText(bool final)
{
    if (FIndex == tckUrlDecode) {
        UrlDecode(final);
        return;
    }
    if (FIndex == tckBase64Decode) {
        Base64Decode(final);
        return;
    }
    if (FText.size() < FBlockBytes && !final)
        return;
    qsizetype cut = FText.size();
    if (!final) {
        // Case goes character by character; the conversions go line by
        // line (a phrase or a width form never spans a break).
        if (!IsCaseCommand(FIndex)) {
            const qsizetype lastBreak = qMax(FText.lastIndexOf(u'\n'), FText.lastIndexOf(u'\r'));
            if (lastBreak >= 0)
                cut = lastBreak + 1;
            else if (FText.size() < FBlockBytes * LongLineBlocks)
                return;
        }
        // A surrogate pair stays whole.
        if (cut > 0 && FText.at(cut - 1).isHighSurrogate())
            --cut;
    }
    if (cut == 0)
        return;
    WriteText(::ProcessText(FText.first(cut), FIndex));
    FText.remove(0, cut);
}

void TTextCommandStream::WriteText(QStringView text)
{
    if (!text.isEmpty())
        FWrite(QByteArray(FEncoder(text)));
}

// "%XX" escapes and "+" are bytes read together as UTF-8 when a run of them
// ends; a run may go on across blocks. A "%" too near the end of what has
// come so far waits for the characters after it.
void TTextCommandStream::UrlDecode(bool final)
{
    if (FText.size() < FBlockBytes && !final)
        return;
    QString out;
    out.reserve(FText.size());
    const auto flush = [&]() {
        if (!FPendingBytes.isEmpty()) {
            out.append(QString::fromUtf8(FPendingBytes));
            FPendingBytes.clear();
        }
    };
    const qsizetype size = FText.size();
    qsizetype i = 0;
    for (; i < size; ++i) {
        const QChar c = FText.at(i);
        if (c == u'%' && i + 2 >= size && !final)
            break;
        if (c == u'%' && i + 2 < size && HexDigitValue(FText.at(i + 1)) >= 0 && HexDigitValue(FText.at(i + 2)) >= 0) {
            FPendingBytes.append(char(HexDigitValue(FText.at(i + 1)) * 16 + HexDigitValue(FText.at(i + 2))));
            i += 2;
        } else if (c == u'+') {
            FPendingBytes.append(' ');
        } else {
            flush();
            out.append(c);
        }
    }
    if (final)
        flush();
    FText.remove(0, i);
    WriteText(out);
}

// The Base64 alphabet's characters, "=" not among them, decoded four at a
// time; the bytes are read as UTF-8 across blocks.
void TTextCommandStream::Base64Decode(bool final)
{
    for (const QChar c : qAsConst(FText))
        if (IsBase64Char(c))
            FPendingBytes.append(char(c.unicode()));
    FText.clear();
    if (FPendingBytes.size() < FBlockBytes && !final)
        return;
    const qsizetype take = final ? FPendingBytes.size() : FPendingBytes.size() / 4 * 4;
    FOutHeld += QByteArray::fromBase64(FPendingBytes.first(take));
    FPendingBytes.remove(0, take);
    // The bytes are text of their own: a byte order mark at their start
    // goes, as QString::fromUtf8 drops it.
    WriteText(DecodeBlock(FOutHeld, FOutFirstBlock, final));
}
