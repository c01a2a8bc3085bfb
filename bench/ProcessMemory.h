#pragma once

// Memory figures of this process, read from /proc, for the benchmarks.

#include <QByteArray>
#include <QFile>
#include <QString>

// A field of /proc/self/status in KB ("VmRSS": resident, "VmHWM": peak
// resident); -1 when it cannot be read.
inline qint64 StatusKB(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
