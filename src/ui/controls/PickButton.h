#pragma once

#include <QWidget>

class QMenu;
class TCustomPadTabSet;

// The button at the bar's left end that opens a menu of every tab.
class TPickButton : public QWidget {
    Q_OBJECT
public:
    explicit TPickButton(TCustomPadTabSet *tabSet);
    bool MouseInControl() const { return FMouseInControl; }
    QMenu *PickMenu() const { return FPickMenu; }
    // Rebuilds the menu and opens it below the button.
    void Popup();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    TCustomPadTabSet *FTabSet;
    bool FMouseInControl = false;
    QMenu *FPickMenu;
};
