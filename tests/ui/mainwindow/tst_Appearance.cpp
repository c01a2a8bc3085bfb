/*
 * Tests the main window's look and the Help and Format menus: fixed and system-following themes
 * (the desktop's colour-scheme signal comes over a private D-Bus portal), the dark menu bar
 * style's painting, the font and background dialogs, and what the Help menu does when nothing
 * opens a file or an address. The pixel helpers read grabbed images, TLook samples the colours a
 * user would see, and VerifyLook checks all of them against one theme. initTestCase points the
 * system-dark query at FSystemDark and starts the bus where one can run. cleanup puts back that
 * query, FSystemDark and the light theme after every test, so no theme carries over into the next.
 */
#include "AppTheme.h"
#include "QtTranslation.h"
#include "common/PortalBus.h"
#include "config/EffectiveTheme.h"
#include "controls/HyperLabel.h"
#include "controls/PickButton.h"
#include "controls/VertTabSetListBox.h"
#include "forms/AboutForm.h"
#include "forms/TextMemoForm.h"
#include "mainwindow/Appearance.h"
#include "mainwindow/HelpMenu.h"
#include "mainwindow/MenuBarStyle.h"
#include "platform/SystemColorScheme.h"
#include "platform/SystemHelpers.h"
#include "ui/MainWindowProgram.h"

#include <QColorDialog>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QFontDialog>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleOptionMenuItem>
#include <QToolButton>

// Catches what the program hands to the desktop to open.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL passed to open, in the order it arrived; tests compare the whole list with the one
    // URL they expect.
    QList<QUrl> Opened;
public slots:
    // QDesktopServices::setUrlHandler finds this slot by its name "open", so it must stay a slot
    // under that name.
    void open(const QUrl &url) { Opened << url; }
};

namespace {

// Each of red, green and blue may differ by up to 8, and alpha is ignored. For example
// (100,100,100) matches (108,92,100) but not (109,100,100). This lets antialiased glyph pixels
// count as the style colour.
bool Near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8
           && std::abs(a.blue() - b.blue()) <= 8;
}

// Pixels that stand out plainly from the colour at the image's corner, the
// ground the glyphs are drawn on.
bool IsInk(const QImage &image, int x, int y)
{
    // The corner pixel (0,0) is taken as background, so a pixel is ink when its lightness differs
    // from it by at least 80. Callers pass grabs whose corner holds no glyph.
    return std::abs(image.pixelColor(x, y).lightness() - image.pixelColor(0, 0).lightness()) >= 80;
}

// Counts ink pixels over the whole image; a button drawn with no glyph gives 0.
int InkPixels(const QImage &image)
{
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += IsInk(image, x, y);
    return ink;
}

// Separate strokes of ink met going down the column at x.
int InkRuns(const QImage &image, int x)
{
    // A stroke is counted where an ink pixel has no ink directly above it or lies on the top row.
    // A thick line therefore counts once, and a column crossing three separate lines gives 3.
    int runs = 0;
    for (int y = 0; y < image.height(); ++y)
        if (IsInk(image, x, y) && (y == 0 || !IsInk(image, x, y - 1)))
            ++runs;
    return runs;
}

// Stops at the first pixel within Near's tolerance and returns false for an empty image.
bool HasPixelNear(const QImage &image, const QColor &color)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Near(image.pixelColor(x, y), color))
                return true;
    return false;
}

// The colours the window shows right now, as a user would see them.
struct TLook {
    // What IsDarkStyleActive reports when the sample is taken, which can differ from the
    // configured theme while a system change is still pending.
    bool Dark = false;
    QColor MenuBarFace;   // the bar's empty area
    QColor MenuBarLine;   // its last pixel row
    QColor Page;          // an editable page's background
    QColor ReadOnlyPage;  // a read-only page's background
    QColor PageText;
    QColor PagePanelEdge; // the page panel's border
    QColor VertList;      // the vertical list's background

    // readOnlyPage is the index of a page the test has already made read-only; page 0 serves as
    // the editable page.
    static TLook Of(TMainWindowProgram &p, int readOnlyPage)
    {
        // The bar repaints from posted events after a theme change, as it
        // does for the user before the next frame.
        QCoreApplication::sendPostedEvents();
        TLook look;
        look.Dark = IsDarkStyleActive();
        const QImage bar = p.W().menuBar()->grab().toImage();
        // Two pixels in from the right edge and halfway down, where no menu title is drawn, so the
        // sample is the bar's empty area.
        look.MenuBarFace = bar.pixelColor(bar.width() - 2, bar.height() / 2);
        // The bottom row is where the dark bar style draws its single shadow line.
        look.MenuBarLine = bar.pixelColor(bar.width() - 2, bar.height() - 1);
        look.Page = p.W().Pages().PageMemo(0)->palette().color(QPalette::Base);
        look.PageText = p.W().Pages().PageMemo(0)->palette().color(QPalette::Text);
        look.ReadOnlyPage = p.W().Pages().PageMemo(readOnlyPage)->palette().color(QPalette::Base);
        auto *panel = p.W().findChild<QWidget *>(QStringLiteral("MemoPanel"));
        // The panel's left edge at mid-height is its border pixel.
        look.PagePanelEdge = panel->grab().toImage().pixelColor(0, panel->height() / 2);
        // The vertical list's colour is read from the viewport's Button role, not from Base.
        look.VertList = p.W().Pages().VertTabList()->viewport()->palette().color(QPalette::Button);
        return look;
    }
};

// The window wears the dark or the light theme everywhere at once.
void VerifyLook(TMainWindowProgram &p, int readOnlyPage, bool dark)
{
    const TLook look = TLook::Of(p, readOnlyPage);
    QCOMPARE(look.Dark, dark);
    QCOMPARE(AppConfig->ColorTheme(), dark ? atDark : atLight);
    // The page is compared with whatever background the configuration holds for the active theme,
    // so a chosen background passes as well as the default one.
    const QColor page = StyleColor(AppConfig->BgColor());
    QCOMPARE(look.Page, page);
    QCOMPARE(look.PagePanelEdge, page);
    QCOMPARE(look.PageText, StyleColor(AppConfig->TextFont().Color));
    // Read-only pages take the button face, and the next check requires it to differ from the
    // editable page so the two can be told apart.
    QCOMPARE(look.ReadOnlyPage, StyleColor(clBtnFace));
    QVERIFY(look.ReadOnlyPage != look.Page);
    QCOMPARE(look.VertList, StyleColor(clBtnFace));
    if (dark) {
        // With no background chosen, the dark page is 0x202020.
        QCOMPARE(look.Page, QColor(0x20, 0x20, 0x20));
        QCOMPARE(look.MenuBarFace, StyleColor(clBtnFace));
        QCOMPARE(look.MenuBarLine, StyleColor(clBtnShadow));
    } else {
        QCOMPARE(look.Page, QColor(Qt::white));
        // The light bar's colour comes from the platform style, so the check only asks for a light
        // colour (lightness above 200) and prints the colour's name on failure.
        QVERIFY2(look.MenuBarFace.lightness() > 200, qPrintable(look.MenuBarFace.name()));
    }
}

} // namespace

// The main window's look: themes switched live (also by the desktop), the
// dark menu bar, the Format menu's font and background, and the Help menu.
class TestAppearance : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void menus();
    void helpMenuHooks();
    void readmeOpensBesideProgram();
    void readmeShownInsideWhenNoProgramOpensIt();
    void openFailuresAreTold_data();
    void openFailuresAreTold();
    void wordWrapAndLineNumbers();
    void themeSwitchesLive();
    void darkMenuBarItems_data();
    void darkMenuBarItems();
    void barGlyphsInBothLooks_data();
    void barGlyphsInBothLooks();
    void fontDialog();
    void backgroundPerColourTheme();

private:
    // Stores the new scheme in the fake portal first and only then announces it, so anything that
    // reads the scheme on the signal gets the new value.
    void emitColorScheme(uint scheme);

    // The answer to the system-dark query in every test except themeSwitchesLive;
    // barGlyphsInBothLooks sets it to match its row.
    bool FSystemDark = false;
    // Started only when TPortalBus::Available(); tests that need it skip when Portal() is null.
    TPortalBus FBus;
};

void TestAppearance::initTestCase()
{
    // Qt's test mode sends standard paths to test locations, away from the user's real settings.
    QStandardPaths::setTestModeEnabled(true);
    // Needed for the Chinese captions these tests compare, including those of Qt's own dialogs.
    InstallQtTranslation();
    // The lambda captures this, so the query reads FSystemDark at the moment it is asked, not when
    // it was set.
    SetSystemDarkQuery([this] { return FSystemDark; });
    ApplyAppTheme(atLight);

    if (TPortalBus::Available())
        FBus.Start();
}

void TestAppearance::cleanupTestCase()
{
    FBus.Stop();
    // Closes the connection named "client" that themeSwitchesLive opens on the private bus.
    QDBusConnection::disconnectFromBus("client");
}

void TestAppearance::cleanup()
{
    // themeSwitchesLive points the query at a scheme object that lives only inside that test.
    // Restoring it here stops later tests from calling into a destroyed object.
    SetSystemDarkQuery([this] { return FSystemDark; });
    FSystemDark = false;
    ApplyAppTheme(atLight);
}

void TestAppearance::emitColorScheme(uint scheme)
{
    FBus.Portal()->SetScheme(scheme);
    FBus.EmitChange(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), scheme);
}

void TestAppearance::menus()
{
    TMainWindowProgram p;
    QStringList titles;
    for (QAction *action : p.W().menuBar()->actions())
        titles << action->text();
    // Order counts, and each title keeps its accelerator.
    QCOMPARE(titles, (QStringList{"文件(&F)", "编辑(&E)", "视图(&V)", "页面(&P)", "格式(&O)", "插入(&I)", "工具(&T)",
                                  "帮助(&H)"}));
    // Empty captions stand for separators.
    QCOMPARE(MenuCaptions(MainMenu(p.W(), "格式(&O)")),
             (QStringList{"字体(&F)...", "背景色(&B)...", "", "自动换行(&W)", "显示行号(&N)"}));
    QCOMPARE(MenuCaptions(MainMenu(p.W(), "帮助(&H)")),
             (QStringList{"软件说明(&R)...", "快捷键列表(&S)...", "表达式计算指南(&E)...", "", "检查新版本(&U)...", "",
                          "关于(&A)"}));
    QCOMPARE(p.Action("WordWrapAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
}

void TestAppearance::helpMenuHooks()
{
    // The readme item is enabled even though this path does not exist; a missing file is only
    // reported when the item is triggered (see openFailuresAreTold).
    THelpMenu help(QStringLiteral("/nonexistent/Readme.txt"));
    // A window that is not wired yet leaves its item disabled.
    QVERIFY(help.ReadmeAction()->isEnabled());
    for (auto window : {THelpMenu::hwShortcuts, THelpMenu::hwExpressionGuide, THelpMenu::hwUpgrade, THelpMenu::hwAbout})
        QVERIFY(!help.WindowAction(window)->isEnabled());
    int shown = 0;
    // Setting a hook enables its item, and clearing it with nullptr disables the item again.
    help.SetWindowHook(THelpMenu::hwAbout, [&shown] { ++shown; });
    QVERIFY(help.WindowAction(THelpMenu::hwAbout)->isEnabled());
    help.WindowAction(THelpMenu::hwAbout)->trigger();
    QCOMPARE(shown, 1);
    help.SetWindowHook(THelpMenu::hwAbout, nullptr);
    QVERIFY(!help.WindowAction(THelpMenu::hwAbout)->isEnabled());
}

void TestAppearance::readmeOpensBesideProgram()
{
    TUrlCatcher catcher;
    // File URLs go to the catcher's open slot instead of the desktop, so the test sees what would
    // have been opened.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QTemporaryDir dir;
    const QString readme = dir.filePath("Readme.txt");
    QVERIFY(WriteBytes(readme, "guide"));
    THelpMenu help(readme);
    help.ReadmeAction()->trigger();
    QCOMPARE(catcher.Opened, QList<QUrl>{QUrl::fromLocalFile(readme)});
    // When the file opens, no error box is left on screen.
    QVERIFY(!QApplication::activeModalWidget());
    // The catcher is destroyed at the end of this scope, so the handler must not point at it
    // afterwards.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

// Where no program opens text files, the guide is read in a window of the
// program's own instead of a message that it cannot be opened.
void TestAppearance::readmeShownInsideWhenNoProgramOpensIt()
{
    QTemporaryDir dir;
    const QString readme = dir.filePath("Readme.txt");
    QVERIFY(WriteBytes(readme, QStringLiteral("使用说明\n第二行").toUtf8()));
    int asked = 0;
    // An opener that always fails stands for a desktop with no program for the file; asked counts
    // the attempts.
    SetUrlOpener([&asked](const QUrl &) {
        ++asked;
        return false;
    });
    QWidget window;
    QString title, text;
    bool readOnly = false;
    // Registered before the trigger because the form is modal and blocks. The callback records
    // what the form shows and then rejects it to close it, and the returned record's Seen shows
    // that the form appeared.
    auto shown = AnswerModalOf<TTextMemoForm>([&](TTextMemoForm *form) {
        title = form->windowTitle();
        text = form->Memo()->toPlainText();
        readOnly = form->Memo()->isReadOnly();
        form->reject();
    });
    THelpMenu help(readme, &window);
    help.ReadmeAction()->trigger();
    // An empty function puts back the default opener for later tests.
    SetUrlOpener({});
    QCOMPARE(asked, 1);
    QVERIFY(shown->Seen);
    QCOMPARE(title, QStringLiteral("软件说明"));
    QCOMPARE(text, QStringLiteral("使用说明\n第二行"));
    QVERIFY(readOnly);
}

void TestAppearance::openFailuresAreTold_data()
{
    QTest::addColumn<QString>("target");
    // The %1 is replaced with the guide's path using native separators before the comparison; link
    // rows contain no %1 and stay as written.
    QTest::addColumn<QString>("named");  // %1: the guide's path
    // 0 for the missing guide, because a file that is not there is reported without asking the
    // opener; 1 for each link.
    QTest::addColumn<int>("opensAsked");
    QTest::newRow("guide missing") << "missing guide" << "无法打开“%1”。" << 0;
    QTest::newRow("web site link") << "web site" << "无法打开“https://jotterly.org/”。" << 1;
    QTest::newRow("e-mail link") << "e-mail" << "无法打开“dev@jotterly.org”。" << 1;
}

// When no program takes a file or an address, the user is told which.
void TestAppearance::openFailuresAreTold()
{
    QFETCH(QString, target);
    QFETCH(QString, named);
    QFETCH(int, opensAsked);
    QTemporaryDir dir;
    const QString readme = dir.filePath("Readme.txt");
    if (target == "guide")
        QVERIFY(WriteBytes(readme, "guide"));
    int asked = 0;
    SetUrlOpener([&asked](const QUrl &) {
        ++asked;
        return false;
    });
    QWidget window;
    // The About window is modal too: only the message box is answered.
    auto box = AnswerModalOf<TMessageForm>([](TMessageForm *b) { b->DefaultButton()->click(); });
    if (target.endsWith("guide")) {
        THelpMenu help(readme, &window);
        help.ReadmeAction()->trigger();
    } else {
        TAboutForm about(&window);
        about.show();
        // The label must be exposed before the click can land on it.
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        // Point (2,2) lies inside the label's top-left corner.
        QTest::mouseClick(target == "web site" ? about.WebSiteLink : about.EMailLink, Qt::LeftButton,
                          Qt::NoModifier, QPoint(2, 2));
    }
    SetUrlOpener({});
    QCOMPARE(asked, opensAsked);
    QVERIFY(box->Seen);
    QCOMPARE(box->Caption, QStringLiteral("错误"));
    QCOMPARE(box->Text, QString(named).replace(QStringLiteral("%1"), QDir::toNativeSeparators(readme)));
}

void TestAppearance::wordWrapAndLineNumbers()
{
    TMainWindowProgram p;
    p.NewPage(QStringLiteral("二"), QStringLiteral("x"));
    QAction *wrap = p.Action("WordWrapAction");
    QAction *numbers = p.Action("ShowLineNumbersAction");
    // The defaults are wrap on and line numbers off.
    QVERIFY(wrap->isChecked() && !numbers->isChecked());
    wrap->trigger();
    numbers->trigger();
    QVERIFY(!wrap->isChecked() && numbers->isChecked());
    QVERIFY(!AppConfig->WordWrap() && AppConfig->ShowLineNumbers());
    // Pages 0 and 1, the default page and the one added above, both take the new settings.
    for (int i = 0; i < 2; ++i) {
        QVERIFY(!p.W().Pages().PageMemo(i)->MemoWordWrap());
        QVERIFY(p.W().Pages().PageMemo(i)->ShowLineNumbers());
    }
    // After Restart the settings are read again, which shows both choices were saved.
    p.Restart();
    QVERIFY(!p.Action("WordWrapAction")->isChecked());
    QVERIFY(p.Action("ShowLineNumbersAction")->isChecked());
}

void TestAppearance::themeSwitchesLive()
{
    if (!FBus.Portal())
        QSKIP("dbus-daemon is not installed");
    // The portal says light (0) before the scheme object connects, so the first reading is light.
    FBus.Portal()->SetScheme(0u);
    // The connection is named "client" so cleanupTestCase can close it.
    TSystemColorScheme scheme(QDBusConnection::connectToBus(FBus.Address(), "client"));
    SetSystemDarkQuery([&scheme] { return scheme.PrefersDark(); });

    TMainWindowProgram p;
    p.NewPage(QStringLiteral("只读"), QStringLiteral("x"));
    // Page 1 is made read-only so VerifyLook can compare its background with the editable page 0.
    p.Action("TogglePageReadOnlyAction")->trigger();
    QVERIFY(p.Memo()->ReadOnly());
    TAppearance *appearance = p.W().Appearance();
    // Without this connection the desktop's change reaches scheme but never reaches the window.
    connect(&scheme, &TSystemColorScheme::Changed, appearance, &TAppearance::SystemThemeChanged);

    AppConfig->SetTheme(atLight);
    appearance->ApplyTheme();
    VerifyLook(p, 1, false);
    // Light → dark: menu bar, page and read-only background at once.
    AppConfig->SetTheme(atDark);
    appearance->ApplyTheme();
    VerifyLook(p, 1, true);
    // Following the desktop, which prefers light now.
    AppConfig->SetTheme(atSystem);
    appearance->ApplyTheme();
    VerifyLook(p, 1, false);

    // The desktop switches to dark and back: the window follows without a
    // restart, once the announcement has been handled.
    emitColorScheme(1);
    // QTRY waits, because the announcement arrives through the bus and the event loop, not within
    // this call.
    QTRY_VERIFY(IsDarkStyleActive());
    // The page colour is awaited as well, since the palette updates after the style.
    QTRY_COMPARE(TLook::Of(p, 1).Page, QColor(0x20, 0x20, 0x20));
    VerifyLook(p, 1, true);
    emitColorScheme(0);
    QTRY_VERIFY(!IsDarkStyleActive());
    QTRY_COMPARE(TLook::Of(p, 1).Page, QColor(Qt::white));
    VerifyLook(p, 1, false);

    // A chosen theme ignores the desktop.
    AppConfig->SetTheme(atLight);
    appearance->ApplyTheme();
    emitColorScheme(1);
    QTRY_VERIFY(scheme.PrefersDark());
    // Lets any reaction to the signal run before checking that the light look stayed.
    QCoreApplication::processEvents();
    VerifyLook(p, 1, false);
    emitColorScheme(0);
    // Puts the portal back to light before the test ends.
    QTRY_VERIFY(!scheme.PrefersDark());
}

void TestAppearance::darkMenuBarItems_data()
{
    QTest::addColumn<int>("state");
    // Indexes into the system colour table, such as clBtnFace; StyleColor turns them into the
    // colours expected.
    QTest::addColumn<int>("background");  // system colour indexes
    QTest::addColumn<int>("text");
    const int enabled = QStyle::State_Enabled;
    QTest::newRow("normal") << enabled << int(clBtnFace) << int(clMenuText);
    QTest::newRow("under the pointer") << (enabled | QStyle::State_Selected) << int(clHighlight) << int(clHighlightText);
    QTest::newRow("menu open") << (enabled | QStyle::State_Selected | QStyle::State_Sunken) << int(clHighlight)
                               << int(clHighlightText);
    // A disabled item lacks State_Enabled. Even when selected it keeps the button face and gray
    // text, as the next row checks.
    QTest::newRow("disabled") << int(QStyle::State_None) << int(clBtnFace) << int(clGrayText);
    QTest::newRow("disabled under the pointer") << int(QStyle::State_Selected) << int(clBtnFace) << int(clGrayText);
}

void TestAppearance::darkMenuBarItems()
{
    QFETCH(int, state);
    QFETCH(int, background);
    QFETCH(int, text);
    // Applied before painting because the style takes the current theme's colours when it draws.
    ApplyAppTheme(atDark);
    TMenuBarStyle style;
    QMenuBar bar;
    bar.resize(120, 24);
    // A magenta fill ensures that any pixel the style leaves unpainted differs from every expected
    // colour.
    QImage image(120, 24, QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    QStyleOptionMenuItem item;
    item.initFrom(&bar);
    item.rect = QRect(0, 0, 60, 24);
    item.text = QStringLiteral("格式(&O)");
    item.font = bar.font();
    item.state = QStyle::State(state);
    QStyleOptionMenuItem empty;
    empty.initFrom(&bar);
    // The empty area takes the right half, columns 60 to 119, beside the item.
    empty.rect = QRect(60, 0, 60, 24);
    {
        // The painter is ended at the close of this block, before the image is read.
        QPainter painter(&image);
        style.drawControl(QStyle::CE_MenuBarItem, &item, &painter, &bar);
        style.drawControl(QStyle::CE_MenuBarEmptyArea, &empty, &painter, &bar);
    }
    // Pixel (1,1) lies inside the item's background, away from its text.
    QCOMPARE(image.pixelColor(1, 1), StyleColor(background));
    // The bottom row is excluded so the shadow line cannot pass for text in a dark colour.
    QVERIFY2(HasPixelNear(image.copy(item.rect.adjusted(0, 0, 0, -1)), StyleColor(text)), "no text in its colour");
    // (90,10) lies inside the empty area.
    QCOMPARE(image.pixelColor(90, 10), StyleColor(clBtnFace));
    // One line of button shadow under items and empty space alike.
    QCOMPARE(image.pixelColor(5, 23), StyleColor(clBtnShadow));
    QCOMPARE(image.pixelColor(90, 23), StyleColor(clBtnShadow));
    // The row just above is still face colour, so the shadow line is exactly one pixel high.
    QCOMPARE(image.pixelColor(90, 22), StyleColor(clBtnFace));
}

void TestAppearance::barGlyphsInBothLooks_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// A narrow window moves menus into the menu bar's "»" button, and the tab
// bar's page-list button shows ☰ and ▾: both stand out in either look.
void TestAppearance::barGlyphsInBothLooks()
{
    QFETCH(bool, dark);
    // The look is in place before the window is made, as at start-up.
    FSystemDark = dark;
    ApplyAppTheme(dark ? atDark : atLight);
    TMainWindowProgram p;
    AppConfig->SetTheme(dark ? atDark : atLight);
    p.W().Appearance()->ApplyTheme();
    p.W().show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.W()));
    // At 300 pixels the menus no longer fit, so Qt shows the menu bar's extension button
    // "qt_menubar_ext_button".
    p.W().resize(300, p.W().height());
    auto *more = p.W().menuBar()->findChild<QToolButton *>(QStringLiteral("qt_menubar_ext_button"));
    QVERIFY(more);
    // QTRY waits because the button appears only after the bar lays itself out again.
    QTRY_VERIFY(more->isVisible());
    // The button as it stands on the bar.
    const QImage chevrons = p.W().menuBar()->grab(more->geometry()).toImage();
    QVERIFY2(InkPixels(chevrons) >= 6, qPrintable(QString::number(InkPixels(chevrons))));

    TPickButton *pick = p.W().Pages().TabBar()->PickButton();
    QVERIFY(pick->isVisible());
    const QImage glyph = pick->grab().toImage();
    // Three list lines on the left, the arrow on the right.
    QCOMPARE(InkRuns(glyph, glyph.width() * 8 / 22), 3);
    QCOMPARE(InkRuns(glyph, glyph.width() * 16 / 22), 1);
}

void TestAppearance::fontDialog()
{
    TMainWindowProgram p;
    p.NewPage(QStringLiteral("二"), QStringLiteral("x"));
    QString family;
    // Takes the first family with a style named "Bold", skipping names that contain '['.
    for (const QString &f : QFontDatabase::families())
        if (QFontDatabase::styles(f).contains(QStringLiteral("Bold")) && !f.contains(QLatin1Char('['))) {
            family = f;
            break;
        }
    if (family.isEmpty())
        QSKIP("no font family with a bold style");
    // Shared pointers let the callback, which is stored by value, write fonts that this function
    // reads after the trigger.
    auto initial = std::make_shared<QFont>();
    auto chosen = std::make_shared<QFont>();
    auto record = AnswerModalOf<QFontDialog>([initial, chosen, family](QFontDialog *dialog) {
        *initial = dialog->currentFont();
        QFont font(family);
        font.setPointSize(20);
        font.setStyleName(QStringLiteral("Bold"));  // the dialog picks styles by name
        dialog->setCurrentFont(font);
        *chosen = dialog->currentFont();
        dialog->accept();
    });
    p.Action("FontAction")->trigger();
    QVERIFY(record->Seen);
    QCOMPARE(record->Caption, QStringLiteral("选择字体"));  // Qt's own dialog, in Chinese
    // The dialog opens on the current text font, whose default size is 12.
    QCOMPARE(initial->pointSize(), 12);
    QVERIFY(chosen->bold());
    const TTextFont &font = AppConfig->TextFont();
    QCOMPARE(font.Name, chosen->family());
    QCOMPARE(font.Size, 20);
    // Italic follows whatever the family's "Bold" style turned out to be, so the expected style
    // reads it from the chosen font.
    QCOMPARE(font.Style, TFontStyles(fsBold | (chosen->italic() ? fsItalic : 0)));
    // Every page at once.
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(p.W().Pages().PageMemo(i)->font().family(), chosen->family());
        QCOMPARE(p.W().Pages().PageMemo(i)->font().pointSize(), 20);
        QVERIFY(p.W().Pages().PageMemo(i)->font().bold());
    }
    // Cancelling changes nothing; a restart keeps the font.
    AnswerModalOf<QFontDialog>([](QFontDialog *dialog) { dialog->reject(); });
    p.Action("FontAction")->trigger();
    QCOMPARE(AppConfig->TextFont().Size, 20);
    p.Restart();
    QCOMPARE(AppConfig->TextFont().Size, 20);
    QCOMPARE(p.Memo()->font().pointSize(), 20);
    QCOMPARE(p.Memo()->font().family(), chosen->family());
}

void TestAppearance::backgroundPerColourTheme()
{
    TMainWindowProgram p;
    p.NewPage(QStringLiteral("只读"), QStringLiteral("x"));
    p.Action("TogglePageReadOnlyAction")->trigger();
    AppConfig->SetTheme(atLight);
    p.W().Appearance()->ApplyTheme();

    // Triggers the background command, answers the colour dialog with color, and returns the
    // colour the dialog started on, which is the active theme's background before the change.
    const auto choose = [&p](const QColor &color) {
        auto initial = std::make_shared<QColor>();
        auto record = AnswerModalOf<QColorDialog>([initial, color](QColorDialog *dialog) {
            *initial = dialog->currentColor();
            dialog->setCurrentColor(color);
            dialog->accept();
        });
        p.Action("BgColorAction")->trigger();
        return *initial;
    };
    // The light theme's dialog starts on clWindow.
    QCOMPARE(choose(QColor(0xFF, 0xEE, 0xCC)), StyleColor(clWindow));
    QCOMPARE(p.W().Pages().PageMemo(0)->palette().color(QPalette::Base), QColor(0xFF, 0xEE, 0xCC));
    // The read-only page keeps the button face whatever background is chosen.
    QCOMPARE(p.W().Pages().PageMemo(1)->palette().color(QPalette::Base), StyleColor(clBtnFace));

    // The dark theme keeps a background of its own.
    AppConfig->SetTheme(atDark);
    p.W().Appearance()->ApplyTheme();
    // The dark theme starts on its own default of 0x20,0x20,0x20, not on the light colour chosen
    // above.
    QCOMPARE(choose(QColor(0x10, 0x20, 0x30)), QColor(0x20, 0x20, 0x20));
    QCOMPARE(p.W().Pages().PageMemo(0)->palette().color(QPalette::Base), QColor(0x10, 0x20, 0x30));
    QCOMPARE(p.W().Pages().PageMemo(1)->palette().color(QPalette::Base), StyleColor(clBtnFace));

    // After Restart the dark choice is still there, and switching to light brings back the light
    // choice, so each theme keeps its own background.
    p.Restart();
    QCOMPARE(AppConfig->BgColor(), RGBColor(0x10, 0x20, 0x30));
    AppConfig->SetTheme(atLight);
    p.W().Appearance()->ApplyTheme();
    QCOMPARE(AppConfig->BgColor(), RGBColor(0xFF, 0xEE, 0xCC));
    QCOMPARE(p.W().Pages().PageMemo(0)->palette().color(QPalette::Base), QColor(0xFF, 0xEE, 0xCC));
}

QTEST_MAIN(TestAppearance)
#include "tst_Appearance.moc"
