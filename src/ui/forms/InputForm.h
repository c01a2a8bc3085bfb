#pragma once

#include "InputFormBase.h"

class QLabel;
class QLineEdit;
class QPushButton;

// Single-line input dialog.
class TInputForm : public TInputFormBase {
    Q_OBJECT
public:
    explicit TInputForm(QWidget *owner = nullptr);

    QLabel *PromptLabel() const { return FPromptLabel; }
    QLineEdit *Edit() const { return FEdit; }
    QPushButton *OkButton() const { return FOkButton; }
    QPushButton *CancelButton() const { return FCancelButton; }
    bool AllowEmpty() const { return FAllowEmpty; }
    // Whether an empty text may be confirmed; re-checks the OK button.
    void SetAllowEmpty(bool value);

private:
    void UpdateOkButton();

    QLabel *FPromptLabel;
    QLineEdit *FEdit;
    QPushButton *FOkButton;
    QPushButton *FCancelButton;
    bool FAllowEmpty = false;
};

// Asks for one line of text. Value gives the initial text and receives the
// entered one when the user confirms; with password every character shows as
// "*". OK stays disabled while the field is empty unless allowEmpty.
bool InputTextDialog(QWidget *owner, const QString &caption, const QString &prompt, bool allowEmpty, bool password,
                     QString &value);
