#pragma once

#include <QMainWindow>

class QAction;
class QMenu;
class QSystemTrayIcon;
class TDataManager;

// The visible window. It is an independent top-level window: closing it only
// hides it, and only the Exit command ends the program.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(TDataManager &dataManager, QWidget *parent = nullptr);
    ~TMainForm() override;

    void ShowMainForm();
    void HideMainForm();
    // Shown or hidden as the program last decided; the window manager's idea
    // of the active window is not needed for this.
    bool IsShownState() const { return FShown; }
    QSystemTrayIcon *TrayIcon() const { return FTrayIcon; }

    // Writes every modified page and puts window bounds and the current page
    // into the settings; raises on a failed page write.
    void SaveData();

public slots:
    void ExitActionExecute();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void CreateMenus();
    void CreateTrayIcon();
    void UpdateTrayMenu();
    void ToggleMainForm();

    TDataManager &FDataManager;
    bool FShown = false;
    QSystemTrayIcon *FTrayIcon = nullptr;
    QMenu *FTrayMenu = nullptr;
    QAction *FTrayShowHideAction = nullptr;
    QAction *FExitAction = nullptr;
    QAction *FHideAction = nullptr;
};
