#pragma once

#include "TabList.h"
#include "core/Exception.h"

#include <QPoint>
#include <QWidget>
#include <functional>

class QMenu;
class QTimer;
class TPickButton;
class TScrollButton;

// Raised for a tab index outside −1 … count − 1.
class ETabSetError : public EJotterlyException {
public:
    using EJotterlyException::EJotterlyException;
};

// The horizontal tab bar: one custom-drawn strip holding a pick button (a
// menu of every tab) at its left end and two scroll buttons at its right end.
// Tabs that do not fit are scrolled out of view by whole tabs. A tab is
// selected with the left or right button and moved by dragging; the host
// decides through OnChange and OnTabMoved whether either may happen.
//
// All lengths are given at 96 DPI and scaled when used (S(n)).
class TCustomPadTabSet : public QWidget {
    Q_OBJECT
    friend class TTabList;
    friend class TPickButton;
    friend class TScrollButton;

public:
    // Asked before the selection changes; clearing allowChange refuses it.
    using TTabIndexChangeEvent = std::function<void(TCustomPadTabSet *sender, int newTab, bool &allowChange)>;
    // Asked before a dragged tab moves; false refuses the move.
    using TTabIndexMovedEvent = std::function<bool(TCustomPadTabSet *sender, int oldTabIndex, int newTabIndex)>;

    explicit TCustomPadTabSet(QWidget *parent = nullptr);
    ~TCustomPadTabSet() override;

    TTabList &Tabs() { return FTabs; }
    const TTabList &Tabs() const { return FTabs; }
    // Copies the captions and selects the first tab (through TabIndex).
    void SetTabs(const QStringList &tabs);
    int TabIndex() const { return FTabIndex; }
    // Raises ETabSetError outside −1 … count − 1.
    void SetTabIndex(int value);
    int FirstTabIndex() const { return FFirstTabIndex; }
    void SetFirstTabIndex(int value);
    int VisibleTabCount() const { return FVisibleTabCount; }
    int MouseHoverTabIndex() const { return FMouseHoverTabIndex; }
    int DragTabIndex() const { return FDragTabIndex; }
    void SetOnChange(TTabIndexChangeEvent handler) { FOnChange = std::move(handler); }
    void SetOnTabMoved(TTabIndexMovedEvent handler) { FOnTabMoved = std::move(handler); }
    // Whether tabs may be dragged at all (off while the pages are filtered).
    bool DragEnabled() const { return FDragEnabled; }
    void SetDragEnabled(bool value) { FDragEnabled = value; }

    int ItemAtPos(const QPoint &pos) const;
    QRect ItemRect(int index) const;
    int ItemWidth(int index) const;
    void PopupPickMenu();
    QMenu *PickMenu() const;
    void MoveTab(int fromIndex, int toIndex);
    void ScrollTabsLeft();
    void ScrollTabsRight();
    // Repaints the bar and its buttons.
    void Invalidate();
    void UpdateLayout();

    TPickButton *PickButton() const { return FPickButton; }
    TScrollButton *ScrollLeftButton() const { return FScrollLeftBtn; }
    TScrollButton *ScrollRightButton() const { return FScrollRightBtn; }
    QSize sizeHint() const override;

signals:
    // The selection changed.
    void Click();
    // Double-click on the bar outside its buttons.
    void DblClick();
    // A dragged tab moved, and the selection with it (OnTabMoved allowed
    // it); the drag goes on.
    void DraggedTabMoved();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    int S(int pixels96) const;
    int AvailableWidth() const;
    int MaxTabWidth() const;
    void CalcVisibleTabs();
    void ArrangeButtons();
    void MakeTabVisible(int index);
    void TabsChanged();
    bool CanChange(int newTab);
    void CancelDrag();
    void DragOver(const QPoint &pos);
    void UpdateTimerTimer();

    void DrawBackground(QPainter &painter);
    void DrawTab(QPainter &painter, int index);
    void DrawPickButton(QPainter &painter, const TPickButton *button) const;
    void DrawScrollButton(QPainter &painter, const TScrollButton *button) const;
    void DrawArrowGlyph(QPainter &painter, const QRect &rect, int direction, bool hover, bool enabled) const;

    TTabList FTabs;
    int FTabIndex = -1;
    int FFirstTabIndex = 0;
    int FVisibleTabCount = 0;
    int FMouseHoverTabIndex = -1;
    int FDragTabIndex = -1;
    TPickButton *FPickButton;
    TScrollButton *FScrollLeftBtn;
    TScrollButton *FScrollRightBtn;
    QTimer *FUpdateTimer;
    TTabIndexChangeEvent FOnChange;
    TTabIndexMovedEvent FOnTabMoved;

    bool FDragEnabled = true;
    bool FDragArmed = false;   // left button down on the bar, threshold not yet passed
    bool FDragging = false;
    QPoint FPressPos;
};
