#include "CaselessPattern.h"

#include "TextSearch.h"

#include <algorithm>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Upper case of every code unit that is not half of a surrogate pair, as
// UpperCaseInPlace maps it: a character whose upper case lies outside the
// Basic Multilingual Plane stays as it is.
const std::vector<char16_t> &UnitUpperTable()
{
    static const std::vector<char16_t> table = [] {
        std::vector<char16_t> t(0x10000);
        for (char32_t c = 0; c < 0x10000; ++c) {
            char32_t upper = c;
            if (c < 0x80)
                upper = c >= u'a' && c <= u'z' ? c - 32 : c;
            else if (!QChar::isSurrogate(c) && !((c >= 0x2E00 && c < 0xA640) || (c >= 0xAC00 && c < 0xD800)))
                upper = QChar::toUpper(c);
            t[c] = QChar::requiresSurrogates(upper) ? char16_t(c) : char16_t(upper);
        }
        return t;
    }();
    return table;
}

// The unit at i of UpperCaseText(text): a surrogate pair is mapped as one
// character, and stays as it is when its upper case is not a pair too.
char16_t SurrogateUpperAt(QStringView text, qsizetype i)
{
    const char16_t c = text.at(i).unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        const char32_t upper = QChar::toUpper(QChar::surrogateToUcs4(c, text.at(i + 1).unicode()));
        return QChar::requiresSurrogates(upper) ? QChar::highSurrogate(upper) : c;
    }
    if (QChar::isLowSurrogate(c) && i > 0 && text.at(i - 1).isHighSurrogate()) {
        const char32_t upper = QChar::toUpper(QChar::surrogateToUcs4(text.at(i - 1).unicode(), c));
        return QChar::requiresSurrogates(upper) ? QChar::lowSurrogate(upper) : c;
    }
    return c;
}

inline char16_t UpperAt(const char16_t *table, QStringView text, qsizetype i)
{
    const char16_t c = text.at(i).unicode();
    if (c < 0x80)
        return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
    if (!QChar::isSurrogate(c))
        return table[c];
    return SurrogateUpperAt(text, i);
}

// How often a unit is likely to appear in a page, lower is rarer: blanks
// and line breaks most, then the common English letters.
int Commonness(char16_t u)
{
    // A–Z by their frequency in English text, in tenths of a percent.
    static const int letters[26] = {82, 15, 28, 43, 127, 22, 20, 61, 70, 2,  8,  40, 24,
                                    67, 75, 19, 1,  60, 63, 91, 28, 10, 24, 2, 20, 1};
    if (u == u' ' || u == u'\t' || u == u'\r' || u == u'\n')
        return 200;
    if (u >= u'A' && u <= u'Z')
        return letters[u - u'A'];
    if (u >= u'0' && u <= u'9')
        return 50;
    return 30;
}

#if defined(__SSE2__)
// Compares eight code units at a time with up to four units; a unit given
// fewer than four times stands in for the missing ones.
class TUnitMatcher {
public:
    TUnitMatcher(const std::array<char16_t, 4> &units, int count)
    {
        for (int k = 0; k < 4; ++k)
            FUnits[k] = _mm_set1_epi16(short(units[k < count ? k : 0]));
    }
    // Two bits per unit at s..s+7 that is one of the units.
    int Mask(const char16_t *s) const
    {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
        const __m128i m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(x, FUnits[0]), _mm_cmpeq_epi16(x, FUnits[1])),
                                       _mm_or_si128(_mm_cmpeq_epi16(x, FUnits[2]), _mm_cmpeq_epi16(x, FUnits[3])));
        return _mm_movemask_epi8(m);
    }

private:
    __m128i FUnits[4];
};
#endif

// The first unit in [from, end) that is one of units (1 to 4 of them), or -1.
qsizetype FindAnyOf(const char16_t *s, qsizetype from, qsizetype end, const std::array<char16_t, 4> &units,
                    int count)
{
    qsizetype i = from;
#if defined(__SSE2__)
    const TUnitMatcher matcher(units, count);
    for (; i + 8 <= end; i += 8) {
        const int mask = matcher.Mask(s + i);
        if (mask)
            return i + __builtin_ctz(unsigned(mask)) / 2;
    }
#endif
    for (; i < end; ++i)
        for (int k = 0; k < count; ++k)
            if (s[i] == units[k])
                return i;
    return -1;
}

// The last unit in [first, end) that is one of units, or -1.
qsizetype FindLastAnyOf(const char16_t *s, qsizetype first, qsizetype end, const std::array<char16_t, 4> &units,
                        int count)
{
    qsizetype i = end;
#if defined(__SSE2__)
    const TUnitMatcher matcher(units, count);
    for (; i - 8 >= first; i -= 8) {
        const int mask = matcher.Mask(s + i - 8);
        if (mask)
            return i - 8 + (31 - __builtin_clz(unsigned(mask))) / 2;
    }
#endif
    while (i > first) {
        --i;
        for (int k = 0; k < count; ++k)
            if (s[i] == units[k])
                return i;
    }
    return -1;
}

} // namespace

TCaselessPattern::TCaselessPattern(QStringView pattern)
    : FUpper(UpperCaseText(pattern))
{
    const char16_t *table = UnitUpperTable().data();
    // The rarest unit that is not half of a surrogate pair; a pattern made
    // of pairs only is scanned unit by unit.
    int best = -1;
    for (qsizetype i = 0; i < FUpper.size(); ++i) {
        const char16_t u = FUpper.at(i).unicode();
        if (QChar::isSurrogate(u))
            continue;
        const int commonness = Commonness(u);
        if (best < 0 || commonness < best) {
            best = commonness;
            FAnchor = i;
        }
    }
    if (best < 0)
        return;
    const char16_t anchor = FUpper.at(FAnchor).unicode();
    int count = 0;
    for (char32_t c = 0; c < 0x10000 && count <= int(FAnchorUnits.size()); ++c) {
        if (!QChar::isSurrogate(c) && table[c] == anchor) {
            if (count < int(FAnchorUnits.size()))
                FAnchorUnits[count] = char16_t(c);
            ++count;
        }
    }
    FAnchorUnitCount = count <= int(FAnchorUnits.size()) ? count : 0;
}

bool TCaselessPattern::MatchesAt(QStringView text, qsizetype start) const
{
    const char16_t *table = UnitUpperTable().data();
    const QChar *upper = FUpper.constData();
    for (qsizetype j = 0; j < FUpper.size(); ++j)
        if (UpperAt(table, text, start + j) != upper[j].unicode())
            return false;
    return true;
}

qsizetype TCaselessPattern::IndexIn(QStringView text, qsizetype from) const
{
    const qsizetype m = FUpper.size();
    const qsizetype n = text.size();
    if (m == 0 || from < 0 || from > n - m)
        return -1;
    // The anchor of a match starting at p lies at p + FAnchor.
    const qsizetype end = n - m + FAnchor + 1;
    const char16_t *s = reinterpret_cast<const char16_t *>(text.data());
    if (FAnchorUnitCount > 0) {
        for (qsizetype q = from + FAnchor; q < end; ++q) {
            q = FindAnyOf(s, q, end, FAnchorUnits, FAnchorUnitCount);
            if (q < 0)
                return -1;
            if (MatchesAt(text, q - FAnchor))
                return q - FAnchor;
        }
        return -1;
    }
    const char16_t *table = UnitUpperTable().data();
    const char16_t anchor = FUpper.at(FAnchor).unicode();
    for (qsizetype q = from + FAnchor; q < end; ++q)
        if (UpperAt(table, text, q) == anchor && MatchesAt(text, q - FAnchor))
            return q - FAnchor;
    return -1;
}

qsizetype TCaselessPattern::LastIndexIn(QStringView text, qsizetype last) const
{
    const qsizetype m = FUpper.size();
    const qsizetype n = text.size();
    last = std::min(last, n - m);
    if (m == 0 || last < 0)
        return -1;
    const char16_t *s = reinterpret_cast<const char16_t *>(text.data());
    // Anchors of candidate starts 0 … last.
    qsizetype end = last + FAnchor + 1;
    if (FAnchorUnitCount > 0) {
        while (end > FAnchor) {
            const qsizetype q = FindLastAnyOf(s, FAnchor, end, FAnchorUnits, FAnchorUnitCount);
            if (q < 0)
                return -1;
            if (MatchesAt(text, q - FAnchor))
                return q - FAnchor;
            end = q;
        }
        return -1;
    }
    const char16_t *table = UnitUpperTable().data();
    const char16_t anchor = FUpper.at(FAnchor).unicode();
    for (qsizetype q = end - 1; q >= FAnchor; --q)
        if (UpperAt(table, text, q) == anchor && MatchesAt(text, q - FAnchor))
            return q - FAnchor;
    return -1;
}

int TCaselessPattern::MatchPos(QStringView text, int from) const
{
    const qsizetype p = IndexIn(text, std::max(from, 1) - 1);
    return p < 0 ? 0 : int(p + 1);
}

int TCaselessPattern::LastMatchBefore(QStringView text, int limit) const
{
    if (limit <= 1)
        return 0;
    const qsizetype p = LastIndexIn(text, qsizetype(limit) - 2);
    return p < 0 ? 0 : int(p + 1);
}
