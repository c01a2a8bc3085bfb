#pragma once

#include "BaseForm.h"
#include "storage/ReminderManager.h"

#include <QMargins>
#include <QSet>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The reminder popup: a small always-on-top window in the lower right corner
// of the screen that lists reminders as they fall due. It has no owner
// window, so it has its own taskbar entry and shows while the main window is
// hidden. Closing it empties it; reminders due later start a fresh list.
class TReminderForm : public TBaseForm {
    Q_OBJECT
public:
    explicit TReminderForm(QWidget *parent = nullptr);
    ~TReminderForm() override;

    // Appends the reminders not listed yet (ids compared ignoring letter
    // case), selects the first row when none is selected and places the
    // window again.
    void AddReminders(const TReminderItems &items);
    // The row's page and line go here when the user asks to open it.
    void SetOnOpenReminder(TOpenReminderEvent handler) { FOnOpenReminder = std::move(handler); }
    // Bottom right of the work area of the window's screen, 18 pixels in.
    void PlacePopup();

    QTreeWidget *ListView() const { return FListView; }
    QPushButton *OpenButton() const { return FOpenButton; }
    QPushButton *CloseButton() const { return FCloseButton; }

protected:
    bool event(QEvent *event) override;

private:
    void OpenSelected();
    void UpdateOpenButton();
    void ClearRows();
    // The frame's margins as far as they are known.
    QMargins FrameMargins();

    QTreeWidget *FListView;
    QPushButton *FOpenButton;
    QPushButton *FCloseButton;
    QSet<QString> FIds;  // case-folded
    // The window frame's margins when the popup was placed: the window
    // manager adds its frame only after the window appears.
    QMargins FPlacedMargins;
    // The last margins a framed window had: a window being shown again is
    // framed like before.
    QMargins FKnownMargins;
    TOpenReminderEvent FOnOpenReminder;
};
