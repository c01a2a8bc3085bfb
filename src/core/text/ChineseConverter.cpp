#include "ChineseConverter.h"

#include "TextProcessError.h"

#include <opencc/opencc.h>

#include <QMutex>
#include <QMutexLocker>

#include <dlfcn.h>
#include <memory>

namespace {

// OpenCC is opened on the first conversion, not when the program starts:
// most runs of jotterly-cli (and many of the program) never convert, and
// the library with its dictionaries' code costs every start.
struct TOpenCC {
    decltype(&opencc_open) Open = nullptr;
    decltype(&opencc_close) Close = nullptr;
    decltype(&opencc_convert_utf8) ConvertUtf8 = nullptr;
    decltype(&opencc_convert_utf8_free) ConvertUtf8Free = nullptr;
    decltype(&opencc_error) Error = nullptr;
};

template <typename F>
bool Resolve(void *library, const char *name, F &function)
{
    function = reinterpret_cast<F>(::dlsym(library, name));
    return function != nullptr;
}

// The library's functions; throws ETextProcessError when it cannot be
// loaded. A failed load is tried again at the next call.
const TOpenCC &OpenCC()
{
    static QMutex mutex;
    static TOpenCC api;
    static bool loaded = false;
    QMutexLocker lock(&mutex);
    if (loaded)
        return api;
    void *library = ::dlopen(JOTTERLY_OPENCC_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char *message = ::dlerror();
        throw ETextProcessError(message ? QString::fromLocal8Bit(message) : QStringLiteral("OpenCC error"));
    }
    if (!Resolve(library, "opencc_open", api.Open) || !Resolve(library, "opencc_close", api.Close)
        || !Resolve(library, "opencc_convert_utf8", api.ConvertUtf8)
        || !Resolve(library, "opencc_convert_utf8_free", api.ConvertUtf8Free)
        || !Resolve(library, "opencc_error", api.Error))
        throw ETextProcessError(QStringLiteral("OpenCC error: ") + QString::fromLatin1(JOTTERLY_OPENCC_SONAME));
    loaded = true;
    return api;
}

// OpenCC keeps its last error in one global; reading it right after the
// failed call is as good as it gets.
QString LastOpenCCError()
{
    const char *message = OpenCC().Error();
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
    opencc_t handle = OpenCC().Open(name.constData());
    if (handle == reinterpret_cast<opencc_t>(-1))
        throw ETextProcessError(LastOpenCCError());
    FHandle = handle;
}

TChineseConverter::~TChineseConverter()
{
    OpenCC().Close(FHandle);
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
    char *converted = OpenCC().ConvertUtf8(FHandle, utf8.constData(), static_cast<size_t>(utf8.size()));
    if (converted == nullptr)
        throw ETextProcessError(LastOpenCCError());
    out.append(QString::fromUtf8(converted));
    OpenCC().ConvertUtf8Free(converted);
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
