#pragma once

// The windows a screen reader must be able to read, each with something in
// it: the main window with a page holding a reminder, the settings, the
// recycle bin, the reminder list and the reminder popup.

#include "Clock.h"
#include "forms/ConfigForm.h"
#include "forms/RecycleForm.h"
#include "forms/ReminderForm.h"
#include "forms/ReminderListForm.h"
#include "ui/MainWindowProgram.h"

#include <memory>
#include <vector>

enum TWindowKind { wkMain, wkSettings, wkRecycleBin, wkReminderList, wkReminderPopup };
constexpr TWindowKind AllWindowKinds[] = {wkMain, wkSettings, wkRecycleBin, wkReminderList, wkReminderPopup};

struct TAccessibleWindows {
    TMainWindowProgram Program;
    TManualClock Clock{QDateTime(QDate(2024, 5, 1), QTime(9, 30))};
    TReminderManager Reminders{Clock};
    const QStringList Titles{QStringLiteral("默认页"), QStringLiteral("日程")};
    std::vector<std::unique_ptr<QWidget>> Owned;

    TAccessibleWindows()
    {
        const QString line = QStringLiteral("@提醒 2024-05-01 09:00 开会");
        Program.AddPages({Titles.at(1)});
        Program.Memo()->SetMemoSelText(line, true);
        Reminders.AddFromLines(1, QStringLiteral("P1"), {line});
    }

    // Makes the window of this kind (the main window is there already) and
    // shows it; null when it never appeared.
    QWidget *Show(TWindowKind kind)
    {
        std::unique_ptr<QWidget> made;
        switch (kind) {
        case wkMain:
            break;
        case wkSettings:
            made = std::make_unique<TConfigForm>();
            break;
        case wkRecycleBin:
            made = std::make_unique<TRecycleForm>(nullptr, *Program.Data, *Program.Recycle);
            break;
        case wkReminderList:
            made = std::make_unique<TReminderListForm>(nullptr, &Reminders, &Titles);
            break;
        case wkReminderPopup: {
            auto popup = std::make_unique<TReminderForm>();
            popup->AddReminders(Reminders.Items());
            made = std::move(popup);
            break;
        }
        }
        QWidget *window = made ? made.get() : &Program.W();
        if (made)
            Owned.push_back(std::move(made));
        window->show();
        return QTest::qWaitForWindowExposed(window) ? window : nullptr;
    }
};
