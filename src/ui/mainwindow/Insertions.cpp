/*
 * Creates the insert commands as window-wide actions and keeps every registered insert menu's
 * snippet items in step with the settings. The constructor puts the fixed actions on the window
 * widget so their shortcuts work without a menu open. BuildInsertMenu adds them to a menu with two
 * separators that frame the snippet area, and each opening of that menu or of an attached context
 * menu refreshes enabling and rebuilds the snippet actions from AppConfig's custom list. Every
 * insertion checks CanEditActivePage again before writing into the active editor.
 */
#include "Insertions.h"

#include "Clock.h"
#include "PadWindow.h"
#include "config/AppConfigMgr.h"
#include "controls/PadMemo.h"
#include "forms/BaseForm.h"
#include "text/InsertText.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>

namespace {

// Width, in unscaled pixels, that a snippet label is fitted to; TBaseForm::Scaled adjusts it for
// the window.
constexpr int SnippetLabelWidth = 100;

// A menu caption shows "&" as an accelerator mark unless doubled.
QString MenuText(QString text)
{
    // Example: "A&B" becomes "A&&B", shown as "A&B" with no accelerator.
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

TInsertions::TInsertions(TPadWindow &window, const TClock &clock, QObject *parent)
    : QObject(parent), FWindow(window), FClock(clock)
{
    // Adding each action to the window widget lets its shortcut fire anywhere in the window,
    // whether or not a menu holds it.
    const auto newAction = [&window](const char *name, const QString &caption, const QList<QKeySequence> &keys) {
        auto *action = new QAction(caption, window.Widget());
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(keys);
        window.Widget()->addAction(action);
        return action;
    };
    // Keeps the fixed actions' enabling in step with the window's command state.
    connect(&window, &TPadWindow::CommandStateChanged, this, &TInsertions::UpdateActions);
    FInsertLineAction = newAction("InsertLineAction", tr("分隔行(&L)"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    // The setting is read when the action fires, so a changed setting applies without rebuilding
    // anything.
    connect(FInsertLineAction, &QAction::triggered, this, [this] { InsertEvaluatedText(AppConfig->InsertLineText()); });
    FInsertDateAction = newAction("InsertDateAction", tr("日期时间(&D)"), {QKeySequence(Qt::CTRL | Qt::Key_D)});
    connect(FInsertDateAction, &QAction::triggered, this, [this] { InsertEvaluatedText(AppConfig->InsertDateText()); });
    // X11 offers Ctrl+Shift+"-" to this binding also where Shift turns "-"
    // into "_"; a second binding for "_" would never be matched.
    FInsertLineDateAction = newAction("InsertLineDateAction", tr("日期时间分隔行(&B)"),
                                      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Minus)});
    connect(FInsertLineDateAction, &QAction::triggered, this,
            [this] { InsertEvaluatedText(AppConfig->InsertLineDateText()); });
    FInsertReminderAction = newAction("InsertReminderAction", tr("提醒(&R)"), {QKeySequence(Qt::CTRL | Qt::Key_E)});
    connect(FInsertReminderAction, &QAction::triggered, this, &TInsertions::InsertReminderActionExecute);
    FInsertConfigAction = newAction("InsertConfigAction", tr("插入文本设置(&C)..."), {});
    connect(FInsertConfigAction, &QAction::triggered, this, [this] {
        if (FWindow.CanEditActivePage())
            emit InsertConfigRequested();
    });
}

TInsertions::~TInsertions() = default;

void TInsertions::BuildInsertMenu(QMenu *menu)
{
    menu->addAction(FInsertLineAction);
    menu->addAction(FInsertDateAction);
    menu->addAction(FInsertLineDateAction);
    menu->addAction(FInsertReminderAction);
    // Braced initialisers run left to right: the first separator becomes SnippetSeparator, the
    // second ConfigSeparator. Snippets are inserted before ConfigSeparator, which puts them
    // between the two; the first one stays hidden until there are snippets.
    TInsertMenu entry{menu, menu->addSeparator(), menu->addSeparator(), {}};
    entry.SnippetSeparator->setVisible(false);
    menu->addAction(FInsertConfigAction);
    // Recorded so that RebuildInsertMenus also refreshes this menu.
    FMenus.append(entry);
    // Rebuilt at every opening, so a snippet list edited in the settings shows up the next time
    // the menu opens.
    connect(menu, &QMenu::aboutToShow, this, [this] {
        UpdateActions();
        RebuildInsertMenus();
    });
}

void TInsertions::AttachContextMenu(QMenu *contextMenu, QMenu *insertMenu)
{
    connect(contextMenu, &QMenu::aboutToShow, this, [this, insertMenu] {
        UpdateActions();
        RebuildInsertMenus();
        // Only the submenu's enabling is set here. Its snippets come from RebuildInsertMenus,
        // which covers the menus made by BuildInsertMenu.
        insertMenu->setEnabled(FWindow.CanEditActivePage());
    });
}

void TInsertions::RebuildInsertMenus()
{
    // Without a config object there are no snippets, and both separators' handling treats the list
    // as empty.
    const QStringList items = AppConfig ? AppConfig->InsertCustomList() : QStringList();
    const bool canEdit = FWindow.CanEditActivePage();
    const QFontMetrics metrics(FWindow.Widget()->font());
    const int width = TBaseForm::Scaled(FWindow.Widget(), SnippetLabelWidth);
    QStringList captions;
    // Captions are built once for all menus. Example: a third snippet whose label is "a&b" becomes
    // "&3 a&&b", with its accelerator on the number; the label is first cut to width with an
    // ellipsis.
    for (int i = 0; i < items.size(); ++i)
        captions << QStringLiteral("&%1 %2").arg(i + 1).arg(MenuText(FitTextWithEllipsis(SnippetLabel(items.at(i)), metrics, width)));
    for (TInsertMenu &m : FMenus) {
        // The old snippet actions are deleted before new ones are made, so repeated openings do
        // not pile up items.
        qDeleteAll(m.Snippets);
        m.Snippets.clear();
        m.SnippetSeparator->setVisible(!items.isEmpty());
        for (int i = 0; i < captions.size(); ++i) {
            auto *action = new QAction(captions.at(i), m.Menu);
            action->setEnabled(canEdit);
            // Only the index is captured. InsertSnippet reads the list again when the item fires
            // and ignores an index that is out of range, so a list that shrank since the menu
            // opened inserts nothing.
            connect(action, &QAction::triggered, this, [this, i] { InsertSnippet(i); });
            m.Menu->insertAction(m.ConfigSeparator, action);
            m.Snippets << action;
        }
    }
}

void TInsertions::UpdateActions()
{
    const bool canEdit = FWindow.CanEditActivePage();
    // Snippet actions are not in this list; their enabling is set when they are rebuilt.
    for (QAction *action : {FInsertLineAction, FInsertDateAction, FInsertLineDateAction, FInsertReminderAction,
                            FInsertConfigAction})
        action->setEnabled(canEdit);
}

void TInsertions::InsertEvaluatedText(const QString &expr)
{
    // The expression is evaluated with FClock, so date and time parts come from that clock.
    if (FWindow.CanEditActivePage())
        FWindow.ActiveMemo()->SetMemoSelText(EvaluateInsertText(expr, &FClock), true);
}

void TInsertions::InsertReminderActionExecute()
{
    if (FWindow.CanEditActivePage())
        FWindow.ActiveMemo()->SetMemoSelText(ReminderTemplateLine(FClock.Now()), true);
}

void TInsertions::InsertSnippet(int index)
{
    const QStringList items = AppConfig ? AppConfig->InsertCustomList() : QStringList();
    // Any index outside the current list is ignored.
    if (index >= 0 && index < items.size())
        InsertEvaluatedText(TAppConfigMgr::ItemToSnippet(items.at(index)));
}
