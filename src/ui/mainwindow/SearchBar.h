#pragma once

#include <QPixmap>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

// The four small pictures of the search bar.
enum TSearchGlyph { sgPrevious, sgNext, sgClose, sgClear };

// The strip above the tabs that holds the search field: from the right
// edge a close button, next and previous buttons and the status text ("2/5",
// shown only while searching); the rest is a bordered panel in the window
// colour with the borderless field and its clear button. It only shows and
// reports; TGlobalSearch decides what the keys and buttons do.
class TSearchBar : public QWidget {
    Q_OBJECT
public:
    explicit TSearchBar(QWidget *parent = nullptr);
    ~TSearchBar() override;

    QLineEdit *Field() const { return FField; }
    QToolButton *PrevButton() const { return FPrevButton; }
    QToolButton *NextButton() const { return FNextButton; }
    QToolButton *CloseButton() const { return FCloseButton; }
    QToolButton *ClearButton() const { return FClearButton; }
    QLabel *StatusLabel() const { return FStatusLabel; }

    // Sets the status text and whether it shows, then lays the field out
    // again.
    void SetStatus(const QString &text, bool visible);
    // Previous and next are drawn in the text colour while there is a match
    // to step to, in grey otherwise; redrawn only when this changes.
    bool ArrowsActive() const { return FArrowsActive; }
    void SetArrowsActive(bool value);
    // Places the field and the clear button inside their panel.
    void LayoutSearchField();
    // Draws all four pictures again in the current look and pixel density.
    void DrawGlyphs();

    // A glyph of side max(20, 18) pixels scaled by scale (pixel density over
    // 96 DPI) on a transparent ground: the arrows as filled triangles, close
    // and clear as a cross.
    static QPixmap DrawSearchGlyph(TSearchGlyph kind, const QColor &colour, qreal scale, qreal devicePixelRatio = 1);

signals:
    // Enter, Shift+Enter and Esc in the field; the field consumes them.
    void EnterPressed(bool backwards);
    void EscapePressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int S(int pixels96) const;
    void WatchScreen();

    QWidget *FFieldPanel;
    QLineEdit *FField;
    QToolButton *FClearButton;
    QLabel *FStatusLabel;
    QToolButton *FPrevButton;
    QToolButton *FNextButton;
    QToolButton *FCloseButton;
    bool FArrowsActive = false;
    QMetaObject::Connection FScreenConnection;
    QMetaObject::Connection FDpiConnection;
};
