#pragma once

#include "BaseForm.h"
#include "upgrade/UpgradeTypes.h"

class QFrame;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TUpgradeManager;

// The window in which the user checks for a new version and installs it: it
// checks as soon as it is shown, shows the outcome and the release notes,
// downloads and installs on request with a progress bar, and refuses to
// close during a download unless the user agrees to cancel it. A copy
// without an update server says so instead of checking; one without a key
// to verify packages with names where the new version is, and installs
// nothing.
class TUpgradeForm : public TBaseForm {
    Q_OBJECT
public:
    explicit TUpgradeForm(TUpgradeManager &manager, QWidget *owner = nullptr);
    // Cancels a download still running.
    ~TUpgradeForm() override;

    void AdjustLayout() override;

    // The open upgrade window, if any. Answers of the upgrade manager reach
    // a window only while it is the current one.
    static TUpgradeForm *Current();

    const TUpgradeInfo &Info() const { return FInfo; }
    bool Downloading() const { return FDownloading; }
    bool Installed() const { return FInstalled; }

    QLabel *LogoImage = nullptr;
    QLabel *TitleLabel = nullptr;
    QLabel *VersionLabel = nullptr;
    QFrame *Separator = nullptr;
    QLabel *StatusLabel = nullptr;
    QPlainTextEdit *NotesMemo = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QLabel *ProgressLabel = nullptr;
    QPushButton *InstallButton = nullptr;
    QPushButton *CloseButton = nullptr;

public slots:
    // The close box and Esc: during a download only after the user agreed
    // to cancel it.
    void reject() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void InstallButtonClick();
    void CheckDone(TUpgradeCheckResult result, const TUpgradeInfo &info);
    void DownloadProgress(qint64 received, qint64 total);
    void InstallDone(bool success, const QString &message);
    void LeaveDownloading();
    void SetStatus(const QString &text, const QColor &color);
    void SetNotes(const QString &text, const QColor &color);
    int S(int pixelsAt96Dpi) const { return Scaled(this, pixelsAt96Dpi); }

    TUpgradeManager &FManager;
    TUpgradeInfo FInfo;
    bool FDownloading = false;
    bool FInstalled = false;
    bool FCheckStarted = false;
};

// Opens the upgrade window over owner, modally, with the program's upgrade
// manager; when one is open already it only comes to the front.
void ShowUpgradeWindow(QWidget *owner);
