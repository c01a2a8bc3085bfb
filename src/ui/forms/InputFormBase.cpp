#include "InputFormBase.h"

TInputFormBase::TInputFormBase(QWidget *owner)
    : TBaseForm(owner)
{
    setWindowTitle(QStringLiteral("输入"));
}
