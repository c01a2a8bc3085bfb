/*
 * Tests ApplyAppTheme and its colour helpers against a stubbed desktop dark-mode query.
 * initTestCase routes that query to the FSystemDark field and installs an event filter counting
 * application palette changes, so later cases set FSystemDark and watch whether a look switch
 * happened. The cases check which named look each theme picks, that the Qt style stays Fusion, and
 * that reaching the active look again posts no palette change. They also check how TColor values
 * map to palette roles and byte order, and how FollowSystemColorScheme reacts to the desktop when
 * the configured theme is atSystem or fixed.
 */
#include "AppTheme.h"
#include "config/AppConfigMgr.h"

#include <QtTest>
#include <QApplication>
#include <QStyle>

class TestAppTheme : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void appliesTheNamedLook_data();
    void appliesTheNamedLook();
    void sameLookTwiceDoesNotSwitch();
    void styleColours_data();
    void styleColours();
    void colourConversion();
    void followsTheDesktop();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Answer returned by the stubbed dark-mode query; cases set it before ApplyAppTheme or
    // FollowSystemColorScheme.
    bool FSystemDark = false;
    // Number of ApplicationPaletteChange events seen on qApp since sameLookTwiceDoesNotSwitch last
    // zeroed it.
    int FPaletteChanges = 0;
};

bool TestAppTheme::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        ++FPaletteChanges;
    // Returning false lets every event go on to its target; the filter only counts.
    return false;
}

void TestAppTheme::initTestCase()
{
    // Replaced before any theme is applied, so atSystem reads FSystemDark instead of the real
    // desktop.
    SetSystemDarkQuery([this] { return FSystemDark; });
    qApp->installEventFilter(this);
    // Before the first ApplyAppTheme no named look is active and dark is reported off.
    QCOMPARE(ActiveStyleName(), QString());
    QVERIFY(!IsDarkStyleActive());
}

void TestAppTheme::appliesTheNamedLook_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<bool>("systemDark");
    QTest::addColumn<QString>("name");
    // For the fixed themes the desktop answer is set opposite to the theme, so the chosen look
    // must not depend on it.
    QTest::newRow("light") << int(atLight) << true << "Windows11 Modern Light";
    QTest::newRow("dark") << int(atDark) << false << "Windows11 Modern Dark";
    QTest::newRow("system prefers dark") << int(atSystem) << true << "Windows11 Modern Dark";
    QTest::newRow("system light or unknown") << int(atSystem) << false << "Windows11 Modern Light";
}

void TestAppTheme::appliesTheNamedLook()
{
    QFETCH(int, theme);
    QFETCH(bool, systemDark);
    QFETCH(QString, name);
    FSystemDark = systemDark;
    ApplyAppTheme(static_cast<TAppTheme>(theme));
    QCOMPARE(ActiveStyleName(), name);
    QCOMPARE(IsDarkStyleActive(), name.endsWith("Dark"));
    QCOMPARE(qApp->style()->name().toLower(), QString("fusion"));
    const QColor window = QApplication::palette().color(QPalette::Window);
    // Lightness below 128 counts as dark here, tying the window background to IsDarkStyleActive.
    QCOMPARE(window.lightness() < 128, IsDarkStyleActive());
}

void TestAppTheme::sameLookTwiceDoesNotSwitch()
{
    ApplyAppTheme(atLight);
    QCoreApplication::processEvents();
    // Pending events are processed before zeroing, so only the light-to-dark switch is counted.
    FPaletteChanges = 0;
    ApplyAppTheme(atDark);
    QCoreApplication::processEvents();
    const int afterSwitch = FPaletteChanges;
    QVERIFY(afterSwitch > 0);
    ApplyAppTheme(atDark);
    // With the desktop dark, atSystem resolves to the dark look already active, so neither this
    // call nor the repeated atDark may add palette changes.
    FSystemDark = true;
    ApplyAppTheme(atSystem);  // the same look by another way
    QCoreApplication::processEvents();
    QCOMPARE(FPaletteChanges, afterSwitch);
}

void TestAppTheme::styleColours_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<TColor>("color");
    QTest::addColumn<int>("role");
    QTest::newRow("light window background") << int(atLight) << clWindow << int(QPalette::Base);
    QTest::newRow("dark window background") << int(atDark) << clWindow << int(QPalette::Base);
    QTest::newRow("dark button face") << int(atDark) << clBtnFace << int(QPalette::Button);
    QTest::newRow("dark highlight") << int(atDark) << clHighlight << int(QPalette::Highlight);
    QTest::newRow("light window text") << int(atLight) << clWindowText << int(QPalette::Text);
    QTest::newRow("dark hot light") << int(atDark) << clHotLight << int(QPalette::Link);
}

void TestAppTheme::styleColours()
{
    QFETCH(int, theme);
    QFETCH(TColor, color);
    QFETCH(int, role);
    ApplyAppTheme(static_cast<TAppTheme>(theme));
    // Expected colours come from the same palette functions, so each row only checks which role a
    // TColor maps to.
    const QPalette expected = theme == atDark ? DarkPalette() : LightPalette();
    QCOMPARE(StyleColor(color), expected.color(static_cast<QPalette::ColorRole>(role)));
}

void TestAppTheme::colourConversion()
{
    ApplyAppTheme(atDark);
    // A fixed colour such as clRed passes through unchanged even under the dark theme.
    QCOMPARE(StyleColor(clRed), QColor(255, 0, 0));
    // ToQColor reads the low byte as red: 0x203040 gives red 0x40, green 0x30, blue 0x20, and
    // FromQColor packs them back the same way.
    QCOMPARE(ToQColor(0x203040), QColor(0x40, 0x30, 0x20));
    QCOMPARE(FromQColor(QColor(0x40, 0x30, 0x20)), TColor(0x203040));
    QCOMPARE(StyleColor(clGrayText), DarkPalette().color(QPalette::Disabled, QPalette::Text));
    // System colours follow the active dark palette, not the light one.
    QVERIFY(StyleColor(clWindow) != LightPalette().color(QPalette::Base));
}

void TestAppTheme::followsTheDesktop()
{
    QTemporaryDir dir;
    FSystemDark = false;
    ApplyAppTheme(atLight);
    TAppConfigMgr config(dir.filePath("Config.ini"));
    // A fresh config file defaults to atSystem.
    QCOMPARE(config.Theme(), atSystem);
    QVERIFY(!FollowSystemColorScheme(config));  // nothing changed yet
    FSystemDark = true;
    // When the desktop turns dark the call switches the look and returns true. It stores atDark as
    // ColorTheme and sets the text font colour to 0xE8E8E8.
    QVERIFY(FollowSystemColorScheme(config));
    QVERIFY(IsDarkStyleActive());
    QCOMPARE(config.ColorTheme(), atDark);
    QCOMPARE(config.TextFont().Color, TColor(0xE8E8E8));

    // A fixed theme stays as it is whatever the desktop does.
    config.SetTheme(atLight);
    ApplyAppTheme(atLight);
    FSystemDark = false;
    // With the theme fixed at atLight, neither desktop answer causes a switch.
    QVERIFY(!FollowSystemColorScheme(config));
    FSystemDark = true;
    QVERIFY(!FollowSystemColorScheme(config));
    QVERIFY(!IsDarkStyleActive());
}

QTEST_MAIN(TestAppTheme)
#include "tst_AppTheme.moc"
