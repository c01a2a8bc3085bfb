#pragma once

#include "BaseForm.h"
#include "text/TextSearch.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The find dialog and the replace dialog: the text to find (and its
// replacement), whole word, match case and, for finding, the direction.
// Both stay open beside the main window; each button reports a request,
// which the owner carries out on the current page.
class TFindReplaceForm : public TBaseForm {
    Q_OBJECT
public:
    enum TKind { fkFind, fkReplace };

    TFindReplaceForm(TKind kind, QWidget *owner);
    ~TFindReplaceForm() override;

    TKind Kind() const { return FKind; }
    // Fills the fields from the last request.
    void SetRequest(const QString &findText, const QString &replaceText, TStringSearchOptions options);
    QString FindText() const;
    QString ReplaceText() const;
    // Down is always set for the replace dialog, which has no direction.
    TStringSearchOptions Options() const;

    QLineEdit *FindEdit() const { return FFindEdit; }
    QLineEdit *ReplaceEdit() const { return FReplaceEdit; }
    QCheckBox *WholeWordBox() const { return FWholeWordBox; }
    QCheckBox *MatchCaseBox() const { return FMatchCaseBox; }
    QRadioButton *UpButton() const { return FUpButton; }
    QRadioButton *DownButton() const { return FDownButton; }
    QPushButton *FindNextButton() const { return FFindNextButton; }
    QPushButton *ReplaceButton() const { return FReplaceButton; }
    QPushButton *ReplaceAllButton() const { return FReplaceAllButton; }
    QPushButton *CancelButton() const { return FCancelButton; }

signals:
    void FindNextRequested();
    void ReplaceRequested();
    void ReplaceAllRequested();

private:
    void UpdateButtons();

    TKind FKind;
    QLineEdit *FFindEdit;
    QLineEdit *FReplaceEdit = nullptr;
    QCheckBox *FWholeWordBox;
    QCheckBox *FMatchCaseBox;
    QRadioButton *FUpButton = nullptr;
    QRadioButton *FDownButton = nullptr;
    QPushButton *FFindNextButton;
    QPushButton *FReplaceButton = nullptr;
    QPushButton *FReplaceAllButton = nullptr;
    QPushButton *FCancelButton;
};
