#pragma once

#include "Clock.h"

// When a lasting failure of a repeated job (the periodic save on a full
// disk) is worth a box again: on the first failure after a success, and
// otherwise once a minute after the last box was dismissed; so that a box
// does not come back every second while the cause stays.
class TErrorNotice {
public:
    explicit TErrorNotice(const TClock &clock) : FClock(clock) {}

    // A failure happened now: show it?
    bool ShouldShow() const { return FQuietSince < 0 || FClock.TickCount() - FQuietSince >= RepeatMs; }
    // The box was dismissed now.
    void Dismissed() { FQuietSince = FClock.TickCount(); }
    // The job succeeded: its next failure is news again.
    void Succeeded() { FQuietSince = -1; }

    static constexpr qint64 RepeatMs = 60 * 1000;

private:
    const TClock &FClock;
    qint64 FQuietSince = -1;
};
