#pragma once

#include <QDateTime>
#include <QString>

class TClock;

// Texts the Insert commands put at the caret.

// The expression's value as text, evaluated by a fresh parser; an expression
// that fails in any way is its own result, so a snippet that is no
// expression is inserted as typed.
QString EvaluateInsertText(const QString &expr, const TClock *clock = nullptr);

// The menu label of a snippet list item before it is fitted to the menu:
// its text trimmed, every CR and LF a blank, at most 100 characters.
QString SnippetLabel(const QString &item);

// A reminder line due ten minutes after now:
// "@提醒 yyyy-mm-dd hh:nn 提醒事项" and CR LF ("@remind … Reminder" in
// English).
QString ReminderTemplateLine(const QDateTime &now);
