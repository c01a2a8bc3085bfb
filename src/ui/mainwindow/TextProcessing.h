#pragma once

#include <QList>
#include <QObject>

class QAction;
class QMenu;
class TPadWindow;

// The text-processing commands on the active page's selection: one action
// per command, in the Tools menu and in the editor's context menu. A large
// selection is processed off the UI thread, and the page changes only by the
// result, as one undo step.
class TTextProcessing : public QObject {
    Q_OBJECT
public:
    TTextProcessing(TPadWindow &window, QObject *parent = nullptr);

    // Adds every command to both menus, with the main menu's separators.
    void BuildMenus(QMenu *mainMenu, QMenu *contextMenu);
    // Enables the commands when the active page can be edited and has a
    // selection; otherwise their tips say why they are greyed out.
    void UpdateActions();
    void Execute(int index);

private:
    TPadWindow &FWindow;
    QList<QAction *> FActions;
};
