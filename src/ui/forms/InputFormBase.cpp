/*
 * Gives every input dialog its default caption.
 */
#include "InputFormBase.h"

TInputFormBase::TInputFormBase(QWidget *owner)
    : TBaseForm(owner)
{
    setWindowTitle(tr("输入"));
}
