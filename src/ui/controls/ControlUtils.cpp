/*
 * Small stateless helpers: dark-palette tests, DPI scaling, button sizing, text truncation and
 * report-list setup.
 */
#include "ControlUtils.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QPalette>
#include <QTreeView>
#include <QWidget>

bool IsDarkPalette(const QPalette &palette)
{
    // Lightness runs from 0 to 255, so dark means below the midpoint.
    return palette.color(QPalette::Window).lightness() < 128;
}

bool IsDarkControl(const QWidget *widget)
{
    return widget && IsDarkPalette(widget->palette());
}

int ScaledPx(const QWidget *widget, int pixels96)
{
    const int dpi = widget ? widget->logicalDpiX() : 96;
    // For example 10 pixels at 144 DPI give 15; a DPI of zero or less counts as 96.
    return pixels96 * (dpi > 0 ? dpi : 96) / 96;
}

QSize RoomyButtonSize(const QAbstractButton *button, const QSize &minimum)
{
    const QSize hint = button->sizeHint();
    const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    // For example a text 60 pixels wide at 96 DPI needs 80, with 4 pixels more above and below.
    const QSize roomy(text.width() + 2 * ScaledPx(button, ButtonTextRoom), text.height() + 2 * ScaledPx(button, 4));
    return hint.expandedTo(roomy).expandedTo(minimum);
}

// Drops the last character, keeping surrogate pairs whole.
static void ChopChar(QString &s)
{
    // Chopping only one unit of a surrogate pair would leave half a character.
    const int n = s.size() >= 2 && s.at(s.size() - 1).isLowSurrogate() && s.at(s.size() - 2).isHighSurrogate() ? 2 : 1;
    s.chop(n);
}

QString TruncateText(const QString &text, const QFontMetrics &metrics, int maxWidth, const QString &suffix)
{
    QString base = text;
    QString shown = text;
    // Example: "Hello" too wide tries "Hell...", "Hel..." and so on; once the base is one
    // character the suffix is chopped too ("H..", "H.", "H"), and the result is empty when nothing
    // fits.
    while (!shown.isEmpty() && metrics.horizontalAdvance(shown) > maxWidth) {
        if (base.size() < 2) {
            ChopChar(shown);
        } else {
            ChopChar(base);
            shown = base + suffix;
        }
    }
    return shown;
}

void KeepSelectionVisible(QWidget *view)
{
    QPalette pal = view->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    view->setPalette(pal);
}

void SetUpReportList(QTreeView *view)
{
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAllColumnsShowFocus(true);
    KeepSelectionVisible(view);
}
