/*
 * Draws a horizontal tab bar by hand: a pick button at the left, a run of tabs starting at
 * FFirstTabIndex, and two scroll buttons at the right. UpdateLayout counts how many tabs fit
 * (CalcVisibleTabs), then places and enables the buttons; it runs on construction, resize, font
 * and tab changes and when the tabs scroll by button, wheel or selection, and ItemRect and
 * painting read its result. Every selection goes through SetTabIndex, which asks FOnChange, emits
 * Click, scrolls the tab into view and notifies assistive technology. A left drag moves the
 * pressed tab over its neighbours, and an accessibility factory exposes the bar and its buttons.
 */
#include "CustomPadTabSet.h"

#include "AccessiblePageTabList.h"
#include "ControlUtils.h"
#include "PickButton.h"
#include "ScrollButton.h"
#include "TabSetImages.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {

// The bar's tabs for assistive technology, followed by its pick and scroll
// buttons.
class TPadTabSetAccessible : public TAccessiblePageTabList {
public:
    explicit TPadTabSetAccessible(TCustomPadTabSet *bar) : TAccessiblePageTabList(bar), FBar(bar) {}

    int TabCount() const override { return FBar->Tabs().Count(); }
    QString TabCaption(int index) const override { return FBar->Tabs().Strings(index); }
    QRect TabRect(int index) const override { return FBar->ItemRect(index); }
    int CurrentTab() const override { return FBar->TabIndex(); }
    // SetTabIndex throws for a bad index, so out-of-range requests from assistive technology are
    // dropped here instead.
    void SelectTab(int index) override
    {
        if (index >= 0 && index < FBar->Tabs().Count())
            FBar->SetTabIndex(index);
    }
    QList<QWidget *> Buttons() const override
    {
        // The order fixes the children after the tabs: with N tabs, child N is the pick button,
        // N+1 the left and N+2 the right scroll button.
        return {FBar->PickButton(), FBar->ScrollLeftButton(), FBar->ScrollRightButton()};
    }

private:
    TCustomPadTabSet *FBar;
};

QAccessibleInterface *PadTabSetAccessibleFactory(const QString &, QObject *object)
{
    if (auto *bar = qobject_cast<TCustomPadTabSet *>(object))
        return new TPadTabSetAccessible(bar);
    if (auto *pick = qobject_cast<TPickButton *>(object)) {
        // The bar makes these buttons with itself as parent, so the parent is read back as the
        // bar.
        auto *bar = static_cast<TCustomPadTabSet *>(pick->parentWidget());
        return new TAccessibleViewButton(pick, [bar] { bar->PopupPickMenu(); });
    }
    if (auto *scroll = qobject_cast<TScrollButton *>(object)) {
        auto *bar = static_cast<TCustomPadTabSet *>(scroll->parentWidget());
        if (scroll->ButtonType() == sbtRight)
            return new TAccessibleViewButton(scroll, [bar] { bar->ScrollTabsRight(); });
        return new TAccessibleViewButton(scroll, [bar] { bar->ScrollTabsLeft(); });
    }
    return nullptr;
}

} // namespace

TCustomPadTabSet::TCustomPadTabSet(QWidget *parent)
    : QWidget(parent),
      FTabs(this),
      FUpdateTimer(new QTimer(this))
{
    // Before the buttons exist: with a screen reader listening, a new
    // widget's interface is made, and kept, as soon as it is created.
    static const bool accessible = (QAccessible::installFactory(PadTabSetAccessibleFactory), true);
    Q_UNUSED(accessible);
    FPickButton = new TPickButton(this);
    FScrollLeftBtn = new TScrollButton(this, sbtLeft);
    FScrollRightBtn = new TScrollButton(this, sbtRight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    resize(185, 25);
    // Caption widths can change without the list noticing (a font fallback
    // resolving late); a slow timer keeps the visible count honest while
    // the bar is shown.
    FUpdateTimer->setInterval(1000);
    connect(FUpdateTimer, &QTimer::timeout, this, &TCustomPadTabSet::UpdateTimerTimer);
    UpdateLayout();
}

TCustomPadTabSet::~TCustomPadTabSet() = default;

QSize TCustomPadTabSet::sizeHint() const
{
    return QSize(S(185), S(25));
}

int TCustomPadTabSet::S(int pixels96) const
{
    return ScaledPx(this, pixels96);
}

// ---- Layout -------------------------------------------------------------------

int TCustomPadTabSet::AvailableWidth() const
{
    // Width less the pick button's S(26), both scroll buttons and 5 pixels: at 96 DPI a 300 pixel
    // bar leaves 300 - (26 + 30 + 5) = 239.
    return std::max(0, width() - (S(26) + 2 * S(15) + 5));
}

int TCustomPadTabSet::MaxTabWidth() const
{
    return std::min(S(100), AvailableWidth());
}

int TCustomPadTabSet::ItemWidth(int index) const
{
    if (index < 0 || index >= FTabs.Count())
        return 0;
    // The caption's advance plus 10 scaled pixels, capped: a 150 pixel caption at 96 DPI gets a
    // 100 pixel tab.
    const int w = fontMetrics().horizontalAdvance(FTabs[index]) + S(10);
    return std::min(w, MaxTabWidth());
}

QRect TCustomPadTabSet::ItemRect(int index) const
{
    // Tabs outside the shown run get an empty rectangle, which hit testing, painting and the
    // accessible tabs rely on.
    if (index < FFirstTabIndex || index >= FFirstTabIndex + FVisibleTabCount || index >= FTabs.Count())
        return {};
    int left = S(26);
    // Summed from the first shown tab with a 2 pixel gap after each: with tab 3 first, tab 5
    // starts at 26 + w3 + 2 + w4 + 2 at 96 DPI.
    for (int i = FFirstTabIndex; i < index; ++i)
        left += ItemWidth(i) + S(2);
    return QRect(QPoint(left, S(2)), QPoint(left + ItemWidth(index) - 1, height() - 1));
}

int TCustomPadTabSet::ItemAtPos(const QPoint &pos) const
{
    for (int i = FFirstTabIndex; i < FFirstTabIndex + FVisibleTabCount; ++i) {
        const QRect r = ItemRect(i);
        if (!r.isEmpty() && r.contains(pos))
            return i;
    }
    return -1;
}

void TCustomPadTabSet::CalcVisibleTabs()
{
    const int count = FTabs.Count();
    // Pulls the scroll position back into range after tabs were removed.
    FFirstTabIndex = count == 0 ? 0 : std::clamp(FFirstTabIndex, 0, count - 1);
    const int available = AvailableWidth();
    const int gap = S(2);
    int sum = 0;
    int visible = 0;
    for (int i = FFirstTabIndex; i < count; ++i) {
        sum += ItemWidth(i) + gap;
        if (sum > available)
            break;
        ++visible;
    }
    if (count > 0)
        visible = std::max(visible, 1);
    // Scrolled to the end: fill free space on the right with earlier tabs.
    while (FFirstTabIndex > 0 && FFirstTabIndex + visible >= count) {
        int run = 0;
        // The run from the tab before the first to the last tab is measured anew each pass: with
        // 10 tabs of 52 pixels (gap included), 239 available and tab 8 first, tabs 6 to 9 (208
        // pixels) end up shown, since adding tab 5 would need 260.
        for (int i = FFirstTabIndex - 1; i < count; ++i)
            run += ItemWidth(i) + gap;
        if (run > available)
            break;
        --FFirstTabIndex;
        ++visible;
        sum = run;
    }
    FVisibleTabCount = visible;
}

void TCustomPadTabSet::ArrangeButtons()
{
    const int h = height();
    FPickButton->setGeometry(S(2), S(2), S(22), std::max(0, h - S(2) - 5));
    const int side = S(15);
    // Centres the square buttons in the height above the bottom 5 pixels and uses the same offset
    // as right margin: height 25 with 15 pixel sides gives 2, so the left button starts at width -
    // 32.
    const int a = (h - 5 - side) / 2;
    FScrollLeftBtn->setGeometry(width() - 2 * side - a, a, side, side);
    FScrollRightBtn->setGeometry(width() - side - a, a, side, side);
    // Left scrolling is enabled while tabs are hidden on the left, right scrolling while the shown
    // run ends before the last tab.
    FScrollLeftBtn->setEnabled(FFirstTabIndex > 0);
    FScrollRightBtn->setEnabled(FFirstTabIndex + FVisibleTabCount < FTabs.Count());
}

void TCustomPadTabSet::UpdateLayout()
{
    CalcVisibleTabs();
    ArrangeButtons();
}

void TCustomPadTabSet::TabsChanged()
{
    UpdateLayout();
    Invalidate();
    TAccessiblePageTabList::NotifyTabsChanged(this);
}

void TCustomPadTabSet::UpdateTimerTimer()
{
    const int before = FVisibleTabCount;
    CalcVisibleTabs();
    // Each one-second tick costs a layout pass but repaints only when the count actually changed.
    if (FVisibleTabCount != before) {
        ArrangeButtons();
        Invalidate();
    }
}

void TCustomPadTabSet::Invalidate()
{
    update();
    FPickButton->update();
    FScrollLeftBtn->update();
    FScrollRightBtn->update();
}

void TCustomPadTabSet::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    UpdateLayout();
}

void TCustomPadTabSet::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        UpdateLayout();
        Invalidate();
    } else if (event->type() == QEvent::PaletteChange) {
        Invalidate();
    }
}

void TCustomPadTabSet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs once at once, so anything that changed while the timer was stopped shows on the first
    // paint.
    UpdateTimerTimer();
    FUpdateTimer->start();
}

void TCustomPadTabSet::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Nobody sees the count while the bar is hidden (the window in the
    // tray, or the vertical list shown instead): no ticks then.
    FUpdateTimer->stop();
}

// ---- Selection and scrolling ------------------------------------------------

void TCustomPadTabSet::SetTabs(const QStringList &tabs)
{
    FTabs.FItems = tabs;
    // Resetting to -1 makes SetTabIndex(0) a real change, so FOnChange and Click run for the new
    // list; if the handler refuses, no tab is selected.
    FTabIndex = -1;
    FFirstTabIndex = 0;
    // The layout for the new list comes before the selection, which scrolls the tab into view.
    UpdateLayout();
    if (FTabs.Count() > 0)
        SetTabIndex(0);
    else
        Invalidate();
}

bool TCustomPadTabSet::CanChange(int newTab)
{
    bool allow = true;
    if (FOnChange)
        FOnChange(this, newTab, allow);
    return allow;
}

void TCustomPadTabSet::SetTabIndex(int value)
{
    // Selecting the current tab again neither asks FOnChange nor emits Click.
    if (value == FTabIndex)
        return;
    // -1, no tab selected, is the only value outside the list that is allowed.
    if (value < -1 || value >= FTabs.Count())
        throw ETabSetError(QStringLiteral("Tab index out of bounds"));
    if (!CanChange(value))
        return;
    if (isVisible())
        CancelDrag();
    FTabIndex = value;
    // Click goes out before the tab is scrolled into view and repainted.
    emit Click();
    MakeTabVisible(value);
    Invalidate();
    TAccessiblePageTabList::NotifyCurrentTab(this, value);
}

void TCustomPadTabSet::SetFirstTabIndex(int value)
{
    if (value < 0 || value >= FTabs.Count())
        return;
    FFirstTabIndex = value;
    Invalidate();
}

void TCustomPadTabSet::MakeTabVisible(int index)
{
    if (index < 0 || index >= FTabs.Count())
        return;
    if (index < FFirstTabIndex) {
        // Scrolled left until the tab is the first one shown.
        FFirstTabIndex = index;
        UpdateLayout();
    } else if (index >= FFirstTabIndex + FVisibleTabCount) {
        // Scrolled right just far enough for the tab to be the last one
        // shown: the first tab from which the run up to it still fits (or
        // the tab itself when it alone is too wide). Found at once from the
        // tab backwards, so a jump across many tabs costs the tabs shown.
        const int available = AvailableWidth();
        const int gap = S(2);
        int first = index;
        // Example: with tab 0 first, tabs of 52 pixels with gap and 239 available, showing tab 5
        // walks back to tab 2, as tabs 2 to 5 take 208 and adding tab 1 would need 260; the walk
        // stops at the tab after the old first one, so the bar always moves.
        int run = ItemWidth(index) + gap;
        while (first > FFirstTabIndex + 1 && run + ItemWidth(first - 1) + gap <= available) {
            --first;
            run += ItemWidth(first) + gap;
        }
        FFirstTabIndex = first;
        UpdateLayout();
    }
    Invalidate();
}

void TCustomPadTabSet::ScrollTabsRight()
{
    if (FTabs.Count() == 0)
        return;
    // At most up to the last tab; CalcVisibleTabs may then pull the first tab back to fill the
    // bar, so at the end a step right changes nothing.
    FFirstTabIndex = std::min(FFirstTabIndex + 1, FTabs.Count() - 1);
    UpdateLayout();
    Invalidate();
}

void TCustomPadTabSet::ScrollTabsLeft()
{
    FFirstTabIndex = std::max(FFirstTabIndex - 1, 0);
    UpdateLayout();
    Invalidate();
}

void TCustomPadTabSet::MoveTab(int fromIndex, int toIndex)
{
    // The selected index is not adjusted here, unlike in a dragged move.
    FTabs.Move(fromIndex, toIndex);
    Invalidate();
}

void TCustomPadTabSet::PopupPickMenu()
{
    FPickButton->Popup();
}

QMenu *TCustomPadTabSet::PickMenu() const
{
    return FPickButton->PickMenu();
}

// ---- Mouse --------------------------------------------------------------------

void TCustomPadTabSet::CancelDrag()
{
    FDragArmed = false;
    FDragging = false;
}

void TCustomPadTabSet::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    const QPoint pos = event->position().toPoint();
    // Left and right presses both select the tab under the pointer; a press between tabs selects
    // nothing.
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        const int tab = ItemAtPos(pos);
        if (tab >= 0)
            SetTabIndex(tab);
    }
    // The press is armed for a drag only after the selection ran, so
    // selecting and dragging coexist.
    if (event->button() == Qt::LeftButton && FDragEnabled && !FDragging) {
        FDragArmed = true;
        FPressPos = pos;
    }
}

void TCustomPadTabSet::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int hover = ItemAtPos(pos);
    // Repainted only when the hovered tab changes, not on every move.
    if (hover != FMouseHoverTabIndex) {
        FMouseHoverTabIndex = hover;
        update();
    }
    if (!(event->buttons() & Qt::LeftButton)) {
        // With no left button held, any armed or running drag ends.
        CancelDrag();
        return;
    }
    // The drag starts once the pointer has moved the platform's drag distance from the press,
    // measured as the sum of both offsets.
    if (FDragArmed && (pos - FPressPos).manhattanLength() >= QApplication::startDragDistance()) {
        FDragArmed = false;
        FDragging = true;
        // The tab under the press point, or -1 for a press between tabs, which makes DragOver do
        // nothing.
        FDragTabIndex = ItemAtPos(FPressPos);
    }
    if (FDragging)
        DragOver(pos);
}

void TCustomPadTabSet::DragOver(const QPoint &pos)
{
    if (FDragTabIndex == -1 || !rect().contains(pos))
        return;
    const int target = ItemAtPos(pos);
    // Over empty space or over the dragged tab itself nothing moves.
    if (target < 0 || target == FDragTabIndex)
        return;
    // The pointer must be inside a zone as wide as the dragged tab at the
    // near edge of the target, so unequal widths do not make it bounce.
    const QRect dragged = ItemRect(FDragTabIndex);
    const QRect over = ItemRect(target);
    const int w = dragged.width();
    QRect zone;
    // Example: dragging a 40 pixel tab right over one spanning 100 to 159 moves it only once the
    // pointer reaches 120, so after the swap the pointer lies over the dragged tab, not the one
    // just passed.
    if (target < FDragTabIndex)
        zone = QRect(over.left(), dragged.top(), w, dragged.height());
    else
        zone = QRect(over.right() + 1 - w, dragged.top(), w, dragged.height());
    if (!zone.contains(pos))
        return;
    // The handler may veto the move; without one every move goes through.
    if (FOnTabMoved && !FOnTabMoved(this, FDragTabIndex, target))
        return;
    FTabs.Move(FDragTabIndex, target);
    // Selection and drag both follow the tab to its new position, so further moves continue from
    // there.
    FTabIndex = target;
    FDragTabIndex = target;
    Invalidate();
    emit DraggedTabMoved();
}

void TCustomPadTabSet::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        CancelDrag();
}

void TCustomPadTabSet::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    // A double-click never arms a drag.
    CancelDrag();
    const QPoint pos = event->position().toPoint();
    // A disabled scroll button passes its clicks through to the bar.
    for (const QWidget *button : {static_cast<QWidget *>(FPickButton), static_cast<QWidget *>(FScrollLeftBtn),
                                  static_cast<QWidget *>(FScrollRightBtn)})
        if (button->geometry().contains(pos))
            return;
    if (event->button() == Qt::LeftButton)
        emit DblClick();
}

void TCustomPadTabSet::leaveEvent(QEvent *)
{
    FMouseHoverTabIndex = -1;
    update();
}

void TCustomPadTabSet::wheelEvent(QWheelEvent *event)
{
    event->accept();
    const QPoint delta = event->angleDelta();
    const int d = delta.y() != 0 ? delta.y() : delta.x();
    if (d == 0)
        return;
    FMouseHoverTabIndex = -1;
    // Turning the wheel towards the user (a negative delta) moves one tab right, away from the
    // user one tab left.
    if (d < 1)
        ScrollTabsRight();
    else
        ScrollTabsLeft();
}

// ---- Painting -----------------------------------------------------------------

void TCustomPadTabSet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    DrawBackground(painter);
    painter.setFont(font());
    for (int i = FFirstTabIndex; i < FFirstTabIndex + FVisibleTabCount && i < FTabs.Count(); ++i)
        DrawTab(painter, i);
}

void TCustomPadTabSet::DrawBackground(QPainter &painter)
{
    // The dark look fills with the button colour; the light look draws a sliced background image.
    if (IsDarkControl(this))
        painter.fillRect(rect(), palette().color(QPalette::Button));
    else
        DrawSlicedBitmap(painter, rect(), TabSetImage(QStringLiteral("Background\\TabSet_Background")), 10, 10, 1, 5);
}

void TCustomPadTabSet::DrawTab(QPainter &painter, int index)
{
    const QRect r = ItemRect(index);
    if (r.isEmpty())
        return;
    const bool selected = index == FTabIndex;
    const bool hover = !selected && index == FMouseHoverTabIndex;
    const QPalette &pal = palette();
    QColor textColor;
    if (IsDarkControl(this)) {
        painter.fillRect(r, selected ? pal.color(QPalette::Base) : hover ? pal.color(QPalette::Mid)
                                                                         : pal.color(QPalette::Button));
        // In the dark look a 2 pixel highlight strip along the bottom marks the selected tab.
        if (selected)
            painter.fillRect(QRect(r.left(), r.bottom() + 1 - S(2), r.width(), S(2)), pal.color(QPalette::Highlight));
        textColor = pal.color(QPalette::Text);
    } else {
        const QString name = selected ? QStringLiteral("Tab\\TabSet_Tab_Down")
                             : hover  ? QStringLiteral("Tab\\TabSet_Tab_Hover")
                                      : QStringLiteral("Tab\\TabSet_Tab_Up");
        DrawSlicedBitmap(painter, r, TabSetImage(name), 10, 10, 11, 11);
        textColor = pal.color(QPalette::WindowText);
    }
    const QFontMetrics fm = fontMetrics();
    // The caption is cut to leave 9 pixels of the tab free.
    const QString caption = TruncateText(FTabs[index], fm, r.width() - 9);
    const int textWidth = fm.horizontalAdvance(caption);
    // Centred with a 1 pixel shift right: a 60 pixel caption in a 100 pixel tab starting at 26
    // starts at 26 + 20 + 1 = 47.
    const int x = r.left() + (r.width() - textWidth) / 2 + 1;
    // Centred vertically in the tab's height less its bottom 5 pixels, below the S(2) top.
    const int y = S(2) + (r.height() - 5 - fm.height()) / 2;
    painter.setPen(textColor);
    painter.drawText(QRect(x, y, textWidth + 1, fm.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     caption);
}

void TCustomPadTabSet::DrawArrowGlyph(QPainter &painter, const QRect &rect, int direction, bool hover,
                                      bool enabled) const
{
    // direction: −1 left, +1 right, 0 down.
    const QPalette &pal = palette();
    painter.fillRect(rect, hover ? pal.color(QPalette::Mid) : pal.color(QPalette::Button));
    const QColor ink = enabled ? pal.color(QPalette::WindowText) : pal.color(QPalette::Disabled, QPalette::WindowText);
    const int cx = rect.left() + rect.width() / 2;
    const int cy = rect.top() + rect.height() / 2;
    // The triangle's half-size is a fifth of the shorter side but at least 2: a 15 pixel button
    // gives 3.
    const int e = std::max(2, std::min(rect.width(), rect.height()) / 5);
    QPolygon triangle;
    // A down triangle has its base above the centre; a left or right one has its tip e pixels
    // towards its direction and its base e pixels behind.
    if (direction == 0)
        triangle << QPoint(cx - e, cy - e / 2) << QPoint(cx + e, cy - e / 2) << QPoint(cx, cy + e);
    else
        triangle << QPoint(cx + direction * e, cy) << QPoint(cx - direction * e, cy - e)
                 << QPoint(cx - direction * e, cy + e);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(ink);
    painter.setBrush(ink);
    painter.drawPolygon(triangle);
}

void TCustomPadTabSet::DrawPickButton(QPainter &painter, const TPickButton *button) const
{
    // The button sits on the bar's background: paint that first.
    painter.save();
    // The painter draws on the button, so shifting it by minus the button's position lines the
    // bar's background up with what surrounds the button; DrawBackground is not const, hence the
    // cast.
    painter.translate(-button->pos());
    const_cast<TCustomPadTabSet *>(this)->DrawBackground(painter);
    painter.restore();
    if (IsDarkControl(this)) {
        // The light look's glyph, in the dark look's colours.
        const QPalette &pal = palette();
        painter.fillRect(button->rect(), pal.color(button->MouseInControl() ? QPalette::Mid : QPalette::Button));
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(button->rect(), PickButtonGlyph(pal.color(QPalette::WindowText)));
        return;
    }
    const QPixmap pm = TabSetImage(button->MouseInControl() ? QStringLiteral("PickButton\\TabSet_PickButton_Hover")
                                                            : QStringLiteral("PickButton\\TabSet_PickButton_Up"));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(button->rect(), pm);
}

void TCustomPadTabSet::DrawScrollButton(QPainter &painter, const TScrollButton *button) const
{
    painter.save();
    painter.translate(-button->pos());
    const_cast<TCustomPadTabSet *>(this)->DrawBackground(painter);
    painter.restore();
    const bool enabled = button->isEnabled();
    // A disabled button never shows hover.
    const bool hover = enabled && button->MouseInControl();
    if (IsDarkControl(this)) {
        DrawArrowGlyph(painter, button->rect(), button->ButtonType() == sbtRight ? 1 : -1, hover, enabled);
        return;
    }
    const QString side = button->ButtonType() == sbtRight ? QStringLiteral("Right") : QStringLiteral("Left");
    const QString state = !enabled ? QStringLiteral("Disabled") : hover ? QStringLiteral("Hover") : QStringLiteral("Up");
    const QPixmap pm = TabSetImage(QStringLiteral("ScrollButton\\TabSet_Scroll%1Button_%2").arg(side, state));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(button->rect(), pm);
}
