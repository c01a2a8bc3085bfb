#include "mainwindow/ClipboardCollector.h"

#include "Clock.h"
#include "common/TestSetup.h"
#include "common/TrayBalloon.h"
#include "config/AppConfigMgr.h"
#include "controls/PadMemo.h"
#include "text/ClipStack.h"
#include "ui/mainwindow/StandInPadWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Page texts use CRLF line breaks, so the expected texts are built with it and EntryTexts splits
// on it.
const QString CRLF = QStringLiteral("\r\n");

// The stand-in window whose page switches move the focus to the page's
// editor while the window is shown, as the real window's do.
struct TFocusingWindow : TStandInPadWindow {
    // Moving the focus here lets userStaysWhereTheyWere notice a collection that selects a page:
    // the search field would lose its focus.
    void SelectPage(int pageIndex) override
    {
        TStandInPadWindow::SelectPage(pageIndex);
        if (Shown)
            if (TPadMemo *memo = ActiveMemo())
                memo->setFocus();
    }
};

// The clipboard collector alone over a stand-in window, with settings in a
// temporary directory and a hand-moved clock.
struct TCollectorStand {
    // The setup callback runs after triple copy is switched on, so a test can switch it off again,
    // as settingsSwitchListener does. AppConfig is set before the collector is made, and
    // SettingsChanged is emitted last.
    explicit TCollectorStand(const std::function<void(TAppConfigMgr &)> &setup = {})
    {
        Config = std::make_unique<TAppConfigMgr>(Dir.filePath(QStringLiteral("Config.ini")));
        Config->SetClipStackTripleCopyEnabled(true);
        if (setup)
            setup(*Config);
        AppConfig = Config.get();
        Collector = new TClipboardCollector(Window, Clock, &Window);
        // As the window does once its features are made.
        emit Window.SettingsChanged();
    }
    // Config is destroyed after this body runs, so the global is cleared first and cannot be left
    // pointing at freed settings.
    ~TCollectorStand() { AppConfig = nullptr; }

    void Copy(const QString &text)
    {
        // Each copy is 300 ms after the last. processEvents delivers the clipboard change, so the
        // collector has counted or collected by the time Copy returns.
        Clock.Advance(300);
        QApplication::clipboard()->setText(text);
        QCoreApplication::processEvents();
    }
    void CopyThreeTimes(const QString &text)
    {
        for (int i = 0; i < 3; ++i)
            Copy(text);
    }
    // Titles are returned in page order, for comparing with the expected tab order.
    QStringList Titles() const
    {
        QStringList titles;
        for (int i = 0; i < Window.PageCount(); ++i)
            titles << Window.PageTitle(i);
        return titles;
    }

    // Members are destroyed in reverse order, so the window goes before the clock, the settings
    // and the directory it writes into.
    QTemporaryDir Dir;
    std::unique_ptr<TAppConfigMgr> Config;
    TManualClock Clock;
    TFocusingWindow Window;
    TClipboardCollector *Collector = nullptr;
};

// The texts of the entries of a clipboard page, newest first: the line
// after each header.
QStringList EntryTexts(const QString &page)
{
    // Only the first line after each header is taken. A header on the last line has no text line
    // and is skipped by the i + 1 bound. For example, header, "copied", "", "mine" gives
    // {"copied"}.
    const QStringList lines = page.split(CRLF);
    QStringList texts;
    for (int i = 0; i + 1 < lines.size(); ++i)
        if (IsClipEntryHeader(lines.at(i)))
            texts << lines.at(i + 1);
    return texts;
}

} // namespace

// The clipboard collector through a stand-in of the window: which page it
// writes to, what happens when no page can be made, trimming, the listener
// following the settings, and what the user was doing left as it was.
class TestClipboardCollectorUnit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void collectsOntoClipPage_data();
    void collectsOntoClipPage();
    void refusedNewPage();
    void trimsToMaxItems_data();
    void trimsToMaxItems();
    void settingsSwitchListener();
    void userStaysWhereTheyWere_data();
    void userStaysWhereTheyWere();
    void balloonNeedsVisibleTray_data();
    void balloonNeedsVisibleTray();

private:
    // This is true on the xcb (X11) platform. Most tests skip there, while the balloon test needs
    // it to see a real tray balloon.
    bool FX11 = false;
};

void TestClipboardCollectorUnit::initTestCase()
{
    // Test mode points the standard paths at test locations, so user settings are not read or
    // written.
    QStandardPaths::setTestModeEnabled(true);
    FX11 = QGuiApplication::platformName() == QLatin1String("xcb");
}

void TestClipboardCollectorUnit::collectsOntoClipPage_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("setting");  // the clipboard page's title
    QTest::addColumn<int>("page");         // the page written to
    QTest::addColumn<QStringList>("titlesAfter");
    const QStringList notes{"笔记", "clips"};
    // The setting " Clips " is trimmed and compared case-insensitively, so it matches "clips" at
    // index 1, and no page is added.
    QTest::newRow("ASCII letters in any case, title trimmed") << notes << " Clips " << 1 << notes;
    QTest::newRow("first of two that match") << QStringList{"CLIPS", "clips"} << "Clips" << 0
                                             << QStringList{"CLIPS", "clips"};
    // An empty setting falls back to the default title, which here is the first existing page.
    QTest::newRow("empty setting: the default title") << QStringList{"剪贴板", "笔记"} << "" << 0
                                                      << QStringList{"剪贴板", "笔记"};
    QTest::newRow("no such page: made at the end") << notes << "剪贴板" << 2
                                                   << QStringList{"笔记", "clips", "剪贴板"};
    // Only ASCII letters are case-folded, so "äpfel" does not match "Äpfel" and a new page is made
    // at index 1.
    QTest::newRow("other letters keep their case") << QStringList{"Äpfel"} << "äpfel" << 1
                                                   << QStringList{"Äpfel", "äpfel"};
}

void TestClipboardCollectorUnit::collectsOntoClipPage()
{
    if (FX11)
        QSKIP("offscreen only");
    QFETCH(QStringList, titles);
    QFETCH(QString, setting);
    QFETCH(int, page);
    QFETCH(QStringList, titlesAfter);
    TCollectorStand s([&](TAppConfigMgr &c) { c.SetClipStackPageTitle(setting); });
    for (const QString &title : titles)
        s.Window.AddPage(title, QStringLiteral("text of ") + title + CRLF);
    // The last page is selected and its index recorded, because the collection must leave the
    // current page unchanged.
    s.Window.SelectPage(titles.size() - 1);
    const int current = s.Window.CurrentPageIndex();

    // The copied text has surrounding spaces and a trailing newline; the entry holds only
    // "copied".
    s.CopyThreeTimes(QStringLiteral("  copied\n"));
    QCOMPARE(s.Titles(), titlesAfter);
    QCOMPARE(s.Window.CurrentPageIndex(), current);
    for (int i = 0; i < titles.size(); ++i) {
        const QString text = s.Window.PageText(i);
        if (i == page) {
            // The new entry goes on top. For example, page "clips" becomes
            // "<header>\r\ncopied\r\n\r\ntext of clips\r\n": the header line, the text, a blank
            // line, then the old text unchanged.
            QVERIFY2(text.endsWith(CRLF + "copied" + CRLF + CRLF + "text of " + titles.at(i) + CRLF), qPrintable(text));
            QVERIFY(IsClipEntryHeader(text.section(CRLF, 0, 0)));
            QVERIFY(s.Window.ExistingPageMemo(i)->Modified());
        } else {
            QCOMPARE(text, "text of " + titles.at(i) + CRLF);
        }
    }
    // A page made for the collection holds exactly one entry.
    if (page == titles.size())
        QCOMPARE(EntryTexts(s.Window.PageText(page)), QStringList{"copied"});
    // After a collection the copy counter is back at zero, so the next run starts afresh.
    QCOMPARE(s.Collector->Counter().Count(), 0);
    QVERIFY(s.Window.Errors.isEmpty());
}

void TestClipboardCollectorUnit::refusedNewPage()
{
    if (FX11)
        QSKIP("offscreen only");
    TCollectorStand s;
    s.Window.AddPage(QStringLiteral("笔记"), QStringLiteral("mine"));
    s.Window.SelectPage(0);
    // A non-empty RefuseNewPages makes page creation fail with this message, and the collector
    // reports it through Window.Errors.
    s.Window.RefuseNewPages = QStringLiteral("磁盘已满");
    s.CopyThreeTimes(QStringLiteral("abc"));
    QCOMPARE(s.Window.Errors, QStringList{"创建页面失败：磁盘已满"});
    QCOMPARE(s.Titles(), QStringList{"笔记"});
    QCOMPARE(s.Window.PageText(0), QStringLiteral("mine"));
    QCOMPARE(s.Window.CurrentPageIndex(), 0);
    QVERIFY(!s.Window.ExistingPageMemo(0)->Modified());

    // Once pages can be made again, the next run of copies is collected.
    s.Window.RefuseNewPages.clear();
    // The 10 s step sets the new run of copies well apart in time from the refused one.
    s.Clock.Advance(10 * 1000);
    s.CopyThreeTimes(QStringLiteral("def"));
    QCOMPARE(s.Titles(), (QStringList{"笔记", "剪贴板"}));
    QCOMPARE(EntryTexts(s.Window.PageText(1)), QStringList{"def"});
    // The successful run adds no error, so only the first one is listed.
    QCOMPARE(s.Window.Errors.size(), 1);
}

void TestClipboardCollectorUnit::trimsToMaxItems_data()
{
    QTest::addColumn<int>("entries");    // on the page before
    QTest::addColumn<int>("maxItems");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("room left") << 2 << 5 << QStringList{"new", "e0", "e1"};
    QTest::newRow("full: the oldest goes") << 3 << 3 << QStringList{"new", "e0", "e1"};
    QTest::newRow("over full: cut down to the most") << 6 << 2 << QStringList{"new", "e0"};
    QTest::newRow("one kept") << 1 << 1 << QStringList{"new"};
    QTest::newRow("empty page") << 0 << 1 << QStringList{"new"};
}

void TestClipboardCollectorUnit::trimsToMaxItems()
{
    if (FX11)
        QSKIP("offscreen only");
    QFETCH(int, entries);
    QFETCH(int, maxItems);
    QFETCH(QStringList, kept);
    TCollectorStand s([&](TAppConfigMgr &c) { c.SetClipStackMaxItems(maxItems); });
    QString text;
    // Entries are made oldest last, with headers 10:00, 10:01 and so on. Each body has two lines,
    // "eN" and "more", so a partly cut entry would show in the "more" count.
    for (int i = 0; i < entries; ++i)
        text += ClipEntry(QStringLiteral("--- 2024-04-30 10:%1 ---").arg(i, 2, 10, QChar('0')),
                          QStringLiteral("e%1\r\nmore").arg(i));
    s.Window.AddPage(QStringLiteral("剪贴板"), text);
    QApplication::clipboard()->setText(QStringLiteral("new"));
    // Collecting is called directly: there is no three-copy run and no balloon.
    s.Collector->CollectClipboard(false);
    const QString after = s.Window.PageText(0);
    QCOMPARE(EntryTexts(after), kept);
    // Whole entries stay: each ends in its empty line.
    QVERIFY2(after.endsWith(CRLF + CRLF), qPrintable(after));
    // Each kept old entry has one "more" and the new entry has none. For example, in the "full"
    // row, 3 entries with a maximum of 3 keep new, e0 and e1, so "more" appears twice.
    QCOMPARE(after.count(QStringLiteral("more")), kept.size() - 1);
    // The collection and the trimming are one undo step.
    s.Window.ExistingPageMemo(0)->undo();
    QCOMPARE(s.Window.PageText(0), text);
}

void TestClipboardCollectorUnit::settingsSwitchListener()
{
    if (FX11)
        QSKIP("offscreen only");
    TCollectorStand s([](TAppConfigMgr &c) { c.SetClipStackTripleCopyEnabled(false); });
    TClipboardCollector &c = *s.Collector;
    // With triple copy off at construction, no listener is added, so copies are not counted.
    QVERIFY(!c.ListenerAdded());
    s.Copy(QStringLiteral("abc"));
    QCOMPARE(c.Counter().Count(), 0);

    // Confirmed twice: still one listener, so one copy counts once.
    AppConfig->SetClipStackTripleCopyEnabled(true);
    emit s.Window.SettingsChanged();
    emit s.Window.SettingsChanged();
    QVERIFY(c.ListenerAdded());
    s.Copy(QStringLiteral("abc"));
    QCOMPARE(c.Counter().Count(), 1);
    s.Copy(QStringLiteral("abc"));
    QCOMPARE(c.Counter().Count(), 2);

    // Switched off in the middle of a run: the run is forgotten and later
    // copies count nothing.
    AppConfig->SetClipStackTripleCopyEnabled(false);
    emit s.Window.SettingsChanged();
    QVERIFY(!c.ListenerAdded());
    QCOMPARE(c.Counter().Count(), 0);
    s.CopyThreeTimes(QStringLiteral("abc"));
    QCOMPARE(c.Counter().Count(), 0);
    // With the listener gone, three copies make no page.
    QCOMPARE(s.Window.PageCount(), 0);

    AppConfig->SetClipStackTripleCopyEnabled(true);
    emit s.Window.SettingsChanged();
    s.Copy(QStringLiteral("abc"));
    // After switching back on, counting starts again from one, and the third copy collects onto a
    // new page with the default title.
    QCOMPARE(c.Counter().Count(), 1);
    s.Copy(QStringLiteral("abc"));
    s.Copy(QStringLiteral("abc"));
    QCOMPARE(s.Titles(), QStringList{"剪贴板"});
}

void TestClipboardCollectorUnit::userStaysWhereTheyWere_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("current");  // after
    QTest::newRow("shown window, focus in another widget") << 2 << true << 1;
    QTest::newRow("hidden window") << 2 << false << 1;
    QTest::newRow("no page yet: the new page is shown") << 0 << true << 0;
}

void TestClipboardCollectorUnit::userStaysWhereTheyWere()
{
    if (FX11)
        QSKIP("offscreen only");
    QFETCH(int, pages);
    QFETCH(bool, shown);
    QFETCH(int, current);
    TCollectorStand s;
    for (int i = 0; i < pages; ++i)
        s.Window.AddPage(QStringLiteral("页%1").arg(i), QStringLiteral("mine"));
    // A box of the window (a search field, say) holds the focus.
    auto *field = new QLineEdit(s.Window.Widget());
    s.Window.Shown = shown;
    // With no pages this selects -1, that is, no page.
    s.Window.SelectPage(pages - 1);
    if (shown) {
        s.Window.Widget()->show();
        QApplication::setActiveWindow(s.Window.Widget());
        QVERIFY(QTest::qWaitForWindowActive(s.Window.Widget()));
        field->setFocus();
        QCOMPARE(QApplication::focusWidget(), field);
    }
    s.CopyThreeTimes(QStringLiteral("abc"));
    QCOMPARE(s.Window.PageCount(), pages + 1);
    // With existing pages the last page stays current. With none, the newly made page at index 0
    // becomes current.
    QCOMPARE(s.Window.CurrentPageIndex(), current);
    QCOMPARE(EntryTexts(s.Window.PageText(pages)), QStringList{"abc"});
    QCOMPARE(s.Window.ShowCount, 0);  // never brought up by a collection
    // The focus check applies only when the window was shown and already had a page; otherwise the
    // field never had a page switch to lose the focus to.
    if (shown && pages > 0)
        QCOMPARE(QApplication::focusWidget(), field);
}

void TestClipboardCollectorUnit::balloonNeedsVisibleTray_data()
{
    QTest::addColumn<bool>("tray");         // the window has a tray icon, shown
    QTest::addColumn<bool>("showBalloon");  // collected after three copies, not by a command
    QTest::addColumn<bool>("balloon");
    QTest::newRow("no tray") << false << true << false;
    QTest::newRow("collected by a command: no balloon") << true << false << false;
    QTest::newRow("after three copies: balloon at the tray") << true << true << true;
}

void TestClipboardCollectorUnit::balloonNeedsVisibleTray()
{
    QFETCH(bool, tray);
    QFETCH(bool, showBalloon);
    QFETCH(bool, balloon);
    TCollectorStand s;
    QPixmap icon(16, 16);
    icon.fill(Qt::darkGreen);
    // The icon is always made, but it is shown and given to the window only in the tray rows.
    QSystemTrayIcon trayIcon{QIcon(icon)};
    if (tray) {
        trayIcon.show();
        s.Window.Tray = &trayIcon;
    }
    QApplication::clipboard()->setText(QStringLiteral("abc"));
    // The argument chooses between a balloon-showing collection (as after three copies) and a
    // silent one (as from a command).
    s.Collector->CollectClipboard(showBalloon);
    QCOMPARE(EntryTexts(s.Window.PageText(0)), QStringList{"abc"});
    if (!balloon) {
        QCoreApplication::processEvents();
        // When no balloon is expected, processEvents gives a pending tip the chance to appear
        // before checking that none did.
        QVERIFY(!BalloonTip());
        return;
    }
    // Only a tray host on an X server shows the tray's own balloon.
    if (!FX11)
        QSKIP("needs an X server with a tray host");
    JOTTERLY_REQUIRE_X_SETUP(QSystemTrayIcon::isSystemTrayAvailable(), "a tray host");
    // This waits up to 5 s for the tip, or stops waiting at once if the tray cannot show messages
    // at all.
    QTRY_VERIFY_WITH_TIMEOUT(BalloonTip() || !QSystemTrayIcon::supportsMessages(), 5000);
    QWidget *tip = BalloonTip();
    if (!tip)
        QSKIP("the desktop shows tray messages itself");
    const QStringList texts = BalloonTexts(tip);
    // Both the title and the message of the balloon must be among the tip's texts; they are joined
    // with '|' in the failure output.
    QVERIFY2(texts.contains(QStringLiteral("剪贴板收集")), qPrintable(texts.join('|')));
    QVERIFY2(texts.contains(QStringLiteral("已写入「剪贴板」页。")), qPrintable(texts.join('|')));
    tip->close();
}

QTEST_MAIN(TestClipboardCollectorUnit)
#include "tst_ClipboardCollectorUnit.moc"
