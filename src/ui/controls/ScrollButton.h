#pragma once

#include <QWidget>

class TCustomPadTabSet;

enum TScrollBtnType { sbtLeft, sbtRight };

// One of the two small buttons at the bar's right end; a press scrolls the
// tabs by one (no auto-repeat).
class TScrollButton : public QWidget {
    Q_OBJECT
public:
    TScrollButton(TCustomPadTabSet *tabSet, TScrollBtnType buttonType);
    TScrollBtnType ButtonType() const { return FButtonType; }
    bool MouseInControl() const { return FMouseInControl; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    TCustomPadTabSet *FTabSet;
    TScrollBtnType FButtonType;
    bool FMouseInControl = false;
};
