/*
 * Base for the program's dialogs: it sets a common font, scales pixel sizes from 96 DPI and keeps
 * windows inside their screen's work area. It also calls the virtual AdjustLayout when the dialog
 * is shown, when it moves to another screen, when its screen's DPI changes, and on style or
 * palette changes while visible. WatchScreen keeps a single connection to the current screen's DPI
 * signal and replaces it whenever the screen changes. FitTextWithEllipsis is a free helper for
 * captions that must fit a given width.
 */
#include "BaseForm.h"

#include "WindowPlacement.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

TBaseForm::TBaseForm(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    ApplyFormFont(this);
}

TBaseForm::~TBaseForm() = default;

QFont TBaseForm::FormFont()
{
    QFont font(QStringLiteral("微软雅黑"));
    font.setPointSize(9);
    return font;
}

void TBaseForm::ApplyFormFont(QWidget *window)
{
    window->setFont(FormFont());
}

qreal TBaseForm::ScaleFactor(const QWidget *widget)
{
    const int dpi = widget ? widget->logicalDpiX() : 96;
    // A zero or unknown DPI falls back to a factor of 1. For example, 144 DPI gives 1.5, so
    // Scaled(20) is 30.
    return dpi > 0 ? dpi / 96.0 : 1.0;
}

int TBaseForm::Scaled(const QWidget *widget, int pixelsAt96Dpi)
{
    return qRound(pixelsAt96Dpi * ScaleFactor(widget));
}

void TBaseForm::FitIntoWorkArea(QWidget *window)
{
    if (!window || window->isMaximized() || window->isMinimized() || window->isFullScreen())
        return;
    QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect frame = window->frameGeometry();
    const QRect fitted =
        FitRectOnWorkArea(TRect::FromQRect(frame), TRect::FromQRect(screen->availableGeometry())).ToQRect();
    // The fit is computed on the frame rect, but resize takes the client size, so the client size
    // is reduced by however much the frame shrank.
    if (fitted.size() != frame.size())
        window->resize(window->size() - (frame.size() - fitted.size()));
    if (fitted.topLeft() != frame.topLeft())
        window->move(fitted.topLeft());
}

bool TBaseForm::event(QEvent *event)
{
    const bool result = QDialog::event(event);
    // This is handled after the base class so the window already reports its new screen when
    // WatchScreen reconnects.
    if (event->type() == QEvent::ScreenChangeInternal) {
        WatchScreen();
        AdjustLayout();
    }
    return result;
}

void TBaseForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system; only a show the program itself asks for lays
    // out and fits the window again.
    if (event->spontaneous())
        return;
    WatchScreen();
    AdjustLayout();
    FitIntoWorkArea(this);
}

void TBaseForm::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) {
        UpdateWindowFrame();
        if (isVisible())
            AdjustLayout();
    }
}

void TBaseForm::WatchScreen()
{
    // A change of the pixel density of the window's screen lays it out
    // again, as a move to another screen does.
    disconnect(FDpiConnection);
    if (QScreen *s = screen())
        FDpiConnection = connect(s, &QScreen::logicalDotsPerInchChanged, this, [this] { AdjustLayout(); });
}

namespace {

// Drops the last character, never half of a surrogate pair.
void chopCharacter(QString &text)
{
    const qsizetype n = text.size();
    if (n >= 2 && text.at(n - 1).isLowSurrogate() && text.at(n - 2).isHighSurrogate())
        text.chop(2);
    else
        text.chop(1);
}

} // namespace

QString FitTextWithEllipsis(const QString &text, const QFontMetrics &metrics, int maxWidth, const QString &suffix)
{
    QString base = text;
    QString shown = text;
    // Chops whole characters from the original text and adds the suffix back on each pass. For
    // example, a too-wide abcdef with the suffix ... tries abcde..., then abcd..., until one fits.
    // Once a single character of the text is left, the suffixed string itself is chopped, and an
    // empty string comes back if nothing fits.
    while (!shown.isEmpty() && metrics.horizontalAdvance(shown) > maxWidth) {
        if (base.size() > 1) {
            chopCharacter(base);
            shown = base + suffix;
        } else {
            chopCharacter(shown);
        }
    }
    return shown;
}
