#pragma once

#include <QObject>
#include <QString>

class QSystemTrayIcon;
class QWidget;
class TPadMemo;

// The main window as the features beside it see it: its pages, the current
// page, and the few services of the window they need. A feature takes one,
// calls it, and hears of changes through its signals; it never knows the
// main window's class. Tests give features a small stand-in instead.
//
// Pages are numbered 0..PageCount()-1 in tab order. Each page has an editor
// only once it has been shown (or asked for with PageMemo); until then its
// text is the text loaded from its file.
class TPadWindow : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The window, to parent the boxes and windows a feature opens.
    virtual QWidget *Widget() const = 0;

    virtual int PageCount() const = 0;
    virtual QString PageTitle(int pageIndex) const = 0;
    // The page's lasting identity in the store (empty for no page).
    virtual QString PageId(int pageIndex) const = 0;
    // The first page whose id equals pageId, ASCII letters in any case; -1
    // for none and for an empty id.
    int FindPageById(const QString &pageId) const;
    // Selects the page and, for a line index of 0 or more, that whole line in
    // its editor as it holds it now (the end of the text past its last
    // line), scrolled into view and focused.
    void SelectPageLine(int pageIndex, int lineIndex);
    // The current page, or -1 when none is shown.
    virtual int CurrentPageIndex() const = 0;
    // The object that stands for the page's view as long as it exists.
    virtual QObject *PageKey(int pageIndex) const = 0;
    // The page's editor if it was made already, else null; then
    // PageLoadedText holds the page's text.
    virtual TPadMemo *ExistingPageMemo(int pageIndex) const = 0;
    virtual QString PageLoadedText(int pageIndex) const = 0;
    // The page's current text, unsaved edits included, without making its
    // editor.
    virtual QString PageText(int pageIndex) const = 0;
    // The page is marked read-only.
    virtual bool PageReadOnly(int pageIndex) const = 0;
    // The editor of a valid page, made now if needed; null for a page shown
    // without one (unreadable, or lines too long to edit).
    virtual TPadMemo *PageMemo(int pageIndex) = 0;
    virtual TPadMemo *ActiveMemo() const = 0;
    // The current page is shown in an editor and may be changed.
    virtual bool CanEditActivePage() const = 0;
    virtual void SelectPage(int pageIndex) = 0;
    // Adds a page at the end and selects it; -1 when the store refused it
    // (the window has said why).
    virtual int CreatePage(const QString &title) = 0;
    // The title the New page command gives: "新建页", or "新建页(n)" when
    // a page has that.
    virtual QString NewPageTitle() const = 0;
    // Writes every page whose editor holds unsaved changes; raises
    // EJotterlyException when one cannot be written.
    virtual void SavePages() = 0;
    // Ends a global search that filters the tabs, so that every page can be
    // shown.
    virtual void CloseSearch() = 0;

    virtual bool IsWindowShown() const = 0;
    virtual void ShowWindow() = 0;
    virtual void HideWindow() = 0;
    // Hides the window when it is shown and in front, shows it otherwise
    // (the tray's and the hotkey's rule).
    virtual void ToggleWindow() = 0;
    // An error box over the window.
    virtual void ShowError(const QString &text) = 0;
    // Null until made, and when the desktop has no tray.
    virtual QSystemTrayIcon *TrayIcon() const = 0;

signals:
    void PageAdded(int pageIndex);
    // The page was at pageIndex and had this id.
    void PageRemoved(int pageIndex, const QString &pageId);
    // The user deleted the page with this id (after PageRemoved). A page
    // whose file another program removed only leaves: it may come back from
    // the bin with the same id.
    void PageDeleted(const QString &pageId);
    void PageMoved(int fromIndex, int toIndex);
    // Title, read-only flag or text came anew (renamed, flag toggled,
    // reloaded from its file).
    void PageChanged(int pageIndex);
    void CurrentPageChanged(int pageIndex);
    // A page's editor was made; pageKey is the page's PageKey.
    void EditorCreated(QObject *pageKey, TPadMemo *memo);
    // What the commands act on may have changed: the active editor, its
    // selection, text or undo, the clipboard.
    void CommandStateChanged();
    // The user confirmed the settings window; the features read again what
    // they use. Receivers run in the order they connected.
    void SettingsChanged();
    // A change of many lines at once is about to be made to the page
    // (replace all, a text command over several lines, a newer version of
    // its file shown, its long lines split): its text as it is now may be
    // kept. Features that make such a change send it themselves.
    void ManyLinesChanging(int pageIndex);
    // The page's text was written to its file, as text.
    void PageWritten(int pageIndex, const QString &text);
};
