#pragma once

#include "TextMemoForm.h"

// The list of the program's keys, one line per key in groups.
class TShortcutsForm : public TTextMemoForm {
    Q_OBJECT
public:
    explicit TShortcutsForm(QWidget *owner = nullptr);
};

// The list's text: "key  :  description" and CR LF per key, one empty line
// between groups, none at the end.
QString ShortcutListText();

// Shows the list over owner modally.
void ShowShortcutsWindow(QWidget *owner);
