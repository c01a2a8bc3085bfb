#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

// A panel that frames its children with a one-pixel border. Its colours are
// asked for at paint time, so a change of look shows at the next repaint
// without anyone setting them again.
class TBorderPanel : public QWidget {
    Q_OBJECT
public:
    using TColorSource = std::function<QColor()>;

    explicit TBorderPanel(QWidget *parent = nullptr);

    // The colour of the one-pixel line; without one the border shows the
    // panel's own colour.
    void SetBorderColor(TColorSource source);
    // The panel's own colour; the palette's window colour until set.
    void SetColor(TColorSource source);
    QColor BorderColor() const;
    QColor Color() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TColorSource FBorderColor;
    TColorSource FColor;
};
