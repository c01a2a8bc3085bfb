/*
 * Keeps each message with a UTF-8 copy that what() returns, and words an errno as the system's own
 * text, with the file in parentheses.
 */
#include "Exception.h"

#include <cstring>

EJotterlyException::EJotterlyException(QString message)
    : FMessage(std::move(message)), FUtf8(FMessage.toUtf8())
{
}

EOSError EOSError::FromErrno(int error, const QString &fileName)
{
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    if (fileName.isEmpty())
        return EOSError(reason);
    return EOSError(QStringLiteral("%1 (%2)").arg(reason, fileName));
}
