/*
 * Wraps one ICU transliterator per converter. The constructor builds it from an ID or throws
 * ETextProcessError, and Convert runs it over a copy of the text. ToHalfWidth and ToFullWidth each
 * keep one converter in a function-local slot, built on first use through SharedConverter.
 */
#include "WidthConverter.h"

#include "TextProcessError.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include <QMutex>
#include <QMutexLocker>

struct TWidthConverter::TIcuTransliterator {
    std::unique_ptr<icu::Transliterator> Instance;
};

namespace {

const TWidthConverter &SharedConverter(std::unique_ptr<TWidthConverter> &slot, const char *id)
{
    // One mutex serves both slots, so first builds of either converter run one at a time; if the
    // constructor throws, the slot stays empty and the next call tries again.
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    if (!slot)
        slot = std::make_unique<TWidthConverter>(QString::fromLatin1(id));
    return *slot;
}

} // namespace

TWidthConverter::TWidthConverter(const QString &transliteratorId)
    : FTransliterator(std::make_unique<TIcuTransliterator>())
{
    UErrorCode status = U_ZERO_ERROR;
    // QString and ICU both store UTF-16 code units, so the characters are handed over unit for
    // unit.
    const icu::UnicodeString id(reinterpret_cast<const UChar *>(transliteratorId.utf16()),
                                static_cast<int32_t>(transliteratorId.size()));
    FTransliterator->Instance.reset(icu::Transliterator::createInstance(id, UTRANS_FORWARD, status));
    if (U_FAILURE(status) || !FTransliterator->Instance)
        throw ETextProcessError(QString::fromLatin1(u_errorName(status)));
}

TWidthConverter::~TWidthConverter() = default;

QString TWidthConverter::Convert(const QString &text) const
{
    // ICU lengths are int32_t; a longer text would be cut short by the cast below.
    if (text.size() > INT32_MAX)
        throw ETextProcessError(QString::fromLatin1(u_errorName(U_BUFFER_OVERFLOW_ERROR)));
    icu::UnicodeString buffer(reinterpret_cast<const UChar *>(text.utf16()), static_cast<int32_t>(text.size()));
    // A bogus UnicodeString marks a failed allocation in ICU, checked before and after the
    // in-place transliteration.
    if (buffer.isBogus())
        throw ETextProcessError(QString::fromLatin1(u_errorName(U_MEMORY_ALLOCATION_ERROR)));
    FTransliterator->Instance->transliterate(buffer);
    if (buffer.isBogus())
        throw ETextProcessError(QString::fromLatin1(u_errorName(U_MEMORY_ALLOCATION_ERROR)));
    return QString(reinterpret_cast<const QChar *>(buffer.getBuffer()), buffer.length());
}

const TWidthConverter &TWidthConverter::ToHalfWidth()
{
    static std::unique_ptr<TWidthConverter> converter;
    return SharedConverter(converter, "Fullwidth-Halfwidth");
}

const TWidthConverter &TWidthConverter::ToFullWidth()
{
    static std::unique_ptr<TWidthConverter> converter;
    return SharedConverter(converter, "Halfwidth-Fullwidth");
}
