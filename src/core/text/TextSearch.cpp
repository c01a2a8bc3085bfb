#include "TextSearch.h"

#include <algorithm>

namespace {

bool IsAsciiWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

// Word boundaries are judged on the text as written: a few letters become
// ASCII only in upper case (dotless ı becomes I) and must not join words.
bool IsWholeWordAt(QStringView text, qsizetype pos, qsizetype length)
{
    if (pos > 0 && IsAsciiWordChar(text.at(pos - 1)))
        return false;
    const qsizetype after = pos + length;
    return after >= text.size() || !IsAsciiWordChar(text.at(after));
}

// The 0-based start of the first match in search order, or -1. Forwards
// the candidates are first … |hay| − |needle|; backwards first … 0.
qsizetype FindMatch(QStringView text, QStringView hay, QStringView needle, qsizetype first, bool down,
                    bool wholeWord)
{
    const qsizetype last = hay.size() - needle.size();
    if (first < 0 || first > hay.size() || last < 0)
        return -1;
    const auto accept = [&](qsizetype p) { return !wholeWord || IsWholeWordAt(text, p, needle.size()); };
    if (down) {
        for (qsizetype p = hay.indexOf(needle, first); p >= 0; p = hay.indexOf(needle, p + 1))
            if (accept(p))
                return p;
        return -1;
    }
    // A start beyond the text (a selection past its end) is searched from
    // the last place a match fits.
    for (qsizetype from = std::min(first, last); from >= 0;) {
        const qsizetype p = hay.lastIndexOf(needle, from);
        if (p < 0)
            return -1;
        if (accept(p))
            return p;
        from = p - 1;
    }
    return -1;
}

} // namespace

QString UpperCaseText(QStringView text)
{
    QString result = text.toString();
    UpperCaseInPlace(result);
    return result;
}

void UpperCaseInPlace(QString &text)
{
    const qsizetype n = text.size();
    QChar *p = text.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c < 0x80) {
            if (c >= u'a' && c <= u'z')
                p[i] = QChar(char16_t(c - 32));
            continue;
        }
        // Chinese, Japanese and Korean script blocks have no letter case:
        // most text of a Chinese page passes here without a table look-up.
        if ((c >= 0x2E00 && c < 0xA640) || (c >= 0xAC00 && c < 0xD800))
            continue;
        if (QChar::isHighSurrogate(c) && i + 1 < n && p[i + 1].isLowSurrogate()) {
            const char32_t upper = QChar::toUpper(QChar::surrogateToUcs4(c, p[i + 1].unicode()));
            if (QChar::requiresSurrogates(upper)) {
                p[i] = QChar(QChar::highSurrogate(upper));
                p[i + 1] = QChar(QChar::lowSurrogate(upper));
            }
            ++i;
            continue;
        }
        const char32_t upper = QChar::toUpper(char32_t(c));
        if (!QChar::requiresSurrogates(upper))
            p[i] = QChar(char16_t(upper));
    }
}

int SearchText(const QString &text, int selStart, int selLength, TStringSearchOptions options,
               const QString &pattern)
{
    if (text.isEmpty() || pattern.isEmpty())
        return 0;
    const bool down = options.testFlag(soDown);
    const qsizetype first = down ? qsizetype(selStart) + selLength : qsizetype(selStart) - pattern.size();
    if (first < 0 || first > text.size())
        return 0;
    const bool matchCase = options.testFlag(soMatchCase);
    const QString upperText = matchCase ? QString() : UpperCaseText(text);
    const QString upperPattern = matchCase ? QString() : UpperCaseText(pattern);
    const qsizetype p = FindMatch(text, matchCase ? QStringView(text) : QStringView(upperText),
                                  matchCase ? QStringView(pattern) : QStringView(upperPattern), first, down,
                                  options.testFlag(soWholeWord));
    return p < 0 ? 0 : int(p + 1);
}

QString ReplaceText(const QString &text, const QString &pattern, const QString &replacement,
                    TStringSearchOptions options)
{
    if (pattern.isEmpty() || text.isEmpty())
        return text;
    const bool matchCase = options.testFlag(soMatchCase);
    const bool wholeWord = options.testFlag(soWholeWord);
    // Upper-cased once for the whole run, not once per match.
    const QString upperText = matchCase ? QString() : UpperCaseText(text);
    const QString upperPattern = matchCase ? QString() : UpperCaseText(pattern);
    const QStringView hay = matchCase ? QStringView(text) : QStringView(upperText);
    const QStringView needle = matchCase ? QStringView(pattern) : QStringView(upperPattern);
    QString result;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype p = FindMatch(text, hay, needle, pos, true, wholeWord);
        if (p < 0)
            break;
        if (result.isNull())
            result.reserve(text.size());
        result.append(QStringView(text).mid(pos, p - pos));
        result.append(replacement);
        pos = p + pattern.size();
    }
    if (pos == 0)
        return text;
    result.append(QStringView(text).mid(pos));
    return result;
}

bool IsSearchTextActive(QStringView fieldText)
{
    return std::any_of(fieldText.begin(), fieldText.end(), [](QChar c) { return c.unicode() > 32; });
}

int MatchPos(QStringView upperText, QStringView upperPattern, int from)
{
    if (upperPattern.isEmpty())
        return 0;
    const qsizetype start = std::max(from, 1) - 1;
    if (start > upperText.size())
        return 0;
    const qsizetype p = upperText.indexOf(upperPattern, start);
    return p < 0 ? 0 : int(p + 1);
}

int LastMatchBefore(QStringView upperText, QStringView upperPattern, int limit)
{
    if (upperPattern.isEmpty() || limit <= 1 || upperPattern.size() > upperText.size())
        return 0;
    // Starts below limit are 0-based starts up to limit − 2.
    const qsizetype from = std::min<qsizetype>(qsizetype(limit) - 2, upperText.size() - upperPattern.size());
    const qsizetype p = upperText.lastIndexOf(upperPattern, from);
    return p < 0 ? 0 : int(p + 1);
}
