/*
 * Builds the About dialog's labels, link labels and buttons by hand and places them at pixel
 * coordinates scaled from 96 DPI, without a layout manager. The constructor creates and wires the
 * widgets and ends by calling AdjustLayout. AdjustLayout sizes each widget from its size hint,
 * stacks the widgets downward and fixes the window size around the widest row; the base form calls
 * it again on show, on screen or DPI changes, and on style changes. The check-for-new-version
 * button only sets a flag and closes the dialog. ShowAboutWindow reads that flag after the modal
 * run and then opens the upgrade window.
 */
#include "AboutForm.h"

#include "AppIcon.h"
#include "AppTheme.h"
#include "UpgradeForm.h"
#include "Version.h"
#include "MessageForm.h"
#include "controls/HyperLabel.h"
#include "platform/SystemHelpers.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

// Each address serves as both the caption and the target of its link label.
const QString TAboutForm::WebSite = QStringLiteral("https://jotterly.org/");
const QString TAboutForm::EMail = QStringLiteral("dev@jotterly.org");

namespace {

// Client width at 96 DPI; wider only when a text needs it.
constexpr int BaseClientWidth = 400;
constexpr int Margin = 20;
// The left edge of the text column, past the 48-pixel icon placed at Margin: 20 + 48 + 16 = 84.
constexpr int TextLeft = 84;

} // namespace

TAboutForm::TAboutForm(QWidget *owner)
    : TBaseForm(owner)
{
    setWindowTitle(tr("关于 Jotterly"));
    // A fixed-size dialog with only a title bar and a close button, so there is no minimize or
    // maximize.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);

    IconImage = new QLabel(this);
    NameLabel = new QLabel(QStringLiteral("Jotterly"), this);
    QFont nameFont = font();
    nameFont.setPointSize(16);
    nameFont.setBold(true);
    NameLabel->setFont(nameFont);
    VersionLabel = new QLabel(QString::fromLatin1(JotterlyVersion), this);
    QPalette grey = VersionLabel->palette();
    grey.setColor(QPalette::WindowText, StyleColor(clGrayText));
    VersionLabel->setPalette(grey);
    DescriptionLabel = new QLabel(tr("常驻托盘的多页快速记事本，带计算器和提醒。"), this);

    WebSiteCaption = new QLabel(tr("网站:"), this);
    WebSiteLink = new THyperLabel(this);
    WebSiteLink->SetCaption(WebSite);
    WebSiteLink->SetURL(WebSite);
    EMailCaption = new QLabel(tr("邮箱:"), this);
    EMailLink = new THyperLabel(this);
    EMailLink->SetCaption(EMail);
    EMailLink->SetURL(EMail);
    // With no program to take an address, the user hears of it.
    connect(WebSiteLink, &THyperLabel::Click, this, [this] {
        // The link's caption, not its URL property, is what gets opened; the caption is trimmed
        // only for the message.
        if (!OpenUrl(WebSiteLink->Caption()))
            ShowCannotOpen(this, WebSiteLink->Caption().trimmed());
    });
    connect(EMailLink, &THyperLabel::Click, this, [this] {
        if (!OpenMail(EMailLink->Caption()))
            ShowCannotOpen(this, EMailLink->Caption().trimmed());
    });
    ColourLinks();

    CopyrightLabel = new QLabel(tr("© Jotterly 开发者。依照 GNU GPL 3.0 或更高版本发布。"), this);
    CopyrightLabel->setPalette(grey);

    Separator = new QFrame(this);
    Separator->setFrameShape(QFrame::HLine);
    Separator->setFrameShadow(QFrame::Sunken);
    CheckUpgradeButton = new QPushButton(tr("检查新版本"), this);
    // Not auto-default, so Enter still reaches OK while this button has focus.
    CheckUpgradeButton->setAutoDefault(false);
    OkButton = new QPushButton(tr("确定"), this);
    OkButton->setDefault(true);
    connect(CheckUpgradeButton, &QPushButton::clicked, this, [this] {
        // The dialog closes with accept just as OK does; the flag is the only thing that tells the
        // two apart.
        FCheckUpgradeRequested = true;
        accept();
    });
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);

    AdjustLayout();
    OkButton->setFocus();
}

void TAboutForm::ColourLinks()
{
    // With a dark style, normal links take a fixed light blue instead of the style's hot-light
    // colour; hover always uses the highlight colour.
    const QColor normal = IsDarkStyleActive() ? QColor(128, 204, 255) : StyleColor(clHotLight);
    const QColor hover = StyleColor(clHighlight);
    for (THyperLabel *link : {WebSiteLink, EMailLink}) {
        link->NormalStyle().SetColor(normal);
        link->HoverStyle().SetColor(hover);
        link->update();
    }
}

void TAboutForm::AdjustLayout()
{
    const auto place = [](QWidget *w, int x, int y) {
        // Each widget takes its size hint at the given point, and the returned rect anchors the
        // next placement.
        w->setGeometry(x, y, w->sizeHint().width(), w->sizeHint().height());
        return w->geometry();
    };
    const auto centreOn = [](QWidget *w, int x, const QRect &on) {
        const QSize size = w->sizeHint();
        // Centres the widget vertically on another rect. For example, a label 15 high on a name 27
        // high at top 18 lands at 18 + (27 − 15) / 2 = 24.
        w->setGeometry(x, on.top() + (on.height() - size.height()) / 2, size.width(), size.height());
        return w->geometry();
    };

    IconImage->setGeometry(S(Margin), S(Margin), S(48), S(48));
    IconImage->setPixmap(AppIcon().pixmap(S(48), S(48)));
    const QRect name = place(NameLabel, S(TextLeft), S(Margin) - S(2));
    const QRect version = centreOn(VersionLabel, name.right() + 1 + S(8), name);
    const QRect description = place(DescriptionLabel, S(TextLeft), name.bottom() + 1 + S(4));

    // Both links start after the wider of their captions.
    const int linkLeft = S(TextLeft) + qMax(WebSiteCaption->sizeHint().width(), EMailCaption->sizeHint().width()) + S(6);
    // Placed below whichever is lower, the description or the 48-pixel icon, so a short
    // description still leaves the links clear of the icon.
    const int linksTop = qMax(description.bottom(), IconImage->geometry().bottom()) + 1 + S(14);
    WebSiteLink->move(linkLeft, linksTop);
    // AdjustLabelBounds sizes the link to its caption, so the link's geometry is read only
    // afterwards.
    WebSiteLink->AdjustLabelBounds();
    const QRect site = WebSiteLink->geometry();
    centreOn(WebSiteCaption, S(TextLeft), site);
    EMailLink->move(linkLeft, site.bottom() + 1 + S(6));
    EMailLink->AdjustLabelBounds();
    const QRect mail = EMailLink->geometry();
    centreOn(EMailCaption, S(TextLeft), mail);
    const QRect copyright = place(CopyrightLabel, S(TextLeft), mail.bottom() + 1 + S(14));

    // The window is at least 400 scaled pixels wide and grows to the right edge of the widest row
    // plus the margin. At 96 DPI, a description 420 pixels wide starting at x 84 needs 84 + 420 +
    // 20 = 524.
    int width = S(BaseClientWidth);
    for (const QRect &r : {version, description, site, mail, copyright})
        width = qMax(width, r.right() + 1 + S(Margin));

    const int separatorTop = copyright.bottom() + 1 + S(16);
    Separator->setGeometry(0, separatorTop, width, S(2));
    const int buttonHeight = qMax(S(26), OkButton->sizeHint().height());
    const int okWidth = qMax(S(80), OkButton->sizeHint().width());
    const int checkWidth = qMax(S(100), CheckUpgradeButton->sizeHint().width());
    const int buttonTop = separatorTop + S(2) + S(12);
    // The buttons are right-aligned, OK at the margin and the check button 8 pixels to its left,
    // both at least 26 pixels high.
    OkButton->setGeometry(width - S(Margin) - okWidth, buttonTop, okWidth, buttonHeight);
    CheckUpgradeButton->setGeometry(OkButton->x() - S(8) - checkWidth, buttonTop, checkWidth, buttonHeight);
    setFixedSize(width, buttonTop + buttonHeight + S(12));
}

void ShowAboutWindow(QWidget *owner)
{
    bool checkUpgrade = false;
    {
        // The form lives in its own scope so it is destroyed before the upgrade window opens; the
        // flag is copied out before that happens.
        TAboutForm form(owner);
        form.exec();
        checkUpgrade = form.CheckUpgradeRequested();
    }
    if (checkUpgrade)
        ShowUpgradeWindow(owner);
}
