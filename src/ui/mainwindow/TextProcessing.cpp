#include "TextProcessing.h"

#include "Exception.h"
#include "PadWindow.h"
#include "controls/BusyWork.h"
#include "controls/PadMemo.h"
#include "text/TextCommand.h"
#include "text/TextProcessor.h"

#include <QAction>
#include <QMenu>

#include <memory>

TTextProcessing::TTextProcessing(TPadWindow &window, QObject *parent)
    : QObject(parent), FWindow(window)
{
    connect(&window, &TPadWindow::CommandStateChanged, this, &TTextProcessing::UpdateActions);
}

void TTextProcessing::BuildMenus(QMenu *mainMenu, QMenu *contextMenu)
{
    // A greyed-out command says in its tip why it cannot be used now.
    mainMenu->setToolTipsVisible(true);
    contextMenu->setToolTipsVisible(true);
    for (const TTextCommand &command : TextCommands()) {
        auto *action = new QAction(command.Caption, FWindow.Widget());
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

void TTextProcessing::UpdateActions()
{
    const TPadMemo *memo = FWindow.ActiveMemo();
    const bool canEdit = FWindow.CanEditActivePage();
    const bool canProcess = canEdit && memo->SelLength() > 0;
    QString why;
    if (!canEdit)
        why = memo && memo->ReadOnly() ? tr("页面是只读的，不能修改。") : tr("没有可以修改的页面。");
    else if (!canProcess)
        why = tr("请先选中要处理的文本。");
    for (QAction *action : qAsConst(FActions)) {
        action->setEnabled(canProcess);
        // Without a reason the tip is empty and the menu shows none.
        action->setToolTip(why);
    }
}

void TTextProcessing::Execute(int index)
{
    TPadMemo *memo = FWindow.ActiveMemo();
    if (!memo || memo->SelLength() == 0 || !FWindow.CanEditActivePage())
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
            if (!TBusyWork::Run(FWindow.Widget(), tr("正在处理文本…"), true,
                                [shared, selected, index] { *shared = ProcessText(selected, index); }))
                return;
            result = *shared;
        }
    } catch (const EJotterlyException &e) {
        FWindow.ShowError(tr("文本处理失败：") + e.Message());
        return;
    }
    const TTextReplacement replacement = TextReplacementFor(selected, memo->SelStart(), index, result);
    // A command over several lines may change them all: the text before it
    // is kept in the page's history.
    if (selected.contains(QLatin1Char('\n')) && replacement.Text != selected)
        emit FWindow.ManyLinesChanging(FWindow.CurrentPageIndex());
    memo->SetMemoSelText(replacement.Text, true);
    memo->SetSel(replacement.SelStart, replacement.SelLength);
}
