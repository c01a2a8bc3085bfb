#pragma once

#include "InputFormBase.h"

class QLabel;
class QPushButton;
class TPadMemo;

// Multi-line input dialog; resizable, the text area grows with the window.
class TInputMemoForm : public TInputFormBase {
    Q_OBJECT
public:
    explicit TInputMemoForm(QWidget *owner = nullptr);

    QLabel *PromptLabel() const { return FPromptLabel; }
    TPadMemo *Memo() const { return FMemo; }
    QPushButton *OkButton() const { return FOkButton; }
    QPushButton *CancelButton() const { return FCancelButton; }
    bool AllowEmpty() const { return FAllowEmpty; }
    void SetAllowEmpty(bool value);
    // The text as lines, each followed by CR LF (empty for an empty text).
    QString LinesText() const;

private:
    void UpdateOkButton();

    QLabel *FPromptLabel;
    TPadMemo *FMemo;
    QPushButton *FOkButton;
    QPushButton *FCancelButton;
    bool FAllowEmpty = false;
};

// Asks for several lines of text; maxLength 0 is unlimited. On OK value
// receives the lines, each followed by CR LF.
bool InputMemoDialog(QWidget *owner, const QString &caption, const QString &prompt, int maxLength, bool allowEmpty,
                     QString &value);
