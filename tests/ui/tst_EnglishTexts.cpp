/*
 * Installs the English translation and fails on any user-facing text that still contains CJK
 * characters. Data-driven rows open each window or dialog over a TMainWindowProgram. WindowTexts
 * gathers every text a user can read from it and all its descendant widgets, each tagged with the
 * widget class, and Untranslated keeps those that HasCjk flags. Other tests cover the menus and
 * their mnemonic letters, messages made without a window, the command-line tool run as a child
 * process under chosen LANG values, and the room buttons leave for their texts in both languages.
 * initTestCase installs English and cleanupTestCase restores Chinese, so any test that switches
 * language must switch back to English itself.
 */
#include "PageCommands.h"
#include "Translation.h"
#include "VirtualKey.h"
#include "config/AppConfigMgr.h"
#include "controls/SysHotKey.h"
#include "controls/ControlUtils.h"
#include "forms/AboutForm.h"
#include "forms/ConfigForm.h"
#include "forms/ExpressionGuideForm.h"
#include "forms/FindReplaceForm.h"
#include "forms/RecycleForm.h"
#include "forms/ReminderForm.h"
#include "forms/ReminderListForm.h"
#include "forms/ShortcutsForm.h"
#include "forms/UpgradeForm.h"
#include "mainwindow/HelpMenu.h"
#include "mainwindow/LongLinePageView.h"
#include "platform/GlobalHotKeys.h"
#include "mainwindow/ReminderController.h"
#include "mainwindow/WindowLife.h"
#include "expr/ExprParser.h"
#include "text/ClipStack.h"
#include "text/InsertText.h"
#include "text/TextCommand.h"
#include "ui/MainWindowProgram.h"
#include "upgrade/UpgradeInstaller.h"
#include "upgrade/UpgradeManager.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <functional>
#include <memory>

// With the English translation installed, no text a user reads in the
// program's windows, menus, boxes or command line is left in Chinese. The
// pages' own texts are data: the pages here have English titles and text.

namespace {

// The three ranges are CJK Unified Ideographs, Extension A, and CJK Symbols and Punctuation. The
// last catches an ideographic full stop or bracket left in an otherwise English text. A single
// such code unit marks the whole text as untranslated.
bool HasCjk(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x3000 && u <= 0x303F))
            return true;
    }
    return false;
}

// Every text an action or menu shows, with where it was found.
void CollectAction(const QAction *action, const QString &where, QStringList &texts)
{
    // Text and tip are recorded even when empty; an empty entry holds only its prefix, which never
    // contains CJK.
    texts << where + QStringLiteral(" action: ") + action->text();
    texts << where + QStringLiteral(" tip: ") + action->toolTip();
    // Submenu items are collected recursively, their location extended by the parent action's
    // text, so menu "Menu" and action "Sub" give "Menu/Sub".
    if (action->menu())
        for (const QAction *item : action->menu()->actions())
            CollectAction(item, where + QLatin1Char('/') + action->text(), texts);
}

void CollectMenu(const QMenu *menu, QStringList &texts)
{
    texts << QStringLiteral("menu: ") + menu->title();
    for (const QAction *action : menu->actions())
        CollectAction(action, menu->title(), texts);
}

// Every text a window and its controls show: titles, captions, tips,
// accessible names, list and column captions, placeholders, read-only text.
QStringList WindowTexts(const QWidget *window)
{
    QStringList texts;
    // The window itself comes first, then every descendant, since findChildren searches
    // recursively by default.
    QList<const QWidget *> widgets{window};
    for (const QWidget *w : window->findChildren<QWidget *>())
        widgets << w;
    for (const QWidget *w : widgets) {
        const QString name = QString::fromLatin1(w->metaObject()->className());
        // Each entry starts with the widget's class name, so a failure shows which kind of control
        // held the text.
        texts << name + QStringLiteral(" title: ") + w->windowTitle() << name + QStringLiteral(" tip: ") + w->toolTip()
              << name + QStringLiteral(" accessible: ") + w->accessibleName();
        if (auto *label = qobject_cast<const QLabel *>(w))
            texts << name + QStringLiteral(": ") + label->text();
        if (auto *button = qobject_cast<const QAbstractButton *>(w))
            texts << name + QStringLiteral(": ") + button->text();
        if (auto *group = qobject_cast<const QGroupBox *>(w))
            texts << name + QStringLiteral(": ") + group->title();
        if (auto *tabs = qobject_cast<const QTabWidget *>(w))
            for (int i = 0; i < tabs->count(); ++i)
                texts << name + QStringLiteral(": ") + tabs->tabText(i);
        // Each language is listed under its own name, so the entry whose data is zh_CN is expected
        // in Chinese and skipped. Every other item, including those of other combo boxes, is
        // checked.
        if (auto *combo = qobject_cast<const QComboBox *>(w))
            for (int i = 0; i < combo->count(); ++i)
                // A language is offered under its own name.
                if (!(w->objectName() == QLatin1String("LanguageComboBox")
                      && combo->itemData(i).toString() == QLatin1String("zh_CN")))
                    texts << name + QStringLiteral(": ") + combo->itemText(i);
        if (auto *list = qobject_cast<const QListWidget *>(w))
            for (int i = 0; i < list->count(); ++i)
                texts << name + QStringLiteral(": ") + list->item(i)->text();
        if (auto *tree = qobject_cast<const QTreeWidget *>(w))
            for (int i = 0; i < tree->columnCount(); ++i)
                texts << name + QStringLiteral(" column: ") + tree->headerItem()->text(i);
        if (auto *edit = qobject_cast<const QLineEdit *>(w))
            texts << name + QStringLiteral(" placeholder: ") + edit->placeholderText();
        // The placeholder is always checked, but the content only when the editor is read-only;
        // editable content is page data, not program text.
        if (auto *memo = qobject_cast<const QPlainTextEdit *>(w)) {
            texts << name + QStringLiteral(" placeholder: ") + memo->placeholderText();
            if (memo->isReadOnly())
                texts << name + QStringLiteral(": ") + memo->toPlainText();
        }
        // Actions added to any widget, with their submenus, are collected as well, not only those
        // on menus.
        for (const QAction *action : w->actions())
            CollectAction(action, name, texts);
        if (auto *menu = qobject_cast<const QMenu *>(w))
            CollectMenu(menu, texts);
    }
    return texts;
}

QStringList Untranslated(const QStringList &texts)
{
    QStringList found;
    for (const QString &text : texts)
        if (HasCjk(text))
            found << text;
    // Entries are equal only when the class prefix and the text both match, so a text repeated by
    // many widgets of one class is listed once.
    found.removeDuplicates();
    return found;
}

// The letters after "&" in a menu's items, where two items share one.
QStringList SharedMnemonics(const QMenu *menu)
{
    QMap<QChar, QStringList> byKey;
    for (const QAction *action : menu->actions()) {
        const QString text = action->text();
        const qsizetype amp = text.indexOf(QLatin1Char('&'));
        // Separators, hidden items and items without a letter after the first ampersand are
        // skipped. Letters are compared in lower case, so "&Copy" and "&cut" share c.
        if (!action->isSeparator() && action->isVisible() && amp >= 0 && amp + 1 < text.size())
            byKey[text.at(amp + 1).toLower()] << text;
    }
    QStringList shared;
    // Each letter used by two or more items is reported once with all their texts, for example
    // "Edit: &Copy, &Cut".
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        if (it->size() > 1)
            shared << menu->title() + QStringLiteral(": ") + it->join(QStringLiteral(", "));
    return shared;
}

// An upgrade manager that answers the window at once, as the test says.
class TAnsweringUpgradeManager : public TUpgradeManager {
public:
    TAnsweringUpgradeManager(TAppConfigMgr &config, const QString &dir, TUpgradeCheckResult result)
        : TUpgradeManager(config, dir, "jotterly"), FResult(result)
    {
        // The manager is given a built-in server entry, while the overridden CheckForUpgrade below
        // never reaches it.
        SetBuiltInServer({QStringLiteral("https://updates.example"), QStringLiteral("q83vASNFZ4mrze8BI0VniavN7wEjRWeJq83vASNFZ4k=")});
    }
    // Answers at once with the result chosen by the row and a fixed version, so the upgrade window
    // shows that result's texts as soon as it opens.
    void CheckForUpgrade(TUpgradeCheckCallback callback) override
    {
        TUpgradeInfo info;
        info.VersionNumber = 2;
        info.VersionString = QStringLiteral("1.8.0");
        callback(FResult, info);
    }

private:
    TUpgradeCheckResult FResult;
};

using TOpenWindow = std::function<QStringList(TMainWindowProgram &)>;

template <class T>
QStringList ShownTexts(T &window)
{
    // Texts are read only after the window is exposed; a window that fails to show yields one
    // entry saying so instead of its texts.
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return {QStringLiteral("window not shown")};
    return WindowTexts(&window);
}

} // namespace

// Registering the function types lets QTest::addColumn and QFETCH carry them as data columns.
Q_DECLARE_METATYPE(TOpenWindow)

using TMakeWindow = std::function<std::unique_ptr<QWidget>(TMainWindowProgram &)>;
Q_DECLARE_METATYPE(TMakeWindow)

class TestEnglishTexts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowsInEnglish_data();
    void windowsInEnglish();
    void mainMenusInEnglish_data();
    void mainMenusInEnglish();
    void coreMessagesInEnglish();
    void newPageTitleInEnglish_data();
    void newPageTitleInEnglish();
    void buttonsLeaveRoomForTheirTexts_data();
    void buttonsLeaveRoomForTheirTexts();
    void hotKeyNamesInEnglish();
    void clipboardTitleInEnglish_data();
    void clipboardTitleInEnglish();
    void clipboardTitleKeptInSettings();
    void helpTextsInEnglish();
    void commandLineInEnglish_data();
    void commandLineInEnglish();
};

void TestEnglishTexts::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    InstallTranslations(QStringLiteral("en"));
}

void TestEnglishTexts::cleanupTestCase()
{
    InstallTranslations(QStringLiteral("zh_CN"));
}

void TestEnglishTexts::windowsInEnglish_data()
{
    QTest::addColumn<TOpenWindow>("open");
    // Each row holds a function that opens one window and returns its texts. A window made inside
    // it is destroyed when the function returns, so one row's window never shows in another's
    // check.
    QTest::newRow("main window") << TOpenWindow([](TMainWindowProgram &p) { return WindowTexts(&p.W()); });
    QTest::newRow("tray menu") << TOpenWindow([](TMainWindowProgram &p) {
        QStringList texts;
        CollectMenu(p.W().findChild<TWindowLife *>()->TrayMenu(), texts);
        return texts;
    });
    QTest::newRow("settings") << TOpenWindow([](TMainWindowProgram &p) {
        TConfigForm form(&p.W());
        return ShownTexts(form);
    });
    QTest::newRow("recycle bin") << TOpenWindow([](TMainWindowProgram &p) {
        TRecycleForm form(&p.W(), *p.Data, *p.Recycle);
        return ShownTexts(form);
    });
    QTest::newRow("reminder") << TOpenWindow([](TMainWindowProgram &p) {
        TReminderForm form(&p.W());
        TReminderItem item;
        item.Id = QStringLiteral("r1");
        item.PageIndex = 0;
        item.DueAt = p.Clock.Now();
        item.MessageText = QStringLiteral("Call Alex");
        // One due reminder is added, so the window shows its reminder contents rather than an
        // empty list.
        form.AddReminders({item});
        return ShownTexts(form);
    });
    QTest::newRow("reminder list") << TOpenWindow([](TMainWindowProgram &p) {
        const QStringList titles{QStringLiteral("Notes")};
        TReminderListForm form(&p.W(), &p.W().Reminders()->ReminderManager(), &titles);
        return ShownTexts(form);
    });
    // One row per check result, so all three states of the upgrade window are checked; the
    // init-capture copies the result into each row's function.
    for (auto [name, result] : {std::pair{"upgrade window, checking fails", ugrFailed},
                                std::pair{"upgrade window, up to date", ugrNoUpgrade},
                                std::pair{"upgrade window, upgrade offered", ugrUpgradeAvailable}})
        QTest::newRow(name) << TOpenWindow([result = result](TMainWindowProgram &p) {
            TAnsweringUpgradeManager manager(*p.Config, p.Dir.path(), result);
            TUpgradeForm form(manager, &p.W());
            return ShownTexts(form);
        });
    QTest::newRow("about") << TOpenWindow([](TMainWindowProgram &p) {
        TAboutForm form(&p.W());
        return ShownTexts(form);
    });
    QTest::newRow("shortcut list") << TOpenWindow([](TMainWindowProgram &p) {
        TShortcutsForm form(&p.W());
        return ShownTexts(form);
    });
    QTest::newRow("expression guide") << TOpenWindow([](TMainWindowProgram &p) {
        TExpressionGuideForm form(&p.W());
        return ShownTexts(form);
    });
    QTest::newRow("find") << TOpenWindow([](TMainWindowProgram &p) {
        TFindReplaceForm form(TFindReplaceForm::fkFind, &p.W());
        return ShownTexts(form);
    });
    QTest::newRow("replace") << TOpenWindow([](TMainWindowProgram &p) {
        TFindReplaceForm form(TFindReplaceForm::fkReplace, &p.W());
        return ShownTexts(form);
    });
    QTest::newRow("message box buttons and titles") << TOpenWindow([](TMainWindowProgram &) {
        QStringList texts;
        // Every caption from mbYes to mbClose is collected, which relies on those buttons forming
        // one contiguous range of values.
        for (int b = mbYes; b <= mbClose; ++b)
            texts << TMessageForm::ButtonCaption(static_cast<TMsgDlgBtn>(b));
        for (TMsgDlgType type : {mtWarning, mtError, mtInformation, mtConfirmation}) {
            // The record from AnswerMsgBox holds the caption ShowMsgBox gave to the box of each
            // type, and that caption is collected.
            auto record = AnswerMsgBox();
            ShowMsgBox(nullptr, QStringLiteral("Text"), type, {mbOK});
            texts << record->Caption;
        }
        return texts;
    });
    QTest::newRow("delete page question") << TOpenWindow([](TMainWindowProgram &p) {
        // The box is answered with No, so the page stays; only the question's caption and text are
        // checked.
        auto record = AnswerMsgBox(mbNo);
        p.Action("DeletePageAction")->trigger();
        return QStringList{record->Caption, record->Text};
    });
    QTest::newRow("rename page dialog") << TOpenWindow([](TMainWindowProgram &p) {
        QStringList texts;
        // The rename dialog is read from inside the modal handler while it is open, then closed so
        // the action's trigger returns.
        auto record = AnswerModal([&texts](QWidget *modal) {
            texts = WindowTexts(modal);
            modal->close();
        });
        p.Action("ChgPageTitleAction")->trigger();
        return texts;
    });
}

void TestEnglishTexts::windowsInEnglish()
{
    QFETCH(TOpenWindow, open);
    // Each row runs on a fresh program with one English page whose text carries a reminder line.
    TMainWindowProgram p({{QStringLiteral("Notes"), QStringLiteral("Some text\r\n@remind 2024-05-01 10:00 Call")}});
    const QStringList texts = open(p);
    // An empty list would pass the CJK check trivially, so some text must have been gathered.
    QVERIFY(!texts.isEmpty());
    const QStringList found = Untranslated(texts);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

void TestEnglishTexts::mainMenusInEnglish_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::newRow("tabs across") << false;
    QTest::newRow("tabs down") << true;
}

// Every menu of the window, also the context menus and the tray menu, as
// they are before they show; keyboard mnemonics are distinct within each.
void TestEnglishTexts::mainMenusInEnglish()
{
    QFETCH(bool, vertical);
    // Each row builds the window with the tab bar across or down, and all checks run over the
    // menus of that layout.
    TMainWindowProgram p({{QStringLiteral("Notes"), QStringLiteral("Some text")}},
                         [vertical](TAppConfigMgr &c) { c.SetTabBarDisplayMode(vertical ? tbdVertical : tbdHorizontal); });
    QStringList texts;
    QStringList shared;
    QList<QMenu *> menus = p.W().findChildren<QMenu *>();
    menus << p.W().findChild<TWindowLife *>()->TrayMenu();
    for (QMenu *menu : menus) {
        // aboutToShow is emitted by hand so menus that fill in or retitle their items on opening
        // have done so before their texts are read, without showing them.
        emit menu->aboutToShow();
        CollectMenu(menu, texts);
        shared << SharedMnemonics(menu);
    }
    // More than 50 entries guards against a run that found few or no menus and so checked almost
    // nothing.
    QVERIFY(texts.size() > 50);
    const QStringList found = Untranslated(texts);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    QVERIFY2(shared.isEmpty(), qPrintable(shared.join(QLatin1Char('\n'))));
}

// Messages made without a window: the calculator's, the text commands'
// captions, the upgrade's.
void TestEnglishTexts::coreMessagesInEnglish()
{
    QStringList texts;
    // Each expression must fail. One that evaluates leaves a "no error" entry, which the filter
    // check below turns into a failure.
    for (const char *expr : {"1+", "1/0", "(1", "'abc", "SQRT(-1)", "1 $ 2", "UPPER(1, 2)"}) {
        TExprParser parser;
        try {
            parser.Execute(QString::fromLatin1(expr));
            texts << QStringLiteral("no error: ") + QString::fromLatin1(expr);
        } catch (const EJotterlyException &e) {
            texts << e.Message();
        }
    }
    for (const TTextCommand &command : TextCommands())
        texts << command.Caption;
    // The installer's messages are read through Translated, in the form a user sees them.
    for (const QString &message : {TUpgradeInstaller::BusyMessage, TUpgradeInstaller::CancelledMessage,
                                   TUpgradeInstaller::DownloadFailedMessage, TUpgradeInstaller::VerifyFailedMessage,
                                   TUpgradeInstaller::ExtractFailedMessage, TUpgradeInstaller::NoMainProgramMessage,
                                   TUpgradeInstaller::CopyFailedMessage})
        texts << TUpgradeInstaller::Translated(message);
    // The inserted reminder line carries the English marker, which every
    // language reads.
    const QString reminder = ReminderTemplateLine(QDateTime(QDate(2024, 5, 1), QTime(9, 30)));
    // The inserted line lies ten minutes after the given time, 09:30 becoming 09:40, and keeps the
    // @remind marker whatever the UI language.
    QCOMPARE(reminder, QStringLiteral("@remind 2024-05-01 09:40 Reminder\r\n"));
    // An expression that raised no error is reported here, apart from the CJK check.
    QVERIFY(!texts.filter(QStringLiteral("no error")).size());
    const QStringList found = Untranslated(texts);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

void TestEnglishTexts::newPageTitleInEnglish_data()
{
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("expected");
    // NewPageTitle receives a predicate saying whether a title is taken. It numbers from (1) with
    // a space before the bracket, taking the first free number.
    QTest::newRow("free") << QStringList{} << "New Page";
    QTest::newRow("base taken") << QStringList{"New Page"} << "New Page (1)";
    QTest::newRow("base and (1) taken") << QStringList{"New Page", "New Page (1)"} << "New Page (2)";
    // "New Page(1)" without the space is a different title, so "New Page (1)" is still free.
    QTest::newRow("unspaced form is no clash") << QStringList{"New Page", "New Page(1)"} << "New Page (1)";
}

// The New page command's title in English, numbered with a space before the
// bracket.
void TestEnglishTexts::newPageTitleInEnglish()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, expected);
    QCOMPARE(PageCommands::NewPageTitle([&taken](const QString &title) { return taken.contains(title); }), expected);
}

void TestEnglishTexts::buttonsLeaveRoomForTheirTexts_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<TMakeWindow>("make");
    // Each factory makes a new window, so a row can build it under the translation it has just
    // installed.
    const QList<std::pair<const char *, TMakeWindow>> windows{
        {"recycle bin",
         [](TMainWindowProgram &p) -> std::unique_ptr<QWidget> {
             return std::make_unique<TRecycleForm>(&p.W(), *p.Data, *p.Recycle);
         }},
        {"find",
         [](TMainWindowProgram &p) -> std::unique_ptr<QWidget> {
             return std::make_unique<TFindReplaceForm>(TFindReplaceForm::fkFind, &p.W());
         }},
        {"replace",
         [](TMainWindowProgram &p) -> std::unique_ptr<QWidget> {
             return std::make_unique<TFindReplaceForm>(TFindReplaceForm::fkReplace, &p.W());
         }},
        {"long-line page",
         [](TMainWindowProgram &) -> std::unique_ptr<QWidget> { return std::make_unique<TLongLinePageView>(); }},
    };
    // Rows cover every window in both languages and are named like "find, en".
    for (const char *language : {"en", "zh_CN"})
        for (const auto &[name, make] : windows)
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(name), QLatin1String(language))))
                << QString::fromLatin1(language) << make;
}

// Each button's text has room on both sides and above and below, in either
// language: none touches or crosses the button's edges.
void TestEnglishTexts::buttonsLeaveRoomForTheirTexts()
{
    QFETCH(QString, language);
    QFETCH(TMakeWindow, make);
    InstallTranslations(language);
    TMainWindowProgram p;
    const std::unique_ptr<QWidget> window = make(p);
    // The window is sized to the larger of its minimum size hint and minimum size, so buttons are
    // measured at their tightest.
    window->resize(window->minimumSizeHint().expandedTo(window->minimumSize()));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QStringList cramped;
    const QList<QPushButton *> buttons = window->findChildren<QPushButton *>();
    QVERIFY(!buttons.isEmpty());
    for (const QPushButton *button : buttons) {
        // The text is measured with the mnemonic ampersand hidden, as the button draws it.
        const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
        // A button is cramped when the width left beside its text is under twice the room, or the
        // height left is under twice 3 scaled pixels. For example, if ScaledPx gave 8 for
        // ButtonTextRoom, room is 7, so a text 60 wide needs a button at least 74 wide.
        const int room = ScaledPx(button, ButtonTextRoom) - 1;
        if (button->width() - text.width() < 2 * room || button->height() - text.height() < 2 * ScaledPx(button, 3))
            cramped << QStringLiteral("%1: %2 for text %3").arg(button->text()).arg(QStringLiteral("%1x%2").arg(
                           button->width()).arg(button->height()), QStringLiteral("%1x%2").arg(text.width()).arg(text.height()));
    }
    // English is restored before the check, because a failing QVERIFY2 ends the test and later
    // tests expect English.
    InstallTranslations(QStringLiteral("en"));
    QVERIFY2(cramped.isEmpty(), qPrintable(cramped.join(QLatin1Char('\n'))));
}

// The Win modifier is "Super" in English wherever the hotkey is shown; the
// setting stays the modifier's bit.
void TestEnglishTexts::hotKeyNamesInEnglish()
{
    // The readable name spells Win as Super with "+" between parts. The display name runs the
    // modifiers together and adds the key after an underscore.
    QCOMPARE(HotKeyText(moControl | moWin, vkZ), QStringLiteral("Ctrl+Super+Z"));
    QObject owner;
    TSysHotKey keys(&owner, nullptr);
    THotKeyItem *item = keys.HotKeys().Add();
    item->SetModifiers(moAlt | moWin);
    item->SetVirtualKey(vkF1);
    QCOMPARE(item->GetDisplayName(), QStringLiteral("AltSuper_F1"));

    TMainWindowProgram p;
    p.Config->SetHotKeyModifiers(moWin);
    TConfigForm form(&p.W());
    // Item 3 of the modifier list stands for Win, and it starts checked because the configuration
    // holds moWin.
    QListWidgetItem *super = form.HotKeyModifierList->item(3);
    QCOMPARE(super->text(), QStringLiteral("Super"));
    QCOMPARE(super->checkState(), Qt::Checked);
    // Checking item 0 and storing gives Control plus Win, so the list edits the modifier bits, not
    // names.
    form.HotKeyModifierList->item(0)->setCheckState(Qt::Checked);
    form.StoreSettings();
    QCOMPARE(int(p.Config->HotKeyModifiers()), int(moControl | moWin));
}

void TestEnglishTexts::clipboardTitleInEnglish_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("shown");
    // The stored Chinese default and a blank title both show as Clipboard. A title of the user's
    // own is trimmed and kept as it is, even in Chinese.
    QTest::newRow("the default kept in the settings") << "剪贴板" << "Clipboard";
    QTest::newRow("blank") << "  " << "Clipboard";
    QTest::newRow("the user's own") << " Clips " << "Clips";
    QTest::newRow("the user's own, in Chinese") << "收集" << "收集";
}

// The clipboard page's default title follows the UI language.
void TestEnglishTexts::clipboardTitleInEnglish()
{
    QFETCH(QString, configured);
    QFETCH(QString, shown);
    QCOMPARE(ClipStackTitle(configured), shown);
}

// The settings keep the default title as they always have: the settings
// window shows it in English and, left as it is, stores it unchanged.
void TestEnglishTexts::clipboardTitleKeptInSettings()
{
    TMainWindowProgram p;
    {
        TConfigForm form(&p.W());
        // The settings window shows the stored default in English. Storing it unchanged still
        // keeps the Chinese value.
        QCOMPARE(form.ClipStackPageTitleEdit->text(), QStringLiteral("Clipboard"));
        form.StoreSettings();
    }
    // Save writes the Chinese default to Config.ini with CRLF line endings, as the file check
    // below expects.
    QCOMPARE(p.Config->ClipStackPageTitle(), QStringLiteral("剪贴板"));
    p.Config->Save();
    QFile file(p.Dir.filePath(QStringLiteral("Config.ini")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(file.readAll()).contains(QStringLiteral("ClipStackPageTitle=剪贴板\r\n")));
    TConfigForm form(&p.W());
    // A title the user types is trimmed when stored.
    form.ClipStackPageTitleEdit->setText(QStringLiteral(" Clips "));
    form.StoreSettings();
    QCOMPARE(p.Config->ClipStackPageTitle(), QStringLiteral("Clips"));
}

// The Help menu opens the English guide, found beside the program as the
// Chinese one is.
void TestEnglishTexts::helpTextsInEnglish()
{
    // With English installed, the readme chosen is Readme.en.txt; the file must exist and its
    // first line must be the English title.
    const QString readme = THelpMenu::DefaultReadmeFile();
    QCOMPARE(QFileInfo(readme).fileName(), QStringLiteral("Readme.en.txt"));
    QFile file(readme);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readLine()).trimmed(), QStringLiteral("Jotterly Read Me"));
    QVERIFY(ExpressionGuideText().startsWith(QStringLiteral("Jotterly Expression Guide\n")));
}

void TestEnglishTexts::commandLineInEnglish_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("usage") << "en_US.UTF-8" << QStringList{"--help"} << QByteArray();
    QTest::newRow("unknown command") << "en_US.UTF-8" << QStringList{"frobnicate"} << QByteArray();
    QTest::newRow("expression error") << "en_US.UTF-8" << QStringList{"eval", "1+"} << QByteArray();
    // The bytes fed on stdin make the text command report a failure, whose message is then
    // checked.
    QTest::newRow("text command failure") << "en_US.UTF-8" << QStringList{"text", "18"} << QByteArray("\xFF\xFE");
    // This locale has no translation, so its messages must come out without Chinese.
    QTest::newRow("untranslated locale") << "de_DE.UTF-8" << QStringList{"eval", "1/0"} << QByteArray();
}

// The command line's messages follow LANG; what it prints as results does
// not change.
void TestEnglishTexts::commandLineInEnglish()
{
    QFETCH(QString, lang);
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These variables would take precedence over LANG in choosing the message language, so they
    // are removed and LANG alone decides.
    env.remove(QStringLiteral("LANGUAGE"));
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LC_MESSAGES"));
    env.insert(QStringLiteral("LANG"), lang);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(JOTTERLY_CLI), args);
    QVERIFY(process.waitForStarted());
    // Closing stdin after writing lets a command that reads input see end of file instead of
    // waiting until the timeout.
    process.write(input);
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(30000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    // Output and errors are checked together, line by line. Some text must come, so a run that
    // prints nothing cannot pass.
    QVERIFY(!(out + err).isEmpty());
    const QStringList found = Untranslated((out + err).split(QLatin1Char('\n')));
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestEnglishTexts)
#include "tst_EnglishTexts.moc"
