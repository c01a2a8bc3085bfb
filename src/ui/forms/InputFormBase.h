#pragma once

#include "BaseForm.h"

// Common base of the two input dialogs: a program window with a caption of
// "输入" until the caller sets its own.
class TInputFormBase : public TBaseForm {
    Q_OBJECT
public:
    explicit TInputFormBase(QWidget *owner);

protected:
    // A length given at 96 DPI, scaled to this window.
    int S(int pixels96) const { return Scaled(this, pixels96); }
};
