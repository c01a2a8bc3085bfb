/*
 * Runs find and replace on the current page, through its editor when it has one and otherwise
 * through the page's long-line view, where a match is searched and selected in the page's own
 * text. Each dialog is made once and kept in a guarded pointer. Every request it sends is first
 * copied into the shared find text, replacement and options, so find next repeats it. Replace all
 * builds the whole new text and hands it to ReplaceMemoText, which swaps in only the changed
 * middle as one undoable edit.
 */
#include "FindReplace.h"

#include "LongLinePageView.h"
#include "PadWindow.h"
#include "config/SysUtils.h"
#include "controls/PadMemo.h"
#include "forms/FindReplaceForm.h"
#include "forms/MessageForm.h"

#include <QLineEdit>

#include <algorithm>

TFindReplace::TFindReplace(TPadWindow &window, QObject *parent) : QObject(parent), FPad(window), FWindow(window.Widget())
{
}

TFindReplace::~TFindReplace() = default;

TLongLinePageView *TFindReplace::ActiveView() const
{
    // The view is looked up only when no editor is active, so callers never get both an editor and
    // a view.
    if (FPad.ActiveMemo())
        return nullptr;
    const int current = FPad.CurrentPageIndex();
    return current >= 0 ? TLongLinePageView::Of(qobject_cast<QWidget *>(FPad.PageKey(current))) : nullptr;
}

TFindReplaceForm *TFindReplace::OpenDialog() const
{
    for (TFindReplaceForm *form : {FFindForm.data(), FReplaceForm.data()})
        if (form && form->isVisible())
            return form;
    return nullptr;
}

TFindReplaceForm *TFindReplace::Dialog(int kind)
{
    // Each kind has its own slot; a QPointer turns null once its form is destroyed, so the next
    // call builds a new one.
    QPointer<TFindReplaceForm> &slot = kind == TFindReplaceForm::fkFind ? FFindForm : FReplaceForm;
    if (!slot) {
        slot = new TFindReplaceForm(TFindReplaceForm::TKind(kind), FWindow);
        TFindReplaceForm *form = slot;
        // Each connection copies the sending dialog's fields into the shared request before
        // acting, so the dialog last used decides what find next repeats.
        connect(form, &TFindReplaceForm::FindNextRequested, this, [this, form] {
            TakeRequest(form);
            FindNextInMemo();
        });
        connect(form, &TFindReplaceForm::ReplaceRequested, this, [this, form] {
            TakeRequest(form);
            ReplaceOne();
        });
        connect(form, &TFindReplaceForm::ReplaceAllRequested, this, [this, form] {
            TakeRequest(form);
            ReplaceAll();
        });
    }
    return slot;
}

void TFindReplace::ShowDialog(int kind)
{
    if (!FPad.ActiveMemo() && !ActiveView())
        return;
    TFindReplaceForm *form = Dialog(kind);
    TFindReplaceForm *other = kind == TFindReplaceForm::fkFind ? FReplaceForm.data() : FFindForm.data();
    if (other)
        other->hide();
    // Only a dialog that is being opened is filled with the last request; one already visible
    // keeps what the user has typed.
    if (!form->isVisible())
        form->SetRequest(FFindText, FReplaceText, FSearchOptions);
    form->show();
    form->raise();
    form->activateWindow();
    form->FindEdit()->setFocus();
    form->FindEdit()->selectAll();
}

void TFindReplace::ShowFindDialog()
{
    ShowDialog(TFindReplaceForm::fkFind);
}

void TFindReplace::ShowReplaceDialog()
{
    ShowDialog(TFindReplaceForm::fkReplace);
}

void TFindReplace::TakeRequest(TFindReplaceForm *form)
{
    FFindText = form->FindText();
    FSearchOptions = form->Options();
    if (form->Kind() == TFindReplaceForm::fkReplace)
        FReplaceText = form->ReplaceText();
}

void TFindReplace::FindNext()
{
    if (!FPad.ActiveMemo() && !ActiveView())
        return;
    if (FFindText.isEmpty())
        ShowFindDialog();
    else
        FindNextInMemo();
}

void TFindReplace::ShowNotFound()
{
    // Over the dialog the request came from, if it is open.
    QWidget *owner = OpenDialog();
    ShowMsgBox(owner ? owner : FWindow, tr("找不到“%1”").arg(FFindText), mtInformation, {mbOK});
}

void TFindReplace::FindNextInMemo()
{
    TPadMemo *memo = FPad.ActiveMemo();
    if (!memo) {
        // The long-line view searches the page's own text: a match may run
        // across the cut between two rows.
        if (TLongLinePageView *view = ActiveView()) {
            qsizetype start = 0;
            qsizetype length = 0;
            view->PageSelection(start, length);
            // SearchText counts from 1, with a value below 1 meaning no match: a match at the
            // page's first character gives 1 and selects from 0.
            const int p = SearchText(view->PageText(), int(start), int(length), FSearchOptions, FFindText);
            if (p < 1)
                ShowNotFound();
            else
                view->SelectPageRange(p - 1, FFindText.size());
        }
        return;
    }
    const int p = SearchText(memo->Text(), memo->SelStart(), memo->SelLength(), FSearchOptions, FFindText);
    if (p < 1) {
        ShowNotFound();
        return;
    }
    memo->SetSel(p - 1, FFindText.size());
    memo->ScrollCaret();
}

void TFindReplace::ReplaceOne()
{
    if (TLongLinePageView *view = ActiveView())
        view->ShowTypingHint();
    if (!FPad.CanEditActivePage())
        return;
    TPadMemo *memo = FPad.ActiveMemo();
    // With nothing selected nothing is replaced, and the call only moves to the next match.
    if (memo->SelLength() > 0) {
        // Letter case is ignored for ASCII letters only; whole word plays
        // no part here.
        const QString selected = memo->SelText();
        const bool same = FSearchOptions.testFlag(soMatchCase) ? selected == FFindText
                                                               : SameTextAscii(selected, FFindText);
        if (same)
            memo->SetMemoSelText(FReplaceText, true);
    }
    FindNextInMemo();
}

void TFindReplace::ReplaceAll()
{
    if (TLongLinePageView *view = ActiveView())
        view->ShowTypingHint();
    if (!FPad.CanEditActivePage() || FFindText.isEmpty())
        return;
    TPadMemo *memo = FPad.ActiveMemo();
    const QString oldText = memo->Text();
    const QString newText = ::ReplaceText(oldText, FFindText, FReplaceText, FSearchOptions);
    // An unchanged text is reported as not found, including when every match already equals its
    // replacement.
    if (newText == oldText) {
        ShowNotFound();
        return;
    }
    emit FPad.ManyLinesChanging(FPad.CurrentPageIndex());
    ReplaceMemoText(memo, oldText, newText);
}

namespace {

// A cut between these two code units would split one character or one
// CR LF line break.
bool SplitsUnit(const QString &text, qsizetype pos)
{
    // A cut at either end of the text splits nothing.
    if (pos <= 0 || pos >= text.size())
        return false;
    const QChar before = text.at(pos - 1);
    const QChar after = text.at(pos);
    return (before == QLatin1Char('\r') && after == QLatin1Char('\n'))
           || (before.isHighSurrogate() && after.isLowSurrogate());
}

} // namespace

void ReplaceMemoText(TPadMemo *memo, const QString &oldText, const QString &newText)
{
    // What both texts share at the start, and then at the end of what is
    // left, stays untouched.
    const qsizetype shorter = std::min(oldText.size(), newText.size());
    qsizetype prefix = 0;
    while (prefix < shorter && oldText.at(prefix) == newText.at(prefix))
        ++prefix;
    // The shared start is backed off so the untouched part never ends inside a CR LF or a
    // surrogate pair: for "a\r\n" against "a\rx" the prefix of 2 drops to 1.
    while (prefix > 0 && (SplitsUnit(oldText, prefix) || SplitsUnit(newText, prefix)))
        --prefix;
    qsizetype suffix = 0;
    // The bound shorter − prefix keeps the shared end from overlapping the shared start: old
    // "abcabc" and new "abc" give prefix 3 and suffix 0, so "abc" from position 3 is replaced by
    // an empty text.
    while (suffix < shorter - prefix
           && oldText.at(oldText.size() - 1 - suffix) == newText.at(newText.size() - 1 - suffix))
        ++suffix;
    while (suffix > 0
           && (SplitsUnit(oldText, oldText.size() - suffix) || SplitsUnit(newText, newText.size() - suffix)))
        --suffix;
    // The old middle is selected and replaced by the new middle, so text outside it, and the caret
    // near it, are left alone.
    memo->SetSel(int(prefix), int(oldText.size() - suffix - prefix));
    memo->SetMemoSelText(newText.mid(prefix, newText.size() - suffix - prefix), true);
    memo->SetModified(true);
}
