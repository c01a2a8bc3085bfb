/*
 * Builds a four-column list of reminders and loads it from the reminder manager. LoadReminderRows
 * rebuilds every row from the manager's items, and each row carries its reminder through
 * SetReminderRowData, so opening and deleting can hand page, line and source line back to the
 * caller's handlers. A header click goes through ColumnClick, which keeps FSortColumn and
 * FSortAsc, and then through SortRows and UpdateSortMarks. LoadReminderRows applies that state
 * again, so a refresh or a delete keeps the user's order. Delete is caught by an event filter on
 * the list and both buttons; it calls the delete handler and then reloads.
 */
#include "ReminderListForm.h"

#include "ReminderRows.h"
#include "controls/ControlUtils.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The marks are appended to the sorted column's caption and removed again by exact text, so each
// caption carries at most one mark.
const QString AscMark = QStringLiteral(" ▲");
const QString DescMark = QStringLiteral(" ▼");
// QT_TRANSLATE_NOOP only marks the captions for extraction. The constructor translates them with
// tr, whose context matches the one given here. The array's order is the column order.
const char *const Captions[] = {QT_TRANSLATE_NOOP("TReminderListForm", "状态"),
                                QT_TRANSLATE_NOOP("TReminderListForm", "到期时间"),
                                QT_TRANSLATE_NOOP("TReminderListForm", "提醒内容"),
                                QT_TRANSLATE_NOOP("TReminderListForm", "所在页面")};

// Negative, zero or positive as a sorts before, with or after b under key.
int CompareRows(const QTreeWidgetItem *a, const QTreeWidgetItem *b, int key)
{
    // key is a sort key from FSortColumnMap, not a column. Key 1 compares due times, and keys 2
    // and 3 compare the text of those columns. Any other key compares equal, which leaves the rows
    // in their previous order.
    switch (key) {
    case 1: {
        const qint64 x = TReminderManager::LocalStamp(a->data(0, rrDueAt).toDateTime());
        const qint64 y = TReminderManager::LocalStamp(b->data(0, rrDueAt).toDateTime());
        // A three-way result without subtraction, so a large gap between two stamps cannot
        // overflow the int result.
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case 2:
    case 3:
        // Character codes only: upper-case Latin letters before lower-case.
        return QString::compare(a->text(key), b->text(key), Qt::CaseSensitive);
    default:
        return 0;
    }
}

} // namespace

// A null manager gives an empty list. Null titles show "?" in the page column of every row.
TReminderListForm::TReminderListForm(QWidget *owner, const TReminderManager *reminderManager,
                                     const QStringList *pageTitles)
    : TBaseForm(owner),
      FListView(new QTreeWidget(this)),
      FRefreshButton(new QPushButton(tr("刷新"), this)),
      FCloseButton(new QPushButton(tr("关闭"), this)),
      FReminderManager(reminderManager),
      FPageTitles(pageTitles)
{
    setWindowTitle(tr("Jotterly 提醒列表"));
    // Replaces whatever flags the base constructor set, adding a maximize button to an ordinary
    // dialog frame.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    const auto s = [this](int px) { return Scaled(this, px); };

    FListView->setAccessibleName(tr("提醒列表"));
    FListView->setColumnCount(4);
    QStringList captions;
    for (const char *caption : Captions)
        captions << tr(caption);
    FListView->setHeaderLabels(captions);
    SetUpReportList(FListView);
    // Sorting is done by hand in SortRows, so a header click picks its key through FSortColumnMap
    // and the caption marks stand in for the built-in sort indicator.
    FListView->setSortingEnabled(false);
    QHeaderView *header = FListView->header();
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(false);
    // Only the text column stretches with the window; the other columns keep their set widths.
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    FListView->setColumnWidth(0, s(60));
    FListView->setColumnWidth(1, s(140));
    FListView->setColumnWidth(3, s(120));

    for (QPushButton *b : {FRefreshButton, FCloseButton}) {
        b->setFixedSize(s(90), s(23));
        b->setAutoDefault(false);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, s(8), 0, 0);
    buttons->setSpacing(s(8));
    buttons->addStretch();
    buttons->addWidget(FRefreshButton);
    buttons->addWidget(FCloseButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(s(10), s(10), s(10), s(10));
    layout->setSpacing(0);
    layout->addWidget(FListView, 1);
    layout->addLayout(buttons);

    setMinimumSize(s(450), s(250));
    resize(s(634), s(381));

    connect(header, &QHeaderView::sectionClicked, this, &TReminderListForm::ColumnClick);
    connect(FListView, &QTreeWidget::itemDoubleClicked, this, &TReminderListForm::OpenSelected);
    connect(FRefreshButton, &QPushButton::clicked, this, &TReminderListForm::RefreshButtonClick);
    connect(FCloseButton, &QPushButton::clicked, this, &QDialog::reject);
    // The window sees Delete before its controls, wherever the focus is.
    for (QWidget *w : {static_cast<QWidget *>(FListView), static_cast<QWidget *>(FRefreshButton),
                       static_cast<QWidget *>(FCloseButton)})
        w->installEventFilter(this);

    // The first load uses the starting sort state, column 1 descending, so the latest due time
    // comes first.
    LoadReminderRows();
}

TReminderListForm::~TReminderListForm() = default;

QString TReminderListForm::ReminderStatusText(const TReminderItem &item) const
{
    const qint64 now = TReminderManager::LocalStamp(FReminderManager->Clock().Now());
    // Stamps are compared, so a reminder whose due time equals now already counts as reached. Once
    // a reminder is reached, fired takes precedence over missed, and one that is neither fired nor
    // missed is only due.
    if (now < TReminderManager::LocalStamp(item.DueAt))
        return tr("待触发");
    if (FReminderManager->IsItemFired(item))
        return tr("已触发");
    if (FReminderManager->IsItemMissed(item))
        return tr("已错过");
    return tr("已到期");
}

void TReminderListForm::LoadReminderRows()
{
    // Updates stay off while the list is cleared, filled and sorted, so it repaints once.
    FListView->setUpdatesEnabled(false);
    FListView->clear();
    if (FReminderManager) {
        QList<QTreeWidgetItem *> rows;
        for (const TReminderItem &item : FReminderManager->Items()) {
            // Page indexes that are negative, past the end of the titles, or have no title list
            // show "?". With three titles, PageIndex 3 shows "?".
            const bool known = FPageTitles && item.PageIndex >= 0 && item.PageIndex < FPageTitles->size();
            auto *row = new QTreeWidgetItem({ReminderStatusText(item),
                                             item.DueAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")), item.MessageText,
                                             known ? FPageTitles->at(item.PageIndex) : QStringLiteral("?")});
            SetReminderRowData(row, item);
            rows << row;
        }
        FListView->addTopLevelItems(rows);
        // Sorts again by the last chosen column so that a reload keeps the order. Writing the
        // marks here also puts the first mark on the header when the constructor loads.
        if (FSortColumn >= 0) {
            SortRows(FSortColumnMap[FSortColumn]);
            UpdateSortMarks();
        }
    }
    FListView->setUpdatesEnabled(true);
}

void TReminderListForm::ColumnClick(int column)
{
    // Columns outside the map's four entries are ignored.
    if (column < 0 || column >= int(FSortColumnMap.size()))
        return;
    // Clicking the sorted column flips its direction; another column starts ascending. From the
    // start (column 1, descending), clicking column 1 turns it ascending, and clicking column 0
    // then sorts by due time ascending, with the mark on column 0.
    if (column == FSortColumn) {
        FSortAsc = !FSortAsc;
    } else {
        FSortColumn = column;
        FSortAsc = true;
    }
    SortRows(FSortColumnMap[column]);
    UpdateSortMarks();
}

void TReminderListForm::SortRows(int key)
{
    // takeTopLevelItem hands rows back without deleting them, so the current row's pointer is
    // still valid when it is selected again after re-adding.
    QTreeWidgetItem *current = FListView->currentItem();
    QList<QTreeWidgetItem *> rows;
    while (FListView->topLevelItemCount() > 0)
        rows << FListView->takeTopLevelItem(0);
    // stable_sort keeps rows with equal keys, such as two with the same due time, in their
    // previous order. Descending uses c > 0 rather than negating c, so ties stay false both ways.
    std::stable_sort(rows.begin(), rows.end(), [this, key](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
        const int c = CompareRows(a, b, key);
        return FSortAsc ? c < 0 : c > 0;
    });
    FListView->addTopLevelItems(rows);
    if (current)
        FListView->setCurrentItem(current);
}

void TReminderListForm::UpdateSortMarks()
{
    // Every caption loses its mark before the sorted column gets one, so a change of column moves
    // the mark instead of leaving the old one.
    QTreeWidgetItem *header = FListView->headerItem();
    for (int c = 0; c < header->columnCount(); ++c) {
        QString caption = header->text(c);
        caption.remove(AscMark);
        caption.remove(DescMark);
        if (c == FSortColumn)
            caption += FSortAsc ? AscMark : DescMark;
        header->setText(c, caption);
    }
}

void TReminderListForm::OpenSelected()
{
    OpenSelectedReminder(FListView, FOnOpenReminder);
}

void TReminderListForm::DeleteSelected()
{
    const QList<QTreeWidgetItem *> selected = FListView->selectedItems();
    if (selected.isEmpty() || !FOnDeleteReminder)
        return;
    const QTreeWidgetItem *row = selected.first();
    // The row's data and position are read before the handler and the reload, because
    // LoadReminderRows clears the list and frees the row. Only the first selected row is deleted.
    const int position = FListView->indexOfTopLevelItem(selected.first());
    // A handler that returns false leaves the list as it was.
    if (!FOnDeleteReminder(row->data(0, rrPageId).toString(), row->data(0, rrLineIndex).toInt(),
                           row->data(0, rrSourceLine).toString()))
        return;
    LoadReminderRows();
    // The next row takes the deleted one's place, ready for another Delete.
    const int count = FListView->topLevelItemCount();
    // The position is clamped to the new count. Deleting the last of five rows (position 4) leaves
    // four, so row 3 becomes current.
    if (count > 0)
        FListView->setCurrentItem(FListView->topLevelItem(qMin(position, count - 1)));
}

void TReminderListForm::RefreshButtonClick()
{
    // The handler can bring the manager's items up to date first. The reload runs even without a
    // handler, which recomputes each status against the current time.
    if (FOnRefreshReminders)
        FOnRefreshReminders();
    LoadReminderRows();
}

bool TReminderListForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Only an unmodified Delete is taken; Shift+Delete and other combinations pass on.
        // Returning true keeps the key from the focused control.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            DeleteSelected();
            return true;
        }
    }
    return TBaseForm::eventFilter(watched, event);
}

void ShowReminderList(QWidget *owner, const TReminderManager *reminderManager, const QStringList *pageTitles,
                      std::function<void()> onRefresh, TDeleteReminderEvent onDelete, TOpenReminderEvent onOpen)
{
    // The form lives on the stack, so it is destroyed when exec returns; the handlers are set
    // before it is shown.
    TReminderListForm form(owner, reminderManager, pageTitles);
    form.SetOnRefreshReminders(std::move(onRefresh));
    form.SetOnDeleteReminder(std::move(onDelete));
    form.SetOnOpenReminder(std::move(onOpen));
    form.exec();
}
