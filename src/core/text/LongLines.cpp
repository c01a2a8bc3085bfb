#include "LongLines.h"

bool HasOverlongLine(const QString &text)
{
    qsizetype lineStart = 0;
    const qsizetype n = text.size();
    const QChar *p = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c == u'\r' || c == u'\n') {
            if (i - lineStart > EditableLineLimit)
                return true;
            lineStart = i + 1;
        }
    }
    return n - lineStart > EditableLineLimit;
}
