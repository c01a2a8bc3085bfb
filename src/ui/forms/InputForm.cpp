/*
 * A one-line input dialog whose OK button is enabled only while the field holds text, unless an
 * empty text is allowed. InputTextDialog sets it up, runs it modally and writes the text back only
 * when OK closes it.
 */
#include "InputForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TInputForm::TInputForm(QWidget *owner)
    : TInputFormBase(owner),
      FPromptLabel(new QLabel(this)),
      FEdit(new QLineEdit(this)),
      FOkButton(new QPushButton(tr("确定"), this)),
      FCancelButton(new QPushButton(tr("取消"), this))
{
    // A fixed-size dialog with a title bar and a close button only.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    FOkButton->setDefault(true);
    connect(FOkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(FEdit, &QLineEdit::textChanged, this, &TInputForm::UpdateOkButton);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FOkButton);
    buttons->addWidget(FCancelButton);
    auto *layout = new QVBoxLayout(this);
    const int border = S(6);
    // At 96 DPI: 10 pixels at the sides and 6 at the top and bottom.
    layout->setContentsMargins(border + S(4), border, border + S(4), border);
    layout->setSpacing(S(6));
    layout->addWidget(FPromptLabel);
    layout->addWidget(FEdit);
    layout->addLayout(buttons);

    const QSize client(S(256), S(86));
    // Never smaller than 256x86 at 96 DPI, but larger when a long prompt needs the room.
    setFixedSize(layout->sizeHint().expandedTo(client));
    UpdateOkButton();
}

void TInputForm::SetAllowEmpty(bool value)
{
    FAllowEmpty = value;
    // The text has not changed, so the check is run here directly.
    UpdateOkButton();
}

void TInputForm::UpdateOkButton()
{
    // Blanks count as text: nothing is trimmed.
    FOkButton->setEnabled(FAllowEmpty || !FEdit->text().isEmpty());
}

bool InputTextDialog(QWidget *owner, const QString &caption, const QString &prompt, bool allowEmpty, bool password,
                     QString &value)
{
    TInputForm form(owner);
    form.setWindowTitle(caption);
    form.PromptLabel()->setText(prompt);
    if (password) {
        form.Edit()->setEchoMode(QLineEdit::Password);
        form.Edit()->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    }
    // SetAllowEmpty comes last and checks the OK button again with the preset text.
    form.Edit()->setText(value);
    form.Edit()->selectAll();
    form.SetAllowEmpty(allowEmpty);
    if (form.exec() != QDialog::Accepted)
        return false;
    // On Cancel or on closing, value keeps the text it came in with.
    value = form.Edit()->text();
    return true;
}
