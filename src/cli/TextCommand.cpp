#include "CliCommands.h"

#include "text/TextCommand.h"
#include "text/TextProcessError.h"
#include "text/TextProcessor.h"

#include <QLocale>

namespace {

const char *const TextUsage = "usage: jotterly-cli text [--locale NAME] INDEX   (INDEX 0-20, text on standard input)\n";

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
    bool ok = false;
    const int index = indexText.toInt(&ok);
    if (!ok || index < 0 || index >= TextCommandCount) {
        io.Err << TextUsage;
        return 2;
    }

    // Standard input is UTF-8, whatever its first bytes look like (a leading
    // UTF-8 byte order mark is dropped, as a file loaded into a page loses it).
    io.In.setAutoDetectUnicode(false);
    const QString input = io.In.readAll();
    try {
        io.Out << ProcessText(input, index, locale);
    } catch (const ETextProcessError &e) {
        io.Err << QStringLiteral("文本处理失败：") << e.Message() << '\n';
        return 1;
    }
    return 0;
}
