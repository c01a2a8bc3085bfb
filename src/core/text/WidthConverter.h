#pragma once

#include <QString>

#include <memory>

// Maps characters between their half-width and full-width forms with an ICU
// transliterator ("Fullwidth-Halfwidth" or "Halfwidth-Fullwidth"). Building
// a transliterator compiles its rules, so each is built once and reused.
class TWidthConverter {
public:
    // Throws ETextProcessError with ICU's error name when the transliterator
    // cannot be built.
    explicit TWidthConverter(const QString &transliteratorId);
    ~TWidthConverter();
    TWidthConverter(const TWidthConverter &) = delete;
    TWidthConverter &operator=(const TWidthConverter &) = delete;

    QString Convert(const QString &text) const;

    // The converters of the two text commands, built on first use.
    static const TWidthConverter &ToHalfWidth();
    static const TWidthConverter &ToFullWidth();

private:
    struct TIcuTransliterator;
    std::unique_ptr<TIcuTransliterator> FTransliterator;
};
