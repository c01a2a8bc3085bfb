#pragma once

#include <QList>
#include <QObject>

class QAction;
class QMenu;
class TMainForm;

// The text-processing commands on the active page's selection: one action
// per command, in the Tools menu and in the editor's context menu. A large
// selection is processed off the UI thread, and the page changes only by the
// result, as one undo step.
class TTextProcessing : public QObject {
    Q_OBJECT
public:
    explicit TTextProcessing(TMainForm &form);

    // Adds every command to both menus, with the main menu's separators.
    void BuildMenus(QMenu *mainMenu, QMenu *contextMenu);
    // Enables the commands when the active page can be edited and has a
    // selection.
    void UpdateActions(bool canProcess);
    void Execute(int index);

private:
    TMainForm &FForm;
    QList<QAction *> FActions;
};
