#include "ExpressionGuideForm.h"

#include "Translation.h"

#include <QFile>
#include <QPlainTextEdit>

QString ExpressionGuideText()
{
    // The guide in the program's language, else the Chinese one.
    QFile file(LocalizedFileName(QStringLiteral(":/jotterly/ExpressionGuide.txt")));
    if (!file.exists())
        file.setFileName(QStringLiteral(":/jotterly/ExpressionGuide.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

TExpressionGuideForm::TExpressionGuideForm(QWidget *owner)
    : TTextMemoForm(owner, tr("表达式计算指南"), QSize(560, 420))
{
    AdjustLayout();
    SetText(ExpressionGuideText());
}

void TExpressionGuideForm::AdjustLayout()
{
    TTextMemoForm::AdjustLayout();
    // The examples line up in columns: a fixed-pitch font, with the
    // desktop's own where this one is missing.
    QFont font;
    font.setFamilies({QStringLiteral("Consolas"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(Scaled(this, 13));
    Memo()->setFont(font);
}

void ShowExpressionGuide(QWidget *owner)
{
    TExpressionGuideForm form(owner);
    form.exec();
}
