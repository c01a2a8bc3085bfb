/*
 * Tells whether any line is longer than the editor allows and where a long line is cut into rows,
 * counting UTF-16 code units, so a surrogate pair counts as two.
 */
#include "LongLines.h"

bool HasOverlongLine(const QString &text)
{
    qsizetype lineStart = 0;
    const qsizetype n = text.size();
    const QChar *p = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c == u'\r' || c == u'\n') {
            // A CR LF is treated as two breaks here; the empty line between them never passes the
            // limit.
            if (i - lineStart > EditableLineLimit)
                return true;
            lineStart = i + 1;
        }
    }
    return n - lineStart > EditableLineLimit;
}

QVector<qsizetype> RowStarts(QStringView line, int rowLength)
{
    QVector<qsizetype> starts;
    // With rowLength 1, moving a cut back before a pair would land on start and never advance.
    if (rowLength < 2)
        return starts;
    qsizetype start = 0;
    while (line.size() - start > rowLength) {
        qsizetype next = start + rowLength;
        if (line.at(next).isLowSurrogate() && line.at(next - 1).isHighSurrogate())
            --next;
        starts.append(next);
        start = next;
    }
    return starts;
}
