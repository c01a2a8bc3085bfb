/*
 * Builds the texts the Insert commands place at the caret: evaluated expressions, snippet menu
 * labels and a reminder line.
 */
#include "InsertText.h"

#include "config/AppConfigMgr.h"
#include "config/SysUtils.h"
#include "expr/ExprParser.h"

#include <QCoreApplication>

QString EvaluateInsertText(const QString &expr, const TClock *clock)
{
    try {
        TExprParser parser;
        // Without a clock, the parser keeps its own default.
        if (clock)
            parser.SetClock(clock);
        parser.Execute(expr);
        return parser.GetResultAsString();
    } catch (...) {
        // Any exception, of whatever type, gives back the input unchanged, so a failed evaluation
        // never reaches the caller.
        return expr;
    }
}

QString SnippetLabel(const QString &item)
{
    QString label = TrimControls(TAppConfigMgr::ItemToSnippet(item));
    label.replace(QLatin1Char('\r'), QLatin1Char(' '));
    label.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return label.left(100);
}

QString ReminderTemplateLine(const QDateTime &now)
{
    // The marker in the program's language: both markers are read in every
    // language.
    return QStringLiteral("%1 %2 %3\r\n")
        .arg(QCoreApplication::translate("InsertText", "@提醒"),
             now.addSecs(600).toString(QStringLiteral("yyyy-MM-dd HH:mm")),
             QCoreApplication::translate("InsertText", "提醒事项"));
}
