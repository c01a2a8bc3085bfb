/*
 * Writes a reminder's fields into data roles of a list row's first column, and reads them back
 * when a row is opened, so both reminder windows share one row format.
 */
#include "ReminderRows.h"

#include <QTreeWidget>

void SetReminderRowData(QTreeWidgetItem *row, const TReminderItem &item)
{
    row->setData(0, rrId, item.Id);
    row->setData(0, rrPageId, item.PageId);
    row->setData(0, rrPageIndex, item.PageIndex);
    row->setData(0, rrLineIndex, item.LineIndex);
    row->setData(0, rrSourceLine, item.SourceLine);
    row->setData(0, rrDueAt, item.DueAt);
}

void OpenSelectedReminder(const QTreeWidget *list, const TOpenReminderEvent &open)
{
    const QList<QTreeWidgetItem *> selected = list->selectedItems();
    if (selected.isEmpty() || !open)
        return;
    const QTreeWidgetItem *row = selected.first();
    // Only the first selected row is opened.
    open(row->data(0, rrPageId).toString(), row->data(0, rrPageIndex).toInt(), row->data(0, rrLineIndex).toInt());
}
