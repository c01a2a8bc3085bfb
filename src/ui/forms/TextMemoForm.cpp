/*
 * A read-only, wrapping text window with a given caption and client size. The constructor builds
 * the memo and an Esc action, AdjustLayout and resizeEvent set the scaled margins, and SetText
 * loads the text with its line breaks made uniform.
 */
#include "TextMemoForm.h"

#include "AppTheme.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextDocument>
#include <QVBoxLayout>

TTextMemoForm::TTextMemoForm(QWidget *owner, const QString &caption, const QSize &clientSize)
    : TBaseForm(owner), FMemo(new QPlainTextEdit(this))
{
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);

    FMemo->setReadOnly(true);
    FMemo->setFrameShape(QFrame::NoFrame);
    FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    FMemo->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    QPalette pal = FMemo->palette();
    // The memo's background takes the theme's clBtnFace colour instead of the usual text base
    // colour.
    pal.setColor(QPalette::Base, StyleColor(clBtnFace));
    FMemo->setPalette(pal);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FMemo);

    // A window-wide action, so Esc closes through reject wherever the focus is in the window.
    auto *close = new QAction(this);
    close->setShortcut(Qt::Key_Escape);
    close->setShortcutContext(Qt::WindowShortcut);
    connect(close, &QAction::triggered, this, &QDialog::reject);
    addAction(close);

    AdjustLayout();
    // Both sides of the client size are scaled from 96-dpi pixels.
    resize(Scaled(this, clientSize.width()), Scaled(this, clientSize.height()));
}

void TTextMemoForm::AdjustLayout()
{
    const int margin = Scaled(this, 2);
    layout()->setContentsMargins(margin, 0, margin, margin);
    FMemo->document()->setDocumentMargin(Scaled(this, 4));
}

void TTextMemoForm::SetText(const QString &text)
{
    QString plain = text;
    // CR LF and lone CR both become LF. The CR LF alternative comes first, so a pair becomes one
    // break rather than two.
    plain.replace(QRegularExpression(QStringLiteral("\r\n|\r")), QStringLiteral("\n"));
    // A final line break opens no empty line at the end.
    if (plain.endsWith(QLatin1Char('\n')))
        plain.chop(1);
    FMemo->setPlainText(plain);
}

void TTextMemoForm::resizeEvent(QResizeEvent *event)
{
    TBaseForm::resizeEvent(event);
    // The document margin is set again on each resize, so it follows the current result of Scaled.
    FMemo->document()->setDocumentMargin(Scaled(this, 4));
}
