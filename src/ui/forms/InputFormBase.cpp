#include "InputFormBase.h"

TInputFormBase::TInputFormBase(QWidget *owner)
    : QDialog(owner)
{
    QFont f(QStringLiteral("微软雅黑"));
    f.setPointSize(9);
    setFont(f);
    setWindowTitle(QStringLiteral("输入"));
}

int TInputFormBase::S(int pixels96) const
{
    const int dpi = logicalDpiX();
    return pixels96 * (dpi > 0 ? dpi : 96) / 96;
}
