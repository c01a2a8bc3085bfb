#pragma once

#include "BaseForm.h"
#include "storage/ReminderManager.h"

#include <array>
#include <functional>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// Every reminder of the pages with its state, due time, text and page,
// sortable by column. Page text is never touched here: opening and deleting
// go back to the main window through its handlers.
class TReminderListForm : public TBaseForm {
    Q_OBJECT
public:
    // Neither the manager nor the titles (indexed by page position) are
    // owned; both must outlive the window.
    TReminderListForm(QWidget *owner, const TReminderManager *reminderManager, const QStringList *pageTitles);
    ~TReminderListForm() override;

    void SetOnOpenReminder(TOpenReminderEvent handler) { FOnOpenReminder = std::move(handler); }
    void SetOnDeleteReminder(TDeleteReminderEvent handler) { FOnDeleteReminder = std::move(handler); }
    void SetOnRefreshReminders(std::function<void()> handler) { FOnRefreshReminders = std::move(handler); }

    // Fills the list from the manager, sorted as before.
    void LoadReminderRows();
    // A click on the header of column c.
    void ColumnClick(int column);
    // "待触发", "已触发", "已错过" or "已到期" as of now.
    QString ReminderStatusText(const TReminderItem &item) const;

    int SortColumn() const { return FSortColumn; }
    bool SortAsc() const { return FSortAsc; }
    QTreeWidget *ListView() const { return FListView; }
    QPushButton *RefreshButton() const { return FRefreshButton; }
    QPushButton *CloseButton() const { return FCloseButton; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SortRows(int key);
    void UpdateSortMarks();
    void OpenSelected();
    void DeleteSelected();
    void RefreshButtonClick();

    QTreeWidget *FListView;
    QPushButton *FRefreshButton;
    QPushButton *FCloseButton;
    const TReminderManager *FReminderManager;
    const QStringList *FPageTitles;
    TOpenReminderEvent FOnOpenReminder;
    TDeleteReminderEvent FOnDeleteReminder;
    std::function<void()> FOnRefreshReminders;
    int FSortColumn = 1;
    bool FSortAsc = false;
    // Sort key per column: the state column sorts by due time too.
    static constexpr std::array<int, 4> FSortColumnMap{1, 1, 2, 3};
};

// Shows the list modally over owner and frees it afterwards.
void ShowReminderList(QWidget *owner, const TReminderManager *reminderManager, const QStringList *pageTitles,
                      std::function<void()> onRefresh, TDeleteReminderEvent onDelete, TOpenReminderEvent onOpen);
