#include "LineCollator.h"

#include <QByteArrayView>
#include <QString>

#include <unicode/ucol.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string_view>
#include <unordered_set>
#include <vector>

// The folded lines and, with a collation, their sort keys: byte strings that
// compare (as C strings) the way the collation compares the lines.
class TLineCollator::TKeys {
public:
    TKeys(const UCollator *collator, const QList<QStringView> &lines) : FLines(lines)
    {
        const qsizetype count = lines.size();
        FFolded.reserve(count);
        qsizetype chars = 0;
        for (QStringView line : lines)
            chars += line.size();
        // Letter case is folded away before collating, and the collation
        // itself tells every other difference apart: one set to ignore case
        // would also take full-width "ａ" for "a" or "ぁ" for "あ".
        // Folding works character by character, so the lines are folded in
        // one piece; should a character fold into more than one, line by
        // line.
        FFoldedText.reserve(chars);
        std::vector<qsizetype> starts;
        starts.reserve(size_t(count) + 1);
        for (QStringView line : lines) {
            starts.push_back(FFoldedText.size());
            FFoldedText.append(line);
        }
        starts.push_back(FFoldedText.size());
        FFoldedText = std::move(FFoldedText).toCaseFolded();
        if (FFoldedText.size() != chars) {
            FFoldedText.clear();
            for (qsizetype i = 0; i < count; ++i) {
                starts[size_t(i)] = FFoldedText.size();
                FFoldedText.append(lines[i].toString().toCaseFolded());
            }
            starts[size_t(count)] = FFoldedText.size();
        }
        for (qsizetype i = 0; i < count; ++i)
            FFolded.push_back(QStringView(FFoldedText).mid(starts[size_t(i)], starts[size_t(i) + 1] - starts[size_t(i)]));
        if (!collator)
            return;
        FKeyStart.reserve(size_t(count) + 1);
        FPrefix.reserve(size_t(count));
        // Keys run to about twice the length of their text.
        FKeyBytes.resize(size_t(chars) * 2 + 64);
        size_t used = 0;
        for (QStringView folded : FFolded) {
            int32_t size = 0;
            for (;;) {
                const size_t room = FKeyBytes.size() - used;
                size = ucol_getSortKey(collator, reinterpret_cast<const UChar *>(folded.utf16()),
                                       int32_t(folded.size()), FKeyBytes.data() + used,
                                       int32_t(std::min<size_t>(room, INT32_MAX)));
                if (size_t(size) <= room)
                    break;
                FKeyBytes.resize(std::max(FKeyBytes.size() * 2, used + size_t(size) + 64));
            }
            FKeyStart.push_back(used);
            // The first eight bytes, big-endian, settle most comparisons; a
            // key ends with its first zero byte, so zeros after it keep the
            // order.
            quint64 prefix = 0;
            for (int b = 0; b < 8; ++b)
                prefix = (prefix << 8) | (b < size ? FKeyBytes[used + size_t(b)] : 0);
            FPrefix.push_back(prefix);
            used += size_t(size);
        }
        FKeyStart.push_back(used);
    }

    bool HasKeys() const { return !FKeyStart.empty(); }
    QStringView Folded(qsizetype i) const { return FFolded[size_t(i)]; }
    // The key without its closing zero.
    QByteArrayView Key(qsizetype i) const
    {
        const size_t start = FKeyStart[size_t(i)];
        return QByteArrayView(FKeyBytes.data() + start, qsizetype(FKeyStart[size_t(i) + 1] - start - 1));
    }

    int Compare(qsizetype a, qsizetype b) const
    {
        if (!HasKeys()) {
            const int c = FFolded[size_t(a)].compare(FFolded[size_t(b)], Qt::CaseSensitive);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        // An empty text comes before every other text, even one made only of
        // characters the collation ignores; the keys alone would not say so.
        const bool emptyA = FLines[a].isEmpty();
        const bool emptyB = FLines[b].isEmpty();
        if (emptyA || emptyB)
            return int(!emptyA) - int(!emptyB);
        const quint64 pa = FPrefix[size_t(a)], pb = FPrefix[size_t(b)];
        if (pa != pb)
            return pa < pb ? -1 : 1;
        if ((pa & 0xff) == 0)
            return 0;  // both keys ended within the prefix
        const int c = std::strcmp(reinterpret_cast<const char *>(FKeyBytes.data() + FKeyStart[size_t(a)] + 8),
                                  reinterpret_cast<const char *>(FKeyBytes.data() + FKeyStart[size_t(b)] + 8));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }

private:
    const QList<QStringView> &FLines;
    QString FFoldedText;
    std::vector<QStringView> FFolded;
    std::vector<uint8_t> FKeyBytes;
    std::vector<size_t> FKeyStart;
    std::vector<quint64> FPrefix;
};

TLineCollator::TLineCollator(const QLocale &locale)
{
    if (locale.language() == QLocale::C)
        return;
    // The collation QCollator opens for the locale, with its settings for a
    // case-sensitive comparison: normalisation on, default strength, digits
    // as text, punctuation significant.
    const QByteArray name = locale.bcp47Name().replace(QLatin1Char('-'), QLatin1Char('_')).toLatin1();
    UErrorCode status = U_ZERO_ERROR;
    FCollator = ucol_open(name.constData(), &status);
    if (U_FAILURE(status)) {
        if (FCollator)
            ucol_close(FCollator);
        FCollator = nullptr;
        return;
    }
    const auto set = [this](UColAttribute attribute, UColAttributeValue value) {
        UErrorCode s = U_ZERO_ERROR;
        ucol_setAttribute(FCollator, attribute, value, &s);
    };
    set(UCOL_NORMALIZATION_MODE, UCOL_ON);
    set(UCOL_STRENGTH, UCOL_DEFAULT_STRENGTH);
    set(UCOL_NUMERIC_COLLATION, UCOL_OFF);
    set(UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE);
}

TLineCollator::~TLineCollator()
{
    if (FCollator)
        ucol_close(FCollator);
}

QList<QStringView> TLineCollator::Sorted(const QList<QStringView> &lines) const
{
    const TKeys keys(FCollator, lines);
    std::vector<qsizetype> order(size_t(lines.size()));
    std::iota(order.begin(), order.end(), 0);
    // Equal lines stay in their original order.
    std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) { return keys.Compare(a, b) < 0; });
    QList<QStringView> sorted;
    sorted.reserve(lines.size());
    for (qsizetype i : order)
        sorted.append(lines[i]);
    return sorted;
}

QByteArrayView TLineCollator::Identity(QStringView line, std::vector<uint8_t> &buffer) const
{
    const QString folded = line.toString().toCaseFolded();
    if (!FCollator) {
        const size_t size = size_t(folded.size()) * sizeof(char16_t);
        buffer.resize(size);
        std::memcpy(buffer.data(), folded.utf16(), size);
        return QByteArrayView(buffer.data(), qsizetype(size));
    }
    if (buffer.size() < size_t(folded.size()) * 2 + 64)
        buffer.resize(size_t(folded.size()) * 2 + 64);
    for (;;) {
        const int32_t size = ucol_getSortKey(FCollator, reinterpret_cast<const UChar *>(folded.utf16()),
                                             int32_t(folded.size()), buffer.data(),
                                             int32_t(std::min<size_t>(buffer.size(), INT32_MAX)));
        if (size_t(size) <= buffer.size())
            return QByteArrayView(buffer.data(), qsizetype(size) - 1);  // without its closing zero
        buffer.resize(size_t(size));
    }
}

QList<QStringView> TLineCollator::WithoutDuplicates(const QList<QStringView> &lines) const
{
    // Lines compare equal exactly when their keys (or, without a collation,
    // their folded texts) are equal; an empty line equals only an empty line.
    const TKeys keys(FCollator, lines);
    QList<QStringView> unique;
    bool emptySeen = false;
    std::unordered_set<std::string_view> seenKeys;
    std::unordered_set<std::u16string_view> seenFolded;
    if (keys.HasKeys())
        seenKeys.reserve(size_t(lines.size()));
    else
        seenFolded.reserve(size_t(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        bool first;
        if (lines[i].isEmpty()) {
            first = !emptySeen;
            emptySeen = true;
        } else if (keys.HasKeys()) {
            const QByteArrayView key = keys.Key(i);
            first = seenKeys.emplace(key.data(), size_t(key.size())).second;
        } else {
            const QStringView folded = keys.Folded(i);
            first = seenFolded.emplace(folded.utf16(), size_t(folded.size())).second;
        }
        if (first)
            unique.append(lines[i]);
    }
    return unique;
}
