#pragma once

#include "BaseForm.h"

class QPlainTextEdit;

// A resizable window that shows one read-only text filling it, on the
// button-face colour, for reading and copying; Esc closes it. The shortcut
// list and the expression guide are such windows.
class TTextMemoForm : public TBaseForm {
    Q_OBJECT
public:
    // ClientSize is given at 96 DPI.
    TTextMemoForm(QWidget *owner, const QString &caption, const QSize &clientSize);

    void AdjustLayout() override;

    // Line breaks may be CR LF, CR or LF.
    void SetText(const QString &text);
    QPlainTextEdit *Memo() const { return FMemo; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPlainTextEdit *FMemo;
};
