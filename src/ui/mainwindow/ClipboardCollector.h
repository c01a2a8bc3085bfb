#pragma once

#include "text/TripleCopyCounter.h"

#include <QObject>

class QAction;
class TClock;
class TPadWindow;
class TPadMemo;

// Collects text copied three times in a row (anywhere on the desktop) into
// the clipboard page, newest first under a date-time header, and trims that
// page to the configured number of entries. The window is neither shown nor
// switched to that page.
class TClipboardCollector : public QObject {
    Q_OBJECT
public:
    TClipboardCollector(TPadWindow &window, const TClock &clock, QObject *parent = nullptr);
    ~TClipboardCollector() override;

    QAction *ClipStackShowAction() const { return FClipStackShowAction; }
    const TTripleCopyCounter &Counter() const { return FCounter; }
    bool ListenerAdded() const { return FClipboardListenerAdded; }

    // Listens to the clipboard while collection is switched on in the
    // settings; switching it off forgets the copies counted so far.
    void UpdateClipboardListener();
    // Stacks the clipboard's text onto the clipboard page, making the page
    // when there is none.
    void CollectClipboard(bool showBalloon);
    // The clipboard page by its title (ASCII letters in any case), or -1.
    int GetClipStackPage() const;
    void ShowClipStackPage();

private:
    void ClipboardChanged();
    void TrimClipStack(TPadMemo *memo);
    // Into a page shown without an editor; false (said once) when it
    // cannot take the entry.
    bool CollectWithoutEditor(int page, const QString &entry);
    void ShowBalloon(const QString &title);

    TPadWindow &FWindow;
    const TClock &FClock;
    TTripleCopyCounter FCounter;
    // Stands for the system's clipboard sequence number: one more on every
    // change notification.
    quint32 FSequenceNumber = 0;
    bool FClipboardListenerAdded = false;
    bool FToldNotCollected = false;
    QAction *FClipStackShowAction;
};
