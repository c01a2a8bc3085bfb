#include "CliCommands.h"

#include "expr/Calculator.h"
#include "expr/ExprException.h"
#include "expr/ExprFormatSettings.h"
#include "expr/ExprParser.h"

#include <exception>

namespace {

// Results are printed one per line, so line breaks and backslashes inside
// them are written as escapes.
QString Escape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else
            out += c;
    }
    return out;
}

// A line that could not be computed: its message goes to standard error, in
// one form for every kind of failure, so that standard output holds only
// results. Standard output is flushed first to keep the two in input order
// on a terminal.
void ReportError(const QString &message, TCliStreams &io)
{
    io.Out.flush();
    io.Err << "error: " << Escape(message) << '\n';
    io.Err.flush();
}

// Takes "--locale NAME" off the front of the arguments and pins the regional
// settings; false (with a message) when the option is incomplete.
bool TakeLocaleOption(QStringList &args, const QString &command, TCliStreams &io)
{
    if (args.isEmpty() || args.first() != QLatin1String("--locale"))
        return true;
    if (args.size() < 2) {
        io.Err << command << ": --locale needs a locale name\n";
        return false;
    }
    SetExprFormatSettings(TExprFormatSettings::FromLocale(QLocale(args.at(1))));
    args.erase(args.begin(), args.begin() + 2);
    return true;
}

// The arguments, or else the lines of standard input.
QStringList Inputs(const QStringList &args, TCliStreams &io)
{
    if (!args.isEmpty())
        return args;
    QStringList lines;
    QString line;
    while (io.In.readLineInto(&line)) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        lines << line;
    }
    return lines;
}

} // namespace

int RunEvalCommand(const QStringList &arguments, TCliStreams &io)
{
    QStringList args = arguments;
    if (!TakeLocaleOption(args, QStringLiteral("eval"), io))
        return 2;
    TExprParser parser;
    int status = 0;
    for (const QString &expr : Inputs(args, io)) {
        try {
            parser.Execute(expr);
            io.Out << Escape(parser.GetResultForDisplay()) << '\n';
        } catch (const EJotterlyException &error) {
            // Expression errors and failures of the platform's arithmetic
            // alike: the message as the calculator shows it.
            ReportError(error.Message(), io);
            status = 1;
        }
        io.Out.flush();
    }
    return status;
}

int RunCalcCommand(const QStringList &arguments, TCliStreams &io)
{
    QStringList args = arguments;
    if (!TakeLocaleOption(args, QStringLiteral("calc"), io))
        return 2;
    TExprParser &parser = CalculatorParser();
    int status = 0;
    for (const QString &line : Inputs(args, io)) {
        const TCalculatorAction action = ProcessCalculatorText(parser, line);
        switch (action.Kind) {
        case TCalculatorAction::caNothing:
            io.Out << Escape(line) << '\n';
            break;
        case TCalculatorAction::caInsert:
            io.Out << Escape(line + action.InsertText) << '\n';
            break;
        case TCalculatorAction::caError:
            // The page keeps such a line as it was.
            io.Out << Escape(line) << '\n';
            io.Out.flush();
            ReportError(action.ErrorMessage, io);
            status = 1;
            break;
        }
        io.Out.flush();
    }
    return status;
}
