#include "CliCommands.h"

#include "text/TextCommand.h"
#include "text/TextCommandStream.h"
#include "text/TextProcessError.h"
#include "text/TextProcessor.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QLocale>

namespace {

const char *const TextUsage =
    "usage: jotterly-cli text [--locale NAME] COMMAND   (COMMAND a name or number 0-20 as\n"
    "       jotterly-cli --help lists them, text on standard input)\n";

// The commands' names on the command line, in index order; --help lists them
// with their numbers.
const char *const CommandNames[TextCommandCount] = {
    "upper",      "lower",      "collapse-spaces", "trim",          "remove-blank", "merge-blank", "sort",
    "dedupe",     "t2s",        "s2t",             "half-width",    "full-width",   "number",      "unnumber",
    "url-encode", "url-decode", "base64-encode",   "base64-decode", "md5",          "sha1",        "sha256",
};

// The command's index from its number or its name; -1 for neither.
int CommandIndex(const QString &word)
{
    bool ok = false;
    const int index = word.toInt(&ok);
    if (ok)
        return index >= 0 && index < TextCommandCount ? index : -1;
    for (int i = 0; i < TextCommandCount; ++i)
        if (word == QLatin1String(CommandNames[i]))
            return i;
    return -1;
}

// QLocale turns every name it does not know into the C locale, which would
// quietly change how lines sort; only "C" and "POSIX" may ask for it.
bool ParseLocale(const QString &name, QLocale &locale)
{
    locale = QLocale(name);
    if (locale.language() != QLocale::C)
        return true;
    return name == QLatin1String("C") || name == QLatin1String("POSIX");
}

} // namespace

// Applies one text command to all of standard input as if it were the
// selection and writes the command's result, nothing else, to standard
// output.
int RunTextCommand(const QStringList &args, TCliStreams &io)
{
    QLocale locale;
    QString indexText;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--locale") && i + 1 < args.size()) {
            const QString name = args.at(++i);
            if (!ParseLocale(name, locale)) {
                io.Err << "text: unknown locale: " << name << '\n';
                return 2;
            }
        } else if (indexText.isNull() && !arg.startsWith(u'-')) {
            indexText = arg;
        } else {
            io.Err << TextUsage;
            return 2;
        }
    }
    const int index = CommandIndex(indexText);
    if (index < 0) {
        if (!indexText.isNull())
            io.Err << QCoreApplication::translate("jotterly-cli", "未知的文本命令“%1”。").arg(indexText) << '\n';
        io.Err << TextUsage;
        return 2;
    }

    // Standard input is UTF-8, whatever its first bytes look like (a leading
    // UTF-8 byte order mark is dropped, as a file loaded into a page loses
    // it). The commands that need no more than a block at a time read and
    // write it block by block; the others read it whole.
    QIODevice *in = io.In.device();
    QIODevice *out = io.Out.device();
    io.Out.flush();
    try {
        if (TTextCommandStream::Streams(index)) {
            TTextCommandStream stream(index, [out](QByteArrayView piece) { out->write(piece.data(), piece.size()); });
            QByteArray block(TTextCommandStream::DefaultBlockBytes, Qt::Uninitialized);
            for (;;) {
                const qint64 n = in->read(block.data(), block.size());
                if (n <= 0)
                    break;
                stream.Feed(QByteArrayView(block.constData(), n));
            }
            stream.Finish();
        } else {
            // A file is read into room made for it at once.
            QByteArray input;
            if (in->size() > 0)
                input.reserve(in->size());
            for (qint64 n = 1; n > 0;) {
                const qsizetype at = input.size();
                input.resize(at + TTextCommandStream::DefaultBlockBytes);
                n = in->read(input.data() + at, TTextCommandStream::DefaultBlockBytes);
                input.resize(at + qMax<qint64>(n, 0));
            }
            const auto write = [out](QByteArrayView piece) { out->write(piece.data(), piece.size()); };
            if (index != tckRemoveDuplicateLines || !RemoveDuplicateLinesUtf8(input, locale, write))
                out->write(ProcessTextBytes(std::move(input), index, locale));
        }
    } catch (const ETextProcessError &e) {
        io.Err << QCoreApplication::translate("jotterly-cli", "文本处理失败：") << e.Message() << '\n';
        return 1;
    }
    return 0;
}
