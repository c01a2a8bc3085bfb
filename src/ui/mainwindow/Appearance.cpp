#include "Appearance.h"

#include "AppTheme.h"
#include "MenuBarStyle.h"
#include "PadWindow.h"
#include "PageViews.h"
#include "config/AppConfigMgr.h"
#include "controls/PadMemo.h"
#include "controls/PadTabSet.h"
#include "controls/VertTabSetListBox.h"

#include <QAction>
#include <QColorDialog>
#include <QFontDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

TAppearance::TAppearance(QMainWindow *window, TPageViews &pages, TPadWindow &padWindow)
    : QObject(window), FWindow(window), FPages(pages)
{
    connect(&padWindow, &TPadWindow::SettingsChanged, this, &TAppearance::ApplyTheme);
    FFontAction = new QAction(tr("字体(&F)..."), this);
    FFontAction->setObjectName(QStringLiteral("FontAction"));
    connect(FFontAction, &QAction::triggered, this, &TAppearance::FontActionExecute);
    FBgColorAction = new QAction(tr("背景色(&B)..."), this);
    FBgColorAction->setObjectName(QStringLiteral("BgColorAction"));
    connect(FBgColorAction, &QAction::triggered, this, &TAppearance::BgColorActionExecute);

    // The menu bar owns its style, so the style lives exactly as long as the
    // bar that uses it.
    QMenuBar *bar = FWindow->menuBar();
    auto *style = new TMenuBarStyle;
    style->setParent(bar);
    bar->setStyle(style);
}

TAppearance::~TAppearance() = default;

void TAppearance::AddToFormatMenu(QMenu *menu)
{
    QAction *first = menu->actions().value(0);
    menu->insertAction(first, FFontAction);
    menu->insertAction(first, FBgColorAction);
    menu->insertSeparator(first);
}

void TAppearance::ApplyTheme()
{
    AppConfig->UpdateColorTheme();
    ApplyAppTheme(AppConfig->ColorTheme());
    // The menu bar's style draws it dark or leaves it to Fusion at paint
    // time; the outer line, the page panel and the tab views ask for their
    // colours when they paint.
    QMenuBar *bar = FWindow->menuBar();
    // The bar's overflow button "»" keeps the glyph it was made with: it
    // takes the one of the look in force.
    if (auto *more = bar->findChild<QToolButton *>(QStringLiteral("qt_menubar_ext_button"),
                                                   Qt::FindDirectChildrenOnly))
        more->setIcon(bar->style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, bar));
    bar->update();
    FWindow->centralWidget()->update();
    FPages.PagePanel()->setFont(FPages.PageFont());
    FPages.PagePanel()->update();
    FPages.ApplyPageLooks();
    FPages.VertTabList()->SetColor(StyleColor(clBtnFace));
    FPages.VertTabList()->viewport()->update();
    FPages.TabBar()->update();
    emit ThemeApplied();
}

void TAppearance::FontActionExecute()
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, FPages.PageFont(), FWindow);
    if (!ok)
        return;
    TTextFont &font = AppConfig->TextFont();
    font.Name = chosen.family();
    if (chosen.pointSizeF() > 0)
        font.Size = qRound(chosen.pointSizeF());
    font.Style = (chosen.bold() ? fsBold : 0) | (chosen.italic() ? fsItalic : 0)
                 | (chosen.underline() ? fsUnderline : 0) | (chosen.strikeOut() ? fsStrikeOut : 0);
    FPages.PagePanel()->setFont(FPages.PageFont());
    FPages.ApplyPageLooks();
}

void TAppearance::BgColorActionExecute()
{
    const QColor chosen = QColorDialog::getColor(StyleColor(AppConfig->BgColor()), FWindow);
    if (!chosen.isValid())
        return;
    // Kept for the colour theme in effect; the other theme keeps its own.
    AppConfig->SetBgColor(FromQColor(chosen));
    FPages.PagePanel()->update();
    FPages.ApplyPageLooks();
}

void TAppearance::SystemThemeChanged()
{
    if (AppConfig && AppConfig->Theme() == atSystem)
        QMetaObject::invokeMethod(this, &TAppearance::UpdateTheme, Qt::QueuedConnection);
}

void TAppearance::UpdateTheme()
{
    if (AppConfig && FollowSystemColorScheme(*AppConfig))
        ApplyTheme();
}
