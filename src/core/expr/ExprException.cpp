/*
 * Throws EExprException with the given code and a translated, prefixed message.
 */
#include "ExprException.h"

#include <QCoreApplication>

void RaiseExprError(int errorCode, const QString &detail)
{
    throw EExprException(errorCode, QCoreApplication::translate("Expression", "表达式错误: %1").arg(detail));
}
