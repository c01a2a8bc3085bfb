#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

struct evp_md_ctx_st;

// The text commands and the line model they share. A line ends at CR LF, at
// a lone CR or at a lone LF; the commands that work line by line write all
// lines back with one break style, the text's own.

// The text transformed by command `index` (see TextCommand.h); an index
// outside the table gives the text back unchanged. Sorting and removing
// duplicates compare lines by `collationLocale`, ignoring case. Throws
// ETextProcessError when a conversion service fails.
QString ProcessText(const QString &text, int index, const QLocale &collationLocale = QLocale());

// CR LF if the text contains one anywhere, else LF if it contains one, else
// CR if it contains one; a text without breaks gets CR LF.
QString DetectLineBreak(QStringView text);
// The text ends with CR or LF.
bool EndsWithLineBreak(QStringView text);
// The lines of a text. Text after the last break is a line only if it is not
// empty, so a text ending with a break has no empty last line; an empty text
// is one empty line.
QStringList SplitLines(const QString &text);
// Views into `text` with the same lines as SplitLines.
QList<QStringView> SplitLineViews(QStringView text);
// The lines separated by `lineBreak`, plus one more `lineBreak` at the end
// when `finalBreak` holds.
QString JoinLines(const QStringList &lines, const QString &lineBreak, bool finalBreak);
QString JoinLineViews(const QList<QStringView> &lines, QStringView lineBreak, bool finalBreak);

// The line is empty or holds only characters of code 32 or less.
bool IsBlankLine(QStringView line);
// Runs of spaces and tabs become one space; none are left at either end.
// Other white space is kept.
QString CollapseSpaces(QStringView line);
// Drops a leading number written as digits followed by ".", ")" or ":"
// (after optional spaces and tabs), and one space or tab after it; any other
// line comes back unchanged.
QStringView RemoveLineNumber(QStringView line);

// UTF-8 bytes outside A–Z, a–z, 0–9 and "-._~" as %XX (upper-case hex).
QString UrlEncode(const QString &text);
// %XX escapes (either case) and "+" become bytes decoded together as UTF-8;
// a "%" not followed by two hex digits stays as it is.
QString UrlDecode(const QString &text);
// Standard Base64 of the UTF-8 bytes in lines of 76 characters separated by
// CR LF (no break after the last line).
QString Base64Encode(const QString &text);
// Characters outside the Base64 alphabet, "=" included, are skipped; the
// bytes are read as UTF-8 (malformed sequences become U+FFFD).
QString Base64Decode(const QString &text);

// The commands that only read the text's UTF-8 bytes and write ASCII: URL
// and Base64 encoding and the digests.
bool IsByteTextCommand(int index);
// The value of a hexadecimal digit (either case); -1 for any other character.
int HexDigitValue(QChar c);
// Runs such a command on bytes that are already the text's UTF-8 form
// (valid UTF-8 without a byte order mark), sparing the conversion; the
// result is ProcessText's, as ASCII bytes handed to `write` piece by piece.
void ProcessUtf8(QByteArrayView utf8, int index, const std::function<void(QByteArrayView)> &write);

// The lower-case hexadecimal digest of a digest command (md5, sha1, sha256)
// over bytes handed over in pieces. Throws ETextProcessError when the digest
// cannot be made.
class TTextDigest {
public:
    explicit TTextDigest(int index);
    ~TTextDigest();
    TTextDigest(const TTextDigest &) = delete;
    TTextDigest &operator=(const TTextDigest &) = delete;

    void Add(QByteArrayView bytes);
    QByteArray HexResult();

private:
    evp_md_ctx_st *FContext;
};

// How running a command on a selection changes the editor: the text that
// replaces the selection and the range selected afterwards.
struct TTextReplacement {
    QString Text;
    int SelStart = 0;
    int SelLength = 0;
};

// Replacing commands put their result in place of the selection and select
// it; appending commands keep the selection and write a CR LF, "→", a CR LF
// and the result after it, selecting everything after the original text.
TTextReplacement ApplyTextCommand(const QString &selected, int selStart, int index,
                                  const QLocale &collationLocale = QLocale());
// The same for a result computed already.
TTextReplacement TextReplacementFor(const QString &selected, int selStart, int index, const QString &result);
