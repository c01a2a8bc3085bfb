#pragma once

#include <QList>
#include <QLocale>
#include <QStringView>

#include <cstdint>
#include <vector>

struct UCollator;

// Orders and compares lines the way the user's language does, ignoring
// letter case and nothing else (full-width letters, small kana and
// half-width katakana stay distinct from their usual forms). The lines are
// case-folded and collated at full strength, with the collation the system's
// QCollator uses for the locale. Each line's collation key is made once, all
// of them in one buffer, so sorting a whole page costs one pass through the
// collator plus byte comparisons, and removing duplicates one pass plus
// hashing.
class TLineCollator {
public:
    explicit TLineCollator(const QLocale &locale);
    ~TLineCollator();
    TLineCollator(const TLineCollator &) = delete;
    TLineCollator &operator=(const TLineCollator &) = delete;

    // Ascending; lines that compare equal keep their order.
    QList<QStringView> Sorted(const QList<QStringView> &lines) const;
    // The first of every group of equal lines, in the given order.
    QList<QStringView> WithoutDuplicates(const QList<QStringView> &lines) const;
    // Bytes that are equal for two non-empty lines exactly when the lines
    // are equal here (WithoutDuplicates' test), written into buffer: the
    // folded line's collation key, or without a collation the folded line's
    // UTF-16 code units. An empty line equals only an empty line.
    QByteArrayView Identity(QStringView line, std::vector<uint8_t> &buffer) const;

private:
    class TKeys;

    // Null for the C locale, or when no collation opens for the locale:
    // lines are then compared by their folded UTF-16 code units.
    UCollator *FCollator = nullptr;
};
