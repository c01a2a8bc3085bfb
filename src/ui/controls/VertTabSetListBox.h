#pragma once

#include <QListWidget>
#include <functional>

// The vertical tab view: a list of page captions, one row each. It paints
// its whole background itself in its own colour, never draws a focus frame
// and writes in the theme's text colour. Rows are drawn by OnDrawItem when
// the host sets one, otherwise as plain rows (selected rows in the highlight
// colour and bold).
class TVertTabSetListBox : public QListWidget {
    Q_OBJECT
public:
    // Draws one row; the state never carries the focus flag.
    using TDrawItemEvent = std::function<void(TVertTabSetListBox *sender, QPainter &painter, int index,
                                              const QRect &rect, bool selected)>;

    explicit TVertTabSetListBox(QWidget *parent = nullptr);

    void SetOnDrawItem(TDrawItemEvent handler);
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int value);
    // Rows as captions; the current row is kept when it still exists.
    void SetItems(const QStringList &items);
    QStringList Items() const;
    int ItemIndex() const { return currentRow(); }
    // −1 selects no row.
    void SetItemIndex(int value);
    // Background of the list; follows the palette's button colour until set.
    void SetColor(const QColor &color);
    // Draws a row as the plain row drawing does (used when no OnDrawItem is set).
    void DrawDefaultItem(QPainter &painter, int index, const QRect &rect, bool selected) const;

private:
    class TDelegate;
    TDrawItemEvent FOnDrawItem;
    int FItemHeight = 18;
};
