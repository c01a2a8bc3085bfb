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
        } catch (const EExprException &error) {
            io.Out << "error " << error.ErrorCode() << ": " << Escape(error.Message()) << '\n';
            status = 1;
        } catch (const EJotterlyException &error) {
            io.Out << "error: " << Escape(error.Message()) << '\n';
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
            io.Out << "error: " << Escape(action.ErrorMessage) << '\n';
            status = 1;
            break;
        }
        io.Out.flush();
    }
    return status;
}
