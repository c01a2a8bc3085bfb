/*
 * A resizable multi-line input dialog. Its text area is a memo whose calculator step does nothing,
 * its OK button follows the text length and the empty-text permission, and LinesText makes sure a
 * non-empty text ends in CR LF. InputMemoDialog sets it up and runs it modally, and it writes the
 * value back only on OK.
 */
#include "InputMemoForm.h"

#include "controls/PadMemo.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

namespace {
// The dialog edits text such as snippet expressions: Ctrl+Enter computes
// nothing here.
class TInputMemo : public TPadMemo {
public:
    using TPadMemo::TPadMemo;
    // Empty on purpose, so the key that runs the calculator leaves the text as it is.
    void ProcessCalculator() override {}
};
} // namespace

TInputMemoForm::TInputMemoForm(QWidget *owner)
    : TInputFormBase(owner),
      FPromptLabel(new QLabel(this)),
      FMemo(new TInputMemo(this)),
      FOkButton(new QPushButton(tr("确定"), this)),
      FCancelButton(new QPushButton(tr("取消"), this))
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    // The grip shows that the window can be resized; the memo takes the new room.
    setSizeGripEnabled(true);
    FPromptLabel->setAttribute(Qt::WA_TranslucentBackground);
    FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FMemo->SetMemoWordWrap(true);
    // Tab moves the focus and inserts no tab, so the keyboard can reach the buttons.
    FMemo->setTabChangesFocus(true);
    FOkButton->setDefault(true);
    connect(FOkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(FMemo, &QPlainTextEdit::textChanged, this, &TInputMemoForm::UpdateOkButton);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FOkButton);
    buttons->addWidget(FCancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(S(8), S(8), S(8), S(8));
    layout->setSpacing(S(6));
    layout->addWidget(FPromptLabel);
    // Stretch 1: all growth of the window goes to the memo.
    layout->addWidget(FMemo, 1);
    layout->addLayout(buttons);

    setMinimumSize(S(250), S(200));
    // Opens at 314x216 at 96 DPI; it can shrink to no less than 250x200.
    resize(S(314), S(216));
    UpdateOkButton();
}

void TInputMemoForm::SetAllowEmpty(bool value)
{
    FAllowEmpty = value;
    UpdateOkButton();
}

void TInputMemoForm::UpdateOkButton()
{
    FOkButton->setEnabled(FAllowEmpty || FMemo->GetTextLen() > 0);
}

QString TInputMemoForm::LinesText() const
{
    QString text = FMemo->Text();
    // "a\r\nb" becomes "a\r\nb\r\n"; "a\r\n" and an empty text stay as they are.
    if (!text.isEmpty() && !text.endsWith(QLatin1String("\r\n")))
        text += QLatin1String("\r\n");
    return text;
}

bool InputMemoDialog(QWidget *owner, const QString &caption, const QString &prompt, int maxLength, bool allowEmpty,
                     QString &value)
{
    TInputMemoForm form(owner);
    form.setWindowTitle(caption);
    form.PromptLabel()->setText(prompt);
    form.Memo()->SetMaxLength(maxLength);
    form.Memo()->SetText(value);
    form.SetAllowEmpty(allowEmpty);
    if (form.exec() != QDialog::Accepted)
        return false;
    // The value comes from LinesText, so it can differ from the memo's text by a final CR LF.
    value = form.LinesText();
    return true;
}
