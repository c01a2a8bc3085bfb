/*
 * Builds the upgrade dialog, starts a version check the first time it is shown, and drives its
 * labels, notes, progress bar and buttons from the upgrade manager's callbacks. A file-wide
 * pointer names the one current window. Each of the three callbacks captures a QPointer to its
 * window and acts only while that window exists and is still current; done clears the pointer, so
 * answers that arrive after closing are dropped. FDownloading, FInstalled and FCheckStarted decide
 * what the buttons, the close request and the destructor do. ShowUpgradeWindow either raises the
 * current window or runs a new one modally and deletes it afterwards.
 */
#include "UpgradeForm.h"

#include "AppIcon.h"
#include "AppTheme.h"
#include "MessageForm.h"
#include "Version.h"
#include "config/SysUtils.h"
#include "upgrade/UpgradeManager.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTextDocument>

#include <limits>

namespace {

// A function-local static, made on first use; as a QPointer it turns null by itself when the form
// it names is destroyed.
QPointer<TUpgradeForm> &currentForm()
{
    static QPointer<TUpgradeForm> form;
    return form;
}

const QString SizeSuffix = QStringLiteral(" KB");

QColor windowTextColor() { return StyleColor(clWindowText); }
QColor grayTextColor() { return StyleColor(clGrayText); }
QColor highlightColor() { return StyleColor(clHighlight); }
QColor redColor() { return QColor(Qt::red); }

// Sets both the Active and Inactive groups so the text keeps its colour when the window loses
// focus; the Disabled group keeps what the palette had.
void setTextColor(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::Active, role, color);
    p.setColor(QPalette::Inactive, role, color);
    widget->setPalette(p);
}

} // namespace

TUpgradeForm::TUpgradeForm(TUpgradeManager &manager, QWidget *owner)
    : TBaseForm(owner), FManager(manager)
{
    setWindowTitle(tr("软件升级"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);

    LogoImage = new QLabel(this);
    TitleLabel = new QLabel(tr("软件升级"), this);
    VersionLabel = new QLabel(tr("当前版本 %1").arg(QString::fromLatin1(JotterlyVersion)), this);
    Separator = new QFrame(this);
    Separator->setFrameShape(QFrame::HLine);
    Separator->setFrameShadow(QFrame::Sunken);
    StatusLabel = new QLabel(this);
    NotesMemo = new QPlainTextEdit(this);
    NotesMemo->setReadOnly(true);
    // Scrolls vertically; the bar shows only when the notes are longer than
    // the memo.
    NotesMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    NotesMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    NotesMemo->setFrameShape(QFrame::NoFrame);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setTextVisible(false);
    ProgressBar->hide();
    ProgressLabel = new QLabel(this);
    ProgressLabel->hide();
    InstallButton = new QPushButton(tr("下载并安装"), this);
    InstallButton->setDefault(true);
    InstallButton->hide();
    CloseButton = new QPushButton(tr("关闭"), this);

    QFont titleFont = font();
    titleFont.setPointSize(12);
    titleFont.setBold(true);
    TitleLabel->setFont(titleFont);
    QFont statusFont = font();
    statusFont.setPointSize(10);
    statusFont.setBold(true);
    StatusLabel->setFont(statusFont);
    setTextColor(VersionLabel, QPalette::WindowText, grayTextColor());
    QPalette memo = NotesMemo->palette();
    memo.setColor(QPalette::Base, StyleColor(clBtnFace));
    NotesMemo->setPalette(memo);

    connect(InstallButton, &QPushButton::clicked, this, &TUpgradeForm::InstallButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &TUpgradeForm::close);

    SetStatus(tr("正在检查新版本，请稍候..."), windowTextColor());
    SetNotes(tr("正在获取版本信息，请稍候..."), grayTextColor());

    // A window built while another is current does not take its place, so the manager's answers
    // keep going to the first one.
    if (!currentForm())
        currentForm() = this;
    AdjustLayout();
}

TUpgradeForm::~TUpgradeForm()
{
    if (FDownloading)
        FManager.Cancel();
    // Clearing here covers a window destroyed without passing through done.
    if (currentForm() == this)
        currentForm() = nullptr;
}

TUpgradeForm *TUpgradeForm::Current()
{
    return currentForm();
}

void TUpgradeForm::AdjustLayout()
{
    // Positions at 96 DPI in a client area of 460 x 263.
    setFixedSize(S(460), S(263));
    LogoImage->setGeometry(S(20), S(20), S(48), S(48));
    // The pixmap is taken again at the scaled size each time the layout is adjusted, so the logo
    // stays S(48) pixels square.
    LogoImage->setPixmap(AppIcon().pixmap(S(48), S(48)));
    TitleLabel->setGeometry(S(80), S(20), S(360), S(26));
    VersionLabel->setGeometry(S(80), S(48), S(360), S(20));
    Separator->setGeometry(0, S(84), S(460), S(2));
    StatusLabel->setGeometry(S(20), S(96), S(420), S(22));
    NotesMemo->setGeometry(S(20), S(124), S(420), S(74));
    NotesMemo->document()->setDocumentMargin(S(8));
    ProgressBar->setGeometry(S(20), S(223), S(86), S(18));
    ProgressLabel->setGeometry(S(112), S(220), S(158), S(24));
    InstallButton->setGeometry(S(276), S(219), S(90), S(26));
    CloseButton->setGeometry(S(372), S(219), S(68), S(26));
}

void TUpgradeForm::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore after minimising;
    // together with FCheckStarted they limit the check to one per window.
    if (event->spontaneous() || FCheckStarted)
        return;
    FCheckStarted = true;
    if (!FManager.HasServer()) {
        // A copy built without an update server, none set in Config.ini.
        SetStatus(tr("没有升级服务器"), windowTextColor());
        SetNotes(tr("此副本没有设置升级服务器，不会检查新版本。"), grayTextColor());
        return;
    }
    // The answer may come after the window closed or was freed: the QPointer is then null, or
    // Current() no longer equals it after done, and the answer is ignored.
    QPointer<TUpgradeForm> self(this);
    FManager.CheckForUpgrade([self](TUpgradeCheckResult result, const TUpgradeInfo &info) {
        if (self && Current() == self)
            self->CheckDone(result, info);
    });
}

void TUpgradeForm::SetStatus(const QString &text, const QColor &color)
{
    StatusLabel->setText(text);
    setTextColor(StatusLabel, QPalette::WindowText, color);
}

void TUpgradeForm::SetNotes(const QString &text, const QColor &color)
{
    NotesMemo->setPlainText(text);
    // The Text role colours a plain-text edit's contents; WindowText would leave them unchanged.
    setTextColor(NotesMemo, QPalette::Text, color);
}

void TUpgradeForm::CheckDone(TUpgradeCheckResult result, const TUpgradeInfo &info)
{
    switch (result) {
    case ugrFailed:
        SetStatus(tr("检查新版本失败"), redColor());
        SetNotes(tr("请检查网络连接后重试，或稍后再试。"), grayTextColor());
        InstallButton->hide();
        break;
    case ugrNoUpgrade:
        SetStatus(tr("当前已是最新版本"), windowTextColor());
        SetNotes(tr("你使用的已经是最新版本，无需升级。"), grayTextColor());
        InstallButton->hide();
        break;
    case ugrUpgradeAvailable:
        // Kept for InstallButtonClick, which hands it to DownloadAndInstall.
        FInfo = info;
        SetStatus(tr("发现新版本 %1").arg(info.VersionString), highlightColor());
        if (!FManager.CanInstall()) {
            // Without a key no package can be told from a forged one: the
            // window says where the new version is and installs nothing.
            const QString where = tr("此副本不能自行安装升级，新版本可从以下地址获取：\n%1").arg(info.DownloadUrl);
            // When release notes exist they come first, and the download address follows after a
            // blank line.
            SetNotes(info.ReleaseNotes.isEmpty() ? where : info.ReleaseNotes + QStringLiteral("\n\n") + where,
                     windowTextColor());
            InstallButton->hide();
            break;
        }
        SetNotes(info.ReleaseNotes.isEmpty()
                     ? tr("新版本已准备好，点击“下载并安装”开始升级。")
                     : info.ReleaseNotes,
                 windowTextColor());
        InstallButton->setText(tr("下载并安装"));
        // After a successful install the button stays disabled, even if a later answer reports an
        // upgrade again.
        InstallButton->setEnabled(!FInstalled);
        InstallButton->show();
        InstallButton->setFocus();
        break;
    }
}

void TUpgradeForm::InstallButtonClick()
{
    // Ignores repeated clicks during a download, a second install after success, and a copy that
    // cannot install.
    if (FDownloading || FInstalled || !FManager.CanInstall())
        return;
    FDownloading = true;
    SetStatus(tr("正在下载新版本..."), windowTextColor());
    InstallButton->setEnabled(false);
    // Close is disabled during the download; Esc and the close box still reach reject, which asks
    // first.
    CloseButton->setEnabled(false);
    // Reset to 0..100 at value 0 so the bar starts empty until the first progress report sets the
    // real range.
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->show();
    ProgressLabel->clear();
    ProgressLabel->show();

    QPointer<TUpgradeForm> self(this);
    FManager.DownloadAndInstall(
        FInfo,
        [self](qint64 received, qint64 total) {
            if (self && Current() == self)
                self->DownloadProgress(received, total);
        },
        [self](bool success, const QString &message) {
            if (self && Current() == self)
                self->InstallDone(success, message);
        });
}

void TUpgradeForm::DownloadProgress(qint64 received, qint64 total)
{
    if (!FDownloading)
        return;
    if (total > 0) {
        // The bar counts in ints; very large totals are counted in KB.
        const qint64 unit = total > std::numeric_limits<int>::max() ? 1024 : 1;
        ProgressBar->setRange(0, static_cast<int>(total / unit));
        ProgressBar->setValue(static_cast<int>(qMin(received, total) / unit));
        ProgressLabel->setText(
            QStringLiteral("%1 / %2").arg(FormatSizeKB(SizeSuffix, received), FormatSizeKB(SizeSuffix, total)));
    } else {
        // With an unknown total (zero or negative), a range of 0..1 at value 1 shows a full bar,
        // and the label gives only the bytes received.
        ProgressBar->setRange(0, 1);
        ProgressBar->setValue(1);
        ProgressLabel->setText(FormatSizeKB(SizeSuffix, received));
    }
}

void TUpgradeForm::LeaveDownloading()
{
    FDownloading = false;
    CloseButton->setEnabled(true);
    ProgressBar->hide();
    ProgressLabel->hide();
}

void TUpgradeForm::InstallDone(bool success, const QString &message)
{
    // Runs first in both outcomes, so Close is usable again and the progress widgets are hidden.
    LeaveDownloading();
    if (success) {
        FInstalled = true;
        SetStatus(tr("软件已成功升级"), highlightColor());
        SetNotes(tr("退出程序后重新打开即可使用新版本。"), windowTextColor());
        InstallButton->setEnabled(false);
        InstallButton->hide();
        CloseButton->setDefault(true);
        CloseButton->setFocus();
    } else {
        SetStatus(tr("升级失败"), redColor());
        SetNotes(message.isEmpty() ? tr("请稍后重试。") : message, windowTextColor());
        // Enabled again so the user can retry with the same FInfo.
        InstallButton->setEnabled(true);
    }
}

void TUpgradeForm::reject()
{
    if (FDownloading) {
        // Any answer but Yes keeps the window open and the download running.
        if (ShowMsgBox(this, tr("正在下载升级包，确定要取消吗？"), mtConfirmation, {mbYes, mbNo}, 1)
            != mrYes)
            return;
        // LeaveDownloading clears FDownloading, so the destructor does not cancel a second time.
        FManager.Cancel();
        LeaveDownloading();
    }
    TBaseForm::reject();
}

void TUpgradeForm::done(int result)
{
    // A closed window takes no more answers, even before it is freed.
    if (currentForm() == this)
        currentForm() = nullptr;
    TBaseForm::done(result);
}

void ShowUpgradeWindow(QWidget *owner)
{
    // An open window is only brought to the front; no second window is made.
    if (TUpgradeForm *open = TUpgradeForm::Current()) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    // Without the program's upgrade manager, nothing opens.
    if (!UpgradeManager)
        return;
    auto *form = new TUpgradeForm(*UpgradeManager, owner);
    // If the form is destroyed during exec, the guard is null and delete does nothing.
    QPointer<TUpgradeForm> guard(form);
    form->exec();
    delete guard.data();
}
