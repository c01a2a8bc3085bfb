/*
 * Sets up the application, its message translations and UTF-8 streams on standard output, error
 * and input, then picks a command from the first argument and returns that command's exit status.
 * Help and version are answered first; the page commands get every argument, their name included,
 * and the rest are looked up in a table and get their arguments without the name. A first word
 * that names nothing, or no arguments at all, prints the usage to standard error and ends with
 * status 2.
 */
#include "CliCommands.h"

#include "Translation.h"
#include "Version.h"

#include <QCoreApplication>

#include <cstdio>
#include <functional>
#include <map>

namespace {

// Printed to standard output for --help or -h, and to standard error after a word that is not
// understood.
const char *const Usage =
    "usage: jotterly-cli COMMAND [ARGS]\n"
    "  pages [DIR]                  list the pages of a page directory\n"
    "  eval [--locale NAME] [EXPR]  evaluate expressions\n"
    "  calc [--locale NAME] [LINE]  apply the calculator command to lines\n"
    "  text [--locale NAME] COMMAND apply a text command (its name or number) to\n"
    "                               standard input\n"
    "  reminders [--pending] [DIR]  list the reminder lines of a page directory\n"
    "  add [--page TITLE] [TEXT... | -]\n"
    "                               append the text (- or none given while standard\n"
    "                               input is no terminal: standard input) as new lines\n"
    "                               at the end of a page (default: the current page)\n"
    "  new [--title TITLE] [TEXT... | -]\n"
    "                               create a page (default title as the New command)\n"
    "  cat TITLE                    print a page's text\n"
    "  search TEXT                  print title<TAB>line<TAB>text of each line holding\n"
    "                               TEXT, in any case; exit status 1 when none does\n"
    "  show | hide | toggle         show, hide or toggle the window\n"
    "  history TITLE [N]            list a page's earlier versions (N<TAB>time<TAB>\n"
    "                               characters<TAB>first line, 1 = newest), or print\n"
    "                               version N\n"
    "  --help                       show this help\n"
    "  --version                    show the version\n"
    "expressions: + - * / % (remainder), ^ (power), a % at the end of an operand\n"
    "  (per cent: 100*15% is 15); × ÷ and full-width ０-９ ＋ － ＊ ／ （ ） ． ％ ＝ ＜ ＞ ，\n"
    "  and the ideographic space read as their ASCII forms\n"
    "text commands: 0 upper, 1 lower, 2 collapse-spaces, 3 trim, 4 remove-blank,\n"
    "  5 merge-blank, 6 sort, 7 dedupe, 8 t2s (to Simplified Chinese), 9 s2t (to\n"
    "  Traditional Chinese), 10 half-width, 11 full-width, 12 number, 13 unnumber,\n"
    "  14 url-encode, 15 url-decode, 16 base64-encode, 17 base64-decode, 18 md5,\n"
    "  19 sha1, 20 sha256\n"
    "eval, calc: a line that fails gives its message on standard error and exit\n"
    "  status 1; calc then prints the line unchanged\n"
    "pages: the running copy does the page commands on its window (unsaved edits\n"
    "  included); without one they work on the page files. A title several pages\n"
    "  share names the first of them in page order. Exit status 2: unknown page,\n"
    "  3: the page is read-only, 4: another session holds the data folder,\n"
    "  5: other programs kept changing the page's file while it was written.\n";

} // namespace

int main(int argc, char *argv[])
{
    // The application object comes first because app.arguments() and QCoreApplication::translate
    // below both depend on it.
    QCoreApplication app(argc, argv);
    // The same name as the program, so that both find the same data
    // directory when installed.
    QCoreApplication::setApplicationName(QStringLiteral("Jotterly"));
    // Messages follow LANG / LC_MESSAGES; what the commands print does not.
    InstallTranslations(ChooseLanguage(QString()));
    // All three streams are set to UTF-8 below, so commands read and write UTF-8 whatever encoding
    // the system's locale names.
    QTextStream out(stdout);
    QTextStream err(stderr);
    QTextStream in(stdin);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    in.setEncoding(QStringConverter::Utf8);
    TCliStreams io{out, err, in};

    // Each entry receives the arguments after its own name. For example, "eval 1+2" calls
    // RunEvalCommand with just "1+2".
    const std::map<QString, std::function<int(const QStringList &, TCliStreams &)>> commands = {
        {QStringLiteral("pages"), RunPagesCommand},
        {QStringLiteral("eval"), RunEvalCommand},
        {QStringLiteral("calc"), RunCalcCommand},
        {QStringLiteral("text"), RunTextCommand},
        {QStringLiteral("reminders"), RunRemindersCommand},
        {QStringLiteral("history"), RunHistoryCommand},
    };
    // These names are not in the table above because RunPageCommand expects its arguments to start
    // with the command name.
    const QStringList pageCommands = {QStringLiteral("add"),  QStringLiteral("new"),  QStringLiteral("cat"),
                                      QStringLiteral("search"), QStringLiteral("show"), QStringLiteral("hide"),
                                      QStringLiteral("toggle")};
    QStringList args = app.arguments().mid(1);
    // Help and version count only as the first argument, so "eval --help" reaches eval as an
    // ordinary argument.
    if (!args.isEmpty() && (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h"))) {
        out << Usage;
        return 0;
    }
    if (!args.isEmpty() && args.first() == QLatin1String("--version")) {
        out << "jotterly-cli " << JotterlyVersion << '\n';
        return 0;
    }
    // For example, "add --page Notes hi" passes all four words to RunPageCommand. Both streams are
    // flushed before its status is returned.
    if (!args.isEmpty() && pageCommands.contains(args.first())) {
        const int status = RunPageCommand(args, io);
        out.flush();
        err.flush();
        return status;
    }
    if (args.isEmpty() || !commands.count(args.first())) {
        // Say what was not understood before how to call the program.
        if (!args.isEmpty()) {
            // A word that starts with "-" is reported as an unknown option, and any other word as
            // an unknown command.
            const QString &word = args.first();
            err << (word.startsWith(u'-') ? QCoreApplication::translate("jotterly-cli", "未知的选项“%1”。")
                                          : QCoreApplication::translate("jotterly-cli", "未知的命令“%1”。"))
                       .arg(word)
                << '\n';
        }
        // With no arguments at all, only this usage text is printed, again with status 2.
        err << Usage;
        return 2;
    }
    // The command name is taken off here, so the looked-up command sees only its own arguments.
    const QString name = args.takeFirst();
    const int status = commands.at(name)(args, io);
    out.flush();
    err.flush();
    return status;
}
