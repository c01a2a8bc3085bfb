#pragma once

#include "PageCommands.h"

#include <QObject>

class TPadWindow;

// jotterly-cli's page and window commands, done by the running copy on its
// window: text added to a page goes into the page's editor as one undo step
// beside whatever the user has not saved yet, a new page is made as the New
// page command makes it, and the pages are read as the editors hold them.
class TRemoteCommands : public QObject, private TPageCommandTarget {
    Q_OBJECT
public:
    TRemoteCommands(TPadWindow &window, QObject *parent = nullptr);

    // Runs one call of jotterly-cli: the command words in, the reply out.
    TRemoteReply Call(const QStringList &args);
    // The window comes up on a fresh page ("jotterly /new", the desktop
    // entry's action).
    void ShowOnNewPage();

private:
    int PageCount() const override;
    QString PageTitle(int pageIndex) const override;
    QString PageText(int pageIndex) const override;
    bool PageReadOnly(int pageIndex) const override;
    int DefaultPage() const override;
    void AppendText(int pageIndex, const QString &text) override;
    QString NewPageTitle() const override;
    void CreatePage(const QString &title, const QString &text) override;
    bool WindowCommand(TPageCommand::TKind kind, QString &error) override;

    TPadWindow &FWindow;
};
