#pragma once

#include <QProxyStyle>

// The main menu bar's look. The light look is Fusion's own; the dark look
// draws the bar in the themed button face with a one-pixel line of button
// shadow under it, the item under the pointer or open in the highlight
// colours, disabled items in grey text, and the overflow button's "»" in the
// menu text colour.
class TMenuBarStyle : public QProxyStyle {
    Q_OBJECT
public:
    TMenuBarStyle();

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override;
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;

private:
    void DrawDarkItem(const QStyleOption *option, QPainter *painter, const QWidget *widget) const;
    void DrawBottomLine(const QRect &rect, QPainter *painter, const QWidget *widget) const;
};
