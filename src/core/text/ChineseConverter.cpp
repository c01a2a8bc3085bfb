#include "ChineseConverter.h"

#include "TextProcessError.h"

#include <opencc/opencc.h>

#include <QMutex>
#include <QMutexLocker>

#include <memory>

namespace {

// OpenCC keeps its last error in one global; reading it right after the
// failed call is as good as it gets.
QString LastOpenCCError()
{
    const char *message = opencc_error();
    if (message == nullptr || *message == '\0')
        return QStringLiteral("OpenCC error");
    return QString::fromUtf8(message);
}

// OpenCC works on NUL-terminated UTF-8 and cannot carry a NUL or a lone
// surrogate through; such characters are copied around it unchanged.
bool PassesThroughOpenCC(QStringView text, qsizetype &i)
{
    const QChar c = text[i];
    if (c.unicode() == 0)
        return false;
    if (c.isHighSurrogate()) {
        if (i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            return true;
        }
        return false;
    }
    return !c.isLowSurrogate();
}

const TChineseConverter &SharedConverter(std::unique_ptr<TChineseConverter> &slot, const char *config)
{
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    if (!slot)
        slot = std::make_unique<TChineseConverter>(QString::fromLatin1(config));
    return *slot;
}

} // namespace

TChineseConverter::TChineseConverter(const QString &configName)
{
    const QByteArray name = configName.toUtf8();
    opencc_t handle = opencc_open(name.constData());
    if (handle == reinterpret_cast<opencc_t>(-1))
        throw ETextProcessError(LastOpenCCError());
    FHandle = handle;
}

TChineseConverter::~TChineseConverter()
{
    opencc_close(FHandle);
}

QString TChineseConverter::Convert(const QString &text) const
{
    QString out;
    out.reserve(text.size());
    const QStringView view(text);
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < view.size(); ++i) {
        const qsizetype at = i;
        if (PassesThroughOpenCC(view, i))
            continue;
        ConvertRun(view.mid(runStart, at - runStart), out);
        out.append(view[at]);
        runStart = at + 1;
    }
    ConvertRun(view.mid(runStart), out);
    return out;
}

void TChineseConverter::ConvertRun(QStringView run, QString &out) const
{
    if (run.isEmpty())
        return;
    const QByteArray utf8 = run.toUtf8();
    char *converted = opencc_convert_utf8(FHandle, utf8.constData(), static_cast<size_t>(utf8.size()));
    if (converted == nullptr)
        throw ETextProcessError(LastOpenCCError());
    out.append(QString::fromUtf8(converted));
    opencc_convert_utf8_free(converted);
}

const TChineseConverter &TChineseConverter::ToSimplified()
{
    static std::unique_ptr<TChineseConverter> converter;
    return SharedConverter(converter, "t2s.json");
}

const TChineseConverter &TChineseConverter::ToTraditional()
{
    static std::unique_ptr<TChineseConverter> converter;
    return SharedConverter(converter, "s2t.json");
}
