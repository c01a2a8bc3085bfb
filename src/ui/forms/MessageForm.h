#pragma once

#include "BaseForm.h"

#include <QList>
#include <initializer_list>

class QLabel;
class QPushButton;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Buttons in the order they stand in the box.
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp,
                  mbClose };

class TMsgDlgButtons {
public:
    constexpr TMsgDlgButtons() = default;
    constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons)
    {
        for (TMsgDlgBtn b : buttons)
            FBits |= 1u << b;
    }
    constexpr bool Contains(TMsgDlgBtn b) const { return (FBits >> b) & 1u; }
    constexpr bool IsEmpty() const { return FBits == 0; }

private:
    unsigned FBits = 0;
};

// What ShowMsgBox returns: the pressed button's result.
enum TModalResult {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7, mrClose = 8,
    mrAll = 12, mrNoToAll = 13, mrYesToAll = 14,
};

// The program's message box: a caption and icon by kind, the message, and
// one centred row of buttons.
class TMessageForm : public TBaseForm {
    Q_OBJECT
public:
    TMessageForm(QWidget *owner, const QString &text, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                 int defaultIndex);
    ~TMessageForm() override;

    QLabel *MsgLabel = nullptr;
    QWidget *WinPanel = nullptr;
    QLabel *IconLabel = nullptr;  // absent for the custom kind
    // The buttons present, left to right.
    const QList<QPushButton *> &Buttons() const { return FButtons; }
    QPushButton *DefaultButton() const { return FDefaultButton; }
    QPushButton *CancelButton() const { return FCancelButton; }

    static QString ButtonCaption(TMsgDlgBtn button);
    static TModalResult ButtonResult(TMsgDlgBtn button);

public slots:
    // The close box, or Esc without a button that answers it.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void BuildLayout(QWidget *owner, const QString &text, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                     int defaultIndex);
    void PlaceOnScreen(QWidget *owner);

    QList<QPushButton *> FButtons;
    QPushButton *FDefaultButton = nullptr;
    QPushButton *FCancelButton = nullptr;
    TMsgDlgButtons FButtonSet;
};

// Shows the box modally over Owner and returns the result of the pressed
// button. DefaultIndex counts among the buttons present and picks the one
// that has the focus.
int ShowMsgBox(QWidget *owner, const QString &text, TMsgDlgType dlgType, TMsgDlgButtons buttons,
               int defaultIndex = 0);
// Tells the user that no program opened the file or address named by what.
void ShowCannotOpen(QWidget *owner, const QString &what);
