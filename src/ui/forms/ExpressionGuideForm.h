#pragma once

#include "TextMemoForm.h"

// The calculator's guide for the user: what can be written, how results
// look, and an example for every rule.
class TExpressionGuideForm : public TTextMemoForm {
    Q_OBJECT
public:
    explicit TExpressionGuideForm(QWidget *owner = nullptr);

    void AdjustLayout() override;
};

// The guide's text, built into the program.
QString ExpressionGuideText();

// Shows the guide over owner modally.
void ShowExpressionGuide(QWidget *owner);
