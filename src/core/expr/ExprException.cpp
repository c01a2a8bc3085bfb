#include "ExprException.h"

void RaiseExprError(int errorCode, const QString &detail)
{
    throw EExprException(errorCode, QStringLiteral("表达式错误: %1").arg(detail));
}
