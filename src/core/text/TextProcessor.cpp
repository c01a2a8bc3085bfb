#include "TextProcessor.h"

#include "ChineseConverter.h"
#include "LineCollator.h"
#include "TextCommand.h"
#include "TextProcessError.h"
#include "WidthConverter.h"

#include <QCryptographicHash>
#include <QStringEncoder>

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

int HexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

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
    const QString lineBreak = DetectLineBreak(text);
    const QList<QStringView> lines = SplitLineViews(text);
    QString out;
    out.reserve(text.size() + lineBreak.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out.append(lineBreak);
        appendLine(lines[i], out);
    }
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
    out.reserve(text.size() + lines.size() * (width + 2 + lineBreak.size()));
    QChar digits[20];
    for (qsizetype k = 1; k <= lines.size(); ++k) {
        if (k > 1)
            out.append(lineBreak);
        qsizetype n = k;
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
    constexpr qsizetype BlockChars = 16 * 1024;
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    QByteArray buffer(encoder.requiredSpace(BlockChars), Qt::Uninitialized);
    while (!text.isEmpty()) {
        qsizetype take = qMin(BlockChars, text.size());
        if (take < text.size() && text[take - 1].isHighSurrogate() && text[take].isLowSurrogate())
            --take;
        char *const end = encoder.appendToBuffer(buffer.data(), text.first(take));
        consume(buffer.constData(), qsizetype(end - buffer.constData()));
        text = text.sliced(take);
    }
}

QString HexDigest(const QString &text, QCryptographicHash::Algorithm algorithm)
{
    QCryptographicHash hash(algorithm);
    ForEachUtf8Block(text, [&](const char *data, qsizetype size) { hash.addData(QByteArrayView(data, size)); });
    return QString::fromLatin1(hash.result().toHex());
}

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
        return RewriteLines(text, [](QStringView line, QString &out) { out.append(TrimLine(line)); });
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
        return HexDigest(text, QCryptographicHash::Md5);
    case tckSha1:
        return HexDigest(text, QCryptographicHash::Sha1);
    case tckSha256:
        return HexDigest(text, QCryptographicHash::Sha256);
    default:
        return text;
    }
}

} // namespace

QString ProcessText(const QString &text, int index, const QLocale &collationLocale)
{
    try {
        return Transform(text, index, collationLocale);
    } catch (const std::bad_alloc &) {
        throw ETextProcessError(QStringLiteral("内存不足"));
    }
}

QString DetectLineBreak(QStringView text)
{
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
    return !text.isEmpty() && (text.back() == CR || text.back() == LF);
}

QList<QStringView> SplitLineViews(QStringView text)
{
    QList<QStringView> lines;
    const QChar *const data = text.data();
    const qsizetype size = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = data[i];
        if (c != CR && c != LF)
            continue;
        lines.append(text.mid(start, i - start));
        if (c == CR && i + 1 < size && data[i + 1] == LF)
            ++i;
        start = i + 1;
    }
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
    for (const QString &line : lines)
        views.append(line);
    return JoinLineViews(views, lineBreak, finalBreak);
}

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

QStringView TrimLine(QStringView line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && line[begin].unicode() <= 32)
        ++begin;
    while (end > begin && line[end - 1].unicode() <= 32)
        --end;
    return line.mid(begin, end - begin);
}

QStringView RemoveLineNumber(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && IsSpaceOrTab(line[i]))
        ++i;
    const qsizetype digitsStart = i;
    while (i < line.size() && IsAsciiDigit(line[i]))
        ++i;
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
    QByteArray utf8;
    utf8.reserve(text.size());
    ForEachUtf8Block(text, [&](const char *data, qsizetype size) { utf8.append(data, size); });
    // Qt leaves exactly the unreserved characters of RFC 3986 as they are
    // and writes upper-case hex digits.
    return QString::fromLatin1(utf8.toPercentEncoding());
}

QString UrlDecode(const QString &text)
{
    QString out;
    out.reserve(text.size());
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
        if (c == u'%' && i + 2 < size && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            pending.append(char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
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
    constexpr qsizetype LineLength = 76;
    // Mixed Chinese and ASCII text comes to about two characters of Base64
    // per character; growing beyond that reallocates in place.
    QString out;
    out.reserve(text.size() * 2);
    qsizetype column = 0;
    const auto write = [&](const QByteArray &encoded) {
        for (qsizetype at = 0; at < encoded.size();) {
            if (column == LineLength) {
                out.append(QLatin1String("\r\n"));
                column = 0;
            }
            const qsizetype take = qMin(LineLength - column, encoded.size() - at);
            out.append(QLatin1String(encoded.constData() + at, take));
            column += take;
            at += take;
        }
    };
    // Bytes are encoded in groups of three; up to two wait for the next block.
    QByteArray pending;
    ForEachUtf8Block(text, [&](const char *data, qsizetype size) {
        pending.append(data, size);
        const qsizetype whole = pending.size() - pending.size() % 3;
        write(QByteArray::fromRawData(pending.constData(), whole).toBase64());
        pending.remove(0, whole);
    });
    write(pending.toBase64());
    return out;
}

QString Base64Decode(const QString &text)
{
    QByteArray alphabetOnly;
    alphabetOnly.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'+'
            || u == u'/')
            alphabetOnly.append(char(u));
    }
    return QString::fromUtf8(QByteArray::fromBase64(alphabetOnly));
}

TTextReplacement ApplyTextCommand(const QString &selected, int selStart, int index, const QLocale &collationLocale)
{
    const QString result = ProcessText(selected, index, collationLocale);
    TTextReplacement replacement;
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
