/*
 * Detects the third equal clipboard copy in quick succession. CountCopy keeps the last trimmed
 * text, sequence number, tick and run count, and restarts the run on a different text or a long
 * pause; Reset clears all four, Collected only the count and tick.
 */
#include "TripleCopyCounter.h"

#include "config/SysUtils.h"

bool TTripleCopyCounter::CountCopy(const QString &text, quint32 sequenceNumber, qint64 now)
{
    const QString trimmed = TrimControls(text);
    if (trimmed.isEmpty())
        return false;
    // A tick count that ran backwards (or wrapped) is a long pause.
    const bool longPause = now < FLastClipboardCopyTick || now - FLastClipboardCopyTick > MaxGap;
    // Example: last tick 1000 and now 3500 give a gap of 2500, above MaxGap, so the run restarts
    // at 1; a gap of exactly 2000 continues it.
    if (trimmed != FLastClipboardText || longPause) {
        FLastClipboardText = trimmed;
        FLastClipboardSequenceNumber = sequenceNumber;
        FLastClipboardCopyTick = now;
        FClipboardCopyCount = 1;
        return false;
    }
    // The same sequence number is the same copy announced twice.
    if (sequenceNumber != 0 && sequenceNumber == FLastClipboardSequenceNumber)
        return false;
    FLastClipboardSequenceNumber = sequenceNumber;
    FLastClipboardCopyTick = now;
    ++FClipboardCopyCount;
    // Only the third returns true; later equal copies keep counting and return false.
    return FClipboardCopyCount == 3;
}

void TTripleCopyCounter::Reset()
{
    FLastClipboardText.clear();
    FLastClipboardSequenceNumber = 0;
    FLastClipboardCopyTick = 0;
    FClipboardCopyCount = 0;
}

void TTripleCopyCounter::Collected()
{
    FClipboardCopyCount = 0;
    FLastClipboardCopyTick = 0;
}
