#pragma once

#include <QObject>
#include <memory>

class QSessionManager;
class TAppConfigMgr;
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
    void SaveAtSessionEnd();

    std::unique_ptr<TSingleInstance> FInstance;
    std::unique_ptr<TSystemColorScheme> FColorScheme;
    std::unique_ptr<TAppConfigMgr> FAppConfig;
    std::unique_ptr<TRecycleManager> FRecycleManager;
    std::unique_ptr<TDataManager> FDataManager;
    std::unique_ptr<TUpgradeManager> FUpgradeManager;
    std::unique_ptr<TSessionSignals> FSessionSignals;
    std::unique_ptr<TMainForm> FMainForm;
};
