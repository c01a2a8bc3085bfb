#pragma once

#include "config/AppTypes.h"

#include <QColor>
#include <QWidget>

class TCustomHyperLabel;

// The look of a hyperlink label in one state: a text colour and a set of
// font styles (bold, italic, underline, strike-out). Owned by its label.
class THyperTextStyle {
public:
    // Blue and underlined.
    explicit THyperTextStyle(TCustomHyperLabel *label);
    THyperTextStyle(TCustomHyperLabel *label, const QColor &color, TFontStyles style);

    QColor Color() const { return FColor; }
    // Only stores the colour: the label paints with it next time.
    void SetColor(const QColor &value) { FColor = value; }
    TFontStyles Style() const { return FStyle; }
    // A different set sizes the label again (an underline needs a line more).
    void SetStyle(TFontStyles value);

private:
    TCustomHyperLabel *FHyperLabel;
    QColor FColor;
    TFontStyles FStyle;
};

// A text label that looks and behaves like a hyperlink: its caption in one
// colour normally and in another while the pointer is over it, a hand
// pointer, a size that follows its text, and a click signal. What a click
// does is the owner's business; URL is free text for the owner.
//
// Underlines are drawn as a line of their own, one pixel below the text.
class TCustomHyperLabel : public QWidget {
    Q_OBJECT
public:
    enum TTextLayout { tlTop, tlCenter, tlBottom };

    explicit TCustomHyperLabel(QWidget *parent = nullptr);
    ~TCustomHyperLabel() override;

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &value);
    // Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter.
    Qt::Alignment Alignment() const { return FAlignment; }
    void SetAlignment(Qt::Alignment value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout value);
    THyperTextStyle &NormalStyle() { return FNormalStyle; }
    THyperTextStyle &HoverStyle() { return FHoverStyle; }
    // The hover colour, or the normal one when no hover colour is set (an
    // invalid colour).
    QColor HoverColor() const;
    bool IsHovering() const { return FIsHovering; }
    QString URL() const { return FURL; }
    void SetURL(const QString &value) { FURL = value; }
    // A transparent label leaves its background to its parent; otherwise
    // it fills it with its window colour.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    bool AllowDblClick() const { return FAllowDblClick; }
    void SetAllowDblClick(bool value) { FAllowDblClick = value; }

    // Sizes the label to its caption (a blank for an empty one) in its font:
    // one line more when the hover style underlines; a right-aligned label
    // keeps its right edge. Nothing happens when AutoSize is off.
    void AdjustLabelBounds();

    QSize sizeHint() const override;

signals:
    void Click();
    void DblClick();
    void MouseEnter();
    void MouseLeave();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int TextFlags() const;
    QSize MeasureCaption() const;
    void DrawLabelText(QPainter &painter, const QRect &rect, const THyperTextStyle &style);
    void DrawUnderline(QPainter &painter, const QRect &rect, int textHeight, const THyperTextStyle &style);

    QString FCaption;
    Qt::Alignment FAlignment = Qt::AlignLeft;
    bool FAutoSize = true;
    TTextLayout FLayout = tlTop;
    THyperTextStyle FNormalStyle;
    THyperTextStyle FHoverStyle;
    bool FIsHovering = false;
    QString FURL;
    bool FTransparent = true;
    bool FAllowDblClick = true;
    bool FPressed = false;
};

// The hyperlink label the windows use.
class THyperLabel : public TCustomHyperLabel {
    Q_OBJECT
public:
    using TCustomHyperLabel::TCustomHyperLabel;
};
