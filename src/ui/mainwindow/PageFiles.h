#pragma once

#include <QFileDialog>
#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>

class QAction;
class QMenu;
class TPadMemo;
class TPadWindow;

// What a file dialog of the commands asks for.
struct TFileDialogRequest {
    QString Title;
    QFileDialog::AcceptMode AcceptMode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode FileMode = QFileDialog::ExistingFile;
    QStringList NameFilters;  // none for a folder picker
    QString DefaultSuffix;
    QString Directory;        // where the dialog starts
};
// Shows a file dialog and returns the chosen path, or an empty one when the
// user cancelled.
using TFileChooser = std::function<QString(QWidget *owner, const TFileDialogRequest &request)>;

// Text moving between pages and ordinary files: loading a file into a new
// page (by command or by dropping files on the window), saving the current
// page to a file, and exporting every page into a directory.
//
// The dialog-free operations are public so that a caller (a progress
// wrapper, a test) can run them on its own.
class TPageFiles : public QObject {
    Q_OBJECT
public:
    explicit TPageFiles(TPadWindow &window, QObject *parent = nullptr);
    ~TPageFiles() override;

    QAction *LoadFromFileAction() const { return FLoadFromFileAction; }
    QAction *SaveToFileAction() const { return FSaveToFileAction; }
    QAction *ExportAllToDirAction() const { return FExportAllToDirAction; }
    // The File menu's items of this class, in their order.
    void AddToFileMenu(QMenu *menu);
    // Enables the commands that need an editor.
    void UpdateActions();
    // The current page is shown in the long-line view, without an editor.
    bool ShownInLongLineView() const;

    // A new page holding the file's text, marked modified so that the next
    // periodic save writes it. A file that cannot be read leaves the new page
    // empty and raises EOSError.
    void LoadFileAsNewPage(const QString &fileName);
    // Loads dropped files in their order, each into a new page; a failure
    // shows "加载文件失败：" and the next one goes on. Only local files load:
    // any other address is reported the same way.
    void LoadDroppedUrls(const QList<QUrl> &urls);
    // Writes the active page's lines to a file (see SaveTextToFile).
    void SaveToFile(const QString &fileName);
    // Writes every page into the directory; the number of pages written.
    // Stops at the first error (EOSError); what was written stays.
    int ExportAllPages(const QString &dir);

    void LoadFromFileActionExecute();
    void SaveToFileActionExecute();
    void ExportAllToDirActionExecute();

    static const QString FileFilter;
    // Qt's file dialog (the desktop's own where it has one).
    static QString ChooseWithFileDialog(QWidget *owner, const TFileDialogRequest &request);
    // Replaces the file dialogs, for callers that choose files otherwise.
    void SetFileChooser(TFileChooser chooser) { FChooseFile = std::move(chooser); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowError(const QString &text);
    QString ChooseFile(const QString &title, QFileDialog::AcceptMode acceptMode, QFileDialog::FileMode fileMode,
                       const QString &defaultSuffix = QString());

    TPadWindow &FWindow;
    // Where the last file dialog ended; the next one starts there.
    QString FLastDir;
    TFileChooser FChooseFile = &TPageFiles::ChooseWithFileDialog;
    QAction *FLoadFromFileAction = nullptr;
    QAction *FSaveToFileAction = nullptr;
    QAction *FExportAllToDirAction = nullptr;
};
