#pragma once

#include <QString>

// Counts copies of the same text to the clipboard: the third equal copy in a
// row, each within two seconds of the previous one, asks for collection. The
// clock is the caller's, so the rules run without waiting.
class TTripleCopyCounter {
public:
    // MaxGap: most milliseconds between two counted copies of one run.
    static constexpr qint64 MaxGap = 2000;

    // One clipboard change: its text, the clipboard's sequence number (0 when
    // the system has none) and the tick count in milliseconds. Text that is
    // empty after trimming is not counted. True when this copy is the third.
    bool CountCopy(const QString &text, quint32 sequenceNumber, qint64 now);
    // Forgets everything (collection switched off).
    void Reset();
    // After a collection: the next equal copy starts a new run.
    void Collected();

    int Count() const { return FClipboardCopyCount; }
    const QString &LastText() const { return FLastClipboardText; }

private:
    QString FLastClipboardText;
    quint32 FLastClipboardSequenceNumber = 0;
    qint64 FLastClipboardCopyTick = 0;
    int FClipboardCopyCount = 0;
};
