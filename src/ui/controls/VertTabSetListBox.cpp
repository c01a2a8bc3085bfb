/*
 * A QListWidget that shows page captions as fixed-height rows painted through its own delegate,
 * and exposes those rows to assistive technology as page tabs. The delegate reads the list's
 * OnDrawItem handler and FItemHeight on every paint and size query, so SetOnDrawItem and
 * SetItemHeight only have to trigger a repaint or a relayout. An accessibility factory installed
 * once per process maps each list to an adapter that answers tab count, captions, rectangles and
 * selection straight from the widget.
 */
#include "VertTabSetListBox.h"

#include "AccessiblePageTabList.h"

#include <QPainter>
#include <QStyledItemDelegate>

// Hands every row to the list's drawing with the focus flag removed, so no
// dotted focus frame ever appears.
class TVertTabSetListBox::TDelegate : public QStyledItemDelegate {
public:
    explicit TDelegate(TVertTabSetListBox *list) : QStyledItemDelegate(list), FList(list) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Only the selected flag is passed on; focus, hover and the other option states are
        // dropped here.
        const bool selected = option.state & QStyle::State_Selected;
        // The painter is saved and restored so a handler's pen, font or clip changes do not carry
        // over into the next row.
        painter->save();
        if (FList->FOnDrawItem)
            FList->FOnDrawItem(FList, *painter, index.row(), option.rect, selected);
        else
            FList->DrawDefaultItem(*painter, index.row(), option.rect, selected);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Every row is FItemHeight tall, and its width is whatever the view offers.
        return QSize(option.rect.width(), FList->FItemHeight);
    }

private:
    TVertTabSetListBox *FList;
};

namespace {

// The rows as page tabs for assistive technology. Row numbers are the
// children's indexes, as in the list's own focus and selection events.
class TVertTabSetListBoxAccessible : public TAccessiblePageTabList {
public:
    explicit TVertTabSetListBoxAccessible(TVertTabSetListBox *list) : TAccessiblePageTabList(list), FList(list) {}

    int TabCount() const override { return FList->count(); }
    QString TabCaption(int index) const override
    {
        const QListWidgetItem *row = FList->item(index);
        return row ? row->text() : QString();
    }
    QRect TabRect(int index) const override
    {
        const QListWidgetItem *row = FList->item(index);
        if (!row)
            return {};
        const QWidget *view = FList->viewport();
        // The rect is clipped to the viewport so a row scrolled out of sight reports an empty
        // rect. It is then shifted by the viewport's position to turn viewport coordinates into
        // list coordinates.
        const QRect r = FList->visualItemRect(row).intersected(view->rect());
        return r.isEmpty() ? QRect() : r.translated(view->pos());
    }
    int CurrentTab() const override { return FList->currentRow(); }
    void SelectTab(int index) override
    {
        // Requests outside the rows are ignored.
        if (index >= 0 && index < FList->count())
            FList->setCurrentRow(index);
    }

private:
    TVertTabSetListBox *FList;
};

QAccessibleInterface *VertTabSetListBoxAccessibleFactory(const QString &, QObject *object)
{
    auto *list = qobject_cast<TVertTabSetListBox *>(object);
    // Returning null for any other object lets Qt go on to other factories or to its default
    // interface.
    return list ? new TVertTabSetListBoxAccessible(list) : nullptr;
}

} // namespace

TVertTabSetListBox::TVertTabSetListBox(QWidget *parent)
    : QListWidget(parent)
{
    // The static initializer runs the install only once, however many lists are created; the comma
    // expression yields true just to give the static a value.
    static const bool accessible = (QAccessible::installFactory(VertTabSetListBoxAccessibleFactory), true);
    Q_UNUSED(accessible);
    setItemDelegate(new TDelegate(this));
    // Uniform sizes let the view measure one row and apply it to all rows, which matches the fixed
    // FItemHeight.
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
    // The view fills every pixel: rows, and the list colour below them.
    viewport()->setBackgroundRole(QPalette::Button);
    viewport()->setAutoFillBackground(true);
}

void TVertTabSetListBox::SetOnDrawItem(TDrawItemEvent handler)
{
    FOnDrawItem = std::move(handler);
    viewport()->update();
}

void TVertTabSetListBox::SetItemHeight(int value)
{
    if (value <= 0 || value == FItemHeight)
        return;
    FItemHeight = value;
    // Uniform rows cache their size: make the view measure again.
    doItemsLayout();
}

void TVertTabSetListBox::SetItems(const QStringList &items)
{
    const int current = currentRow();
    // Signals are blocked while the rows are rebuilt, so clear and addItems do not report the
    // current row dropping to -1 and coming back. The restored row emits nothing either.
    const QSignalBlocker blocker(this);
    clear();
    addItems(items);
    // If the old row is beyond the new count, the list is left with no current row.
    if (current >= 0 && current < count())
        setCurrentRow(current);
}

QStringList TVertTabSetListBox::Items() const
{
    QStringList list;
    for (int i = 0; i < count(); ++i)
        list << item(i)->text();
    return list;
}

void TVertTabSetListBox::SetItemIndex(int value)
{
    // Any out-of-range value, not only -1, clears both the current row and the selection.
    if (value < 0 || value >= count()) {
        setCurrentRow(-1);
        clearSelection();
        return;
    }
    setCurrentRow(value);
}

void TVertTabSetListBox::SetColor(const QColor &color)
{
    QPalette pal = viewport()->palette();
    // This sets the viewport's own palette, which is read both by its Button background role and
    // by DrawDefaultItem.
    pal.setColor(QPalette::Button, color);
    viewport()->setPalette(pal);
}

void TVertTabSetListBox::DrawDefaultItem(QPainter &painter, int index, const QRect &rect, bool selected) const
{
    const QPalette &pal = palette();
    QFont f = font();
    f.setBold(selected);
    painter.setFont(f);
    // Unselected rows take the viewport's Button colour so they blend with the SetColor
    // background. Text colours come from the list's own palette.
    painter.fillRect(rect, selected ? pal.color(QPalette::Highlight) : viewport()->palette().color(QPalette::Button));
    painter.setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::WindowText));
    // There are 8 pixels of padding on each side, unscaled, and the caption is elided to fit the
    // width that remains.
    const QRect textRect = rect.adjusted(8, 0, -8, 0);
    const QString text = painter.fontMetrics().elidedText(item(index)->text(), Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}
