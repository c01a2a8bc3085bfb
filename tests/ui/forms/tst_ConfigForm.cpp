/*
 * Tests the settings window TConfigForm end to end. Most cases open it modally through
 * ShowConfigDialog, after a TSettings object points the global AppConfig at a config file in a
 * temporary folder. An AnswerModalOf callback reads the controls, edits them and presses OK or
 * Cancel, and the case then compares what the window showed with what the settings hold. The
 * Mappings table drives the load, store and cancel checks for each control, and FocusStops drives
 * the Ctrl+Tab checks. Other cases cover input clamping, data-folder checks and move prompts, the
 * transparency preview, the snippet editor, the hotkey field, layout and the main window's
 * commands.
 */
#include "AppTheme.h"
#include "controls/HotKeyEdit.h"
#include "controls/PadMemo.h"
#include "controls/SysHotKey.h"
#include "forms/ConfigForm.h"
#include "forms/InputMemoForm.h"
#include "forms/UpgradeForm.h"
#include "mainwindow/Insertions.h"
#include "ui/MainWindowProgram.h"
#include "upgrade/UpgradeManager.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>

#include <unistd.h>

namespace {

// One control of the settings window: what the settings hold before, what
// the control then shows, the user's change, and what OK stores.
struct TMapping {
    // Used as the data row's name.
    const char *Name;
    // Writes the before value into the settings prior to opening the window.
    std::function<void(TAppConfigMgr &)> In;
    // Reads what the control shows after loading; compared with ShownValue.
    std::function<QVariant(TConfigForm &)> Shown;
    QVariant ShownValue;
    // The user's change made inside the open window; empty for rows that check a value is kept as
    // loaded.
    std::function<void(TConfigForm &)> Edit;
    // Reads the setting back: once inside the open window, where it must still equal the before
    // value, and once after OK, where it must equal OutValue.
    std::function<QVariant(const TAppConfigMgr &)> Out;
    QVariant OutValue;
};

// Returned as a QVariant bool, so it compares with ShownValue entries such as false.
QVariant Checked(QCheckBox *box) { return box->isChecked(); }
// click() goes through the clicked signal and toggles a checkable button as a real click would, so
// handlers tied to user clicks run.
void Click(QAbstractButton *button) { button->click(); }

// The modifier list's checked captions.
QVariant CheckedModifiers(TConfigForm &f)
{
    QStringList checked;
    for (int i = 0; i < f.HotKeyModifierList->count(); ++i)
        if (f.HotKeyModifierList->item(i)->checkState() == Qt::Checked)
            checked << f.HotKeyModifierList->item(i)->text();
    return checked;
}

QVariant CheckedCorners(TConfigForm &f)
{
    QStringList checked;
    // Collects the captions of the four corner boxes that are checked, in top-left, top-right,
    // bottom-left, bottom-right order.
    for (QCheckBox *box : {f.HotCornerTopLeftCheckBox, f.HotCornerTopRightCheckBox, f.HotCornerBottomLeftCheckBox,
                           f.HotCornerBottomRightCheckBox})
        if (box->isChecked())
            checked << box->text();
    return checked;
}

QVariant SnippetItems(TConfigForm &f)
{
    QStringList items;
    for (int i = 0; i < f.InsCustomListBox->count(); ++i)
        items << f.InsCustomListBox->item(i)->data(Qt::UserRole).toString();
    return items;
}

void SetModifier(TConfigForm &f, const QString &caption, bool on)
{
    // Sets every row whose caption matches; a caption with no row changes nothing.
    for (int i = 0; i < f.HotKeyModifierList->count(); ++i)
        if (f.HotKeyModifierList->item(i)->text() == caption)
            f.HotKeyModifierList->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// The stored form of a two-line snippet, made by the same conversion the settings use, so rows can
// compare with it without spelling out that form.
const QString TwoLineSnippet = TAppConfigMgr::SnippetToItem(QStringLiteral("x y\r\nz"));

const QList<TMapping> &Mappings()
{
    // Built once and shared by the data function and the tests, so row indexes stay stable. Each
    // Edit moves its control away from what was loaded, so OutValue differs from the In value
    // except in the two rows with an empty Edit. In those rows the kept value is the point: an
    // unknown language code, and the snippet list.
    static const QList<TMapping> mappings = {
        {"系统启动时自动运行", [](TAppConfigMgr &c) { c.SetRunOnStartup(false); },
         [](TConfigForm &f) { return Checked(f.RunOnStartupCheckBox); }, false,
         [](TConfigForm &f) { Click(f.RunOnStartupCheckBox); }, [](const TAppConfigMgr &c) { return c.RunOnStartup(); },
         true},
        {"点击主窗口的关闭按钮时最小化", [](TAppConfigMgr &c) { c.SetMinOnClose(true); },
         [](TConfigForm &f) { return Checked(f.MinOnCloseCheckBox); }, true,
         [](TConfigForm &f) { Click(f.MinOnCloseCheckBox); }, [](const TAppConfigMgr &c) { return c.MinOnClose(); },
         false},
        {"主窗口吸附屏幕边缘", [](TAppConfigMgr &c) { c.SetScreenSnap(true); },
         [](TConfigForm &f) { return Checked(f.ScreenSnapCheckBox); }, true,
         [](TConfigForm &f) { Click(f.ScreenSnapCheckBox); }, [](const TAppConfigMgr &c) { return c.ScreenSnap(); },
         false},
        {"界面主题", [](TAppConfigMgr &c) { c.SetTheme(atDark); },
         [](TConfigForm &f) { return f.ThemeComboBox->currentText(); }, QStringLiteral("深色"),
         [](TConfigForm &f) { f.ThemeComboBox->setCurrentIndex(2); },
         [](const TAppConfigMgr &c) { return int(c.Theme()); }, int(atSystem)},
        {"语言", [](TAppConfigMgr &c) { c.SetLanguage(QStringLiteral("en")); },
         [](TConfigForm &f) { return f.LanguageComboBox->currentText(); }, QStringLiteral("English"),
         [](TConfigForm &f) { f.LanguageComboBox->setCurrentIndex(0); },
         [](const TAppConfigMgr &c) { return c.Language(); }, QString()},
        {"语言 unknown to this version kept", [](TAppConfigMgr &c) { c.SetLanguage(QStringLiteral("fr")); },
         [](TConfigForm &f) { return f.LanguageComboBox->currentText(); }, QStringLiteral("跟随系统"),
         [](TConfigForm &) {}, [](const TAppConfigMgr &c) { return c.Language(); }, QStringLiteral("fr")},
        {"提醒方式 popup", [](TAppConfigMgr &c) { c.SetReminderDisplay(rdPopup); },
         [](TConfigForm &f) { return f.ReminderDisplayComboBox->currentText(); }, QStringLiteral("弹出窗口"),
         [](TConfigForm &f) { f.ReminderDisplayComboBox->setCurrentIndex(0); },
         [](const TAppConfigMgr &c) { return int(c.ReminderDisplay()); }, int(rdNotification)},
        {"提醒方式 notifications", [](TAppConfigMgr &c) { c.SetReminderDisplay(rdNotification); },
         [](TConfigForm &f) { return f.ReminderDisplayComboBox->currentText(); }, QStringLiteral("通知"),
         [](TConfigForm &f) { f.ReminderDisplayComboBox->setCurrentIndex(1); },
         [](const TAppConfigMgr &c) { return int(c.ReminderDisplay()); }, int(rdPopup)},
        {"启用窗口半透明", [](TAppConfigMgr &c) { c.SetWindowTransparent(false); },
         [](TConfigForm &f) { return Checked(f.WindowTransparentCheckBox); }, false,
         [](TConfigForm &f) { Click(f.WindowTransparentCheckBox); },
         [](const TAppConfigMgr &c) { return c.WindowTransparent(); }, true},
        {"透明度滑块", [](TAppConfigMgr &c) { c.SetWindowOpacity(70); },
         [](TConfigForm &f) { return f.WindowOpacityLabel->text(); }, QStringLiteral("70%"),
         [](TConfigForm &f) { f.WindowOpacityTrackBar->setValue(35); },
         [](const TAppConfigMgr &c) { return c.WindowOpacity(); }, 35},
        {"双击页面标题时", [](TAppConfigMgr &c) { c.SetDblClickTitleActionType(dctChgPageTitle); },
         [](TConfigForm &f) { return f.DblClickTitleActionGroup->checkedButton()->text(); }, QStringLiteral("修改标题"),
         [](TConfigForm &f) { Click(f.DblClickTitleActionGroup->button(0)); },
         [](const TAppConfigMgr &c) { return int(c.DblClickTitleActionType()); }, int(dctNoAction)},
        {"基本键", [](TAppConfigMgr &c) { c.SetHotKeyBase(vkF9); },
         [](TConfigForm &f) { return int(f.HotKeyBaseEdit->HotKey()); }, int(TSysHotKey::VirtualKeyToShortCut(vkF9)),
         [](TConfigForm &f) { QTest::keyClick(f.HotKeyBaseEdit, Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier); },
         [](const TAppConfigMgr &c) { return int(c.HotKeyBase()); }, int(vkQ)},
        {"组合键", [](TAppConfigMgr &c) { c.SetHotKeyModifiers(moAlt | moWin); }, CheckedModifiers,
         QStringList{"Alt", "Win"},
         [](TConfigForm &f) {
             // Starting from Alt and Win, Ctrl on, Win off and Shift on leave Ctrl, Alt and Shift,
             // which is the stored OutValue.
             SetModifier(f, "Ctrl", true);
             SetModifier(f, "Win", false);
             SetModifier(f, "Shift", true);
         },
         [](const TAppConfigMgr &c) { return int(c.HotKeyModifiers()); }, int(moControl | moAlt | moShift)},
        {"分隔行", [](TAppConfigMgr &c) { c.SetInsertLineText(QStringLiteral("chars('=', 10)")); },
         [](TConfigForm &f) { return f.InsLineEdit->text(); }, QStringLiteral("chars('=', 10)"),
         [](TConfigForm &f) { f.InsLineEdit->setText(QStringLiteral("crlf() + '***")); },
         [](const TAppConfigMgr &c) { return c.InsertLineText(); }, QStringLiteral("crlf() + '***")},
        {"日期时间", [](TAppConfigMgr &c) { c.SetInsertDateText(QStringLiteral("date()")); },
         [](TConfigForm &f) { return f.InsDateEdit->text(); }, QStringLiteral("date()"),
         [](TConfigForm &f) { f.InsDateEdit->setText(QStringLiteral("time()")); },
         [](const TAppConfigMgr &c) { return c.InsertDateText(); }, QStringLiteral("time()")},
        {"日期时间分隔行", [](TAppConfigMgr &c) { c.SetInsertLineDateText(QStringLiteral("now()")); },
         [](TConfigForm &f) { return f.InsLineDateEdit->text(); }, QStringLiteral("now()"),
         [](TConfigForm &f) { f.InsLineDateEdit->setText(QString()); },
         [](const TAppConfigMgr &c) { return c.InsertLineDateText(); }, QString()},
        {"自定义", [](TAppConfigMgr &c) { c.SetInsertCustomList({QStringLiteral("a"), TwoLineSnippet}); },
         SnippetItems, QStringList{"a", TwoLineSnippet}, [](TConfigForm &) {},
         [](const TAppConfigMgr &c) { return c.InsertCustomList(); }, QStringList{"a", TwoLineSnippet}},
        {"鼠标移至触发角时自动显示窗口", [](TAppConfigMgr &c) { c.SetHotCornerAutoShow(false); },
         [](TConfigForm &f) { return Checked(f.HotCornerAutoShowCheckBox); }, false,
         [](TConfigForm &f) { Click(f.HotCornerAutoShowCheckBox); },
         [](const TAppConfigMgr &c) { return c.HotCornerAutoShow(); }, true},
        {"鼠标移至触发角时自动隐藏窗口", [](TAppConfigMgr &c) { c.SetHotCornerAutoHide(true); },
         [](TConfigForm &f) { return Checked(f.HotCornerAutoHideCheckBox); }, true,
         [](TConfigForm &f) { Click(f.HotCornerAutoHideCheckBox); },
         [](const TAppConfigMgr &c) { return c.HotCornerAutoHide(); }, false},
        {"触发角", [](TAppConfigMgr &c) { c.SetHotCornerPositions(hcpTopRight | hcpBottomLeft); }, CheckedCorners,
         QStringList{"右上角", "左下角"},
         [](TConfigForm &f) {
             // Starting from top right and bottom left, each click toggles: top left on, bottom
             // left off, bottom right on, leaving top left, top right and bottom right.
             Click(f.HotCornerTopLeftCheckBox);
             Click(f.HotCornerBottomLeftCheckBox);
             Click(f.HotCornerBottomRightCheckBox);
         },
         [](const TAppConfigMgr &c) { return int(c.HotCornerPositions()); },
         int(hcpTopLeft | hcpTopRight | hcpBottomRight)},
        {"连续复制三次后捕获剪贴板内容到专用页", [](TAppConfigMgr &c) { c.SetClipStackTripleCopyEnabled(true); },
         [](TConfigForm &f) { return Checked(f.ClipStackTripleCopyCheckBox); }, true,
         [](TConfigForm &f) { Click(f.ClipStackTripleCopyCheckBox); },
         [](const TAppConfigMgr &c) { return c.ClipStackTripleCopyEnabled(); }, false},
        {"页面名称", [](TAppConfigMgr &c) { c.SetClipStackPageTitle(QStringLiteral("收集")); },
         [](TConfigForm &f) { return f.ClipStackPageTitleEdit->text(); }, QStringLiteral("收集"),
         [](TConfigForm &f) { f.ClipStackPageTitleEdit->setText(QStringLiteral("  摘录 ")); },
         [](const TAppConfigMgr &c) { return c.ClipStackPageTitle(); }, QStringLiteral("摘录")},
        {"最大数量", [](TAppConfigMgr &c) { c.SetClipStackMaxItems(45); },
         [](TConfigForm &f) { return f.ClipStackMaxItemsEdit->text(); }, QStringLiteral("45"),
         [](TConfigForm &f) { f.ClipStackMaxItemsEdit->setText(QStringLiteral("120")); },
         [](const TAppConfigMgr &c) { return c.ClipStackMaxItems(); }, 120},
        {"快捷复制", [](TAppConfigMgr &c) { c.SetQuickCopyMode(qcmParagraph); },
         [](TConfigForm &f) { return f.QuickCopyModeGroup->checkedButton()->text(); },
         QStringLiteral("Ctrl+C 复制当前段"), [](TConfigForm &f) { Click(f.QuickCopyModeGroup->button(4)); },
         [](const TAppConfigMgr &c) { return int(c.QuickCopyMode()); }, int(qcmAll)},
        {"自动检查新版本", [](TAppConfigMgr &c) { c.SetCheckUpgradeInterval(cuiEveryDay); },
         [](TConfigForm &f) { return f.CheckUpgradeIntervalComboBox->currentText(); }, QStringLiteral("每天"),
         [](TConfigForm &f) { f.CheckUpgradeIntervalComboBox->setCurrentIndex(3); },
         [](const TAppConfigMgr &c) { return int(c.CheckUpgradeInterval()); }, int(cuiEveryMonth)},
    };
    return mappings;
}

// Settings over a temporary directory for one test.
class TSettings {
public:
    // Points the global AppConfig at this test's manager; the destructor clears the global before
    // the manager is freed.
    TSettings()
    {
        Config = std::make_unique<TAppConfigMgr>(Dir.filePath(QStringLiteral("Config.ini")));
        AppConfig = Config.get();
    }
    ~TSettings()
    {
        AppConfig = nullptr;
        Config.reset();
    }
    // Declared before Config, so it exists when the constructor builds the file path and is
    // removed after Config is gone.
    QTemporaryDir Dir;
    std::unique_ptr<TAppConfigMgr> Config;
};

// An upgrade manager that never goes on line.
class TQuietUpgradeManager : public TUpgradeManager {
public:
    // Built on the case's own settings and folder, and its built-in server entry is replaced, so
    // nothing configured elsewhere is used.
    TQuietUpgradeManager(TAppConfigMgr &config, const QString &dir) : TUpgradeManager(config, dir, "jotterly")
    {
        SetBuiltInServer({QStringLiteral("https://updates.example"), QString()});
    }
    // Only counts requests; no check runs and the callback is not called.
    void CheckForUpgrade(TUpgradeCheckCallback) override { ++Checks; }
    int Checks = 0;
};

// Window opacity scaled to 0..255 and rounded: 0.6 gives 153, 0.2 gives 51, 0.4 gives 102.
int Alpha(const QWidget &w) { return qRound(w.windowOpacity() * 255); }

// A control of the settings window the focus can be in, and its page.
struct TFocusStop {
    const char *Name;
    // Page selected before the control is focused.
    int Page;
    // Looked up on each form, since every case builds its own window.
    std::function<QWidget *(TConfigForm &)> Control;
};

const QList<TFocusStop> &FocusStops()
{
    // One stop per kind of focusable control, the hotkey field and the tab bar among them, so
    // Ctrl+Tab is checked from each.
    static const QList<TFocusStop> stops = {
        {"page tabs", TConfigForm::cpGeneral, [](TConfigForm &f) { return f.PageControl->tabBar(); }},
        {"check box", TConfigForm::cpGeneral, [](TConfigForm &f) { return f.RunOnStartupCheckBox; }},
        {"theme list", TConfigForm::cpGeneral, [](TConfigForm &f) { return f.ThemeComboBox; }},
        {"opacity slider", TConfigForm::cpGeneral, [](TConfigForm &f) { return f.WindowOpacityTrackBar; }},
        {"radio button", TConfigForm::cpGeneral,
         [](TConfigForm &f) { return f.DblClickTitleActionGroup->button(1); }},
        {"page title field", TConfigForm::cpClipboard, [](TConfigForm &f) { return f.ClipStackPageTitleEdit; }},
        {"hotkey field", TConfigForm::cpHotKey, [](TConfigForm &f) { return f.HotKeyBaseEdit; }},
        {"modifier list", TConfigForm::cpHotKey, [](TConfigForm &f) { return f.HotKeyModifierList; }},
        {"snippet list", TConfigForm::cpInsertText, [](TConfigForm &f) { return f.InsCustomListBox; }},
        {"snippet button", TConfigForm::cpInsertText, [](TConfigForm &f) { return f.InsCustomAddButton; }},
        {"interval list", TConfigForm::cpUpgrade, [](TConfigForm &f) { return f.CheckUpgradeIntervalComboBox; }},
        {"OK button", TConfigForm::cpUpgrade, [](TConfigForm &f) { return f.OkButton; }},
    };
    return stops;
}

} // namespace

class TestConfigForm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void controlsLoadAndStore_data();
    void controlsLoadAndStore();
    void cancelStoresNothing();
    void maxItems_data();
    void maxItems();
    void blankPageTitle_data();
    void blankPageTitle();
    void dataDirectory_data();
    void dataDirectory();
    void unusableDataDirectoryKeepsWindowOpen();
    void dataFolderMove_data();
    void dataFolderMove();
    void transparencyPreview();
    void snippets();
    void snippetListText_data();
    void snippetListText();
    void hotKeyField();
    void ctrlTabTurnsPages_data();
    void ctrlTabTurnsPages();
    void opensOnItsPage_data();
    void opensOnItsPage();
    void checkUpgradeNowKeepsSettingsOpen();
    void layoutFitsItsTexts();
    void modifierListShowsEveryRow();
    void mainWindowCommands();
};

void TestConfigForm::initTestCase()
{
    // QStandardPaths then resolves to test locations rather than the user's real folders.
    QStandardPaths::setTestModeEnabled(true);
    // A fixed theme, so the window's look does not follow the desktop during the cases.
    ApplyAppTheme(atLight);
}

void TestConfigForm::controlsLoadAndStore_data()
{
    QTest::addColumn<int>("row");
    // The data column carries only the row index; the functions are taken from the shared table.
    for (int i = 0; i < Mappings().size(); ++i)
        QTest::newRow(Mappings()[i].Name) << i;
}

void TestConfigForm::controlsLoadAndStore()
{
    QFETCH(int, row);
    const TMapping &m = Mappings()[row];
    // The settings must outlive the dialog, because the dialog and the Out functions both read the
    // global AppConfig.
    TSettings settings;
    m.In(*AppConfig);
    const QVariant before = m.Out(*AppConfig);
    // Shared pointers let the callback, which runs inside the modal dialog's event loop, hand its
    // readings back to this function.
    auto shown = std::make_shared<QVariant>();
    auto storedInside = std::make_shared<QVariant>();
    auto record = AnswerModalOf<TConfigForm>([&m, shown, storedInside](TConfigForm *form) {
        *shown = m.Shown(*form);
        m.Edit(*form);
        // Nothing reaches the settings before OK.
        *storedInside = m.Out(*AppConfig);
        form->OkButton->click();
    });
    // A true result means OK closed the window; page 0 opens it on the first page.
    QVERIFY(ShowConfigDialog(nullptr, 0));
    QVERIFY(record->Seen);
    QCOMPARE(*shown, m.ShownValue);
    // The value read inside the window must still be the loaded one, so edits reach the settings
    // only on OK.
    QCOMPARE(*storedInside, before);
    QCOMPARE(m.Out(*AppConfig), m.OutValue);
}

void TestConfigForm::cancelStoresNothing()
{
    TSettings settings;
    // Every row's In runs on the same settings, so rows sharing a setting, such as the two
    // language rows, leave the later row's value.
    for (const TMapping &m : Mappings())
        m.In(*AppConfig);
    QList<QVariant> before;
    for (const TMapping &m : Mappings())
        before << m.Out(*AppConfig);
    auto record = AnswerModalOf<TConfigForm>([](TConfigForm *form) {
        // All edits are applied together, then Escape on the page control cancels the whole
        // window.
        for (const TMapping &m : Mappings())
            m.Edit(*form);
        QTest::keyClick(form->PageControl, Qt::Key_Escape);
    });
    QVERIFY(!ShowConfigDialog(nullptr, 0));
    QVERIFY(record->Seen);
    for (int i = 0; i < Mappings().size(); ++i)
        QVERIFY2(Mappings()[i].Out(*AppConfig) == before[i], Mappings()[i].Name);
}

void TestConfigForm::maxItems_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");
    // Text that does not parse as a whole number, a number followed by letters included, falls
    // back to 30 instead of keeping 77. Values below 1 become 1, values above 200 become 200, and
    // surrounding blanks are ignored.
    QTest::newRow("letters only") << "abc" << 30;
    QTest::newRow("empty") << "" << 30;
    QTest::newRow("number with letters") << "12abc" << 30;
    QTest::newRow("zero") << "0" << 1;
    QTest::newRow("negative") << "-5" << 1;
    QTest::newRow("too many, in blanks") << "  250  " << 200;
    QTest::newRow("in range") << "199" << 199;
}

void TestConfigForm::maxItems()
{
    QFETCH(QString, typed);
    QFETCH(int, stored);
    TSettings settings;
    // 77 matches no expected result, so keeping the old value would fail every row.
    AppConfig->SetClipStackMaxItems(77);
    TConfigForm form;
    form.ClipStackMaxItemsEdit->setText(typed);
    // StoreSettings is called directly on a form that is never shown.
    form.StoreSettings();
    QCOMPARE(AppConfig->ClipStackMaxItems(), stored);
}

void TestConfigForm::blankPageTitle_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("blanks") << "   ";
    QTest::newRow("empty") << "";
    QTest::newRow("tab and blanks") << "\t  ";
}

void TestConfigForm::blankPageTitle()
{
    QFETCH(QString, typed);
    TSettings settings;
    AppConfig->SetClipStackPageTitle(QStringLiteral("收集"));
    TConfigForm form;
    form.ClipStackPageTitleEdit->setText(typed);
    form.StoreSettings();
    // Empty or whitespace-only titles, tabs included, store the same default title instead of
    // keeping the old one.
    QCOMPARE(AppConfig->ClipStackPageTitle(), QStringLiteral("剪贴板"));
}

void TestConfigForm::dataDirectory_data()
{
    // "<dir>" stands for an existing folder.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("message");
    const QString restart = QStringLiteral("数据目录将在重新启动 Jotterly 后生效。");
    const QString refused = QStringLiteral("不能使用“%1”作为数据目录：它不是一个可以写入的文件夹。原来的数据目录保持不变。");
    // Unchanged input raises no box. A usable new folder, or clearing back to the program's own,
    // is stored with the restart notice. A missing folder, a file, a read-only folder or a name
    // with a line break is refused with one box, and the previous value stays.
    QTest::newRow("unchanged: nothing said") << "<dir>" << "<dir>" << "<dir>" << QString();
    QTest::newRow("a folder chosen") << "" << "<dir>" << "<dir>" << restart;
    QTest::newRow("blanks around it") << "" << "  <dir>  " << "<dir>" << restart;
    QTest::newRow("back to the program's own") << "<dir>" << "" << "" << restart;
    QTest::newRow("a missing folder refused") << "<dir>" << "<dir>/missing" << "<dir>"
                                              << refused.arg("<dir>/missing");
    QTest::newRow("a file refused") << "" << "<dir>/file.txt" << "" << refused.arg("<dir>/file.txt");
    QTest::newRow("a read-only folder refused") << "" << "<dir>/read-only" << "" << refused.arg("<dir>/read-only");
    QTest::newRow("a folder with a line break refused")
        << "" << "<dir>/line\nbreak" << ""
        << QStringLiteral("不能使用“%1”作为数据目录：它的名称中有换行，无法保存到设置中。原来的数据目录保持不变。")
               .arg("<dir>/line\nbreak");
}

// A new data folder is kept for the next start and the user is told so; one
// that cannot hold the pages is refused and the old one stays.
void TestConfigForm::dataDirectory()
{
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    // Running as root ignores missing write permission, so the read-only row could not be refused.
    if (typed.contains("read-only") && ::geteuid() == 0)
        QSKIP("root writes into read-only folders");
    QTemporaryDir folder;
    // A plain file and two folders are made for the refusal rows: one folder read-only, one with a
    // line break in its name.
    QVERIFY(WriteBytes(folder.filePath("file.txt"), "text"));
    QVERIFY(QDir(folder.path()).mkdir("read-only"));
    QVERIFY(QDir(folder.path()).mkdir("line\nbreak"));
    // Owner read and execute only: the folder can be listed but not written.
    QVERIFY(QFile::setPermissions(folder.filePath("read-only"), QFile::ReadOwner | QFile::ExeOwner));
    // The placeholder is replaced in all four columns, messages included, so the expected text
    // names the real path.
    for (QString *text : {&before, &typed, &stored, &message})
        text->replace("<dir>", folder.path());
    TSettings settings;
    AppConfig->SetDataDirectory(before);
    TConfigForm form;
    QCOMPARE(form.DataDirectoryEdit->text(), before);
    form.DataDirectoryEdit->setText(typed);
    // When a message is expected the box is answered with OK and its text recorded; otherwise
    // texts stays an empty list.
    const auto texts = message.isEmpty() ? std::make_shared<QStringList>() : AnswerMsgBoxes({mbOK});
    form.StoreSettings();
    QCOMPARE(AppConfig->DataDirectory(), stored);
    QCOMPARE(*texts, message.isEmpty() ? QStringList() : QStringList{message});
}

// OK with a folder that cannot be used keeps the window open on the field,
// with the rest of what the user changed, until the folder is corrected.
void TestConfigForm::unusableDataDirectoryKeepsWindowOpen()
{
    QTemporaryDir folder;
    TSettings settings;
    AppConfig->SetDataDirectory(QString());
    AppConfig->SetScreenSnap(false);
    // Two boxes come: the refusal, then after the correction the restart notice.
    auto texts = AnswerMsgBoxes({mbOK, mbOK});
    auto stillOpen = std::make_shared<bool>(false);
    auto record = AnswerModalOf<TConfigForm>([&folder, stillOpen](TConfigForm *form) {
        // Starting on another page shows that the refused OK goes back to the general page and
        // puts the focus in the folder field.
        form->SelectPage(TConfigForm::cpUpgrade);
        form->ScreenSnapCheckBox->setChecked(true);
        form->DataDirectoryEdit->setText(folder.filePath("missing"));
        form->OkButton->click();
        *stillOpen = form->isVisible() && form->PageControl->currentIndex() == TConfigForm::cpGeneral
                     && form->focusWidget() == form->DataDirectoryEdit;
        // After the folder is corrected the second OK closes the window and stores it, together
        // with the check box change made before the refusal.
        form->DataDirectoryEdit->setText(folder.path());
        form->OkButton->click();
    });
    QVERIFY(ShowConfigDialog(nullptr, 0));
    QVERIFY(record->Seen);
    QVERIFY(*stillOpen);
    QCOMPARE(texts->size(), 2);
    QVERIFY(texts->first().contains(folder.filePath("missing")));
    QCOMPARE(texts->last(), QStringLiteral("数据目录将在重新启动 Jotterly 后生效。"));
    QCOMPARE(AppConfig->DataDirectory(), folder.path());
    QVERIFY(AppConfig->ScreenSnap());
}

void TestConfigForm::dataFolderMove_data()
{
    // Folders "A", "B" and "C" exist; "pages" names those holding pages.
    // The settings hold folder "dir" (and a move from "from" waiting) when
    // the window opens; the user types "typed", presses OK and answers the
    // box that comes ("Return": its default).
    QTest::addColumn<QString>("pages");
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("asked");      // the box's first words
    QTest::addColumn<bool>("closed");        // OK went through
    QTest::addColumn<QString>("storedDir");
    QTest::addColumn<QString>("storedFrom");
    const QString move = QStringLiteral("要把页面和回收站移到新的数据目录吗？");
    const QString there = QStringLiteral("新的数据目录中已经有页面了");
    const QString restart = QStringLiteral("数据目录将在重新启动 Jotterly 后生效。");
    // A holds pages and B is empty, so the move prompt comes and Return takes its default: the
    // folder becomes B and a move from A waits.
    QTest::newRow("an empty folder: the pages move (default)")
        << "A" << "A" << "" << "B" << "Return" << move << true << "B" << "A";
    // No keeps the new folder but queues no move.
    QTest::newRow("an empty folder: the pages stay") << "A" << "A" << "" << "B" << "No" << move << true << "B" << "";
    QTest::newRow("an empty folder: back to the window")
        << "A" << "A" << "" << "B" << "Cancel" << move << false << "A" << "";
    // Cancel or Escape on the prompt goes back to the window, which the callback then cancels, so
    // nothing changes.
    QTest::newRow("an empty folder: Esc goes back") << "A" << "A" << "" << "B" << "Escape" << move << false << "A" << "";
    // B already has pages, so the box says so instead of offering a move, and no move is queued.
    QTest::newRow("a synced folder: its pages used (default)")
        << "AB" << "A" << "" << "B" << "Return" << there << true << "B" << "";
    QTest::newRow("a synced folder: back to the window")
        << "AB" << "A" << "" << "B" << "Cancel" << there << false << "A" << "";
    // No pages anywhere: only the restart notice.
    QTest::newRow("no pages to move: nothing asked") << "" << "A" << "" << "B" << "Return" << restart << true << "B" << "";
    // A move from A to B is waiting and the user picks A again; there is nothing left to move, so
    // the waiting move is dropped.
    QTest::newRow("a waiting move chosen back: nothing moves")
        << "A" << "B" << "A" << "A" << "Return" << restart << true << "A" << "";
    // With a move from A waiting, picking the empty C gives the move a new destination, still from
    // A.
    QTest::newRow("a waiting move to another empty folder")
        << "A" << "B" << "A" << "C" << "Return" << move << true << "C" << "A";
}

// A new data folder while the old one holds pages: the pages move there at
// the next start (an empty folder) or stay where they are (a folder with
// pages of its own, or when the user says so); going back keeps everything.
void TestConfigForm::dataFolderMove()
{
    QFETCH(QString, pages);
    QFETCH(QString, dir);
    QFETCH(QString, from);
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    QFETCH(QString, asked);
    QFETCH(bool, closed);
    QFETCH(QString, storedDir);
    QFETCH(QString, storedFrom);
    QTemporaryDir folder;
    // path turns a folder letter into its full path; root adds the trailing slash that the stored
    // move source carries. Both leave an empty name empty.
    const auto path = [&folder](const QString &name) { return name.isEmpty() ? name : folder.filePath(name); };
    const auto root = [&folder](const QString &name) { return name.isEmpty() ? name : folder.filePath(name) + "/"; };
    for (const QString name : {"A", "B", "C"})
        QVERIFY(QDir(folder.path()).mkdir(name));
    // One page file under a folder's Data subfolder makes that folder count as holding pages.
    for (const QChar name : pages)
        QVERIFY(WriteBytes(folder.filePath(QString(name) + "/Data/{P}.txt"), Utf16LE("0\r\n页\r\n0\r\n\r\n")));
    TSettings settings;
    AppConfig->SetDataDirectory(path(dir));
    AppConfig->SetDataMoveFrom(root(from));

    auto texts = std::make_shared<QStringList>();
    // Records each message box's text and answers it by key or by button, as the row's answer
    // column says.
    AnswerModalOf<TMessageForm>([texts, answer](TMessageForm *box) {
        texts->append(box->MsgLabel->text());
        if (answer == "Return" || answer == "Escape")
            QTest::keyClick(box, answer == "Return" ? Qt::Key_Return : Qt::Key_Escape);
        else
            PressButton(box, answer == "No" ? mbNo : mbCancel);
    });
    auto stillOpen = std::make_shared<bool>(false);
    // If OK did not close the window it is cancelled, so ShowConfigDialog returns false.
    auto record = AnswerModalOf<TConfigForm>([typed = path(typed), stillOpen](TConfigForm *form) {
        form->DataDirectoryEdit->setText(typed);
        form->OkButton->click();
        *stillOpen = form->isVisible();
        if (*stillOpen)
            form->CancelButton->click();
    });
    QCOMPARE(ShowConfigDialog(nullptr, 0), closed);
    QVERIFY(record->Seen);
    QCOMPARE(*stillOpen, !closed);
    // Each row expects exactly one box.
    QCOMPARE(texts->size(), 1);
    QVERIFY2(texts->first().startsWith(asked), qPrintable(texts->first()));
    // Apart from the restart notice, the box names the new Data folder and the one pages would
    // move from: the waiting source if there is one, else the current folder.
    if (!asked.contains("重新启动")) {
        // The box names both folders.
        QVERIFY(texts->first().contains(folder.filePath(typed + "/Data")));
        QVERIFY(texts->first().contains(folder.filePath((from.isEmpty() ? dir : from) + "/Data")));
    }
    QCOMPARE(AppConfig->DataDirectory(), path(storedDir));
    // After OK the stored move source is checked; otherwise the loaded one must remain.
    QCOMPARE(AppConfig->DataMoveFrom(), closed ? root(storedFrom) : root(from));
}

// The window shows the transparency on its owner while the user tries it,
// and gives the owner its own back exactly when cancelled.
void TestConfigForm::transparencyPreview()
{
    TSettings settings;
    AppConfig->SetWindowTransparent(true);
    AppConfig->SetWindowOpacity(60);
    QWidget owner;
    owner.show();
    // Runs once cancelled and once confirmed, each time starting from owner alpha 230 of 255.
    for (bool confirm : {false, true}) {
        owner.setWindowOpacity(230 / 255.0);
        auto inside = std::make_shared<QList<int>>();
        auto enabled = std::make_shared<QList<bool>>();
        auto texts = std::make_shared<QStringList>();
        auto record = AnswerModalOf<TConfigForm>([&owner, inside, enabled, texts, confirm](TConfigForm *form) {
            // The form holds the owner's own opacity from before the preview, which cancelling
            // restores.
            QCOMPARE(form->OldAlphaBlendValue(), 230);
            QVERIFY(form->OldAlphaBlend());
            *inside << Alpha(owner);  // the loaded settings at once: 60 %
            *texts << form->WindowOpacityLabel->text();
            form->WindowOpacityTrackBar->setValue(20);
            *inside << Alpha(owner);
            *texts << form->WindowOpacityLabel->text();
            form->WindowTransparentCheckBox->click();
            *inside << Alpha(owner);
            *enabled << form->WindowOpacityTrackBar->isEnabled() << form->WindowOpacityLabel->isEnabled();
            form->WindowTransparentCheckBox->click();
            form->WindowOpacityTrackBar->setValue(60);
            *inside << Alpha(owner);
            *enabled << form->WindowOpacityTrackBar->isEnabled();
            (confirm ? form->OkButton : form->CancelButton)->click();
        });
        QCOMPARE(ShowConfigDialog(&owner, 0), confirm);
        QVERIFY(record->Seen);
        // Loaded 60% gives 153, the slider at 20% gives 51, unchecking makes the owner opaque at
        // 255, and rechecking with 60% gives 153 again.
        QCOMPARE(*inside, (QList<int>{153, 51, 255, 153}));
        QCOMPARE(*texts, (QStringList{"60%", "20%"}));
        // The slider and its label are disabled while transparency is off, and the slider is
        // enabled again once it is back on.
        QCOMPARE(*enabled, (QList<bool>{false, false, true}));
        // Cancelled: exactly as before. Confirmed: left for the caller to
        // apply the stored settings.
        QCOMPARE(Alpha(owner), confirm ? 153 : 230);
    }
    // An opaque owner is opaque again after a cancelled preview.
    owner.setWindowOpacity(1.0);
    // Cancelling at once still undoes the 60% preview applied when the window opened.
    AnswerModalOf<TConfigForm>([](TConfigForm *form) { form->reject(); });
    ShowConfigDialog(&owner, 0);
    QCOMPARE(Alpha(owner), 255);
}

void TestConfigForm::snippets()
{
    TSettings settings;
    TConfigForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.SelectPage(TConfigForm::cpInsertText);
    QListWidget *list = form.InsCustomListBox;

    // Nothing selected: modify and delete do nothing and ask nothing.
    bool asked = false;
    // A timer checks every 10 ms for a modal window, records it and closes it; after 30 ms of
    // waiting none may have appeared.
    QTimer watch;
    watch.setInterval(10);
    connect(&watch, &QTimer::timeout, &form, [&asked] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            asked = true;
            modal->close();
        }
    });
    watch.start();
    form.InsCustomModifyButton->click();
    form.InsCustomDeleteButton->click();
    QTest::qWait(30);
    watch.stop();
    QVERIFY(!asked);

    // Added: two lines, listed as one.
    auto prompt = std::make_shared<QString>();
    // Empty input keeps OK disabled; the two lines are joined by CRLF.
    auto add = AnswerModalOf<TInputMemoForm>([prompt](TInputMemoForm *dialog) {
        *prompt = dialog->PromptLabel()->text();
        QVERIFY(!dialog->OkButton()->isEnabled());  // empty input is not taken
        dialog->Memo()->SetText(QStringLiteral("第一行\r\n第二行"));
        dialog->OkButton()->click();
    });
    form.InsCustomAddButton->click();
    QVERIFY(add->Seen);
    QCOMPARE(add->Caption, QStringLiteral("添加"));
    QCOMPARE(*prompt, QStringLiteral("请输入自定义文本:"));
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->data(Qt::UserRole).toString(), TAppConfigMgr::SnippetToItem("第一行\r\n第二行"));
    // The row shows the snippet on one line with the break turned into a space, while UserRole
    // keeps the stored form.
    QCOMPARE(list->item(0)->text(), QStringLiteral("第一行 第二行"));

    // A double-click edits it: the two lines come back.
    auto shown = std::make_shared<QString>();
    auto modify = AnswerModalOf<TInputMemoForm>([shown](TInputMemoForm *dialog) {
        *shown = dialog->Memo()->Text();
        dialog->Memo()->SetText(QStringLiteral("新的一行"));
        dialog->OkButton()->click();
    });
    list->setCurrentRow(0);
    const QRect row = list->visualItemRect(list->item(0));
    // A click selects the row before the double-click that opens the editor.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QVERIFY(modify->Seen);
    QCOMPARE(modify->Caption, QStringLiteral("修改"));
    // The editor gets the stored snippet back as two lines with their CRLF.
    QCOMPARE(*shown, QStringLiteral("第一行\r\n第二行"));
    QCOMPARE(list->item(0)->data(Qt::UserRole).toString(), QStringLiteral("新的一行"));

    // Cancelling the edit keeps the snippet.
    AnswerModalOf<TInputMemoForm>([](TInputMemoForm *dialog) { dialog->CancelButton()->click(); });
    // Modify acts on the current row, still row 0.
    form.InsCustomModifyButton->click();
    QCOMPARE(list->item(0)->data(Qt::UserRole).toString(), QStringLiteral("新的一行"));

    // Deleting asks first, Yes focused; No keeps it.
    auto texts = AnswerMsgBoxes({mbNo});
    form.InsCustomDeleteButton->click();
    QCOMPARE(*texts, QStringList{"确实删除吗？"});
    QCOMPARE(list->count(), 1);
    auto focus = std::make_shared<QString>();
    // The button holding the focus in the next delete box is clicked; it must be Yes, so the
    // snippet goes.
    AnswerModalOf<TMessageForm>([focus](TMessageForm *box) {
        auto *button = qobject_cast<QPushButton *>(box->focusWidget());
        *focus = button ? button->text() : QString();
        if (button)
            button->click();
    });
    form.InsCustomDeleteButton->click();
    QCOMPARE(*focus, TMessageForm::ButtonCaption(mbYes));
    QCOMPARE(list->count(), 0);

    // Rows are one line high.
    AnswerModalOf<TInputMemoForm>([](TInputMemoForm *dialog) {
        dialog->Memo()->SetText(QStringLiteral("a"));
        dialog->OkButton()->click();
    });
    form.InsCustomAddButton->click();
    // A row is as high as the larger of 15 pixels scaled for the list and the font's line height.
    QCOMPARE(list->visualItemRect(list->item(0)).height(),
             qMax(TBaseForm::Scaled(list, 15), list->fontMetrics().height()));
}

void TestConfigForm::snippetListText_data()
{
    QTest::addColumn<QString>("snippet");
    QTest::addColumn<QString>("listed");
    QTest::newRow("two lines") << "x y\r\nz" << "x y z";
    // Leading and trailing whitespace, a final CRLF included, is trimmed.
    QTest::newRow("trimmed") << "  \tab  \r\n" << "ab";
    // An empty middle line gives two spaces, so each break becomes one space and runs are not
    // merged; commas and quotes pass through.
    QTest::newRow("quotes and commas") << "a,\"b\"\r\n\r\nc" << "a,\"b\"  c";
    // A lone CR or LF also counts as a break.
    QTest::newRow("lone breaks") << "a\rb\nc" << "a b c";
}

void TestConfigForm::snippetListText()
{
    QFETCH(QString, snippet);
    QFETCH(QString, listed);
    QCOMPARE(TConfigForm::SnippetListText(TAppConfigMgr::SnippetToItem(snippet)), listed);
}

void TestConfigForm::hotKeyField()
{
    TSettings settings;
    AppConfig->SetHotKeyBase(vkZ);
    TConfigForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.SelectPage(TConfigForm::cpHotKey);
    THotKeyEdit *field = form.HotKeyBaseEdit;
    // vkZ loads as the text Z.
    QCOMPARE(field->text(), QStringLiteral("Z"));
    // Modifiers are chosen apart: only the key counts.
    QTest::keyClick(field, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(field->HotKey(), TSysHotKey::VirtualKeyToShortCut(vkF5));
    QCOMPARE(field->text(), QStringLiteral("F5"));
    // A modifier alone changes nothing; typing never edits the text.
    QTest::keyClick(field, Qt::Key_Control, Qt::ControlModifier);
    QCOMPARE(field->HotKey(), TSysHotKey::VirtualKeyToShortCut(vkF5));
    QTest::keyClick(field, Qt::Key_Home);
    QCOMPARE(field->text(), QStringLiteral("Home"));
    // The keypad modifier picks the numeric keypad 5, a different virtual key from the main row's
    // 5.
    QTest::keyClick(field, Qt::Key_5, Qt::KeypadModifier);
    QCOMPARE(TSysHotKey::ShortCutToVirtualKey(field->HotKey()), vkNumpad5);
    // Backspace clears it.
    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(field->HotKey(), TShortCut(0));
    QCOMPARE(field->text(), QStringLiteral("无"));
    form.StoreSettings();
    // A cleared field stores vkNone.
    QCOMPARE(AppConfig->HotKeyBase(), vkNone);
}

void TestConfigForm::ctrlTabTurnsPages_data()
{
    QTest::addColumn<int>("stop");
    for (int i = 0; i < FocusStops().size(); ++i)
        QTest::newRow(FocusStops()[i].Name) << i;
}

// Ctrl+Tab and Ctrl+Shift+Tab turn the pages wherever the focus is, the
// hotkey field included, and change no setting on the way.
void TestConfigForm::ctrlTabTurnsPages()
{
    QFETCH(int, stop);
    const TFocusStop &s = FocusStops()[stop];
    TSettings settings;
    // Settings that a key reaching the wrong control could change: the hotkey field, the
    // transparency box and the snippet list.
    AppConfig->SetHotKeyBase(vkZ);
    AppConfig->SetWindowTransparent(true);
    AppConfig->SetInsertCustomList({QStringLiteral("x")});
    TConfigForm form;
    form.show();
    // Active, not just exposed, because the keys must reach the window with the keyboard focus.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    const int count = form.PageControl->count();
    // Each call reselects the stop's page and refocuses its control, so the backward step starts
    // from the same place as the forward one.
    const auto sendFrom = [&](int key, Qt::KeyboardModifiers modifiers) {
        form.SelectPage(s.Page);
        QWidget *control = s.Control(form);
        control->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), control);
        // As the keyboard sends them: to the window, which hands them on.
        QTest::keyClick(form.windowHandle(), Qt::Key(key), modifiers);
    };
    sendFrom(Qt::Key_Tab, Qt::ControlModifier);
    // Pages wrap around: forward from the last page lands on 0 and back from page 0 lands on count
    // minus 1, hence the modulo.
    QCOMPARE(form.PageControl->currentIndex(), (s.Page + 1) % count);
    // Qt reports Shift+Tab as Key_Backtab.
    sendFrom(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(form.PageControl->currentIndex(), (s.Page + count - 1) % count);
    form.StoreSettings();
    QCOMPARE(AppConfig->HotKeyBase(), vkZ);
    QVERIFY(AppConfig->WindowTransparent());
    QCOMPARE(AppConfig->InsertCustomList(), QStringList{QStringLiteral("x")});
}

void TestConfigForm::opensOnItsPage_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("caption");
    // Page indexes in tab order, with the caption each tab shows.
    QTest::newRow("general") << 0 << "常规";
    QTest::newRow("clipboard") << 1 << "剪贴板";
    QTest::newRow("hotkey") << 2 << "快捷键";
    QTest::newRow("insert text") << 3 << "插入文本";
    QTest::newRow("upgrade") << 4 << "软件升级";
}

void TestConfigForm::opensOnItsPage()
{
    QFETCH(int, page);
    QFETCH(QString, caption);
    TSettings settings;
    auto shown = std::make_shared<QString>();
    auto focusOnPage = std::make_shared<bool>(false);
    auto record = AnswerModalOf<TConfigForm>([shown, focusOnPage](TConfigForm *form) {
        *shown = form->PageControl->tabText(form->PageControl->currentIndex());
        // The keyboard focus is known once the window is active, which it
        // need not be yet when it has only just been shown.
        if (!QTest::qWaitForWindowActive(form)) {
            // If the window never becomes active, the callback rejects early and leaves
            // focusOnPage false, so the case fails.
            form->reject();
            return;
        }
        QWidget *focus = QApplication::focusWidget();
        *focusOnPage = focus && form->PageControl->currentWidget()->isAncestorOf(focus);
        form->reject();
    });
    // The result is ignored because the callback always rejects.
    ShowConfigDialog(nullptr, page);
    QVERIFY(record->Seen);
    QCOMPARE(record->Caption, QStringLiteral("设置"));
    QCOMPARE(*shown, caption);
    QVERIFY(*focusOnPage);
}

void TestConfigForm::checkUpgradeNowKeepsSettingsOpen()
{
    TSettings settings;
    TQuietUpgradeManager manager(*AppConfig, settings.Dir.path());
    // The global points at the quiet manager only around the click and is cleared before the
    // checks, so nothing later reaches an object on this stack.
    UpgradeManager = &manager;
    TConfigForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto parent = std::make_shared<QWidget *>(nullptr);
    // Rejecting at once ends the upgrade window's modal loop and returns control to the click.
    auto record = AnswerModalOf<TUpgradeForm>([parent](TUpgradeForm *upgrade) {
        *parent = upgrade->parentWidget();
        upgrade->reject();
    });
    form.CheckUpgradeNowButton->click();
    UpgradeManager = nullptr;
    QVERIFY(record->Seen);
    // The upgrade window is a child of the settings window, one check was requested, and settings
    // stay open after it closes.
    QCOMPARE(*parent, static_cast<QWidget *>(&form));
    QCOMPARE(manager.Checks, 1);
    QVERIFY(form.isVisible());
}

// Every page's texts fit, the labels stand centred on their controls, and
// the lowest control of the tallest page ends just above the page's bottom.
void TestConfigForm::layoutFitsItsTexts()
{
    TSettings settings;
    TConfigForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QSize size = form.size();
    // The size is fixed: minimum and maximum both equal the shown size.
    QCOMPARE(form.minimumSize(), size);
    QCOMPARE(form.maximumSize(), size);
    for (int page = 0; page < form.PageControl->count(); ++page) {
        form.SelectPage(page);
        QWidget *w = form.PageControl->currentWidget();
        // Events are processed so the newly selected page is laid out before it is measured.
        QCoreApplication::processEvents();
        for (QWidget *child : w->findChildren<QWidget *>()) {
            if (!child->isVisible())
                continue;
            if (auto *label = qobject_cast<QLabel *>(child))
                QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
            if (auto *button = qobject_cast<QAbstractButton *>(child))
                QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
            // Every visible child lies wholly inside its page; a failure names the object and its
            // class.
            QVERIFY2(w->rect().contains(QRect(child->mapTo(w, QPoint()), child->size())),
                     qPrintable(child->objectName() + child->metaObject()->className()));
        }
        if (page == 0) {
            int lowest = 0;
            for (QWidget *child : w->findChildren<QGroupBox *>())
                lowest = qMax(lowest, child->geometry().bottom());
            // Page 0 is measured: the lowest group box ends exactly 2 scaled pixels above the
            // page's last row.
            QCOMPARE(w->height() - 1 - lowest, TBaseForm::Scaled(&form, 2));
        }
    }
    // Switching pages does not resize the window.
    QCOMPARE(form.size(), size);
    const auto centredOn = [](QWidget *label, QWidget *control) {
        const int a = label->mapTo(label->window(), label->rect().center()).y();
        const int b = control->mapTo(control->window(), control->rect().center()).y();
        // Centres within one pixel count as aligned.
        return qAbs(a - b) <= 1;
    };
    QVERIFY(centredOn(form.ThemeLabel, form.ThemeComboBox));
    QVERIFY(centredOn(form.WindowOpacityLabel, form.WindowOpacityTrackBar));
    // The first label among the hotkey field's siblings is taken as its caption.
    auto *baseLabel = qobject_cast<QLabel *>(form.HotKeyBaseEdit->parentWidget()->findChildren<QLabel *>().first());
    QVERIFY(centredOn(baseLabel, form.HotKeyBaseEdit));
    QCOMPARE(form.HotKeyModifierList->verticalScrollBar()->maximum(), 0);  // all four modifiers in view
}

// The four modifiers are all in view, whole, without scrolling (also at the
// desktop's larger scales: the test runs once more at each of them).
void TestConfigForm::modifierListShowsEveryRow()
{
    TSettings settings;
    TConfigForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.SelectPage(TConfigForm::cpHotKey);
    QListWidget *list = form.HotKeyModifierList;
    // The list becomes visible only once the page switch has been processed, so the check is
    // retried.
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(list->count(), 4);
    // Below the last row a pixel to spare: at fractional scales the rows'
    // edges are rounded to whole device pixels, which may cut a row that
    // ends exactly at the view's edge.
    const QRect view = list->viewport()->rect().adjusted(0, 0, 0, -1);
    for (int i = 0; i < list->count(); ++i) {
        const QRect row = list->visualItemRect(list->item(i));
        QVERIFY2(view.contains(row),
                 qPrintable(QStringLiteral("%1: row %2..%3, view %4").arg(list->item(i)->text())
                                .arg(row.top())
                                .arg(row.bottom())
                                .arg(list->viewport()->height())));
    }
}

// The main window's commands around the window: F8 and the transparency
// command on the first page, the insert-text settings on theirs; OK saves
// the file and applies the settings, Cancel touches neither.
void TestConfigForm::mainWindowCommands()
{
    TMainWindowProgram p;
    QVERIFY(p.Action("ConfigAction")->isEnabled());
    QVERIFY(p.Action("WindowTransparencyAction")->isEnabled());
    // The file is removed so that only a save made by these commands can bring it back.
    QFile::remove(p.Dir.filePath("Config.ini"));

    auto page = std::make_shared<QString>();
    auto record = AnswerModalOf<TConfigForm>([page](TConfigForm *form) {
        *page = form->PageControl->tabText(form->PageControl->currentIndex());
        form->reject();
    });
    QCOMPARE(p.Action("ConfigAction")->shortcut(), QKeySequence(Qt::Key_F8));
    p.Action("ConfigAction")->trigger();
    QVERIFY(record->Seen);
    QCOMPARE(*page, QStringLiteral("常规"));
    // Cancel writes no config file.
    QVERIFY(!QFile::exists(p.Dir.filePath("Config.ini")));

    record = AnswerModalOf<TConfigForm>([page](TConfigForm *form) {
        *page = form->PageControl->tabText(form->PageControl->currentIndex());
        if (!form->WindowTransparentCheckBox->isChecked())
            form->WindowTransparentCheckBox->click();
        form->WindowOpacityTrackBar->setValue(40);
        form->OkButton->click();
    });
    p.Action("WindowTransparencyAction")->trigger();
    QVERIFY(record->Seen);
    QCOMPARE(*page, QStringLiteral("常规"));
    // After OK, 40% opacity gives alpha 102 on the main window, and the saved file holds the
    // value.
    QCOMPARE(Alpha(p.W()), 102);
    QVERIFY(ReadBytes(p.Dir.filePath("Config.ini")).contains("WindowOpacity=40"));

    // The insert-text settings: page "插入文本"; a new separator expression is
    // used by the next insertion.
    record = AnswerModalOf<TConfigForm>([page](TConfigForm *form) {
        *page = form->PageControl->tabText(form->PageControl->currentIndex());
        form->InsLineEdit->setText(QStringLiteral("chars('~', 5)"));
        form->OkButton->click();
    });
    p.Action("InsertConfigAction")->trigger();
    QVERIFY(record->Seen);
    QCOMPARE(*page, QStringLiteral("插入文本"));
    QVERIFY(ReadBytes(p.Dir.filePath("Config.ini")).contains("InsertLineText=chars('~', 5)"));
    // The memo is cleared so that its whole text after the insertion is the separator from the new
    // expression, five tildes.
    p.Memo()->SetText(QString());
    p.Action("InsertLineAction")->trigger();
    QCOMPARE(p.Memo()->Text(), QStringLiteral("~~~~~"));
}

QTEST_MAIN(TestConfigForm)
#include "tst_ConfigForm.moc"
