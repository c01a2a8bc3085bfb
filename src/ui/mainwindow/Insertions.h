#pragma once

#include <QList>
#include <QObject>

class QAction;
class QMenu;
class TClock;
class TPadWindow;

// The Insert menu: separator line, date-time, date-time separator and the
// user's snippets, each written as an expression and inserted as its value;
// a reminder line due in ten minutes; and the insert-text settings. The same
// menu serves the main menu and the editor's context menu.
class TInsertions : public QObject {
    Q_OBJECT
public:
    TInsertions(TPadWindow &window, const TClock &clock, QObject *parent = nullptr);
    ~TInsertions() override;

    // Fills an empty menu with the insert commands; its snippets are rebuilt
    // each time it opens.
    void BuildInsertMenu(QMenu *menu);
    // The insert submenu of a context menu: rebuilt, and enabled by whether
    // the active page can be edited, whenever the context menu opens.
    void AttachContextMenu(QMenu *contextMenu, QMenu *insertMenu);
    // Rebuilds the snippet items of every insert menu from the settings.
    void RebuildInsertMenus();
    // Enables the commands by whether the active page can be edited.
    void UpdateActions();

    void InsertEvaluatedText(const QString &expr);
    void InsertReminderActionExecute();
    // Inserts the snippet at index of the settings' snippet list.
    void InsertSnippet(int index);

signals:
    // The insert-text settings were asked for: the settings window opens on
    // its insert-text page.
    void InsertConfigRequested();

private:
    struct TInsertMenu {
        QMenu *Menu;
        QAction *SnippetSeparator;
        QAction *ConfigSeparator;
        QList<QAction *> Snippets;
    };

    TPadWindow &FWindow;
    const TClock &FClock;
    QAction *FInsertLineAction;
    QAction *FInsertDateAction;
    QAction *FInsertLineDateAction;
    QAction *FInsertReminderAction;
    QAction *FInsertConfigAction;
    QList<TInsertMenu> FMenus;
};
