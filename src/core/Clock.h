#pragma once

#include <QDateTime>

// Source of "now" for everything that stamps or times things, so tests can
// pin the time instead of sleeping.
class TClock {
public:
    virtual ~TClock() = default;
    virtual QDateTime Now() const;        // local date and time
    virtual qint64 TickCount() const;     // monotonic milliseconds

    static const TClock &System();
};

// A clock that stands still until moved; for tests.
class TManualClock : public TClock {
public:
    explicit TManualClock(QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(9, 30)))
        : FNow(std::move(now)) {}
    QDateTime Now() const override { return FNow; }
    qint64 TickCount() const override { return FTicks; }
    void SetNow(const QDateTime &now) { FNow = now; }
    void Advance(qint64 ms) { FTicks += ms; FNow = FNow.addMSecs(ms); }

private:
    QDateTime FNow;
    qint64 FTicks = 0;
};
