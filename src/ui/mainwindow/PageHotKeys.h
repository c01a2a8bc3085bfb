#pragma once

#include <QObject>
#include <bitset>
#include <memory>

class QMenu;
class TGlobalHotKeys;
class TPadWindow;

// Ctrl+0 … Ctrl+9 jump to the pages bound to them through the tab context
// menu. A digit bound to no existing page leaves the key to the focused
// control. Where the desktop owns global shortcuts (a Wayland desktop), each
// bound digit is also offered there with no key, for the user to bind one
// in the desktop's settings: pressed anywhere, it shows the window on that
// page.
class TPageHotKeys : public QObject {
    Q_OBJECT
public:
    // The desktop's shortcuts unless given (null: none).
    TPageHotKeys(TPadWindow &window, QObject *parent = nullptr);
    TPageHotKeys(TPadWindow &window, QObject *parent, std::unique_ptr<TGlobalHotKeys> desktopShortcuts);
    ~TPageHotKeys() override;

    // "设置快捷键(&K)", rebuilt by RebuildMenu.
    QMenu *Menu() const { return FMenu; }
    // Lists the ten digits with their bindings, checking the current page's.
    void RebuildMenu();
    // Selects the page bound to digit; false when no existing page is bound.
    bool GoToPage(int digit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Offers the bound digits to the desktop and withdraws the others.
    void UpdateDesktopShortcuts();

private:
    void BindCurrentPage(int digit);
    void ClearCurrentPage();
    void DesktopShortcutPressed(int digit);

    TPadWindow &FWindow;
    QMenu *FMenu;
    std::unique_ptr<TGlobalHotKeys> FDesktopShortcuts;
    std::bitset<10> FOffered;
};
