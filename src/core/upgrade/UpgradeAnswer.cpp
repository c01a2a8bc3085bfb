/*
 * Turns the body of an upgrade check into TUpgradeInfo. TJsonReader parses the text into a tree of
 * TJsonValue that keeps scalars as written. memberText and decimalOrZero then read fields from the
 * AvailableVersion and ZipFile objects. ParseUpgradeAnswer requires a positive version number, a
 * version string and a URL, and compares the number with the current release.
 */
#include "UpgradeAnswer.h"

#include "config/SysUtils.h"

#include <vector>

namespace {

// A JSON value as far as the answer needs it: objects keep their members in
// the order written, duplicates included, and scalars keep the text they
// were written with (a number's own digits, not a converted value).
struct TJsonValue {
    enum TKind { jkNull, jkBool, jkNumber, jkString, jkArray, jkObject };
    TKind Kind = jkNull;
    // For strings the decoded contents, for numbers the digits as written, for true, false and
    // null the literal; empty for objects and arrays.
    QString Text;
    // Names and Values run in parallel for objects only; arrays leave both empty.
    std::vector<QString> Names;
    std::vector<TJsonValue> Values;

    const TJsonValue *Member(const QString &name) const
    {
        // Linear search from the start, so with duplicate names the first member wins.
        for (size_t i = 0; i < Names.size(); ++i)
            if (Names[i] == name)
                return &Values[i];
        return nullptr;
    }
};

// A strict JSON reader (RFC 8259). Nesting is limited so that a hostile
// answer cannot exhaust the stack.
class TJsonReader {
public:
    // Only a reference to the text is kept, so the text must outlive the reader.
    explicit TJsonReader(const QString &text) : FText(text) {}

    bool ReadDocument(TJsonValue &root)
    {
        SkipBlanks();
        if (!ReadValue(root, 0))
            return false;
        SkipBlanks();
        // Anything but blanks after the first value, such as a second value, fails the document.
        return FPos == FText.size();
    }

private:
    // The root is read at depth 0 and each object or array adds one, so a value nested 65 levels
    // deep is refused.
    static constexpr int MaxDepth = 64;

    bool AtEnd() const { return FPos >= FText.size(); }
    // Returning 0 at the end lets every caller treat the end like an unexpected character.
    char16_t Peek() const { return AtEnd() ? 0 : FText.at(FPos).unicode(); }

    void SkipBlanks()
    {
        while (!AtEnd()) {
            const char16_t c = Peek();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                break;
            ++FPos;
        }
    }

    bool Expect(const char *word)
    {
        // FPos moves on even after a mismatch; the false result then fails the whole document.
        for (const char *p = word; *p; ++p, ++FPos)
            if (AtEnd() || Peek() != char16_t(*p))
                return false;
        return true;
    }

    bool ReadValue(TJsonValue &value, int depth)
    {
        if (depth > MaxDepth)
            return false;
        switch (Peek()) {
        case '{':
            return ReadObject(value, depth);
        case '[':
            return ReadArray(value, depth);
        case '"':
            value.Kind = TJsonValue::jkString;
            return ReadString(value.Text);
        case 't':
            value.Kind = TJsonValue::jkBool;
            value.Text = QStringLiteral("true");
            return Expect("true");
        case 'f':
            value.Kind = TJsonValue::jkBool;
            value.Text = QStringLiteral("false");
            return Expect("false");
        case 'n':
            value.Kind = TJsonValue::jkNull;
            value.Text = QStringLiteral("null");
            return Expect("null");
        // Any other first character, 0 at the end included, goes to ReadNumber, which rejects it
        // unless it starts a number.
        default:
            value.Kind = TJsonValue::jkNumber;
            return ReadNumber(value.Text);
        }
    }

    bool ReadObject(TJsonValue &value, int depth)
    {
        value.Kind = TJsonValue::jkObject;
        ++FPos;  // {
        SkipBlanks();
        if (Peek() == '}') {
            ++FPos;
            return true;
        }
        for (;;) {
            SkipBlanks();
            QString name;
            // Names must be strings; the empty object was handled above, so "{"a":1,}" fails here
            // on the brace after the comma.
            if (Peek() != '"' || !ReadString(name))
                return false;
            SkipBlanks();
            if (Peek() != ':')
                return false;
            ++FPos;
            SkipBlanks();
            TJsonValue member;
            if (!ReadValue(member, depth + 1))
                return false;
            value.Names.push_back(std::move(name));
            value.Values.push_back(std::move(member));
            SkipBlanks();
            if (Peek() == ',') {
                ++FPos;
                continue;
            }
            if (Peek() == '}') {
                ++FPos;
                return true;
            }
            return false;
        }
    }

    // Arrays are checked but not kept: the answer has no use for them.
    bool ReadArray(TJsonValue &value, int depth)
    {
        value.Kind = TJsonValue::jkArray;
        ++FPos;  // [
        SkipBlanks();
        if (Peek() == ']') {
            ++FPos;
            return true;
        }
        // As with objects, "[1,]" fails: ReadValue finds "]" and hands it to ReadNumber.
        for (;;) {
            SkipBlanks();
            TJsonValue item;
            if (!ReadValue(item, depth + 1))
                return false;
            SkipBlanks();
            if (Peek() == ',') {
                ++FPos;
                continue;
            }
            if (Peek() == ']') {
                ++FPos;
                return true;
            }
            return false;
        }
    }

    bool ReadString(QString &text)
    {
        text.clear();
        // Callers enter with FPos on the opening quote, already checked by ReadValue or
        // ReadObject.
        ++FPos;  // opening quote
        while (!AtEnd()) {
            const char16_t c = Peek();
            ++FPos;
            if (c == '"')
                return true;
            // Raw control characters below U+0020 must be escaped, so they fail the string.
            if (c < 0x20)
                return false;
            if (c != '\\') {
                text.append(QChar(c));
                continue;
            }
            if (AtEnd())
                return false;
            const char16_t e = Peek();
            ++FPos;
            switch (e) {
            case '"': text.append(QLatin1Char('"')); break;
            case '\\': text.append(QLatin1Char('\\')); break;
            case '/': text.append(QLatin1Char('/')); break;
            case 'b': text.append(QChar(0x08)); break;
            case 'f': text.append(QChar(0x0C)); break;
            case 'n': text.append(QLatin1Char('\n')); break;
            case 'r': text.append(QLatin1Char('\r')); break;
            case 't': text.append(QLatin1Char('\t')); break;
            case 'u': {
                if (FPos + 4 > FText.size())
                    return false;
                int code = 0;
                for (int i = 0; i < 4; ++i) {
                    const int h = HexDigitValue(FText.at(FPos + i).unicode());
                    if (h < 0)
                        return false;
                    code = code * 16 + h;
                }
                FPos += 4;
                // Each escape yields one UTF-16 unit, so a pair written as two escapes ends up as
                // two adjacent units.
                text.append(QChar(char16_t(code)));
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    bool ReadDigits()
    {
        const qsizetype start = FPos;
        while (Peek() >= '0' && Peek() <= '9')
            ++FPos;
        return FPos > start;
    }

    bool ReadNumber(QString &text)
    {
        const qsizetype start = FPos;
        if (Peek() == '-')
            ++FPos;
        // A leading 0 ends the integer part: in "012" only "0" is read, and the "1" then fails the
        // enclosing value.
        if (Peek() == '0')
            ++FPos;
        else if (!ReadDigits())
            return false;
        // A fraction and an exponent each need at least one digit, so "1." and "1e" fail.
        if (Peek() == '.') {
            ++FPos;
            if (!ReadDigits())
                return false;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++FPos;
            if (Peek() == '+' || Peek() == '-')
                ++FPos;
            if (!ReadDigits())
                return false;
        }
        // Example: "-0.5e+3" is kept as that text, not as a converted value.
        text = FText.mid(start, FPos - start);
        return true;
    }

    const QString &FText;
    qsizetype FPos = 0;
};

// The text of a member: a string's contents or a scalar as written,
// trimmed; a missing member, an object or array, and "null" are empty.
QString memberText(const TJsonValue &object, const QString &name)
{
    const TJsonValue *member = object.Member(name);
    if (!member || member->Kind == TJsonValue::jkObject || member->Kind == TJsonValue::jkArray)
        return QString();
    // Trimming applies to every scalar, and the comparison ignores case, so a string "NULL" counts
    // as empty like the literal.
    const QString text = TrimControls(member->Text);
    return text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0 ? QString() : text;
}

// A decimal 32-bit integer with an optional sign; 0 for anything else.
int decimalOrZero(const QString &text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    // Empty text or a bare sign gives 0.
    if (i >= text.size())
        return 0;
    qint64 value = 0;
    // Only digits may follow the sign, so "1.0" and "1e3" give 0.
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
        // Checked after each digit, so the qint64 never overflows; "-2147483648" passes while
        // "2147483648" gives 0.
        if (value > (negative ? 2147483648LL : 2147483647LL))
            return 0;
    }
    return static_cast<int>(negative ? -value : value);
}

} // namespace

TUpgradeCheckResult ParseUpgradeAnswer(const QByteArray &body, int currentRelease, TUpgradeInfo &info)
{
    // Cleared first, so a failed answer leaves no stale fields in info.
    info = TUpgradeInfo();
    QString text = QString::fromUtf8(body);
    // A leading byte order mark would otherwise fail the reader's first value.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    TJsonValue root;
    if (!TJsonReader(text).ReadDocument(root) || root.Kind != TJsonValue::jkObject)
        return ugrFailed;
    const TJsonValue *version = root.Member(QStringLiteral("AvailableVersion"));
    const TJsonValue *zip = root.Member(QStringLiteral("ZipFile"));
    // Both must be objects; a string or array under either name fails the whole answer.
    if (!version || version->Kind != TJsonValue::jkObject || !zip || zip->Kind != TJsonValue::jkObject)
        return ugrFailed;

    TUpgradeInfo read;
    // VersionNumber may be written as a number or as a string of digits, since both keep the same
    // text.
    read.VersionNumber = decimalOrZero(memberText(*version, QStringLiteral("VersionNumber")));
    read.VersionString = memberText(*version, QStringLiteral("VersionString"));
    read.DownloadUrl = memberText(*zip, QStringLiteral("Url"));
    read.CheckSum = memberText(*zip, QStringLiteral("CheckSum"));
    read.Signature = memberText(*zip, QStringLiteral("Signature"));
    read.ReleaseNotes = memberText(*version, QStringLiteral("ReleaseNotes"));
    // Notes inside AvailableVersion win; the top-level member is only a fallback.
    if (read.ReleaseNotes.isEmpty())
        read.ReleaseNotes = memberText(root, QStringLiteral("ReleaseNotes"));

    // CheckSum and Signature may still be empty here; only these three fields are required.
    if (read.VersionNumber <= 0 || read.VersionString.isEmpty() || read.DownloadUrl.isEmpty())
        return ugrFailed;
    info = read;
    // An equal or lower release both count as no upgrade.
    return read.VersionNumber > currentRelease ? ugrUpgradeAvailable : ugrNoUpgrade;
}
