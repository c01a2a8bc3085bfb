#pragma once

#include "storage/ReminderManager.h"

#include <Qt>

class QTreeWidget;
class QTreeWidgetItem;

// The rows of the reminder windows' lists: each row carries the reminder it
// shows, so that it can lead to the reminder's page and line.

// Data roles of a reminder row's first column.
enum TReminderRowRole {
    rrId = Qt::UserRole,
    rrPageId,
    rrPageIndex,
    rrLineIndex,
    rrSourceLine,
    rrDueAt,
};

// Stores the reminder's id, page, line, source line and due time in the row.
void SetReminderRowData(QTreeWidgetItem *row, const TReminderItem &item);
// Hands the page and line of the list's selected row to open; nothing when
// no row is selected or there is no handler.
void OpenSelectedReminder(const QTreeWidget *list, const TOpenReminderEvent &open);
