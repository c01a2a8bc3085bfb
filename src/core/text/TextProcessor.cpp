/*
 * Implements the text commands behind one dispatcher. Transform maps a command index to one of
 * these: a per-line rewrite, a line filter, a collation-based sort or dedupe, a Chinese or width
 * conversion, URL or Base64 coding, or a hex digest. Line commands share one model: SplitLineViews
 * gives views into the text, DetectLineBreak picks one break style, and JoinLineViews or
 * RewriteLines write the lines back, adding a final break when the input ended with one. Byte
 * commands read UTF-8 made block by block by ForEachUtf8Block. Digests load libcrypto on first use
 * through Crypto(), whose function table is shared process-wide behind a mutex.
 */
#include "TextProcessor.h"

#include "ChineseConverter.h"
#include "config/SysUtils.h"
#include "LineCollator.h"
#include "TextCommand.h"
#include "TextProcessError.h"
#include "WidthConverter.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QStringEncoder>

#include <openssl/evp.h>

#include <cstring>
#include <dlfcn.h>
#include <functional>

#include <new>

namespace {

const QChar CR(u'\r');
const QChar LF(u'\n');

bool IsSpaceOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Skips leading spaces and tabs, then copies each word and adds one space only when another word
// follows, so trailing blanks vanish: " a\t\tb " becomes "a b". CR, non-breaking spaces and other
// white space count as word content.
void AppendCollapsedSpaces(QStringView line, QString &out)
{
    const qsizetype size = line.size();
    qsizetype i = 0;
    while (i < size && IsSpaceOrTab(line[i]))
        ++i;
    while (i < size) {
        const qsizetype wordStart = i;
        while (i < size && !IsSpaceOrTab(line[i]))
            ++i;
        out.append(line.mid(wordStart, i - wordStart));
        while (i < size && IsSpaceOrTab(line[i]))
            ++i;
        if (i < size)
            out.append(u' ');
    }
}

// Applies a per-line step that writes into the result directly, so a large
// selection is built in one buffer.
template <typename AppendLine>
QString RewriteLines(const QString &text, AppendLine appendLine)
{
    // Lines from SplitLineViews carry no breaks, so the detected break is put back between them;
    // mixed break styles in the input all come out as this one.
    const QString lineBreak = DetectLineBreak(text);
    const QList<QStringView> lines = SplitLineViews(text);
    QString out;
    out.reserve(text.size() + lineBreak.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out.append(lineBreak);
        appendLine(lines[i], out);
    }
    // SplitLineViews drops the empty text after a final break, so that break is restored here.
    if (EndsWithLineBreak(text))
        out.append(lineBreak);
    return out;
}

QString RemoveBlankLines(const QString &text)
{
    QList<QStringView> kept;
    for (QStringView line : SplitLineViews(text)) {
        if (!IsBlankLine(line))
            kept.append(line);
    }
    // The final break is kept only when some line survives, so an all-blank input becomes an empty
    // string, not a lone break.
    return JoinLineViews(kept, DetectLineBreak(text), !kept.isEmpty() && EndsWithLineBreak(text));
}

QString MergeBlankLines(const QString &text)
{
    QList<QStringView> kept;
    bool inBlankRun = false;
    for (QStringView line : SplitLineViews(text)) {
        const bool blank = IsBlankLine(line);
        if (!blank)
            kept.append(line);
        else if (!inBlankRun)
            kept.append(QStringView());
        inBlankRun = blank;
    }
    return JoinLineViews(kept, DetectLineBreak(text), EndsWithLineBreak(text));
}

QString SortLines(const QString &text, const QLocale &locale)
{
    const TLineCollator collator(locale);
    return JoinLineViews(collator.Sorted(SplitLineViews(text)), DetectLineBreak(text), EndsWithLineBreak(text));
}

QString RemoveDuplicateLines(const QString &text, const QLocale &locale)
{
    const TLineCollator collator(locale);
    return JoinLineViews(collator.WithoutDuplicates(SplitLineViews(text)), DetectLineBreak(text),
                         EndsWithLineBreak(text));
}

// Counts decimal digits by repeated division: 120 gives 3, and 0 gives 1.
int DecimalDigits(qsizetype n)
{
    int digits = 1;
    for (; n >= 10; n /= 10)
        ++digits;
    return digits;
}

QString AddLineNumbers(const QString &text)
{
    const QList<QStringView> lines = SplitLineViews(text);
    const int width = DecimalDigits(lines.size());
    const QString lineBreak = DetectLineBreak(text);
    QString out;
    // Each line adds its digits, ". " and one break to the original size.
    out.reserve(text.size() + lines.size() * (width + 2 + lineBreak.size()));
    // Twenty places hold the decimal digits of any 64-bit count.
    QChar digits[20];
    for (qsizetype k = 1; k <= lines.size(); ++k) {
        if (k > 1)
            out.append(lineBreak);
        qsizetype n = k;
        // Digits are filled from the right, taking n % 10 each step, so the unused leading places
        // stay '0'.
        for (int d = width - 1; d >= 0; --d, n /= 10)
            digits[d] = QChar(char16_t(u'0' + n % 10));
        out.append(digits, width);
        out.append(QLatin1String(". "));
        out.append(lines[k - 1]);
    }
    if (EndsWithLineBreak(text))
        out.append(lineBreak);
    return out;
}

// Hands the UTF-8 form of the text over block by block. A page-sized text
// would otherwise be copied whole into a fresh buffer first; small blocks stay
// in the cache. A surrogate pair is never split between blocks. A lone
// surrogate becomes U+FFFD (QString::toUtf8 would write "?", which would
// pass for a real question mark in a URL or a digest).
template <typename Consume>
void ForEachUtf8Block(QStringView text, Consume consume)
{
    // The encoder is stateless, so nothing carries over between blocks; each block must therefore
    // hold whole surrogate pairs.
    constexpr qsizetype BlockChars = 16 * 1024;
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    // requiredSpace for BlockChars covers every block, since take never exceeds BlockChars; the
    // buffer is reused on each pass.
    QByteArray buffer(encoder.requiredSpace(BlockChars), Qt::Uninitialized);
    while (!text.isEmpty()) {
        qsizetype take = qMin(BlockChars, text.size());
        // If the cut would fall between a high and a low surrogate, the block ends one character
        // early and the pair goes into the next block.
        if (take < text.size() && text[take - 1].isHighSurrogate() && text[take].isLowSurrogate())
            --take;
        char *const end = encoder.appendToBuffer(buffer.data(), text.first(take));
        consume(buffer.constData(), qsizetype(end - buffer.constData()));
        text = text.sliced(take);
    }
}

// libcrypto is opened on the first digest, not when the program starts:
// most runs of jotterly-cli never make one.
struct TCrypto {
    decltype(&EVP_md5) Md5 = nullptr;
    decltype(&EVP_sha1) Sha1 = nullptr;
    decltype(&EVP_sha256) Sha256 = nullptr;
    decltype(&EVP_MD_CTX_new) ContextNew = nullptr;
    decltype(&EVP_MD_CTX_free) ContextFree = nullptr;
    decltype(&EVP_DigestInit_ex) Init = nullptr;
    decltype(&EVP_DigestUpdate) Update = nullptr;
    decltype(&EVP_DigestFinal_ex) Final = nullptr;
};

template <typename F>
bool Resolve(void *library, const char *name, F &function)
{
    // Casts the dlsym result to the declared pointer type; false when the symbol is absent.
    function = reinterpret_cast<F>(::dlsym(library, name));
    return function != nullptr;
}

[[noreturn]] void DigestFailed()
{
    throw ETextProcessError(QCoreApplication::translate("TextProcessing", "无法计算摘要"));
}

// The mutex serialises the one-time load. loaded is set only after every symbol resolves, so a
// failed load throws, and the next call tries again. The handle is never closed, so the pointers
// stay valid afterwards.
const TCrypto &Crypto()
{
    static QMutex mutex;
    static TCrypto api;
    static bool loaded = false;
    QMutexLocker lock(&mutex);
    if (loaded)
        return api;
    // RTLD_NOW resolves the library's symbols at load time; RTLD_LOCAL keeps them out of the
    // global symbol namespace.
    void *library = ::dlopen(JOTTERLY_CRYPTO_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!library || !Resolve(library, "EVP_md5", api.Md5) || !Resolve(library, "EVP_sha1", api.Sha1)
        || !Resolve(library, "EVP_sha256", api.Sha256) || !Resolve(library, "EVP_MD_CTX_new", api.ContextNew)
        || !Resolve(library, "EVP_MD_CTX_free", api.ContextFree)
        || !Resolve(library, "EVP_DigestInit_ex", api.Init) || !Resolve(library, "EVP_DigestUpdate", api.Update)
        || !Resolve(library, "EVP_DigestFinal_ex", api.Final))
        DigestFailed();
    loaded = true;
    return api;
}

const EVP_MD *DigestOf(const TCrypto &crypto, int index)
{
    // Any index other than md5 or sha1 selects SHA-256.
    switch (index) {
    case tckMd5:
        return crypto.Md5();
    case tckSha1:
        return crypto.Sha1();
    default:
        return crypto.Sha256();
    }
}

QString HexDigest(const QString &text, int index)
{
    TTextDigest digest(index);
    // Blocks go straight into the digest, so no whole UTF-8 copy of the text is built.
    ForEachUtf8Block(text, [&](const char *data, qsizetype size) { digest.Add(QByteArrayView(data, size)); });
    return QString::fromLatin1(digest.HexResult());
}

// Standard Base64 in lines of 76 characters separated by CR LF, handed to
// `write` in pieces of a thousand lines: Qt encodes each piece while it stays
// in the cache, and the breaks go in as it is copied out.
void WriteBase64Lines(QByteArrayView bytes, const std::function<void(QByteArrayView)> &write)
{
    // 57 bytes encode to exactly 76 characters with no padding. Each chunk of 1024 such lines
    // therefore ends on a line boundary, and only the last chunk can carry "=" padding.
    constexpr qsizetype LineBytes = 57;  // 76 characters of Base64
    constexpr qsizetype LineLength = 76;
    constexpr qsizetype ChunkBytes = LineBytes * 1024;
    QByteArray piece;
    // 1024 lines of 76 characters, a CR LF before each, and one spare break.
    piece.reserve(ChunkBytes / 3 * 4 + 2 * 1024 + 2);
    for (qsizetype at = 0; at < bytes.size(); at += ChunkBytes) {
        const QByteArrayView chunk = bytes.sliced(at, qMin(ChunkBytes, bytes.size() - at));
        // fromRawData wraps the chunk without copying it.
        const QByteArray encoded = QByteArray::fromRawData(chunk.data(), chunk.size()).toBase64();
        piece.clear();
        for (qsizetype line = 0; line < encoded.size(); line += LineLength) {
            // Every line except the first of the whole output is preceded by CR LF. Chunks are
            // thus joined by a break, and the output has none at its end.
            if (at > 0 || line > 0)
                piece.append("\r\n", 2);
            piece.append(encoded.constData() + line, qMin(LineLength, encoded.size() - line));
        }
        write(piece);
    }
}

QByteArray Utf8Of(const QString &text)
{
    // Room for the worst case (three bytes a character) costs only address
    // space; growing would copy.
    QByteArray utf8;
    utf8.reserve(text.size() * 3);
    ForEachUtf8Block(text, [&](const char *data, qsizetype size) { utf8.append(data, size); });
    return utf8;
}

// An index matching no case returns the text unchanged.
QString Transform(const QString &text, int index, const QLocale &collationLocale)
{
    switch (index) {
    case tckUpperCase:
        return text.toUpper();
    case tckLowerCase:
        return text.toLower();
    case tckCollapseSpaces:
        return RewriteLines(text, AppendCollapsedSpaces);
    case tckTrimLines:
        return RewriteLines(text, [](QStringView line, QString &out) { out.append(TrimControls(line)); });
    case tckRemoveBlankLines:
        return RemoveBlankLines(text);
    case tckMergeBlankLines:
        return MergeBlankLines(text);
    case tckSortLines:
        return SortLines(text, collationLocale);
    case tckRemoveDuplicateLines:
        return RemoveDuplicateLines(text, collationLocale);
    case tckToSimplified:
        return TChineseConverter::ToSimplified().Convert(text);
    case tckToTraditional:
        return TChineseConverter::ToTraditional().Convert(text);
    case tckToHalfWidth:
        return TWidthConverter::ToHalfWidth().Convert(text);
    case tckToFullWidth:
        return TWidthConverter::ToFullWidth().Convert(text);
    case tckAddLineNumbers:
        return AddLineNumbers(text);
    case tckRemoveLineNumbers:
        return RewriteLines(text, [](QStringView line, QString &out) { out.append(RemoveLineNumber(line)); });
    case tckUrlEncode:
        return UrlEncode(text);
    case tckUrlDecode:
        return UrlDecode(text);
    case tckBase64Encode:
        return Base64Encode(text);
    case tckBase64Decode:
        return Base64Decode(text);
    case tckMd5:
    case tckSha1:
    case tckSha256:
        return HexDigest(text, index);
    default:
        return text;
    }
}

} // namespace

// Only std::bad_alloc is translated here; ETextProcessError from converters or digests passes
// through as thrown.
QString ProcessText(const QString &text, int index, const QLocale &collationLocale)
{
    try {
        return Transform(text, index, collationLocale);
    } catch (const std::bad_alloc &) {
        throw ETextProcessError(QCoreApplication::translate("TextProcessing", "内存不足"));
    }
}

QString DetectLineBreak(QStringView text)
{
    // CR LF is tested first, because the text would also contain a lone LF or CR wherever it
    // contains CR LF.
    if (text.contains(u"\r\n"))
        return QStringLiteral("\r\n");
    if (text.contains(LF))
        return QStringLiteral("\n");
    if (text.contains(CR))
        return QStringLiteral("\r");
    return QStringLiteral("\r\n");
}

bool EndsWithLineBreak(QStringView text)
{
    // A trailing lone CR counts as a final break too.
    return !text.isEmpty() && (text.back() == CR || text.back() == LF);
}

QList<QStringView> SplitLineViews(QStringView text)
{
    QList<QStringView> lines;
    const QChar *const data = text.data();
    const qsizetype size = text.size();
    qsizetype start = 0;
    // Each CR or LF ends a line, and a CR directly followed by LF takes both. For example,
    // "a\r\n\rb" gives the lines "a", "" and "b".
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = data[i];
        if (c != CR && c != LF)
            continue;
        lines.append(text.mid(start, i - start));
        if (c == CR && i + 1 < size && data[i + 1] == LF)
            ++i;
        start = i + 1;
    }
    // Trailing text becomes a line only if it is not empty, or if no break was found: "" gives one
    // empty line, and "a\n" gives just "a".
    if (start < size || lines.isEmpty())
        lines.append(text.mid(start));
    return lines;
}

QStringList SplitLines(const QString &text)
{
    QStringList lines;
    for (QStringView line : SplitLineViews(text))
        lines.append(line.toString());
    return lines;
}

QString JoinLineViews(const QList<QStringView> &lines, QStringView lineBreak, bool finalBreak)
{
    // Counts one break per line plus the optional final one, slightly more than needed, so the
    // single reserve avoids any regrowth.
    qsizetype size = finalBreak ? lineBreak.size() : 0;
    for (QStringView line : lines)
        size += line.size() + lineBreak.size();
    QString out;
    out.reserve(size);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out.append(lineBreak);
        out.append(lines[i]);
    }
    if (finalBreak)
        out.append(lineBreak);
    return out;
}

QString JoinLines(const QStringList &lines, const QString &lineBreak, bool finalBreak)
{
    QList<QStringView> views;
    views.reserve(lines.size());
    // The views refer into `lines`, which outlives the join.
    for (const QString &line : lines)
        views.append(line);
    return JoinLineViews(views, lineBreak, finalBreak);
}

// Code 32 or less covers space and the C0 controls; U+00A0 and other Unicode spaces make a line
// non-blank.
bool IsBlankLine(QStringView line)
{
    for (QChar c : line) {
        if (c.unicode() > 32)
            return false;
    }
    return true;
}

QString CollapseSpaces(QStringView line)
{
    QString out;
    out.reserve(line.size());
    AppendCollapsedSpaces(line, out);
    return out;
}

QStringView RemoveLineNumber(QStringView line)
{
    // For example, "  12) item" becomes "item", while "12" alone or "12 x" stays unchanged. Only
    // one following space or tab is dropped, so "1.  x" becomes " x".
    qsizetype i = 0;
    while (i < line.size() && IsSpaceOrTab(line[i]))
        ++i;
    const qsizetype digitsStart = i;
    while (i < line.size() && IsAsciiDigit(line[i]))
        ++i;
    // The line is unchanged when it has no digits, or when the digits end the line so that no mark
    // follows.
    if (i == digitsStart || i >= line.size())
        return line;
    const QChar mark = line[i];
    if (mark != u'.' && mark != u')' && mark != u':')
        return line;
    ++i;
    if (i < line.size() && IsSpaceOrTab(line[i]))
        ++i;
    return line.mid(i);
}

QString UrlEncode(const QString &text)
{
    // toPercentEncoding with no extra kept characters escapes every byte outside the unreserved
    // set.
    return QString::fromLatin1(Utf8Of(text).toPercentEncoding());
}

QString UrlDecode(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Decoded bytes collect across adjacent escapes, so a multi-byte UTF-8 character written as
    // several %XX decodes as one. The bytes are flushed before any literal character: "%41%42+c"
    // gives "AB c".
    QByteArray pending;
    const auto flush = [&]() {
        if (!pending.isEmpty()) {
            out.append(QString::fromUtf8(pending));
            pending.clear();
        }
    };
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        // The i + 2 < size test makes sure both hex digits exist. A "%" that fails this test is
        // copied as a literal, which flushes the pending bytes first.
        if (c == u'%' && i + 2 < size && HexDigitValue(text[i + 1]) >= 0 && HexDigitValue(text[i + 2]) >= 0) {
            pending.append(char(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2])));
            i += 2;
        } else if (c == u'+') {
            pending.append(' ');
        } else {
            flush();
            out.append(c);
        }
    }
    flush();
    return out;
}

QString Base64Encode(const QString &text)
{
    const QByteArray utf8 = Utf8Of(text);
    QString out;
    // Base64 length is (n + 2) / 3 * 4; every 76 characters gain two for CR LF, and 80 covers the
    // last partial line.
    out.reserve((utf8.size() + 2) / 3 * 4 / 76 * 78 + 80);
    WriteBase64Lines(utf8, [&out](QByteArrayView piece) { out.append(QLatin1StringView(piece.data(), piece.size())); });
    return out;
}

QString Base64Decode(const QString &text)
{
    QByteArray alphabetOnly;
    alphabetOnly.reserve(text.size());
    // Only alphabet characters are kept, so the CR LF breaks and "=" padding never reach
    // fromBase64.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'+'
            || u == u'/')
            alphabetOnly.append(char(u));
    }
    // fromUtf8 turns malformed decoded bytes into U+FFFD.
    return QString::fromUtf8(QByteArray::fromBase64(alphabetOnly));
}

// By libcrypto, which uses the processor's SHA instructions where there are
// some.
TTextDigest::TTextDigest(int index) : FContext(Crypto().ContextNew())
{
    // EVP functions return 1 on success. A null context or a failed Init throws, so the object
    // never exists half-initialised.
    if (!FContext || Crypto().Init(FContext, DigestOf(Crypto(), index), nullptr) != 1)
        DigestFailed();
}

TTextDigest::~TTextDigest()
{
    // A context was made only once the library was loaded.
    if (FContext)
        Crypto().ContextFree(FContext);
}

void TTextDigest::Add(QByteArrayView bytes)
{
    // Each piece updates the same context, so the digest equals that of all pieces concatenated in
    // order.
    if (Crypto().Update(FContext, bytes.data(), size_t(bytes.size())) != 1)
        DigestFailed();
}

QByteArray TTextDigest::HexResult()
{
    // EVP_MAX_MD_SIZE bounds every digest; Final reports the actual length in size.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (Crypto().Final(FContext, digest, &size) != 1)
        DigestFailed();
    // toHex writes lower-case digits, two per byte.
    return QByteArray(reinterpret_cast<const char *>(digest), int(size)).toHex();
}

int HexDigitValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

bool IsByteTextCommand(int index)
{
    // These five only read UTF-8 and write ASCII, so ProcessUtf8 can run them on raw bytes.
    return index == tckUrlEncode || index == tckBase64Encode || index == tckMd5 || index == tckSha1
        || index == tckSha256;
}

void ProcessUtf8(QByteArrayView utf8, int index, const std::function<void(QByteArrayView)> &write)
{
    switch (index) {
    case tckUrlEncode:
        // Qt leaves exactly the unreserved characters of RFC 3986 as they
        // are and writes upper-case hex digits.
        write(QByteArray::fromRawData(utf8.data(), utf8.size()).toPercentEncoding());
        return;
    case tckBase64Encode:
        WriteBase64Lines(utf8, write);
        return;
    case tckMd5:
    case tckSha1:
    // The whole buffer goes into the digest in one Add, and the hex result is handed to write
    // once.
    case tckSha256: {
        TTextDigest digest(index);
        digest.Add(utf8);
        write(digest.HexResult());
        return;
    }
    // Other indices write nothing.
    default:
        return;
    }
}

TTextReplacement ApplyTextCommand(const QString &selected, int selStart, int index, const QLocale &collationLocale)
{
    return TextReplacementFor(selected, selStart, index, ProcessText(selected, index, collationLocale));
}

TTextReplacement TextReplacementFor(const QString &selected, int selStart, int index, const QString &result)
{
    TTextReplacement replacement;
    // A replacing command selects just its result at the old start. For an appending command, with
    // selected "abc" at 10 and result "x", Text becomes "abc\r\n→\r\nx", SelStart is 13 and
    // SelLength is 6, since "→" is one UTF-16 unit.
    if (!IsAppendingTextCommand(index)) {
        replacement.Text = result;
        replacement.SelStart = selStart;
        replacement.SelLength = int(result.size());
        return replacement;
    }
    const QString appended = QStringLiteral("\r\n→\r\n") + result;
    replacement.Text = selected + appended;
    replacement.SelStart = selStart + int(selected.size());
    replacement.SelLength = int(appended.size());
    return replacement;
}
