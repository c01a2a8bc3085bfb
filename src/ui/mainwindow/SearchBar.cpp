/*
 * Builds the search strip and keeps its drawn parts matched to the pixel density and look. The
 * constructor makes a bordered panel holding the frameless field and the clear button, and adds
 * the status label and three fixed-size buttons to a horizontal layout. The panel's children are
 * placed by hand in LayoutSearchField, so that runs again after every resize, font change, status
 * change, show or density change. The glyphs are pixmaps from DrawSearchGlyph, drawn again on
 * palette, style, screen or density changes. An event filter turns Enter, Shift+Enter and Esc in
 * the field into signals, and draws the panel's border.
 */
#include "SearchBar.h"

#include "AppTheme.h"
#include "controls/ControlUtils.h"
#include "forms/BaseForm.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QWindow>

#include <algorithm>

namespace {

// Lengths at 96 DPI.
constexpr int BarHeight = 28;
constexpr int BarMargin = 2;
constexpr int ButtonWidth = 30;
constexpr int ButtonHeight = 24;
constexpr int StatusWidth = 55;
constexpr int ClearButtonSide = 20;
constexpr int FieldIndent = 5;

QToolButton *NewBarButton(QWidget *parent, const QString &hint)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolTip(hint);
    // The buttons show only a glyph; a screen reader speaks the hint.
    button->setAccessibleName(hint);
    // Clicking a button leaves the keyboard in the search field.
    button->setFocusPolicy(Qt::NoFocus);
    // The panel holding the clear button shows an I-beam, and a child inherits that cursor unless
    // it sets its own; the arrow marks the buttons as buttons.
    button->setCursor(Qt::ArrowCursor);
    return button;
}

} // namespace

TSearchBar::TSearchBar(QWidget *parent)
    : QWidget(parent),
      FFieldPanel(new QWidget(this)),
      FField(new QLineEdit(FFieldPanel)),
      FClearButton(NewBarButton(FFieldPanel, tr("清空"))),
      FStatusLabel(new QLabel(this)),
      FPrevButton(NewBarButton(this, tr("上一个"))),
      FNextButton(NewBarButton(this, tr("下一个"))),
      FCloseButton(NewBarButton(this, tr("关闭")))
{
    setObjectName(QStringLiteral("SearchBar"));
    // The fixed height and every length below go through S, so they grow with the pixel density.
    setFixedHeight(S(BarHeight));

    FFieldPanel->setObjectName(QStringLiteral("SearchFieldPanel"));
    FFieldPanel->setBackgroundRole(QPalette::Base);
    FFieldPanel->setAutoFillBackground(true);
    FFieldPanel->setContentsMargins(1, 1, 1, 1);  // room for the border
    FFieldPanel->setCursor(Qt::IBeamCursor);
    // The panel is filtered so that the bar draws its border, places the field again on a resize,
    // and gives the field focus on a click.
    FFieldPanel->installEventFilter(this);

    FField->setObjectName(QStringLiteral("SearchField"));
    // The field has no frame because the panel's painted rectangle is the only border.
    FField->setFrame(false);
    FField->setPlaceholderText(tr("请输入搜索关键词"));
    FField->setAccessibleName(tr("全局搜索"));
    // Filtered so that Enter and Esc reach the bar before the field or the window's shortcuts see
    // them.
    FField->installEventFilter(this);
    FClearButton->resize(S(ClearButtonSide), S(ClearButtonSide));

    FStatusLabel->setObjectName(QStringLiteral("SearchStatus"));
    FStatusLabel->setAlignment(Qt::AlignCenter);
    FStatusLabel->setFixedWidth(S(StatusWidth));
    // Hidden until SetStatus shows it, so the field has that width while not searching.
    FStatusLabel->hide();

    for (QToolButton *button : {FPrevButton, FNextButton, FCloseButton})
        button->setFixedSize(S(ButtonWidth), S(ButtonHeight));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(S(BarMargin), S(BarMargin), S(BarMargin), S(BarMargin));
    layout->setSpacing(0);
    // A stretch of 1 gives the panel all the width the fixed-size label and buttons leave.
    layout->addWidget(FFieldPanel, 1);
    layout->addWidget(FStatusLabel);
    layout->addWidget(FPrevButton);
    layout->addWidget(FNextButton);
    layout->addWidget(FCloseButton);

    DrawGlyphs();
}

TSearchBar::~TSearchBar() = default;

int TSearchBar::S(int pixels96) const
{
    return TBaseForm::Scaled(this, pixels96);
}

void TSearchBar::SetStatus(const QString &text, bool visible)
{
    FStatusLabel->setText(text);
    FStatusLabel->setVisible(visible);
    // Activating the layout gives the panel its new width now, so LayoutSearchField reads the
    // right contentsRect and not the one from before the label showed or hid.
    if (layout())
        layout()->activate();
    LayoutSearchField();
}

void TSearchBar::SetArrowsActive(bool value)
{
    // Nothing changes, so the two pixmaps are not drawn again.
    if (value == FArrowsActive)
        return;
    FArrowsActive = value;
    const qreal scale = TBaseForm::ScaleFactor(this);
    const qreal ratio = devicePixelRatioF();
    const QColor colour = StyleColor(value ? clWindowText : clGrayText);
    FPrevButton->setIcon(DrawSearchGlyph(sgPrevious, colour, scale, ratio));
    FNextButton->setIcon(DrawSearchGlyph(sgNext, colour, scale, ratio));
}

void TSearchBar::DrawGlyphs()
{
    const qreal scale = TBaseForm::ScaleFactor(this);
    const qreal ratio = devicePixelRatioF();
    const QColor text = StyleColor(clWindowText);
    const QColor grey = StyleColor(clGrayText);
    const QColor arrows = FArrowsActive ? text : grey;
    FPrevButton->setIcon(DrawSearchGlyph(sgPrevious, arrows, scale, ratio));
    FNextButton->setIcon(DrawSearchGlyph(sgNext, arrows, scale, ratio));
    FCloseButton->setIcon(DrawSearchGlyph(sgClose, text, scale, ratio));
    FClearButton->setIcon(DrawSearchGlyph(sgClear, grey, scale, ratio));
    // The same formula as the glyph side in DrawSearchGlyph, so the icons show at the size they
    // were drawn: scale 1 gives 20, and scale 0.8 gives 16, raised to 18.
    const int side = std::max(qRound(20 * scale), 18);
    for (QToolButton *button : {FPrevButton, FNextButton, FCloseButton})
        button->setIconSize(QSize(side, side));
}

QPixmap TSearchBar::DrawSearchGlyph(TSearchGlyph kind, const QColor &colour, qreal scale, qreal devicePixelRatio)
{
    // At scale 1 s is 20 and m is 7, so the previous arrow is the triangle (13,7), (7,10),
    // (13,13). At scale 1.5 s is 30 and m is 11.
    const int s = std::max(qRound(20 * scale), 18);
    const int m = std::max(qRound(7 * scale), 4);
    // The pixmap holds s times the ratio in device pixels, for example 40 by 40 at ratio 2, and it
    // paints as s logical pixels.
    QPixmap pixmap(QSize(s, s) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
    case sgPrevious:
    case sgNext: {
        const QPolygonF triangle = kind == sgPrevious
            ? QPolygonF({QPointF(s - m, m), QPointF(m, s / 2), QPointF(s - m, s - m)})
            : QPolygonF({QPointF(m, m), QPointF(s - m, s / 2), QPointF(m, s - m)});
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawPolygon(triangle);
        break;
    }
    case sgClose:
    case sgClear:
        // The stroke is at least 2 wide, with round caps so the cross's ends look soft at any
        // size.
        painter.setPen(QPen(colour, std::max(qRound(2 * scale), 2), Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(m, m), QPointF(s - m, s - m));
        painter.drawLine(QPointF(s - m, m), QPointF(m, s - m));
        break;
    }
    return pixmap;
}

void TSearchBar::LayoutSearchField()
{
    // a is both the field's height and the clear button's side: the font's line height, but never
    // under 17.
    const int a = std::max(QFontMetrics(FField->font()).height(), 17);
    const int v = S(FieldIndent);
    const QRect client = FFieldPanel->contentsRect();
    // This centres the field vertically, and clamps at 0 when the panel is shorter than a.
    const int top = std::max((client.height() - a) / 2, 0);
    // The clear button sits the indent v in from the right edge. It is never placed left of v when
    // the panel is narrow.
    FClearButton->setGeometry(client.left() + std::max(client.width() - v - a, v), client.top() + top, a, a);
    FClearButton->setIconSize(QSize(a - 2, a - 2));
    // Raised so that, where the two overlap in a narrow panel, the button paints over the field.
    FClearButton->raise();
    // The width leaves the left indent, then room on the right for the indent, the button and a
    // small gap, and never goes below 0.
    FField->setGeometry(client.left() + v, client.top() + top, std::max(client.width() - v - (v + a + S(2)), 0), a);
}

bool TSearchBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FField) {
        // ShortcutOverride is accepted too, so that no shortcut takes the key first and it arrives
        // as a KeyPress.
        if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // The keypad flag is dropped so that the number pad's Enter counts like Return.
            const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
            const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                               && (mods == Qt::NoModifier || mods == Qt::ShiftModifier);
            const bool escape = key->key() == Qt::Key_Escape && mods == Qt::NoModifier;
            if (enter || escape) {
                // Taken here, before the window's own Esc (hide) sees it.
                event->accept();
                // Signals go out only on the KeyPress, so one key press reports once even though
                // both events pass here.
                if (event->type() == QEvent::KeyPress) {
                    if (escape)
                        emit EscapePressed();
                    else
                        emit EnterPressed(mods == Qt::ShiftModifier);
                }
                // Returning true keeps the field from also handling the key.
                return true;
            }
        }
    } else if (watched == FFieldPanel) {
        if (event->type() == QEvent::Resize) {
            LayoutSearchField();
        } else if (event->type() == QEvent::Paint) {
            // The panel's background is already filled by auto-fill. This draws only the border:
            // the Light colour on a dark palette, Mid otherwise.
            QPainter painter(FFieldPanel);
            const QPalette &pal = FFieldPanel->palette();
            painter.setPen(IsDarkPalette(pal) ? pal.color(QPalette::Light) : pal.color(QPalette::Mid));
            // Shrunk by one on the right and bottom so those lines fall inside the widget.
            painter.drawRect(FFieldPanel->rect().adjusted(0, 0, -1, -1));
            // The event is consumed, so the panel's own paint does not run after the border.
            return true;
        } else if (event->type() == QEvent::MouseButtonPress) {
            // The panel around the field is part of it for the pointer.
            FField->setFocus(Qt::MouseFocusReason);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TSearchBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        DrawGlyphs();
        break;
    case QEvent::FontChange:
        // A new font changes the line height, and so the field's and the button's size.
        LayoutSearchField();
        break;
    default:
        break;
    }
}

void TSearchBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window handle may exist only once the bar is shown, so watching starts here and is
    // renewed on every show.
    WatchScreen();
    DrawGlyphs();
    LayoutSearchField();
}

void TSearchBar::WatchScreen()
{
    // A move to a screen of another pixel density, or a change of the
    // density itself, redraws the pictures at the new size.
    QWindow *handle = window()->windowHandle();
    if (!handle)
        return;
    // The old connections are dropped first so that repeated shows or screen changes do not stack
    // up handlers.
    disconnect(FScreenConnection);
    FScreenConnection = connect(handle, &QWindow::screenChanged, this, [this] {
        // The density connection must now follow the new screen, so watching is set up again.
        WatchScreen();
        DrawGlyphs();
        LayoutSearchField();
    });
    disconnect(FDpiConnection);
    if (QScreen *screen = handle->screen())
        FDpiConnection = connect(screen, &QScreen::logicalDotsPerInchChanged, this, [this] {
            DrawGlyphs();
            LayoutSearchField();
        });
}
