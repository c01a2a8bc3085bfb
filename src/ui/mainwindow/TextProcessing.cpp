#include "TextProcessing.h"

#include "Exception.h"
#include "MainForm.h"
#include "controls/BusyWork.h"
#include "controls/PadMemo.h"
#include "text/TextCommand.h"
#include "text/TextProcessor.h"

#include <QAction>
#include <QMenu>

#include <memory>

TTextProcessing::TTextProcessing(TMainForm &form)
    : QObject(&form), FForm(form)
{
}

void TTextProcessing::BuildMenus(QMenu *mainMenu, QMenu *contextMenu)
{
    for (const TTextCommand &command : TextCommands()) {
        auto *action = new QAction(command.Caption, &FForm);
        action->setObjectName(QStringLiteral("TextProcessAction%1").arg(command.Index));
        action->setData(command.Index);
        connect(action, &QAction::triggered, this, [this, index = command.Index] { Execute(index); });
        if (command.MainMenuSeparatorBefore)
            mainMenu->addSeparator();
        mainMenu->addAction(action);
        contextMenu->addAction(action);
        FActions.append(action);
    }
}

void TTextProcessing::UpdateActions(bool canProcess)
{
    for (QAction *action : qAsConst(FActions))
        action->setEnabled(canProcess);
}

void TTextProcessing::Execute(int index)
{
    TPadMemo *memo = FForm.GetActiveMemo();
    if (!memo || memo->SelLength() == 0 || !FForm.CanEditActivePage())
        return;
    const QString selected = memo->SelText();
    QString result;
    try {
        if (selected.size() < TBusyWork::LargeText && TBusyWork::Idle()) {
            result = ProcessText(selected, index);
        } else {
            // The page is changed only by the result, so the work may be
            // dropped halfway.
            auto shared = std::make_shared<QString>();
            if (!TBusyWork::Run(&FForm, QStringLiteral("正在处理文本…"), true,
                                [shared, selected, index] { *shared = ProcessText(selected, index); }))
                return;
            result = *shared;
        }
    } catch (const EJotterlyException &e) {
        FForm.ShowError(QStringLiteral("文本处理失败：") + e.Message());
        return;
    }
    const TTextReplacement replacement = TextReplacementFor(selected, memo->SelStart(), index, result);
    memo->SetMemoSelText(replacement.Text, true);
    memo->SetSel(replacement.SelStart, replacement.SelLength);
}
