#pragma once

#include <QCollator>
#include <QList>
#include <QLocale>
#include <QStringView>

// Orders and compares lines the way the user's language does, ignoring
// letter case and nothing else (full-width letters, small kana and
// half-width katakana stay distinct from their usual forms). Each line's collation key is computed once, so sorting a
// whole page costs one pass through the collator plus byte comparisons.
class TLineCollator {
public:
    explicit TLineCollator(const QLocale &locale);

    // Ascending; lines that compare equal keep their order.
    QList<QStringView> Sorted(const QList<QStringView> &lines) const;
    // The first of every group of equal lines, in the given order.
    QList<QStringView> WithoutDuplicates(const QList<QStringView> &lines) const;

private:
    class TOrder;

    QCollator FCollator;
    // Collation keys agree with the collator only for real locales; the C
    // locale compares code units directly.
    bool FUseSortKeys = true;
};
