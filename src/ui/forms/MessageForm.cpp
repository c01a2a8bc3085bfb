/*
 * Builds and runs the program's modal message box by hand. The constructor measures the message
 * and the captions with the form's font and sizes the window to fit. It places an optional icon,
 * the wrapped message and one centred row of buttons on a single panel, then centres the window
 * over its owner or a screen. Each button kind indexes two parallel tables, one for its caption
 * and one for its modal result, and a click ends the dialog with that result. Esc clicks the
 * chosen cancel button, the close box goes through reject, and ShowMsgBox wraps construction and
 * exec into one call.
 */
#include "MessageForm.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <array>

namespace {

// Both tables below are indexed by TMsgDlgBtn value, so their entries must stay in the enum's
// order; mbClose is the last kind, which gives twelve entries.
constexpr int ButtonKindCount = mbClose + 1;
const char *const Captions[ButtonKindCount] = {
    QT_TRANSLATE_NOOP("TMessageForm", "是(&Y)"),
    QT_TRANSLATE_NOOP("TMessageForm", "否(&N)"),
    QT_TRANSLATE_NOOP("TMessageForm", "确定"),
    QT_TRANSLATE_NOOP("TMessageForm", "取消"),
    QT_TRANSLATE_NOOP("TMessageForm", "终止"),
    QT_TRANSLATE_NOOP("TMessageForm", "重试"),
    QT_TRANSLATE_NOOP("TMessageForm", "忽略"),
    QT_TRANSLATE_NOOP("TMessageForm", "全部"),
    QT_TRANSLATE_NOOP("TMessageForm", "全部不"),
    QT_TRANSLATE_NOOP("TMessageForm", "全部是"),
    QT_TRANSLATE_NOOP("TMessageForm", "帮助"),
    QT_TRANSLATE_NOOP("TMessageForm", "关闭"),
};
// Pairs each button kind with the value exec returns when that button ends the dialog; mbHelp maps
// to mrNone and its button is never connected to done.
const TModalResult Results[ButtonKindCount] = {mrYes, mrNo, mrOk, mrCancel, mrAbort, mrRetry,
                                               mrIgnore, mrAll, mrNoToAll, mrYesToAll, mrNone, mrClose};
// Name of the dynamic property each button carries, holding its modal result as an int.
const char *const ResultProperty = "jotterlyModalResult";

// Shared by the measuring in BuildLayout and the painting in TMsgLabel, so the drawn text wraps at
// the same places its size was computed for.
constexpr int TextFlags = Qt::TextWordWrap | Qt::TextExpandTabs;

// Multiply first, then divide, rounding to the nearest whole pixel.
int mulDiv(int a, int b, int c)
{
    // Widened to 64 bits so a*b cannot overflow int, and adding c/2 rounds non-negative values
    // half up. For example, mulDiv(7, 18, 8) = (126 + 4) / 8 = 16. A zero divisor yields 0 instead
    // of dividing.
    return c == 0 ? 0 : static_cast<int>((static_cast<qint64>(a) * b + c / 2) / c);
}

// Caption widths are measured once per kind of button and kept for the run.
int captionWidth(TMsgDlgBtn button, const QFontMetrics &metrics)
{
    // Every entry starts at -1, meaning not measured yet; a static local is initialised only on
    // the first call.
    static std::array<int, ButtonKindCount> widths = [] {
        std::array<int, ButtonKindCount> w;
        w.fill(-1);
        return w;
    }();
    if (widths[button] < 0) {
        QString shown = TMessageForm::ButtonCaption(button);
        // The ampersand only marks the mnemonic and is not drawn, so it is stripped before
        // measuring.
        shown.remove(QLatin1Char('&'));
        widths[button] = metrics.horizontalAdvance(shown);
    }
    return widths[button];
}

// The message, drawn with the same wrapping it was measured with, centred
// vertically.
class TMsgLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // Draws the text with TextFlags rather than QLabel's own painting, so the label's alignment
    // settings play no part.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        // Follows the widget's layout direction, so right-to-left text sits against the right
        // edge.
        const Qt::Alignment h = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
        painter.drawText(rect(), TextFlags | h | Qt::AlignVCenter, text());
    }
};

} // namespace

QString TMessageForm::ButtonCaption(TMsgDlgBtn button)
{
    // Captions are stored untranslated with QT_TRANSLATE_NOOP under the TMessageForm context and
    // are translated at each call.
    return QCoreApplication::translate("TMessageForm", Captions[button]);
}

TModalResult TMessageForm::ButtonResult(TMsgDlgBtn button)
{
    // There is no bounds check here, so button must be a valid TMsgDlgBtn.
    return Results[button];
}

TMessageForm::TMessageForm(QWidget *owner, const QString &text, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                           int defaultIndex)
    : TBaseForm(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      FButtonSet(buttons)
{
    // This is set before building because BuildLayout reads layoutDirection to mirror every x
    // position.
    setLayoutDirection(QApplication::layoutDirection());
    BuildLayout(owner, text, dlgType, buttons, defaultIndex);
    // Must follow BuildLayout, which fixes the size that PlaceOnScreen centres.
    PlaceOnScreen(owner);
}

TMessageForm::~TMessageForm() = default;

void TMessageForm::BuildLayout(QWidget *owner, const QString &text, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                               int defaultIndex)
{
    // Indexed by TMsgDlgType, so the four entries follow mtWarning through mtConfirmation;
    // mtCustom takes the application name and never indexes this table.
    static const char *const Titles[] = {QT_TRANSLATE_NOOP("TMessageForm", "警告"), QT_TRANSLATE_NOOP("TMessageForm", "错误"),
                                         QT_TRANSLATE_NOOP("TMessageForm", "提示"),
                                         QT_TRANSLATE_NOOP("TMessageForm", "确认")};
    setWindowTitle(dlgType == mtCustom ? QApplication::applicationName() : tr(Titles[dlgType]));

    const QFontMetrics metrics(font());
    // Gives the average letter width in pixels over the 52 letters. The margins below are derived
    // from it and from the line height, so they grow with the font.
    const int cx = metrics.horizontalAdvance(
                       QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
    const int cy = metrics.height();
    // Pixel sizes passed to Scaled use the owner as reference when there is one, and this form
    // otherwise.
    const QWidget *scaleRef = owner ? owner : this;
    // For example, with cx = 7 and cy = 16 the values are hMargin 14, vMargin 14, hSpacing 26,
    // vSpacing 20 and buttonSpacing 7.
    const int hMargin = mulDiv(8, cx, 4);
    const int vMargin = mulDiv(7, cy, 8);
    const int hSpacing = mulDiv(15, cx, 4);   // icon to text
    const int vSpacing = mulDiv(10, cy, 8);   // text to buttons
    const int buttonSpacing = mulDiv(4, cx, 4);

    QList<TMsgDlgBtn> kinds;
    // Collects the present kinds in enum order. That order is also the left-to-right order of the
    // buttons and the index space of FButtons and defaultIndex.
    for (int b = mbYes; b <= mbClose; ++b)
        if (buttons.Contains(static_cast<TMsgDlgBtn>(b)))
            kinds.append(static_cast<TMsgDlgBtn>(b));
    // All buttons share one width: at least mulDiv(50, cx, 4), widened to the longest present
    // caption plus 50 scaled pixels.
    int buttonWidth = mulDiv(50, cx, 4);
    for (TMsgDlgBtn b : kinds)
        buttonWidth = qMax(buttonWidth, captionWidth(b, metrics) + Scaled(scaleRef, 50));
    const int buttonHeight = Scaled(scaleRef, 23);
    const int iconSize = dlgType == mtCustom ? 0 : Scaled(scaleRef, 33);

    const QScreen *screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    // The text wraps at half the screen width, with 640 used when no screen exists.
    const int maxTextWidth = screen ? screen->geometry().width() / 2 : 640;
    // A zero-height rectangle lets boundingRect grow downwards, so the result is the wrapped
    // text's real extent.
    const QRect textRect = metrics.boundingRect(QRect(0, 0, maxTextWidth, 0), TextFlags, text);
    const int textWidth = textRect.width();
    const int textHeight = textRect.height();

    int iconTextWidth = textWidth;
    int iconTextHeight = textHeight;
    if (iconSize > 0) {
        iconTextWidth += iconSize + hSpacing;
        iconTextHeight = qMax(iconSize, textHeight);
    }
    const int n = static_cast<int>(kinds.size());
    // For example, three buttons 75 wide with spacing 7 give 3*75 + 2*7 = 239. No buttons gives 0,
    // and the width then comes from the text alone.
    const int rowWidth = n > 0 ? n * buttonWidth + (n - 1) * buttonSpacing : 0;
    const int clientWidth = qMax(iconTextWidth, rowWidth) + 2 * hMargin;
    const int clientHeight = iconTextHeight + buttonHeight + vSpacing + 2 * vMargin;
    setFixedSize(clientWidth, clientHeight);

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Positions are computed left to right and, in right-to-left layouts, mirrored about the
    // client width.
    auto place = [&](QWidget *w, int x, int y, int width, int height) {
        w->setGeometry(rtl ? clientWidth - x - width : x, y, width, height);
    };

    // One panel with the Base role spans the whole client area, so icon, text and buttons share
    // one background.
    WinPanel = new QWidget(this);
    WinPanel->setObjectName(QStringLiteral("WinPanel"));
    WinPanel->setAutoFillBackground(true);
    WinPanel->setBackgroundRole(QPalette::Base);
    WinPanel->setGeometry(0, 0, clientWidth, clientHeight);

    int textLeft = hMargin;
    if (iconSize > 0) {
        // Indexed by dlgType like Titles; mtConfirmation reuses the warning pixmap.
        static const QStyle::StandardPixmap Icons[] = {QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical,
                                                       QStyle::SP_MessageBoxInformation,
                                                       QStyle::SP_MessageBoxWarning};
        IconLabel = new QLabel(WinPanel);
        IconLabel->setObjectName(QStringLiteral("IconLabel"));
        IconLabel->setPixmap(style()->standardIcon(Icons[dlgType], nullptr, this).pixmap(iconSize, iconSize));
        place(IconLabel, hMargin, vMargin, iconSize, iconSize);
        textLeft += iconSize + hSpacing;
    }

    MsgLabel = new TMsgLabel(WinPanel);
    MsgLabel->setObjectName(QStringLiteral("MsgLabel"));
    MsgLabel->setTextFormat(Qt::PlainText);
    MsgLabel->setWordWrap(true);
    MsgLabel->setText(text);
    MsgLabel->setForegroundRole(QPalette::Text);
    // The label takes the full block height so that TMsgLabel's vertical centring lines a short
    // message up with the icon's middle.
    place(MsgLabel, textLeft, vMargin, textWidth, iconTextHeight);

    // Centres the button row; when the row is the widest part, this equals hMargin.
    int x = (clientWidth - rowWidth) / 2;
    const int y = iconTextHeight + vMargin + vSpacing;
    for (TMsgDlgBtn kind : kinds) {
        auto *button = new QPushButton(ButtonCaption(kind), WinPanel);
        // The name carries the kind's numeric value, for example Button3 for mbCancel.
        button->setObjectName(QStringLiteral("Button%1").arg(kind));
        button->setProperty(ResultProperty, static_cast<int>(Results[kind]));
        button->setAutoDefault(true);
        place(button, x, y, buttonWidth, buttonHeight);
        x += buttonWidth + buttonSpacing;
        if (kind != mbHelp)
            connect(button, &QPushButton::clicked, this, [this, kind] { done(Results[kind]); });
        FButtons.append(button);
    }

    // kinds and FButtons are filled in the same order, so an index into one is the same button in
    // the other.
    auto buttonOf = [&](TMsgDlgBtn kind) -> QPushButton * {
        const qsizetype i = kinds.indexOf(kind);
        return i >= 0 ? FButtons.at(i) : nullptr;
    };
    // The default is the first present of OK, Yes and Retry, and the cancel button is the first
    // present of Cancel, No and OK. Either stays null when none of its kinds is present, and an
    // OK-only box uses OK for both.
    for (TMsgDlgBtn kind : {mbOK, mbYes, mbRetry})
        if ((FDefaultButton = buttonOf(kind)))
            break;
    for (TMsgDlgBtn kind : {mbCancel, mbNo, mbOK})
        if ((FCancelButton = buttonOf(kind)))
            break;
    if (FDefaultButton)
        FDefaultButton->setDefault(true);

    // The chosen button leads the tab order and has the focus.
    if (defaultIndex >= 0 && defaultIndex < n) {
        // With an index in range, the chosen button leads the tab order and the others follow in
        // row order. Any other index focuses the first button instead.
        QPushButton *first = FButtons.at(defaultIndex);
        QWidget *previous = first;
        for (QPushButton *b : FButtons)
            if (b != first) {
                setTabOrder(previous, b);
                previous = b;
            }
        first->setFocus(Qt::OtherFocusReason);
    } else if (n > 0) {
        FButtons.first()->setFocus(Qt::OtherFocusReason);
    }
}

void TMessageForm::PlaceOnScreen(QWidget *owner)
{
    QRect area;
    // Centres over the owner's top-level window only when the owner is shown and not minimised;
    // otherwise it uses the available area of the owner's screen or the primary screen.
    if (owner && owner->isVisible() && !owner->window()->isMinimized()) {
        area = owner->window()->frameGeometry();
    } else {
        const QScreen *screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
        if (screen)
            area = screen->availableGeometry();
    }
    // With neither a usable owner nor a screen, the position is left to the window system.
    if (area.isEmpty())
        return;
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void TMessageForm::keyPressEvent(QKeyEvent *event)
{
    // Esc without modifiers clicks the cancel button, so it answers with that button's result;
    // every other key goes to the base handler.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && FCancelButton) {
        FCancelButton->click();
        return;
    }
    TBaseForm::keyPressEvent(event);
}

void TMessageForm::reject()
{
    // Closing without a Cancel button answers No, or Abort, when there is one.
    if (!FButtonSet.Contains(mbCancel)) {
        if (FButtonSet.Contains(mbNo)) {
            done(mrNo);
            return;
        }
        if (FButtonSet.Contains(mbAbort)) {
            done(mrAbort);
            return;
        }
    }
    done(mrCancel);
}

int ShowMsgBox(QWidget *owner, const QString &text, TMsgDlgType dlgType, TMsgDlgButtons buttons, int defaultIndex)
{
    // A stack object: exec runs a local event loop, and the form is destroyed when the call
    // returns.
    TMessageForm form(owner, text, dlgType, buttons, defaultIndex);
    return form.exec();
}

void ShowCannotOpen(QWidget *owner, const QString &what)
{
    // An error box with a single OK button, which takes the focus through the default index 0.
    ShowMsgBox(owner, TMessageForm::tr("无法打开“%1”。").arg(what), mtError, {mbOK});
}
