/*
 * Gives the real time: Qt's local date and time, and milliseconds from one timer started at the
 * first TickCount call.
 */
#include "Clock.h"

#include <QElapsedTimer>

QDateTime TClock::Now() const
{
    return QDateTime::currentDateTime();
}

qint64 TClock::TickCount() const
{
    static QElapsedTimer timer = [] { QElapsedTimer t; t.start(); return t; }();
    return timer.elapsed();
}

const TClock &TClock::System()
{
    static const TClock clock;
    return clock;
}
