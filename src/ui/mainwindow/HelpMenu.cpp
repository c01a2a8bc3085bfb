/*
 * Builds the Help menu's actions and carries out its readme item. The constructor makes the readme
 * action plus one action per help window; each window action starts disabled and, when triggered,
 * calls whatever hook is stored for its window at that moment. SetWindowHook both stores a hook
 * and enables or disables its action, so it may be called before or after AddToMenu, which only
 * places the actions already made. The readme item tries the desktop's handler first, then a text
 * window of the program's own, then a message naming the path.
 */
#include "HelpMenu.h"

#include "Translation.h"
#include "config/SysUtils.h"
#include "forms/MessageForm.h"
#include "forms/TextMemoForm.h"

#include "platform/SystemHelpers.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>

THelpMenu::THelpMenu(QString readmeFile, QObject *parent)
    : QObject(parent), FReadmeFile(std::move(readmeFile))
{
    // The readme action stays enabled; ReadmeActionExecute handles a missing guide itself.
    FReadmeAction = new QAction(tr("软件说明(&R)..."), this);
    FReadmeAction->setObjectName(QStringLiteral("ReadmeAction"));
    connect(FReadmeAction, &QAction::triggered, this, &THelpMenu::ReadmeActionExecute);

    // One row per help window: its enum value, object name and caption. The loop below makes an
    // action for each row and stores it in FWindowActions at that window's index.
    const struct {
        THelpWindow Window;
        const char *Name;
        QString Caption;
    } items[] = {
        {hwShortcuts, "ShortcutsAction", tr("快捷键列表(&S)...")},
        {hwExpressionGuide, "ExpressionGuideAction", tr("表达式计算指南(&E)...")},
        {hwUpgrade, "CheckUpgradeAction", tr("检查新版本(&U)...")},
        {hwAbout, "AboutAction", tr("关于(&A)")},
    };
    for (const auto &item : items) {
        auto *action = new QAction(item.Caption, this);
        action->setObjectName(QString::fromLatin1(item.Name));
        action->setEnabled(false);
        // The window is captured by value and the hook is looked up at trigger time, so a hook set
        // after construction is the one called; an empty hook does nothing.
        connect(action, &QAction::triggered, this, [this, window = item.Window] {
            if (FWindowHooks[window])
                FWindowHooks[window]();
        });
        FWindowActions[item.Window] = action;
    }
}

QString THelpMenu::DefaultReadmeFile()
{
    // The guide in the program's language, else the Chinese one.
    const QString localized = FindProgramFile(LocalizedFileName(QStringLiteral("Readme.txt")));
    // An empty localized result falls back to the plain name; when neither is found, the result is
    // empty.
    return !localized.isEmpty() ? localized : FindProgramFile(QStringLiteral("Readme.txt"));
}

void THelpMenu::AddToMenu(QMenu *menu)
{
    menu->addAction(FReadmeAction);
    menu->addAction(FWindowActions[hwShortcuts]);
    menu->addAction(FWindowActions[hwExpressionGuide]);
    menu->addSeparator();
    menu->addAction(FWindowActions[hwUpgrade]);
    menu->addSeparator();
    menu->addAction(FWindowActions[hwAbout]);
}

void THelpMenu::SetWindowHook(THelpWindow window, std::function<void()> show)
{
    // Enabled exactly when show holds a callable, so passing an empty function disables the item
    // again.
    FWindowActions[window]->setEnabled(static_cast<bool>(show));
    FWindowHooks[window] = std::move(show);
}

void THelpMenu::ReadmeActionExecute()
{
    // Without a guide anywhere, the user is told where it belongs.
    const QString file = !FReadmeFile.isEmpty()
                             ? FReadmeFile
                             : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Readme.txt"));
    // The desktop handler opened the file, so nothing more is needed.
    if (ShellOpenFile(file))
        return;
    // The parent, when it is a widget, owns the text window and the message; otherwise they get no
    // owner.
    QWidget *owner = qobject_cast<QWidget *>(parent());
    // No program here opens text files: the guide is shown in a window of
    // the program's own, like the expression guide.
    QFile guide(file);
    // A file that cannot be opened for reading, such as a missing one, falls through to the
    // message; a readable one is decoded whole as UTF-8.
    if (guide.open(QIODevice::ReadOnly)) {
        TTextMemoForm form(owner, tr("软件说明"), QSize(640, 480));
        form.SetText(QString::fromUtf8(guide.readAll()));
        form.exec();
        return;
    }
    ShowCannotOpen(owner, QDir::toNativeSeparators(file));
}
