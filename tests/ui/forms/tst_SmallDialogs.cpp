/*
 * Checks the program's small help windows: the shortcut list, the expression guide, the About
 * window and the Help menu items that open them. Most tests open a window through its public show
 * function and answer it from inside its modal loop with AnswerModalOf, which records the window's
 * caption and whether it appeared. The guide tests read the guide as lines and check its layout
 * and headings, and they run each example line through the calculator. The Chinese translation and
 * the light theme are installed once at the start. A test that changes the language, theme or
 * format settings sets them back for the tests that follow.
 */
#include "AppTheme.h"
#include "Clock.h"
#include "QtTranslation.h"
#include "Translation.h"
#include "Version.h"
#include "controls/HyperLabel.h"
#include "expr/Calculator.h"
#include "expr/ExprFormatSettings.h"
#include "expr/ExprFunctions.h"
#include "expr/ExprParser.h"
#include "forms/AboutForm.h"
#include "forms/ExpressionGuideForm.h"
#include "forms/ShortcutsForm.h"
#include "forms/UpgradeForm.h"
#include "mainwindow/HelpMenu.h"
#include "ui/MainWindowProgram.h"
#include "upgrade/UpgradeManager.h"

#include <QDesktopServices>
#include <QPlainTextEdit>
#include <QRegularExpression>

namespace {

// Opens nothing: remembers what the desktop was asked to open.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    // Each URL passed to Open, in the order the clicks arrived.
    QList<QUrl> Urls;
public slots:
    // QDesktopServices::setUrlHandler calls the handler method by name, so Open has to be a slot.
    void Open(const QUrl &url) { Urls << url; }
};

// An upgrade manager that never goes on line.
class TQuietUpgradeManager : public TUpgradeManager {
public:
    // The built-in server has an address but an empty key.
    TQuietUpgradeManager(TAppConfigMgr &config, const QString &dir) : TUpgradeManager(config, dir, "jotterly")
    {
        SetBuiltInServer({QStringLiteral("https://updates.example"), QString()});
    }
    // Counts the checks and never calls the callback, so a window built over this manager stays in
    // its checking state.
    void CheckForUpgrade(TUpgradeCheckCallback) override { ++Checks; }
    int Checks = 0;
};

// The guide's lines without their line ends.
QStringList GuideLines()
{
    // The CRLF alternative comes first, so a Windows line end is split as one break and leaves no
    // stray carriage return; a final line end leaves an empty last element.
    return ExpressionGuideText().split(QRegularExpression(QStringLiteral("\r\n|\n")));
}

// Columns a line takes in a fixed-pitch font: wide (CJK) characters two.
int Columns(const QString &text)
{
    // For example "a=计算" gives 1 + 1 + 2 + 2 = 6: everything from U+1100 up counts as two columns.
    int n = 0;
    for (const QChar c : text)
        n += c.unicode() >= 0x1100 ? 2 : 1;
    return n;
}

} // namespace

// The tests run in Chinese unless a test installs another language for a moment; colour checks
// assume the light theme unless a test switches it.
class TestSmallDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void shortcutListText();
    void textWindows_data();
    void textWindows();
    void guideExamplesHoldInTheCalculator_data();
    void guideExamplesHoldInTheCalculator();
    void guideCoversEverySection();
    void aboutWindow_data();
    void aboutWindow();
    void aboutLinksOpenAddresses();
    void aboutChecksForUpgradeAfterClosing();
    void helpMenuOpensTheWindows_data();
    void helpMenuOpensTheWindows();
    void qtOwnTextsInChinese();
};

void TestSmallDialogs::initTestCase()
{
    // Test mode points QStandardPaths at test locations, so nothing a window saves ends up among
    // the user's files.
    QStandardPaths::setTestModeEnabled(true);
    // qtOwnTextsInChinese relies on this for the texts Qt supplies itself.
    InstallQtTranslation();
    ApplyAppTheme(atLight);
}

void TestSmallDialogs::shortcutListText()
{
    const QString text = ShortcutListText();
    // The list ends with its last group's final entry and a single CRLF.
    QVERIFY(text.endsWith(QStringLiteral("移动页面到最右侧。\r\n")));
    QVERIFY(!text.endsWith(QStringLiteral("\r\n\r\n")));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // Splitting on CRLF leaves an empty element after the final break, so it is taken off before
    // counting.
    QCOMPARE(lines.takeLast(), QString());  // the last line's own break
    QCOMPARE(lines.count(QString()), 6);  // one between each pair of seven groups
    QCOMPARE(lines.size(), 29 + 6);
    QCOMPARE(lines.first(), QStringLiteral("Ctrl+F  :  查找字符串。"));
    QCOMPARE(lines.at(4), QString());
    QCOMPARE(lines.at(5), QStringLiteral("Ctrl+N 或 F4  :  新建页面。"));
    QVERIFY(lines.contains(QStringLiteral("Ctrl+C  :  复制选中内容、当前行、当前段或全文（在设置中选择）。")));
    QVERIFY(lines.contains(QStringLiteral("F8  :  显示设置窗口")));
    QVERIFY(lines.contains(QStringLiteral("Shift+Ctrl+Tab  :  显示上一页。")));
    for (const QString &line : std::as_const(lines))
        QVERIFY2(line.isEmpty() || line.count(QStringLiteral("  :  ")) == 1, qPrintable(line));
}

void TestSmallDialogs::textWindows_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("clientSize");
    // The window number selects which show function the test calls: 0 is the shortcut list and 1
    // is the expression guide.
    QTest::newRow("shortcut list") << 0 << "快捷键列表" << QSize(352, 346);
    QTest::newRow("expression guide") << 1 << "表达式计算指南" << QSize(560, 420);
}

void TestSmallDialogs::textWindows()
{
    QFETCH(int, window);
    QFETCH(QString, caption);
    QFETCH(QSize, clientSize);
    // The values are written inside the modal handler; the lambda holds copies of these pointers,
    // so the results can still be read here after the window has closed.
    auto shown = std::make_shared<QString>();
    auto size = std::make_shared<QSize>();
    auto readOnly = std::make_shared<bool>(false);
    // Esc closes the window whichever of its parts has the focus.
    auto record = AnswerModalOf<TTextMemoForm>([shown, size, readOnly](TTextMemoForm *form) {
        *shown = form->Memo()->toPlainText();
        *size = form->size();
        *readOnly = form->Memo()->isReadOnly();
        // The focus is moved to the memo first, so the Esc key goes to the memo and not to the
        // form.
        form->Memo()->setFocus();
        QTest::keyClick(form->Memo(), Qt::Key_Escape);
    });
    if (window == 0)
        ShowShortcutsWindow(nullptr);
    else
        ShowExpressionGuide(nullptr);
    // Seen stays false if no TTextMemoForm became modal, and then the recorded values mean
    // nothing.
    QVERIFY(record->Seen);
    QCOMPARE(record->Caption, caption);
    QCOMPARE(*size, clientSize);
    QVERIFY(*readOnly);
    const QString expected = window == 0 ? ShortcutListText() : ExpressionGuideText();
    // The memo holds plain LF line ends and drops the text's last line end, so one LF is added
    // back and the expected text's CRLFs are turned into LF before comparing.
    QCOMPARE(*shown + QLatin1Char('\n'), QString(expected).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// Every example line of the guide (indented by four blanks) shows a line as
// the calculator leaves it: typing its beginning and pressing Ctrl+Enter
// must give exactly that line.
void TestSmallDialogs::guideExamplesHoldInTheCalculator_data()
{
    // Both rows end with Chinese installed again, so the tests after them are not affected.
    QTest::addColumn<QString>("language");  // the program's, which picks the guide
    QTest::addColumn<QString>("locale");    // the desktop's, for names of days
    QTest::newRow("Chinese guide") << "zh_CN" << "zh_CN";
    QTest::newRow("English guide") << "en" << "en_US";
}

void TestSmallDialogs::guideExamplesHoldInTheCalculator()
{
    QFETCH(QString, language);
    QFETCH(QString, locale);
    // The other language is installed only while the guide text is read.
    InstallTranslations(language);
    const QStringList guide = GuideLines();
    InstallTranslations(QStringLiteral("zh_CN"));
    // Only the English guide's title is checked here; guideCoversEverySection checks the Chinese
    // title.
    QVERIFY(language == QLatin1String("zh_CN") || guide.value(0) == QLatin1String("Jotterly Expression Guide"));
    for (const QString &line : guide)
        QVERIFY2(Columns(line) <= 68, qPrintable(line));

    // Failures are collected instead of reported at once, so the saved settings are always put
    // back before any check can end the test.
    const TExprFormatSettings saved = ExprFormatSettings();
    SetExprFormatSettings(TExprFormatSettings::FromLocale(QLocale(locale)));
    // The guide's examples assume this moment.
    TManualClock clock(QDateTime(QDate(2024, 5, 1), QTime(9, 30)));
    // The parser reads time from the manual clock, so examples that use the current moment give
    // the same result on every run.
    TExprParser parser;
    parser.SetClock(&clock);

    int examples = 0;
    QStringList failed;
    for (const QString &line : guide) {
        // Only lines indented by exactly four blanks are examples; deeper indented lines are left
        // out.
        if (!line.startsWith(QLatin1String("    ")) || line.at(4).isSpace())
            continue;
        ++examples;
        const QString example = line.mid(4);
        bool holds = false;
        // Tries every prefix from one character up to one short of the whole line. An example
        // holds if some prefix produces an insert action whose text completes it exactly; for a
        // line written as 2*3=6, the prefix 2*3= with an inserted 6 would match.
        for (int typed = 1; typed < example.size() && !holds; ++typed) {
            const QString before = example.left(typed);
            const TCalculatorAction action = ProcessCalculatorText(parser, before);
            holds = action.Kind == TCalculatorAction::caInsert && before + action.InsertText == example;
        }
        if (!holds)
            failed << example;
    }
    SetExprFormatSettings(saved);
    QVERIFY2(failed.isEmpty(), qPrintable(failed.join(QLatin1Char('\n'))));
    // A lower bound, so a layout change that silently skips example lines still fails the test.
    QVERIFY2(examples >= 70, qPrintable(QString::number(examples)));
}

void TestSmallDialogs::guideCoversEverySection()
{
    const QStringList lines = GuideLines();
    QVERIFY(lines.size() > 200);
    // The title, underlined with "=" as wide as it is.
    QCOMPARE(lines.at(0), QStringLiteral("Jotterly 表达式计算指南"));
    // The underline counts the title's Latin letters and blank as one column each and each Chinese
    // character as two.
    QCOMPARE(lines.at(1), QString(Columns(lines.at(0)), QLatin1Char('=')));

    // The sections in their order, each heading underlined with "-".
    const QStringList headings = {"连续计算", "容错提取", "基本类型", "计算精度", "运算符",
                                  "日期时间运算", "格式化", "函数列表", "常用示例", "注意事项"};
    int from = 0;
    for (const QString &heading : headings) {
        const int at = lines.indexOf(heading, from);
        QVERIFY2(at > from, qPrintable(heading));
        // For example "运算符" has three wide characters, so its underline is six dashes.
        QCOMPARE(lines.at(at + 1), QString(Columns(heading), QLatin1Char('-')));
        from = at;
    }

    // Every function of the calculator in the function list, with a
    // description.
    const int listStart = lines.indexOf(QStringLiteral("函数列表"));
    // The list runs from the "函数列表" heading up to the line before "常用示例".
    const int listEnd = lines.indexOf(QStringLiteral("常用示例"));
    const QStringList list = lines.mid(listStart, listEnd - listStart);
    // Goes through every enum value from efUpper to efFormatDateTime, which assumes that block of
    // the enum has no gaps.
    for (int type = efUpper; type <= efFormatDateTime; ++type) {
        const QString name = TExprFunctions::GetFunctionName(static_cast<TExprFuncType>(type));
        // An entry is two blanks, the function name, a bracketed argument list, blanks, and then
        // at least one character of description.
        const QRegularExpression entry(QStringLiteral("^  %1\\(.*\\)\\s+\\S").arg(name));
        QVERIFY2(!list.filter(entry).isEmpty(), qPrintable(name));
    }
    for (const char *group : {"数学函数：", "字符串函数：", "日期时间函数：", "格式化函数："})
        QVERIFY2(list.contains(QString::fromUtf8(group)), group);

    // Five numbered notes at the end.
    const QStringList notes = lines.mid(lines.indexOf(QStringLiteral("注意事项")));
    // Each of the notes 1 to 5 must start a line, and there must be no note 6.
    for (int n = 1; n <= 5; ++n)
        QVERIFY(!notes.filter(QRegularExpression(QStringLiteral("^%1\\. ").arg(n))).isEmpty());
    QVERIFY(notes.filter(QRegularExpression(QStringLiteral("^6\\. "))).isEmpty());

    // Lines fit the window's width in its fixed-pitch font.
    for (const QString &line : lines)
        QVERIFY2(Columns(line) <= 68, qPrintable(line));
}

void TestSmallDialogs::aboutWindow_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestSmallDialogs::aboutWindow()
{
    QFETCH(bool, dark);
    // The light theme is set again at the end, so the tests after the dark row see it.
    ApplyAppTheme(dark ? atDark : atLight);
    TAboutForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.NameLabel->text(), QStringLiteral("Jotterly"));
    QCOMPARE(form.VersionLabel->text(), QString::fromLatin1(JotterlyVersion));
    QCOMPARE(form.WebSiteLink->Caption(), QStringLiteral("https://jotterly.org/"));
    QCOMPARE(form.EMailLink->Caption(), QStringLiteral("dev@jotterly.org"));

    // In the dark theme the normal link colour is a fixed light blue; in the light theme it is the
    // system hot-light colour. Hovering always uses the highlight colour.
    const QColor normal = dark ? QColor(128, 204, 255) : StyleColor(clHotLight);
    for (THyperLabel *link : {form.WebSiteLink, form.EMailLink}) {
        QCOMPARE(link->NormalStyle().Color(), normal);
        QCOMPARE(link->HoverStyle().Color(), StyleColor(clHighlight));
    }

    // The version stands 8 pixels after the name, centred on it; the links
    // start after the wider caption, each caption centred on its link.
    const QRect name = form.NameLabel->geometry();
    const QRect version = form.VersionLabel->geometry();
    // right() is inclusive, so right() + 1 is the first pixel after the name; the 8-pixel gap is
    // scaled the same way the form scales its layout.
    QCOMPARE(version.left(), name.right() + 1 + TBaseForm::Scaled(&form, 8));
    // A tolerance of one pixel allows for rounding when odd heights are centred.
    QVERIFY(qAbs(version.center().y() - name.center().y()) <= 1);
    QCOMPARE(form.WebSiteLink->x(), form.EMailLink->x());
    QVERIFY(form.WebSiteLink->x() >= form.WebSiteCaption->geometry().right() + 1);
    QVERIFY(form.EMailLink->x() >= form.EMailCaption->geometry().right() + 1);
    for (auto [caption, link] : {std::pair<QWidget *, QWidget *>{form.WebSiteCaption, form.WebSiteLink},
                                 std::pair<QWidget *, QWidget *>{form.EMailCaption, form.EMailLink}})
        QVERIFY(qAbs(caption->geometry().center().y() - link->geometry().center().y()) <= 1);
    // Nothing sticks out of the window.
    for (QWidget *w : form.findChildren<QWidget *>())
        QVERIFY2(form.rect().contains(w->geometry()), qPrintable(w->metaObject()->className()));
    ApplyAppTheme(atLight);
}

void TestSmallDialogs::aboutLinksOpenAddresses()
{
    TUrlCatcher catcher;
    // setUrlHandler sends https and mailto URLs to the catcher's Open slot, so clicking a link
    // opens nothing on the desktop.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "Open");
    TAboutForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The click lands two pixels inside the link, on its caption.
    QTest::mouseClick(form.WebSiteLink, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QTest::mouseClick(form.EMailLink, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    // The handlers are removed before comparing, so a failing comparison does not leave them in
    // place for other tests.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    QCOMPARE(catcher.Urls, (QList<QUrl>{QUrl(QStringLiteral("https://jotterly.org/")),
                                        QUrl(QStringLiteral("mailto:dev@jotterly.org"))}));
    // Opening a link does not close the About window.
    QVERIFY(form.isVisible());
}

void TestSmallDialogs::aboutChecksForUpgradeAfterClosing()
{
    QTemporaryDir dir;
    TAppConfigMgr config(dir.filePath(QStringLiteral("Config.ini")));
    TQuietUpgradeManager manager(config, dir.path());
    // The upgrade window reads its manager through this global pointer; it is cleared again once
    // the windows have closed.
    UpgradeManager = &manager;
    auto aboutOpenInside = std::make_shared<bool>(true);
    // Records whether any About form is still a top-level widget when the upgrade window becomes
    // modal; the test expects none, so About must already be gone.
    auto upgrade = AnswerModalOf<TUpgradeForm>([aboutOpenInside](TUpgradeForm *form) {
        const QWidgetList windows = QApplication::topLevelWidgets();
        *aboutOpenInside = std::any_of(windows.cbegin(), windows.cend(),
                                       [](QWidget *w) { return qobject_cast<TAboutForm *>(w) != nullptr; });
        form->reject();
    });
    // Clicking the check button is what should lead to the upgrade window.
    auto about = AnswerModalOf<TAboutForm>([](TAboutForm *form) { form->CheckUpgradeButton->click(); });
    ShowAboutWindow(nullptr);
    UpgradeManager = nullptr;
    QVERIFY(about->Seen);
    QCOMPARE(about->Caption, QStringLiteral("关于 Jotterly"));
    QVERIFY(upgrade->Seen);
    QVERIFY(!*aboutOpenInside);
    // The quiet manager counts exactly one check, made by the upgrade window that was shown.
    QCOMPARE(manager.Checks, 1);

    // Closed with OK: no upgrade window.
    auto plain = AnswerModalOf<TAboutForm>([](TAboutForm *form) { form->OkButton->click(); });
    ShowAboutWindow(nullptr);
    QVERIFY(plain->Seen);
    QCOMPARE(manager.Checks, 1);
}

void TestSmallDialogs::helpMenuOpensTheWindows_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QString>("caption");
    QTest::newRow("shortcut list") << int(THelpMenu::hwShortcuts) << "快捷键列表";
    QTest::newRow("expression guide") << int(THelpMenu::hwExpressionGuide) << "表达式计算指南";
    QTest::newRow("about") << int(THelpMenu::hwAbout) << "关于 Jotterly";
}

void TestSmallDialogs::helpMenuOpensTheWindows()
{
    QFETCH(int, window);
    QFETCH(QString, caption);
    TMainWindowProgram p;
    // The window enum value selects which of the Help menu's actions is tested.
    QAction *action = p.W().HelpMenu()->WindowAction(static_cast<THelpMenu::THelpWindow>(window));
    QVERIFY(action->isEnabled());
    // The action has to be an item in the main window's Help menu, not just an action that exists
    // somewhere.
    QVERIFY(MenuCaptions(MainMenu(p.W(), QStringLiteral("帮助(&H)"))).contains(action->text()));
    auto parent = std::make_shared<QWidget *>(nullptr);
    // Matches any QDialog, so one handler works for all three windows and records who owns the
    // window.
    auto record = AnswerModalOf<QDialog>([parent](QDialog *dialog) {
        *parent = dialog->parentWidget();
        dialog->reject();
    });
    action->trigger();
    QVERIFY(record->Seen);
    QCOMPARE(record->Caption, caption);
    // Each window is parented to the main window that triggered the action.
    QCOMPARE(*parent, static_cast<QWidget *>(&p.W()));
}

// Texts Qt itself puts into the windows (the edit fields' context menus,
// standard buttons) come in Chinese too.
void TestSmallDialogs::qtOwnTextsInChinese()
{
    // Checks Qt's own button texts in the QPlatformTheme context.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("确定"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    QPlainTextEdit memo;
    memo.setPlainText(QStringLiteral("x"));
    memo.selectAll();
    std::unique_ptr<QMenu> menu(memo.createStandardContextMenu());
    QStringList captions = MenuCaptions(menu.get());
    // Separators have empty captions and are removed before the check.
    captions.removeAll(QString());
    QVERIFY(!captions.isEmpty());
    for (const QString &caption : std::as_const(captions))
        QVERIFY2(caption.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))), qPrintable(caption));
    QLineEdit edit(QStringLiteral("x"));
    std::unique_ptr<QMenu> editMenu(edit.createStandardContextMenu());
    captions = MenuCaptions(editMenu.get());
    captions.removeAll(QString());
    for (const QString &caption : std::as_const(captions))
        QVERIFY2(caption.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))), qPrintable(caption));
}

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because classes with Q_OBJECT are declared in this .cpp file.
QTEST_MAIN(TestSmallDialogs)
#include "tst_SmallDialogs.moc"
