#pragma once

#include <QObject>

#include <array>
#include <functional>

class QAction;
class QMenu;

// The Help menu: the user guide beside the program, and the windows of the
// shortcut list, the expression guide, the upgrade check and About. Each
// window is opened by a hook that whoever provides that window sets; an item
// whose hook is not set yet stays disabled.
class THelpMenu : public QObject {
    Q_OBJECT
public:
    enum THelpWindow { hwShortcuts, hwExpressionGuide, hwUpgrade, hwAbout };

    // A parent window is the owner of the menu's messages.
    explicit THelpMenu(QString readmeFile = DefaultReadmeFile(), QObject *parent = nullptr);

    // "Readme.txt" beside the executable or in the installation's shared
    // directory; empty when there is none.
    static QString DefaultReadmeFile();

    // Fills the menu in its order: readme, shortcut list, expression guide,
    // separator, check for a new version, separator, about.
    void AddToMenu(QMenu *menu);
    void SetWindowHook(THelpWindow window, std::function<void()> show);
    QAction *WindowAction(THelpWindow window) const { return FWindowActions[window]; }
    QAction *ReadmeAction() const { return FReadmeAction; }

    // Opens the user guide with the desktop's handler for it; when no
    // program opens it, it is shown in a text window of the program's own;
    // when it is missing or cannot be read, a message names its path.
    void ReadmeActionExecute();

private:
    QString FReadmeFile;
    QAction *FReadmeAction = nullptr;
    std::array<QAction *, 4> FWindowActions{};
    std::array<std::function<void()>, 4> FWindowHooks;
};
