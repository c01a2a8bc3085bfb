#pragma once

#include <QObject>

class QMenu;
class TPadWindow;

// Ctrl+0 … Ctrl+9 jump to the pages bound to them through the tab context
// menu. A digit bound to no existing page leaves the key to the focused
// control.
class TPageHotKeys : public QObject {
    Q_OBJECT
public:
    TPageHotKeys(TPadWindow &window, QObject *parent = nullptr);
    ~TPageHotKeys() override;

    // "设置快捷键(&K)", rebuilt by RebuildMenu.
    QMenu *Menu() const { return FMenu; }
    // Lists the ten digits with their bindings, checking the current page's.
    void RebuildMenu();
    // Selects the page bound to digit; false when no existing page is bound.
    bool GoToPage(int digit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BindCurrentPage(int digit);
    void ClearCurrentPage();

    TPadWindow &FWindow;
    QMenu *FMenu;
};
