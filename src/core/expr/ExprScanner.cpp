/*
 * Cuts expression text into tokens by dispatching on each token's first character in ScanToken.
 * Names, numbers and operators are read from a copy folded to ASCII, while string contents and
 * error text come from the source. The previous token decides whether a minus subtracts or begins
 * a number, and a "%" looks ahead to tell a remainder from a per cent sign. Though scanning is
 * const, it records in the mutable FErrorReach and FLookaheadReach how far each decision depended
 * on the text. SetSourceText or SetSourceRange must run before GetNextToken, and
 * TryExtendThousandsLiteral then acts on the current token.
 */
#include "ExprScanner.h"

#include "ExprException.h"

#include <algorithm>

#include <QCoreApplication>

namespace {

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool IsAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}
bool IsNameChar(QChar c) { return IsAsciiLetter(c) || IsDigit(c) || c == QLatin1Char('_'); }
bool IsExponentMark(QChar c) { return c == QLatin1Char('E') || c == QLatin1Char('e'); }

} // namespace

// Values below 0xD7 return at once, so ASCII passes unchanged. Full-width forms lie 0xFEE0 above
// ASCII: 0xFF0B minus 0xFEE0 is 0x2B, "+", and 0xFF10 to 0xFF19 become "0" to "9".
QChar FoldExprChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0xD7)
        return c;
    switch (u) {
    case 0xD7: return QLatin1Char('*');   // ×
    case 0xF7: return QLatin1Char('/');   // ÷
    case 0x3000: return QLatin1Char(' '); // ideographic space
    case 0xFF05: case 0xFF08: case 0xFF09: case 0xFF0A: case 0xFF0B: case 0xFF0C: case 0xFF0D: case 0xFF0E:
    case 0xFF0F: case 0xFF1C: case 0xFF1D: case 0xFF1E:
        return QChar(char16_t(u - 0xFEE0));  // the full-width block mirrors ASCII
    default:
        if (u >= 0xFF10 && u <= 0xFF19)
            return QChar(char16_t(u - 0xFEE0));
        return c;
    }
}

// Finds the first character that folds and returns the text itself if there is none. Otherwise it
// copies the text once and folds from that index on, since earlier characters are already known to
// stay the same.
QString FoldExprText(const QString &text)
{
    const int n = int(text.size());
    int i = 0;
    while (i < n && FoldExprChar(text[i]) == text[i])
        ++i;
    if (i == n)
        return text;
    QString folded = text;
    QChar *data = folded.data();
    for (; i < n; ++i)
        data[i] = FoldExprChar(data[i]);
    return folded;
}

// Counts digits before and after the exponent mark. For example "1e" fails with no exponent
// digits, "e5" fails with no mantissa, ".5" passes, "1.2.3" fails at the second point and "1e+"
// fails. A sign may stand only first or directly after E.
bool IsNumberText(const QString &text)
{
    int mantissa = 0, exponent = 0;
    bool seenDot = false, seenE = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (IsDigit(c)) {
            (seenE ? exponent : mantissa)++;
        } else if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
            if (i != 0 && !IsExponentMark(text[i - 1]))
                return false;
        } else if (c == QLatin1Char('.')) {
            if (seenDot || seenE)
                return false;
            seenDot = true;
        } else if (IsExponentMark(c)) {
            if (seenE || mantissa == 0)
                return false;
            seenE = true;
        }
    }
    return mantissa > 0 && (!seenE || exponent > 0);
}

// An optional leading minus followed by at least one digit; "" and "-" both give false.
bool IsPlainIntegerText(const QString &text)
{
    int i = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (i >= text.size())
        return false;
    for (; i < text.size(); ++i)
        if (!IsDigit(text[i]))
            return false;
    return true;
}

// Consumes greedily and leaves validation to IsNumberText. In "1e-5+2" it takes "1e-5" and stops
// at "+", which follows no exponent mark.
int ScanNumberChars(const QString &text, int position, int end)
{
    while (position < end) {
        const QChar c = text[position];
        if (IsDigit(c) || c == QLatin1Char('.') || IsExponentMark(c)) {
            ++position;
        } else if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && position > 0
                   && IsExponentMark(text[position - 1])) {
            ++position;
        } else {
            break;
        }
    }
    return position;
}

// True for exactly three digits not followed by a fourth, so ",234" in "1,234" passes while
// ",2345" and ",23" fail.
bool IsThreeDigitGroup(const QString &text, int position, int end)
{
    if (position + 3 > end)
        return false;
    for (int i = position; i < position + 3; ++i)
        if (!IsDigit(text[i]))
            return false;
    return position + 3 >= end || !IsDigit(text[position + 3]);
}

void TExprScanner::SetSourceText(const QString &text)
{
    // The text is cut at the first NUL, but FShownEnd is then set to the full length, so an error
    // at the end shows everything.
    const int nul = int(text.indexOf(QChar(0)));
    SetSourceRange(text, 0, nul < 0 ? int(text.size()) : nul);
    FShownEnd = int(text.size());
}

void TExprScanner::SetSourceRange(const QString &text, int begin, int end)
{
    // The extraction scans parts of one line many times over: the line is
    // folded once.
    if (text.constData() != FSourceText.constData() || text.size() != FSourceText.size())
        FText = FoldExprText(text);
    FSourceText = text;
    FBegin = begin;
    FEnd = end;
    FShownEnd = end;
    FSourcePtr = begin;
    FTokenPtr = begin;
    FPrevTokenEnd = begin;
    FLookaheadReach = -1;
    FToken = etUnknown;
    FPrevToken = etUnknown;
    FTokenString.clear();
}

QChar TExprScanner::At(int position) const
{
    // Past FEnd this returns NUL, which ScanToken reads as etEnd, so a range end and a NUL both
    // end the text.
    return position < FEnd ? FText[position] : QChar(0);
}

int TExprScanner::SkipBlanks(int position) const
{
    // Control characters 1 to 32 count as blanks. NUL is excluded so that it still ends the text.
    while (position < FEnd && FText[position].unicode() >= 1 && FText[position].unicode() <= 32)
        ++position;
    return position;
}

void TExprScanner::GetNextToken()
{
    // FPrevToken is saved before scanning because ScanToken's minus rule needs the token just
    // before this one.
    FPrevTokenEnd = FSourcePtr;
    FPrevToken = FToken;
    FTokenString.clear();
    FTokenPtr = SkipBlanks(FSourcePtr);
    FSourcePtr = ScanToken(FTokenPtr, FToken, FTokenString);
}

void TExprScanner::PeekNextToken(TExprToken &token, QString &tokenString)
{
    // Leaves the position and the current token unchanged, but it can still raise errors and move
    // the reach fields.
    tokenString.clear();
    ScanToken(SkipBlanks(FSourcePtr), token, tokenString);
}

bool TExprScanner::TokenSymbolIs(const QString &s) const
{
    return FToken == etSymbol && FTokenString.compare(s, Qt::CaseInsensitive) == 0
        && FTokenString.size() == s.size();
}

QString TExprScanner::GetTokenDisplayStr() const
{
    // At the end, the token span is empty, so the whole scanned range up to FShownEnd is shown
    // instead.
    QString text = FSourceText.mid(FTokenPtr, FSourcePtr - FTokenPtr);
    if (text.isEmpty())
        text = FSourceText.mid(FBegin, FShownEnd - FBegin);
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

int TExprScanner::ScanToken(int position, TExprToken &token, QString &tokenText) const
{
    const QChar c = At(position);
    const char16_t u = c.unicode();
    switch (u) {
    case 0:
        token = etEnd;
        return position;
    case '\'':
    case '"':
        token = etString;
        return ScanString(position, tokenText);
    case '%':
        // In "10 % 3" this gives etMod, while in "10% + 1" it gives etPercent. "50% -x" is also a
        // per cent sign, because the minus is not followed by a digit or a point.
        token = OperandFollows(position + 1) ? etMod : etPercent;
        return position + 1;
    case '^': token = etPow; return position + 1;
    case '(': token = etLParen; return position + 1;
    case ')': token = etRParen; return position + 1;
    case '*': token = etMul; return position + 1;
    case '+': token = etAdd; return position + 1;
    case ',': token = etComma; return position + 1;
    case '/': token = etDiv; return position + 1;
    case '=': token = etEQ; return position + 1;
    case '<':
        if (At(position + 1) == QLatin1Char('=')) {
            token = etLE;
            return position + 2;
        }
        if (At(position + 1) == QLatin1Char('>')) {
            token = etNE;
            return position + 2;
        }
        token = etLT;
        return position + 1;
    case '>':
        if (At(position + 1) == QLatin1Char('=')) {
            token = etGE;
            return position + 2;
        }
        token = etGT;
        return position + 1;
    case '-':
        // After an operand a minus is subtraction; anywhere else it can only
        // begin a negative number.
        if (FPrevToken == etString || FPrevToken == etNumber || FPrevToken == etSymbol
            || FPrevToken == etRParen || FPrevToken == etPercent) {
            token = etSub;
            return position + 1;
        }
        // The literal keeps its leading minus, since ScanNumber starts reading one character after
        // it.
        token = etNumber;
        return ScanNumber(position, tokenText);
    default:
        break;
    }
    if (IsDigit(c)) {
        token = etNumber;
        return ScanNumber(position, tokenText);
    }
    if (IsAsciiLetter(c) || c == QLatin1Char('_')) {
        // Names begin with an ASCII letter or underscore and continue over letters, digits and
        // underscores of the folded text.
        int end = position + 1;
        while (end < FEnd && IsNameChar(FText[end]))
            ++end;
        token = etSymbol;
        tokenText = FText.mid(position, end - position);
        return end;
    }
    FErrorReach = position;
    QString shown(FSourceText[position]);
    // A high surrogate is shown with its low partner, so a character outside the BMP appears whole
    // in the message.
    if (c.isHighSurrogate() && position + 1 < FEnd && FSourceText[position + 1].isLowSurrogate())
        shown += FSourceText[position + 1];
    RaiseExprError(ecBadCharacter, QCoreApplication::translate("Expression", "表达式中出现不正确的字符 '%1'。").arg(shown));
}

int TExprScanner::ScanString(int position, QString &tokenText) const
{
    // Reads the source, not the folded text, so full-width characters inside a string stay as
    // typed. A doubled quote yields one quote, as in 'it''s', which becomes it's.
    const QChar quote = FSourceText[position];
    int i = position + 1;
    tokenText.clear();
    // Cut just before the second quote of a doubled pair, the string still
    // ends at the first; from the second quote on it cannot end.
    FErrorReach = position;
    const QStringView source = QStringView(FSourceText).first(FEnd);
    for (;;) {
        if (i >= FEnd)
            RaiseExprError(ecUnterminatedString, QCoreApplication::translate("Expression", "字符串缺少终结符。"));
        const int next = int(source.indexOf(quote, i));
        const int stop = next < 0 ? FEnd : next;
        tokenText += source.mid(i, stop - i);
        if (stop >= FEnd)
            RaiseExprError(ecUnterminatedString, QCoreApplication::translate("Expression", "字符串缺少终结符。"));
        if (stop + 1 < FEnd && FSourceText[stop + 1] == quote) {
            FErrorReach = stop + 1;
            tokenText += quote;
            i = stop + 2;
            continue;
        }
        return stop + 1;
    }
}

int TExprScanner::ScanNumber(int position, QString &tokenText) const
{
    // Scanning begins after the first character so that a leading minus or digit is always taken.
    // The error reach is the last character read, since "1.2.3" cut to "1.2" would still scan.
    const int end = ScanNumberChars(FText, position + 1, FEnd);
    tokenText = FText.mid(position, end - position);
    FErrorReach = end - 1;
    if (!IsNumberText(tokenText))
        RaiseExprError(ecBadNumber, QCoreApplication::translate("Expression", "数字格式不正确：\"%1\"。").arg(FSourceText.mid(position, end - position)));
    return end;
}

bool TExprScanner::OperandFollows(int position) const
{
    // As the scanner reads the next token after an operator: a minus sign
    // directly before a digit or a point begins a number; AND and OR are
    // operators, every other name may begin an operand.
    const int p = SkipBlanks(position);
    const QChar c = At(p);
    if (IsDigit(c) || c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('(')) {
        // Records how far the decision looked, because a text cut before p could turn the
        // remainder into a per cent sign.
        FLookaheadReach = std::max(FLookaheadReach, p);
        return true;
    }
    if (c == QLatin1Char('-')) {
        const QChar d = At(p + 1);
        if (!IsDigit(d) && d != QLatin1Char('.'))
            return false;
        FLookaheadReach = std::max(FLookaheadReach, p + 1);
        return true;
    }
    if (IsAsciiLetter(c) || c == QLatin1Char('_')) {
        int end = p + 1;
        while (end < FEnd && IsNameChar(FText[end]))
            ++end;
        // A text cut inside the name may read another one.
        FLookaheadReach = std::max(FLookaheadReach, end - 1);
        const QStringView name = QStringView(FText).mid(p, end - p);
        return name.compare(QLatin1String("AND"), Qt::CaseInsensitive) != 0
            && name.compare(QLatin1String("OR"), Qt::CaseInsensitive) != 0;
    }
    return false;
}

bool TExprScanner::TryExtendThousandsLiteral(QString &literal)
{
    literal.clear();
    // The comma must directly follow a plain integer token, so "19 ,360" is not extended.
    if (!IsPlainIntegerText(FTokenString) || At(FSourcePtr) != QLatin1Char(','))
        return false;
    int p = FSourcePtr;
    while (At(p) == QLatin1Char(',')) {
        // A single bad group rejects the whole extension, so in "1,234,56" the token stays "1" and
        // the comma is scanned as etComma.
        if (!IsThreeDigitGroup(FText, p + 1, FEnd)) {
            // The literal stays short because of what follows the comma; a
            // text cut within the group would extend it.
            FLookaheadReach = std::max(FLookaheadReach, std::min(p + 4, FEnd - 1));
            return false;
        }
        p += 4;
    }
    // Groups may be followed by a fraction or exponent, so "1,234.5e2" gives "1234.5e2".
    p = ScanNumberChars(FText, p, FEnd);
    const QString withCommas = FSourceText.mid(FTokenPtr, p - FTokenPtr);
    QString plain = FText.mid(FTokenPtr, p - FTokenPtr);
    plain.remove(QLatin1Char(','));
    FErrorReach = p - 1;
    if (!IsNumberText(plain))
        RaiseExprError(ecBadNumber, QCoreApplication::translate("Expression", "数字格式不正确：\"%1\"。").arg(withCommas));
    // Only FSourcePtr moves, and FToken and FTokenString keep the short token; the caller must
    // take the extended value from literal.
    FSourcePtr = p;
    literal = plain;
    return true;
}
