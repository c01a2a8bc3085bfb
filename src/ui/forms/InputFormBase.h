#pragma once

#include <QDialog>

// Common base of the two input dialogs: the program's dialog font and a
// caption of "输入" until the caller sets its own.
class TInputFormBase : public QDialog {
    Q_OBJECT
public:
    explicit TInputFormBase(QWidget *owner);

protected:
    // A length given at 96 DPI, scaled to this window.
    int S(int pixels96) const;
};
