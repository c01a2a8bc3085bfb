/*
 * Reads and writes page files: an order number line, a title line, a read-only flag line, an empty
 * separator line, then the text, with CR LF after each header line. NextLine is the line scanner
 * the rest builds on. ParsePageText also accepts older files without the flag line. A file whose
 * first line is no number is taken as plain text under a title the caller gives.
 */
#include "PageFormat.h"

#include "FileIO.h"
#include "config/SysUtils.h"

#include <QStringDecoder>

namespace {

const QString CRLF = QStringLiteral("\r\n");

bool IsBreak(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

QString TrimmedControls(const QString &line)
{
    qsizetype a = 0, b = line.size();
    // Controls and the space are trimmed, so a flag line "\t1 " still reads as 1.
    while (a < b && line.at(a).unicode() <= 32)
        ++a;
    while (b > a && line.at(b - 1).unicode() <= 32)
        --b;
    return line.mid(a, b - a);
}

bool IsFlag(const QString &trimmed)
{
    return trimmed == QLatin1String("0") || trimmed == QLatin1String("1");
}

} // namespace

// Takes the line at pos and moves pos past its break; CR LF counts as one break, and a lone CR or
// LF as one each, so "a\n\nb" gives "a", "", "b". A final break starts no empty line: "a\r\n"
// gives just "a".
bool NextLine(const QString &text, qsizetype &pos, QString *line)
{
    const qsizetype n = text.size();
    if (pos >= n)
        return false;
    qsizetype end = pos;
    while (end < n && !IsBreak(text.at(end)))
        ++end;
    if (line)
        *line = text.mid(pos, end - pos);
    pos = end;
    if (pos < n) {
        const bool cr = text.at(pos) == QLatin1Char('\r');
        ++pos;
        if (cr && pos < n && text.at(pos) == QLatin1Char('\n'))
            ++pos;
    }
    return true;
}

bool HasLines(const QString &text, int n)
{
    qsizetype pos = 0;
    for (int i = 0; i <= n; ++i)
        if (!NextLine(text, pos))
            return false;
    return true;
}

QString ReplaceLine(const QString &text, int n, const QString &content)
{
    qsizetype pos = 0;
    for (int i = 0; i < n; ++i)
        if (!NextLine(text, pos))
            return text;
    const qsizetype start = pos;
    const qsizetype size = text.size();
    // Line n is missing when the text ends right after the break of line n − 1, as with "a\r\n"
    // and n = 1; the text then comes back unchanged.
    if (start >= size)
        return text;
    qsizetype end = start;
    while (end < size && !IsBreak(text.at(end)))
        ++end;
    // Only the line's content is swapped; its break and all later text stay.
    return text.left(start) + content + text.mid(end);
}

void ParsePageText(const QString &fileText, QString &title, QString &text, bool &readOnly)
{
    title.clear();
    text.clear();
    readOnly = false;
    qsizetype pos = 0;
    NextLine(fileText, pos);
    if (!NextLine(fileText, pos, &title))
        return;
    const qsizetype line3Start = pos;
    QString line;
    if (!NextLine(fileText, pos, &line))
        return;
    const QString flag = TrimmedControls(line);
    if (!IsFlag(flag)) {
        // Older files have no flag line: an empty line 3 was the separator.
        // Anything else on it is the user's text and is kept.
        text = fileText.mid(line.isEmpty() ? pos : line3Start);
        return;
    }
    readOnly = flag == QLatin1String("1");
    // Line 4 is the empty separator; text someone wrote on it is kept.
    const qsizetype line4Start = pos;
    // A file that ends after the flag line leaves the text empty; "1\r\nT\r\n1\r\n\r\nbody" gives
    // read-only and "body".
    if (NextLine(fileText, pos, &line))
        text = fileText.mid(line.isEmpty() ? pos : line4Start);
}

QString PageFileText(int order, const QString &title, bool readOnly, const QString &text)
{
    // PageFileText(3, "T", false, "x") is "3\r\nT\r\n0\r\n\r\nx", which ParsePageText reads back
    // as title T, flag 0 and text x.
    return QString::number(order) + CRLF + title + CRLF + (readOnly ? QStringLiteral("1") : QStringLiteral("0"))
        + CRLF + CRLF + text;
}

bool IsPageFormat(const QString &fileText)
{
    qsizetype pos = 0;
    QString line;
    int number;
    return NextLine(fileText, pos, &line) && TryStrToInt(line, number);
}

void ReadPageText(const QString &fileText, const QString &foreignTitle, QString &title, QString &text,
                  bool &readOnly)
{
    // An empty file is parsed as a page, which gives an empty title and text.
    if (fileText.isEmpty() || IsPageFormat(fileText)) {
        ParsePageText(fileText, title, text, readOnly);
        return;
    }
    title = foreignTitle;
    text = fileText;
    readOnly = false;
}

QString RenumberedPageText(const QString &fileText, int order, const QString &foreignTitle)
{
    if (fileText.isEmpty())
        return PageFileText(order, QString(), false, QString());
    if (IsPageFormat(fileText))
        return ReplaceLine(fileText, 0, QString::number(order));
    // A text file put here by hand: its first line is the user's, not an
    // order number.
    return PageFileText(order, foreignTitle, false, fileText);
}

bool OrderNumberFromHead(const QByteArray &bytes, int &number, bool *decimal)
{
    number = 0;
    if (decimal)
        *decimal = false;
    // Only 16 bytes are decoded, so after FF FE just 7 UTF-16 units remain for the number line.
    const QByteArray head = bytes.left(16);
    QString s;
    if (head.size() >= 2 && head.startsWith("\xFF\xFE")) {
        QStringDecoder decoder(QStringConverter::Utf16LE,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        s = decoder.decode(QByteArrayView(head).sliced(2));
    } else {
        s = DecodeAnsi(head);
    }
    const qsizetype cr = s.indexOf(QLatin1Char('\r'));
    if (cr >= 0)
        s.truncate(cr);
    const qsizetype lf = s.indexOf(QLatin1Char('\n'));
    if (lf >= 0)
        s.truncate(lf);
    if (!TryStrToInt(s, number)) {
        // The number is reset so that a failure always reports 0.
        number = 0;
        return false;
    }
    if (decimal) {
        *decimal = true;
        for (const QChar c : qAsConst(s))
            *decimal = *decimal && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    }
    return true;
}
