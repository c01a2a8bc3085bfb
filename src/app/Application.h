#pragma once

#include <QObject>
#include <memory>

class QSessionManager;
class TAppConfigMgr;
class TDataDirLock;
class TDataManager;
class TMainForm;
class TRecycleManager;
class TSessionSignals;
class TSingleInstance;
class TSystemColorScheme;
class TUpgradeManager;

// The process-wide objects, in the order they come into being, and the
// paths by which the process ends.
class TApplication : public QObject {
    Q_OBJECT
public:
    TApplication();
    ~TApplication() override;

    // Runs the program: returns the exit status. A second copy hands over to
    // the running one and returns 0 without creating a window.
    int Run(const QStringList &arguments);

private:
    // False when another copy holds the data directory (after telling the
    // user so). Removes what killed writes left behind.
    bool LockDataDirectory();
    // Moves the pages and the bin to the data folder the settings name when
    // the settings window left such a move for this start (the window in
    // use then still held the old folder's pages); on success the run uses
    // and holds the new folder. Anything that stops it leaves the pages
    // where they are and the setting back on that folder. Returns what to
    // tell the user, empty when no move waited.
    QString MoveWaitingPages();
    void SaveAtSessionEnd();
    // The pages' last save; errors go to stderr, unsaved text to the rescue
    // place.
    void SaveDataAtEnd();

    // Declared first, so released last: after the final saves.
    std::unique_ptr<TDataDirLock> FDataDirLock;
    // The folder holding "Data" and "Data.recycle", chosen once at start.
    QString FDataRoot;
    // The "Data" folder the pages came from when this start moved them.
    QString FMovedFromDataDir;
    std::unique_ptr<TSingleInstance> FInstance;
    std::unique_ptr<TSystemColorScheme> FColorScheme;
    std::unique_ptr<TAppConfigMgr> FAppConfig;
    std::unique_ptr<TRecycleManager> FRecycleManager;
    std::unique_ptr<TDataManager> FDataManager;
    std::unique_ptr<TUpgradeManager> FUpgradeManager;
    std::unique_ptr<TSessionSignals> FSessionSignals;
    std::unique_ptr<TMainForm> FMainForm;
    bool FTerminating = false;
};
