#include "LineCollator.h"

#include <QCollatorSortKey>
#include <QSet>

#include <algorithm>
#include <numeric>

// A stable ascending permutation of the lines, and equality between any two
// of them, by the same comparison.
class TLineCollator::TOrder {
public:
    TOrder(const TLineCollator &owner, const QList<QStringView> &lines) : FOwner(owner), FLines(lines)
    {
        // Letter case is folded away before collating, and the collator
        // itself tells every other difference apart: one set to ignore case
        // would also take full-width "ａ" for "a" or "ぁ" for "あ".
        if (FOwner.FUseSortKeys)
            FKeys.reserve(lines.size());
        else
            FFolded.reserve(lines.size());
        for (QStringView view : lines) {
            QString folded = view.toString().toCaseFolded();
            if (FOwner.FUseSortKeys)
                FKeys.push_back(owner.FCollator.sortKey(folded));
            else
                FFolded.push_back(std::move(folded));
        }
        FIndexes.resize(lines.size());
        std::iota(FIndexes.begin(), FIndexes.end(), 0);
        // Equal lines stay in their original order; the index breaks ties.
        std::sort(FIndexes.begin(), FIndexes.end(), [this](qsizetype a, qsizetype b) {
            const int order = Compare(a, b);
            return order < 0 || (order == 0 && a < b);
        });
    }

    const std::vector<qsizetype> &Indexes() const { return FIndexes; }

    int Compare(qsizetype a, qsizetype b) const
    {
        if (!FOwner.FUseSortKeys)
            return FOwner.FCollator.compare(FFolded[a], FFolded[b]);
        // The collator puts an empty text before every other text, even one
        // made only of characters it ignores; the keys alone would not.
        const bool emptyA = FLines[a].isEmpty();
        const bool emptyB = FLines[b].isEmpty();
        if (emptyA || emptyB)
            return int(!emptyA) - int(!emptyB);
        return FKeys[a].compare(FKeys[b]);
    }

private:
    const TLineCollator &FOwner;
    const QList<QStringView> &FLines;
    std::vector<QCollatorSortKey> FKeys;
    std::vector<QString> FFolded;  // only when the keys are not used
    std::vector<qsizetype> FIndexes;
};

TLineCollator::TLineCollator(const QLocale &locale) : FCollator(locale)
{
    // Case is ignored by folding the lines, not by the collator (see TOrder).
    FCollator.setCaseSensitivity(Qt::CaseSensitive);
    // Should the collator fail to open, Qt falls back to comparing code
    // units while every key comes out empty; the keys must not be used then.
    FUseSortKeys = locale.language() != QLocale::C
                   && FCollator.sortKey(QStringLiteral("a")).compare(FCollator.sortKey(QStringLiteral("b"))) != 0;
}

QList<QStringView> TLineCollator::Sorted(const QList<QStringView> &lines) const
{
    const TOrder order(*this, lines);
    QList<QStringView> sorted;
    sorted.reserve(lines.size());
    for (qsizetype i : order.Indexes())
        sorted.append(lines[i]);
    return sorted;
}

QList<QStringView> TLineCollator::WithoutDuplicates(const QList<QStringView> &lines) const
{
    // Identical lines are equal under any collation: drop them by hash first,
    // so only distinct lines need a collation key.
    QList<QStringView> distinct;
    {
        QSet<QStringView> seen;
        seen.reserve(lines.size());
        for (QStringView line : lines) {
            if (!seen.contains(line)) {
                seen.insert(line);
                distinct.append(line);
            }
        }
    }
    const TOrder order(*this, distinct);
    // In the sorted order every group of equal lines is one run that starts
    // with its earliest line.
    std::vector<bool> keep(distinct.size(), false);
    const std::vector<qsizetype> &indexes = order.Indexes();
    for (size_t i = 0; i < indexes.size(); ++i)
        keep[indexes[i]] = i == 0 || order.Compare(indexes[i - 1], indexes[i]) != 0;
    QList<QStringView> unique;
    for (qsizetype i = 0; i < distinct.size(); ++i) {
        if (keep[i])
            unique.append(distinct[i]);
    }
    return unique;
}
