#pragma once

#include "text/TextSearch.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;
class TFindReplaceForm;
class TLongLinePageView;
class TPadMemo;
class TPadWindow;

// Find and replace in the current page: the find and replace dialogs, the
// last request (text, replacement, options) they share, and the commands
// that repeat it. The window it serves hands in its active editor and
// whether that editor may be changed now.
class TFindReplace : public QObject {
    Q_OBJECT
public:
    explicit TFindReplace(TPadWindow &window, QObject *parent = nullptr);
    ~TFindReplace() override;

    // With an active editor: opens the dialog (it stays open beside the
    // window) filled with the last request; the other dialog closes.
    void ShowFindDialog();
    void ShowReplaceDialog();
    // Find next without a search filter: repeats the last request, or opens
    // the find dialog when there was none.
    void FindNext();

    // The last request's search, from the caret or selection of the active
    // editor; "找不到“…”" when it finds nothing.
    void FindNextInMemo();
    // Replaces the selection when it is the text sought, then finds the next.
    void ReplaceOne();
    // Replaces every match in the page as one step that undo takes back.
    void ReplaceAll();

    QString FindText() const { return FFindText; }
    QString ReplaceText() const { return FReplaceText; }
    TStringSearchOptions SearchOptions() const { return FSearchOptions; }
    // The dialog now open, if any.
    TFindReplaceForm *OpenDialog() const;

private:
    TFindReplaceForm *Dialog(int kind);
    void ShowDialog(int kind);
    void TakeRequest(TFindReplaceForm *form);
    void ShowNotFound();
    // The current page's long-line view when it has no editor.
    TLongLinePageView *ActiveView() const;

    TPadWindow &FPad;
    // Parent of the find and replace windows.
    QWidget *FWindow;
    QString FFindText;
    QString FReplaceText;
    TStringSearchOptions FSearchOptions = soDown;
    QPointer<TFindReplaceForm> FFindForm;
    QPointer<TFindReplaceForm> FReplaceForm;
};

// Puts newText into the editor as one undoable edit that replaces only the
// part between what the old and the new text share at either end, so that
// the caret and the view stay near the change. Sets the modified flag.
void ReplaceMemoText(TPadMemo *memo, const QString &oldText, const QString &newText);
