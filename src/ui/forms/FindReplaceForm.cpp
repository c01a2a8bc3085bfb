/*
 * Builds the find or the replace dialog from one constructor: the kind decides whether the replace
 * field with its two buttons or the direction group is created, and the members of the missing
 * parts stay null. The buttons only emit signals; the owner then reads FindText, ReplaceText and
 * Options, which are worked out from the controls on each call, with no state kept. SetRequest
 * puts an earlier request back into the fields. UpdateButtons runs on every change of the find
 * field and keeps each request button disabled while that field is empty.
 */
#include "FindReplaceForm.h"

#include "controls/ControlUtils.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFindReplaceForm::TFindReplaceForm(TKind kind, QWidget *owner)
    : TBaseForm(owner),
      FKind(kind),
      FFindEdit(new QLineEdit(this)),
      FWholeWordBox(new QCheckBox(tr("全字匹配(&W)"), this)),
      FMatchCaseBox(new QCheckBox(tr("区分大小写(&C)"), this)),
      FFindNextButton(new QPushButton(tr("查找下一个(&F)"), this)),
      FCancelButton(new QPushButton(tr("取消"), this))
{
    // Only the constructor looks at the kind; every later step checks the optional pointers
    // instead.
    const bool replace = kind == fkReplace;
    setObjectName(replace ? QStringLiteral("ReplaceForm") : QStringLiteral("FindForm"));
    setWindowTitle(replace ? tr("替换") : tr("查找"));
    // No minimize or maximize button; the size is fixed from the size hint once every widget is in
    // place.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(Scaled(this, 8));
    grid->setVerticalSpacing(Scaled(this, 6));
    auto *findLabel = new QLabel(tr("查找内容(&N):"), this);
    // The buddy makes the label's mnemonic put the focus on the find field.
    findLabel->setBuddy(FFindEdit);
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(FFindEdit, 0, 1);
    if (replace) {
        FReplaceEdit = new QLineEdit(this);
        auto *replaceLabel = new QLabel(tr("替换为(&P):"), this);
        replaceLabel->setBuddy(FReplaceEdit);
        grid->addWidget(replaceLabel, 1, 0);
        grid->addWidget(FReplaceEdit, 1, 1);
    }
    FFindEdit->setMinimumWidth(Scaled(this, 220));

    auto *options = new QHBoxLayout;
    auto *boxes = new QVBoxLayout;
    // The stretch above the boxes pushes them to the bottom of their column, level with the
    // direction group beside them.
    boxes->addStretch();
    boxes->addWidget(FWholeWordBox);
    boxes->addWidget(FMatchCaseBox);
    options->addLayout(boxes);
    options->addStretch();
    if (!replace) {
        auto *direction = new QGroupBox(tr("方向"), this);
        FUpButton = new QRadioButton(tr("向上(&U)"), direction);
        FDownButton = new QRadioButton(tr("向下(&D)"), direction);
        // Down is the default direction until SetRequest sets one.
        FDownButton->setChecked(true);
        auto *directionLayout = new QHBoxLayout(direction);
        directionLayout->addWidget(FUpButton);
        directionLayout->addWidget(FDownButton);
        options->addWidget(direction);
    }

    auto *left = new QVBoxLayout;
    left->addLayout(grid);
    // Any extra height goes between the fields and the options, so the options stay at the bottom.
    left->addStretch();
    left->addLayout(options);

    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(Scaled(this, 6));
    buttons->addWidget(FFindNextButton);
    if (replace) {
        FReplaceButton = new QPushButton(tr("替换(&R)"), this);
        FReplaceAllButton = new QPushButton(tr("全部替换(&A)"), this);
        buttons->addWidget(FReplaceButton);
        buttons->addWidget(FReplaceAllButton);
    }
    buttons->addWidget(FCancelButton);
    // The stretch keeps the buttons packed at the top of their column.
    buttons->addStretch();

    auto *layout = new QHBoxLayout(this);
    const int border = Scaled(this, 10);
    layout->setContentsMargins(border, border, border, border);
    layout->setSpacing(Scaled(this, 10));
    // Stretch 1 gives the fields side any extra width, and the button column keeps its own size.
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    // Enter in either field presses Find Next.
    FFindNextButton->setDefault(true);
    connect(FFindNextButton, &QPushButton::clicked, this, &TFindReplaceForm::FindNextRequested);
    if (replace) {
        connect(FReplaceButton, &QPushButton::clicked, this, &TFindReplaceForm::ReplaceRequested);
        connect(FReplaceAllButton, &QPushButton::clicked, this, &TFindReplaceForm::ReplaceAllRequested);
    }
    // Cancel only rejects the dialog and emits no request.
    connect(FCancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(FFindEdit, &QLineEdit::textChanged, this, &TFindReplaceForm::UpdateButtons);
    // The keyboard walks the fields first, then the options, then the
    // buttons.
    QList<QWidget *> order{FFindEdit};
    if (FReplaceEdit)
        order << FReplaceEdit;
    order << FWholeWordBox << FMatchCaseBox;
    if (FUpButton)
        order << FUpButton << FDownButton;
    order << FFindNextButton;
    if (FReplaceButton)
        order << FReplaceButton << FReplaceAllButton;
    order << FCancelButton;
    // Chains neighbours in pairs; for the find dialog: field, whole word, match case, up, down,
    // Find Next, Cancel.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));

    // The buttons share one width, with room around the widest text.
    QList<QPushButton *> column{FFindNextButton, FCancelButton};
    if (FReplaceButton)
        column << FReplaceButton << FReplaceAllButton;
    // Starts at 0x0; each call gets the size so far, and the size after the last button is set on
    // every button.
    QSize buttonSize(0, 0);
    for (const QPushButton *button : std::as_const(column))
        buttonSize = RoomyButtonSize(button, buttonSize);
    for (QPushButton *button : std::as_const(column))
        button->setMinimumSize(buttonSize);
    // The find field starts empty here, so the request buttons start disabled.
    UpdateButtons();
    setFixedSize(sizeHint());
}

TFindReplaceForm::~TFindReplaceForm() = default;

// setText fires textChanged, so the buttons are checked again; selectAll lets new typing replace
// the old text.
void TFindReplaceForm::SetRequest(const QString &findText, const QString &replaceText, TStringSearchOptions options)
{
    FFindEdit->setText(findText);
    FFindEdit->selectAll();
    // The replace text is dropped by the find dialog, and the direction flag by the replace
    // dialog.
    if (FReplaceEdit)
        FReplaceEdit->setText(replaceText);
    FWholeWordBox->setChecked(options.testFlag(soWholeWord));
    FMatchCaseBox->setChecked(options.testFlag(soMatchCase));
    if (FDownButton) {
        FDownButton->setChecked(options.testFlag(soDown));
        FUpButton->setChecked(!options.testFlag(soDown));
    }
}

QString TFindReplaceForm::FindText() const
{
    return FFindEdit->text();
}

QString TFindReplaceForm::ReplaceText() const
{
    // The find dialog has no replacement and gives a null string.
    return FReplaceEdit ? FReplaceEdit->text() : QString();
}

TStringSearchOptions TFindReplaceForm::Options() const
{
    TStringSearchOptions options;
    // In the find dialog with Up checked, Down is unchecked and soDown stays clear.
    if (!FDownButton || FDownButton->isChecked())
        options |= soDown;
    if (FMatchCaseBox->isChecked())
        options |= soMatchCase;
    if (FWholeWordBox->isChecked())
        options |= soWholeWord;
    return options;
}

void TFindReplaceForm::UpdateButtons()
{
    // Nothing to find: no request can be made.
    const bool hasText = !FFindEdit->text().isEmpty();
    FFindNextButton->setEnabled(hasText);
    if (FReplaceButton) {
        FReplaceButton->setEnabled(hasText);
        FReplaceAllButton->setEnabled(hasText);
    }
}
