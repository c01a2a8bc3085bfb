#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

class QAction;
class TClock;
class TPadMemo;
class TPadWindow;
class TPageHistory;

// Keeps the pages' earlier texts in their history (TPageHistory) and opens
// the history window. A version is kept
// - before the first change of a page in each run: its text as its file
//   holds it (unless the newest version holds that already);
// - while the page is edited, at a save when the last version is
//   KeepIntervalMs old or older: the text as saved;
// - just before a change of many lines at once (the window says so), and
//   before a version is restored;
// - before all of the text, or LargeRemovalChars of it, is typed over or
//   deleted at once: the text as saved.
// Nothing of the history is read before a page is changed or the history
// window is opened. A version that cannot be written is said on stderr;
// the page is never held up by it.
class TPageHistoryKeeper : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 KeepIntervalMs = 5 * 60 * 1000;
    // Removing this many characters at once (a selection typed over or
    // deleted) keeps the text as saved first, as removing all of it does.
    static constexpr int LargeRemovalChars = 80;
    // A version kept this recently already holds the text before a change.
    static constexpr qint64 JustKeptMs = 2000;

    // dataDir: the page directory, whose "<id>.txt" files hold the pages as
    // last written; the history lies beside it.
    TPageHistoryKeeper(TPadWindow &window, const QString &dataDir, const TClock &clock, QObject *parent = nullptr);
    ~TPageHistoryKeeper() override;

    // "历史版本(&H)...": opens the history window of the current page.
    QAction *HistoryAction() const { return FHistoryAction; }
    // Reads the history settings again.
    void ReadSettings();
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool enabled) { FEnabled = enabled; }
    TPageHistory &History() const { return *FHistory; }

    // Opens the history window of a page.
    void ShowHistory(int pageIndex);
    // Puts text into the page's editor as one edit Undo takes back, after
    // keeping the page's text as it is now; false (said in a box) when the
    // page cannot be changed or its text could not be kept.
    bool Restore(int pageIndex, const QString &text);
    void UpdateActions();

private:
    void WatchEditor(QObject *pageKey, TPadMemo *memo);
    void FirstChange(QObject *pageKey);
    void KeepSavedText(QObject *pageKey);
    void PageWritten(int pageIndex, const QString &text);
    void ManyLinesChanging(int pageIndex);
    // Keeps a version, saying on stderr when it cannot; true when the page's
    // newest version holds text afterwards.
    bool KeepVersion(const QString &pageId, const QString &text);
    int PageOfKey(const QObject *pageKey) const;
    qint64 NowMs() const;

    TPadWindow &FWindow;
    QString FDataDir;
    const TClock &FClock;
    std::unique_ptr<TPageHistory> FHistory;
    bool FEnabled = true;
    QAction *FHistoryAction = nullptr;
    // The pages changed in this run, by id.
    QSet<QString> FChanged;
    // When each page's last version was kept (or found kept), in ms.
    QHash<QString, qint64> FLastKept;
    // When a version of each page was last actually written.
    QHash<QString, qint64> FKeptAt;
};
