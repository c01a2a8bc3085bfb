#pragma once

#include "BaseForm.h"

class QFrame;
class QLabel;
class QPushButton;
class THyperLabel;

// The program's name, version, what it is, and where to find its makers:
// the web site and the e-mail address open in the desktop's handlers.
class TAboutForm : public TBaseForm {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget *owner = nullptr);

    void AdjustLayout() override;

    // "检查新版本" closed the window: the caller opens the upgrade window.
    bool CheckUpgradeRequested() const { return FCheckUpgradeRequested; }

    // The project's own addresses.
    static const QString WebSite;  // "https://jotterly.org/"
    static const QString EMail;    // "dev@jotterly.org"

    QLabel *IconImage = nullptr;
    QLabel *NameLabel = nullptr;
    QLabel *VersionLabel = nullptr;
    QLabel *DescriptionLabel = nullptr;
    QLabel *WebSiteCaption = nullptr;
    THyperLabel *WebSiteLink = nullptr;
    QLabel *EMailCaption = nullptr;
    THyperLabel *EMailLink = nullptr;
    QLabel *CopyrightLabel = nullptr;
    QFrame *Separator = nullptr;
    QPushButton *CheckUpgradeButton = nullptr;
    QPushButton *OkButton = nullptr;

private:
    void ColourLinks();
    int S(int pixelsAt96Dpi) const { return Scaled(this, pixelsAt96Dpi); }

    bool FCheckUpgradeRequested = false;
};

// Shows the About window over owner modally; its "检查新版本" opens the
// upgrade window once the About window is closed.
void ShowAboutWindow(QWidget *owner);
