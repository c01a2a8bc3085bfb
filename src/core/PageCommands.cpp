/*
 * Parses jotterly-cli's page and window commands, writes them back as words, and runs them on a
 * TPageCommandTarget. Parse and Args are inverses: Args always emits "--" before the text, so
 * Parse reads that text back as text. Run sends add and new through the same break normalization
 * (CR LF, one final break dropped). It answers cat and search with LF-terminated output built by
 * FindPage and SearchLines, and turns any EJotterlyException the target raises into a failure
 * status with its message.
 */
#include "PageCommands.h"

#include "Exception.h"
#include "text/CaselessPattern.h"
#include "text/TextSearch.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

namespace {

// These are only marked for translation here; Tr looks them up when a message is built.
const char *const UnknownPageText = QT_TRANSLATE_NOOP("TPageCommands", "找不到页面“%1”。");
const char *const ReadOnlyText = QT_TRANSLATE_NOOP("TPageCommands", "页面“%1”是只读的。");
const char *const NoPageText = QT_TRANSLATE_NOOP("TPageCommands", "没有可添加文本的页面。");
const char *const NewPageTitleBase = QT_TRANSLATE_NOOP("TPageCommands", "新建页");
// The numbered form is a text of its own so that a language can space it
// ("New Page (1)") while the Chinese title stays "新建页(1)".
const char *const NewPageTitleNumbered = QT_TRANSLATE_NOOP("TPageCommands", "新建页(%1)");

QString Tr(const char *text) { return QCoreApplication::translate("TPageCommands", text); }

const QString CRLF = QStringLiteral("\r\n");

// Every line break (CR LF, lone CR, lone LF) as CR LF.
QString ToCrLf(const QString &text)
{
    // "\r\n" comes first in the alternation, so a CR LF pair becomes one break. "a\rb\n" turns
    // into "a\r\nb\r\n".
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QString result = text;
    return result.replace(breaks, CRLF);
}

bool EndsWithBreak(const QString &text)
{
    return text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'));
}

} // namespace

bool TPageCommand::Parse(const QStringList &args, TPageCommand &command)
{
    // Its order is the lookup order only; Args maps names by Kind instead.
    static const QList<std::pair<QString, TKind>> names = {
        {QStringLiteral("add"), pcAdd},       {QStringLiteral("new"), pcNew},   {QStringLiteral("cat"), pcCat},
        {QStringLiteral("search"), pcSearch}, {QStringLiteral("show"), pcShow}, {QStringLiteral("hide"), pcHide},
        {QStringLiteral("toggle"), pcToggle},
    };
    if (args.isEmpty())
        return false;
    // Reset only after the empty check, so empty args leave the caller's command untouched.
    command = TPageCommand();
    const auto name = std::find_if(names.cbegin(), names.cend(), [&](const auto &n) { return n.first == args.first(); });
    if (name == names.cend())
        return false;
    command.Kind = name->second;
    QStringList words = args.mid(1);
    switch (command.Kind) {
    case pcCat:
    case pcSearch:
        if (words.size() != 1)
            return false;
        command.Title = words.first();
        // A search text that IsSearchTextActive refuses makes the words no command at all.
        return command.Kind == pcCat || IsSearchTextActive(command.Title);
    case pcShow:
    case pcHide:
    case pcToggle:
        return words.isEmpty();
    case pcAdd:
    case pcNew:
        break;
    }
    const QString titleOption = command.Kind == pcAdd ? QStringLiteral("--page") : QStringLiteral("--title");
    bool literal = false;
    while (!words.isEmpty() && !literal) {
        const QString &word = words.first();
        // The title option is taken once. A repeat of it, or a last word with no value, falls
        // through to the "--" prefix test and is refused.
        if (word == titleOption && words.size() >= 2 && !command.HasTitle) {
            command.HasTitle = true;
            command.Title = words.at(1);
            words.erase(words.begin(), words.begin() + 2);
        } else if (word == QLatin1String("--")) {
            literal = true;
            words.removeFirst();
        } else if (word.startsWith(QLatin1String("--"))) {
            return false;
        } else {
            // The first plain word ends the options, and words after it starting with "--" become
            // part of the text.
            break;
        }
    }
    // "add -" reads standard input, while "add -- -" adds the text "-".
    if (!literal && words == QStringList{QStringLiteral("-")}) {
        command.TextFromInput = true;
        return true;
    }
    command.Text = words.join(QLatin1Char(' '));
    // add needs something to add; new makes an empty page without text.
    return command.Kind == pcNew || !words.isEmpty();
}

QStringList TPageCommand::Args() const
{
    // Indexed by Kind, so it must stay in the enum's order.
    static const char *const names[] = {"add", "new", "cat", "search", "show", "hide", "toggle"};
    QStringList args{QString::fromLatin1(names[Kind])};
    switch (Kind) {
    case pcAdd:
    case pcNew:
        if (HasTitle)
            args << (Kind == pcAdd ? QStringLiteral("--page") : QStringLiteral("--title")) << Title;
        args << QStringLiteral("--");
        // add keeps an empty text as one empty word, because Parse refuses add with no words. new
        // leaves it out and reads back as an empty text.
        if (!Text.isEmpty() || Kind == pcAdd)
            args << Text;
        break;
    case pcCat:
    case pcSearch:
        args << Title;
        break;
    default:
        break;
    }
    return args;
}

int PageCommands::FindPage(const TPageCommandTarget &target, const QString &title)
{
    for (int i = 0; i < target.PageCount(); ++i)
        if (target.PageTitle(i) == title)
            return i;
    return -1;
}

QString PageCommands::AppendedPart(const QString &pageText, const QString &addition)
{
    // "b\n\n" becomes "b\r\n\r\n" and then "b\r\n". Only one final break is chopped.
    QString part = ToCrLf(addition);
    if (part.endsWith(CRLF))
        part.chop(2);
    // For page "a" and addition "b\n", the result is "\r\nb".
    if (!pageText.isEmpty() && !EndsWithBreak(pageText))
        part.prepend(CRLF);
    return part;
}

QString PageCommands::SearchLines(const QString &title, const QString &pageText, const QString &pattern)
{
    return SearchLines(title, pageText, TCaselessPattern(pattern));
}

QString PageCommands::SearchLines(const QString &title, const QString &pageText, const TCaselessPattern &pattern)
{
    QString out;
    // A line holds no break, so a pattern with one is in none.
    if (pattern.IsEmpty() || pattern.Upper().contains(QLatin1Char('\r')) || pattern.Upper().contains(QLatin1Char('\n')))
        return out;
    // The whole text is searched; a match found, its line is looked for
    // around it, the lines before it counted as they go by. Lines end at
    // CR LF, a lone CR or a lone LF. A match never spans a break, since no
    // character of the pattern is one.
    const QChar *const data = pageText.constData();
    const qsizetype size = pageText.size();
    qsizetype line = 1;
    qsizetype lineStart = 0;
    qsizetype counted = 0;  // breaks before this position are counted
    qsizetype from = 0;
    while (from <= size) {
        const qsizetype hit = pattern.IndexIn(pageText, from);
        if (hit < 0)
            break;
        // Breaks are counted only between the last counted position and the hit, so each character
        // is walked once over the whole search.
        for (qsizetype i = counted; i < hit; ++i) {
            const QChar c = data[i];
            if (c == u'\n' || c == u'\r') {
                // The LF of a CR LF pair is skipped so that the pair counts as one line.
                if (c == u'\r' && i + 1 < size && data[i + 1] == u'\n')
                    ++i;
                ++line;
                lineStart = i + 1;
            }
        }
        qsizetype lineEnd = hit;
        while (lineEnd < size && data[lineEnd] != u'\n' && data[lineEnd] != u'\r')
            ++lineEnd;
        out += title;
        out += QLatin1Char('\t');
        out += QString::number(line);
        out += QLatin1Char('\t');
        out += QStringView(data + lineStart, lineEnd - lineStart);
        out += QLatin1Char('\n');
        // The search goes on at the break ending this line, counted then.
        counted = lineEnd;
        // Resuming at the line's end prints each line once, however many matches it holds.
        from = lineEnd;
        // The end of the text is reached, and nothing can match past it.
        if (lineEnd == size)
            break;
    }
    return out;
}

QString PageCommands::NewPageTitle(const std::function<bool(const QString &)> &taken)
{
    const QString base = Tr(NewPageTitleBase);
    QString title = base;
    // With the base title and its "(1)" form taken, the loop returns the "(2)" form.
    for (int n = 1; taken(title); ++n)
        title = Tr(NewPageTitleNumbered).arg(n);
    return title;
}

TRemoteReply PageCommands::Run(const TPageCommand &command, TPageCommandTarget &target)
{
    TRemoteReply reply;
    // The error ends with a newline, and the lambda returns a copy of the reply so that a case can
    // return it directly.
    const auto fail = [&reply](int status, const QString &message) {
        reply.Status = status;
        reply.Err = message + QLatin1Char('\n');
        return reply;
    };
    try {
        switch (command.Kind) {
        case TPageCommand::pcAdd: {
            const int page = command.HasTitle ? FindPage(target, command.Title) : target.DefaultPage();
            if (page < 0)
                return command.HasTitle ? fail(pcsUnknownPage, Tr(UnknownPageText).arg(command.Title))
                                        : fail(pcsUnknownPage, Tr(NoPageText));
            // Checked before any text is built, so a read-only page is never touched.
            if (target.PageReadOnly(page))
                return fail(pcsReadOnly, Tr(ReadOnlyText).arg(target.PageTitle(page)));
            target.AppendText(page, AppendedPart(target.PageText(page), command.Text));
            break;
        }
        case TPageCommand::pcNew: {
            // The same normalization that AppendedPart applies, without the leading break, since
            // the page is new.
            QString text = ToCrLf(command.Text);
            if (text.endsWith(CRLF))
                text.chop(2);
            // A title is kept on one line, as the window keeps it.
            QString title = command.HasTitle ? command.Title : target.NewPageTitle();
            // A given title of "a\r\nb" becomes "a b".
            title.replace(QRegularExpression(QStringLiteral("\r\n|\r|\n")), QStringLiteral(" "));
            target.CreatePage(title, text);
            break;
        }
        case TPageCommand::pcCat: {
            const int page = FindPage(target, command.Title);
            if (page < 0)
                return fail(pcsUnknownPage, Tr(UnknownPageText).arg(command.Title));
            // Lines end as they do on this system's command line.
            reply.Out = target.PageText(page).replace(CRLF, QStringLiteral("\n"));
            break;
        }
        case TPageCommand::pcSearch: {
            // Built once and applied to every page in page order, with the pages' lines
            // concatenated.
            const TCaselessPattern pattern(command.Title);
            for (int i = 0; i < target.PageCount(); ++i)
                reply.Out += SearchLines(target.PageTitle(i), target.PageText(i), pattern);
            break;
        }
        case TPageCommand::pcShow:
        case TPageCommand::pcHide:
        case TPageCommand::pcToggle: {
            QString error;
            if (!target.WindowCommand(command.Kind, error))
                return fail(pcsFailed, error);
            break;
        }
        }
    } catch (const EJotterlyException &e) {
        // Only the program's own exceptions become a status here; any other exception leaves Run.
        return fail(pcsFailed, e.Message());
    }
    return reply;
}
