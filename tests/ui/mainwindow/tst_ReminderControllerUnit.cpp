#include "mainwindow/ReminderController.h"

#include "Clock.h"
#include "controls/PadMemo.h"
#include "ui/mainwindow/StandInPadWindow.h"

#include <QtTest>

#include <functional>
#include <new>
#include <utility>

// A change made to the pages through the stand-in window.
using TPageChange = std::function<void(TStandInPadWindow &)>;
Q_DECLARE_METATYPE(TPageChange)

namespace {

const QString Remind = QStringLiteral("@提醒 2024-05-01 10:00 ");

// The reminder controller alone over a stand-in window of three pages,
// "page1" … "page3", with one reminder each: "a" on line 0, "b" on line 1,
// "c" on line 2. The third page also holds a U+2029, which breaks a line
// only in an editor. The timer is stopped: the test ticks by hand.
struct TReminderStand {
    TReminderStand()
    {
        Window.AddPage(QStringLiteral("A"), Remind + "a");
        Window.AddPage(QStringLiteral("B"), "x\r\n" + Remind + "b");
        Window.AddPage(QStringLiteral("C"), "x\ry\n" + Remind + "c\r\nz" + QChar(QChar::ParagraphSeparator) + Remind
                                                + "c2");
        Reminders = new TReminderController(Window, Clock, &Window);
        Reminders->ReminderTimer()->stop();
    }

    // The reminder list as "page index, page id, line index, message".
    QStringList Items() const
    {
        QStringList items;
        for (const TReminderItem &item : Reminders->ReminderManager().Items()) {
            items << QStringLiteral("%1 %2 %3 %4")
                         .arg(item.PageIndex)
                         .arg(item.PageId)
                         .arg(item.LineIndex)
                         .arg(item.MessageText);
        }
        return items;
    }
    // Pages read by the next rescan.
    int ReadsOfRescan()
    {
        const int before = Reminders->ScannedPageCount();
        Reminders->RescanReminders(false);
        return Reminders->ScannedPageCount() - before;
    }

    TManualClock Clock;
    TStandInPadWindow Window;
    TReminderController *Reminders = nullptr;
};

const QStringList Initial{"0 page1 0 a", "1 page2 1 b", "2 page3 2 c"};

} // namespace

// The reminder controller through a stand-in of the window: which page
// changes make it rescan, what a rescan reads, and its requests to open or
// delete a reminder line when the page moved, went or changed meanwhile.
class TestReminderControllerUnit : public QObject {
    Q_OBJECT
private slots:
    void pageChanges_data();
    void pageChanges();
    void quietTicksReadNoText();
    void editorFilledAfterARescan();
    void pageWithoutReminderLines();
    void locateReminder_data();
    void locateReminder();
    void deleteReminderLine_data();
    void deleteReminderLine();
};

void TestReminderControllerUnit::pageChanges_data()
{
    QTest::addColumn<TPageChange>("change");
    QTest::addColumn<bool>("dirty");       // the change marks the list for a rescan
    QTest::addColumn<int>("reads");        // pages the rescan then reads
    QTest::addColumn<QStringList>("items");

    QTest::newRow("nothing") << TPageChange([](TStandInPadWindow &) {}) << false << 0 << Initial;
    QTest::newRow("page added") << TPageChange([](TStandInPadWindow &w) { w.AddPage("D", "\r\n\r\n\r\n" + Remind + "d"); })
                                << true << 1 << (Initial + QStringList{"3 page4 3 d"});
    QTest::newRow("page removed: later pages renumbered, none read")
        << TPageChange([](TStandInPadWindow &w) { w.RemovePage(0); }) << true << 0
        << QStringList{"0 page2 1 b", "1 page3 2 c"};
    QTest::newRow("page moved: ids follow their pages, none read")
        << TPageChange([](TStandInPadWindow &w) { w.MovePage(2, 0); }) << true << 0
        << QStringList{"0 page3 2 c", "1 page1 0 a", "2 page2 1 b"};
    // The allocator may put a new page's key where a removed page's was:
    // here it surely does. The removed page's lines must not pass for the
    // new page's.
    QTest::newRow("page removed and another made at its key's address")
        << TPageChange([](TStandInPadWindow &w) {
               QObject *key = std::exchange(w.Pages[1].Key, nullptr);
               w.RemovePage(1);
               key->~QObject();
               const int page = w.AddPage("D", "no reminder");
               delete std::exchange(w.Pages[page].Key, new (key) QObject(&w));
           })
        << true << 1 << QStringList{"0 page1 0 a", "1 page3 2 c"};
    // Its loaded text is all there is: only a mark on the page itself makes
    // the rescan read it again.
    QTest::newRow("page without an editor reloaded from its file")
        << TPageChange([](TStandInPadWindow &w) { w.ReloadPage(1, Remind + "new\r\n" + Remind + "b"); }) << true
        << 1 << QStringList{"0 page1 0 a", "1 page2 0 new", "1 page2 1 b", "2 page3 2 c"};
    QTest::newRow("page with an editor reloaded from its file")
        << TPageChange([](TStandInPadWindow &w) {
               w.PageMemo(1);
               w.ReloadPage(1, Remind + "new");
           })
        << true << 1 << QStringList{"0 page1 0 a", "1 page2 0 new", "2 page3 2 c"};
    QTest::newRow("editor made from the loaded text: its lines kept")
        << TPageChange([](TStandInPadWindow &w) { w.SelectPage(1); }) << false << 0 << Initial;
    QTest::newRow("editor made later follows edits line by line")
        << TPageChange([](TStandInPadWindow &w) {
               w.SelectPage(1);
               TPadMemo *memo = w.ActiveMemo();
               memo->SetSel(0, 0);
               memo->SetMemoSelText(Remind + "first\r\n", true);
           })
        << true << 0 << QStringList{"0 page1 0 a", "1 page2 0 first", "1 page2 2 b", "2 page3 2 c"};
    QTest::newRow("editor whose lines differ from the loaded text's: read again")
        << TPageChange([](TStandInPadWindow &w) { w.SelectPage(2); }) << true << 1
        << QStringList{"0 page1 0 a", "1 page2 1 b", "2 page3 2 c", "2 page3 4 c2"};
}

void TestReminderControllerUnit::pageChanges()
{
    QFETCH(TPageChange, change);
    QFETCH(bool, dirty);
    QFETCH(int, reads);
    QFETCH(QStringList, items);
    TReminderStand s;
    QCOMPARE(s.ReadsOfRescan(), 3);
    QCOMPARE(s.Items(), Initial);
    QVERIFY(!s.Reminders->RemindersDirty());

    change(s.Window);
    QCOMPARE(s.Reminders->RemindersDirty(), dirty);
    QCOMPARE(s.ReadsOfRescan(), reads);
    QCOMPARE(s.Items(), items);
    for (const TReminderItem &item : s.Reminders->ReminderManager().Items())
        QCOMPARE(item.PageId, s.Window.PageId(item.PageIndex));
    // What the rescan kept stays right without reading anything again.
    QCOMPARE(s.ReadsOfRescan(), 0);
    s.Reminders->RescanReminders(true);
    QCOMPARE(s.Items(), items);
}

void TestReminderControllerUnit::quietTicksReadNoText()
{
    // Once everything was read, neither ticks nor what the window says about
    // other things (page shown, commands, settings) read any text.
    TReminderStand s;
    s.Window.SelectPage(0);
    s.Reminders->ReminderTimerTimer();
    const int scanned = s.Reminders->ScannedPageCount();
    const int textReads = s.Window.TextReads;
    QCOMPARE(scanned, 3);
    s.Window.SelectPage(1);  // its editor is made from the loaded text
    s.Window.SelectPage(0);
    emit s.Window.CommandStateChanged();
    emit s.Window.SettingsChanged();
    QVERIFY(!s.Reminders->RemindersDirty());
    for (int i = 0; i < 3; ++i)
        s.Reminders->ReminderTimerTimer();
    QCOMPARE(s.Reminders->ScannedPageCount(), scanned);
    QCOMPARE(s.Window.TextReads, textReads);
    QVERIFY(s.Reminders->ReminderTimer()->isActive());  // the tick starts it again
    QCOMPARE(s.Items(), Initial);
}

void TestReminderControllerUnit::pageWithoutReminderLines()
{
    // A loaded text without any "@" is passed over without counting its
    // lines. The editor made from it is followed as it is, though its lines
    // differ (a U+2029 breaks a line only there), and a reminder typed into
    // it is found on its line without reading the page again.
    TReminderStand s;
    QCOMPARE(s.ReadsOfRescan(), 3);
    const int page = s.Window.AddPage(QStringLiteral("D"), "x\r\ny" + QString(QChar(QChar::ParagraphSeparator)) + "z\r\n");
    QCOMPARE(s.ReadsOfRescan(), 1);
    s.Window.SelectPage(page);
    QVERIFY(!s.Reminders->RemindersDirty());
    TPadMemo *memo = s.Window.ActiveMemo();
    QCOMPARE(memo->document()->blockCount(), 4);
    memo->SetSel(memo->GetTextLen(), 0);
    memo->SetMemoSelText(Remind + "d", true);
    QCOMPARE(s.ReadsOfRescan(), 0);
    QCOMPARE(s.Items(), Initial + QStringList{"3 page4 3 d"});
}

void TestReminderControllerUnit::editorFilledAfterARescan()
{
    // A large page's editor is made empty and gets its text once it was
    // laid out in the background; the window goes on meanwhile, so a tick
    // may rescan while the editor exists but is still empty.
    TReminderStand s;
    s.Reminders->RescanReminders(false);
    const QString text = s.Window.Pages.at(1).LoadedText;
    TPadMemo *memo = new TPadMemo(s.Window.Widget());
    s.Window.Pages[1].Memo = memo;
    s.Window.AddPage(QStringLiteral("D"));  // something else changed meanwhile
    s.Reminders->RescanReminders(false);
    memo->SetText(text);
    s.Window.Pages[1].LoadedText.clear();
    emit s.Window.EditorCreated(s.Window.PageKey(1), memo);
    s.Reminders->RescanReminders(false);
    s.Reminders->ReminderTimerTimer();
    // The rescan read the empty editor; the text that arrived later is read
    // again, so the page's reminders are not lost.
    QCOMPARE(s.Items(), Initial);
}

void TestReminderControllerUnit::locateReminder_data()
{
    QTest::addColumn<QString>("pageId");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("current");      // the page shown after
    QTest::addColumn<int>("searchClosed");
    QTest::addColumn<QString>("selected");
    // The pages are "page2" and "page1", in that order; the request names
    // index 1, where "page2" stood when the reminder was listed.
    QTest::newRow("the id decides, not the index") << "page2" << 1 << 0 << 1 << Remind + "b";
    QTest::newRow("id in other letter case") << "PAGE2" << 0 << 0 << 1 << "x";
    QTest::newRow("no line: the page only") << "page2" << -1 << 0 << 1 << "";
    QTest::newRow("page gone: the window only") << "page3" << 0 << 1 << 0 << "";
    QTest::newRow("no id: the window only") << "" << 0 << 1 << 0 << "";
}

void TestReminderControllerUnit::locateReminder()
{
    QFETCH(QString, pageId);
    QFETCH(int, line);
    QFETCH(int, current);
    QFETCH(int, searchClosed);
    QFETCH(QString, selected);
    TReminderStand s;
    s.Window.RemovePage(2);
    s.Window.MovePage(0, 1);
    s.Window.SelectPage(1);
    s.Reminders->LocateReminder(pageId, 1, line);
    QVERIFY(s.Window.Shown);
    QCOMPARE(s.Window.ShowCount, 1);
    QCOMPARE(s.Window.CurrentPageIndex(), current);
    QCOMPARE(s.Window.SearchesClosed, searchClosed);
    QCOMPARE(s.Window.ActiveMemo()->SelText(), selected);
    QVERIFY(s.Window.Errors.isEmpty());
}

void TestReminderControllerUnit::deleteReminderLine_data()
{
    QTest::addColumn<TPageChange>("before");
    QTest::addColumn<QString>("pageId");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("deleted");
    const TPageChange none = [](TStandInPadWindow &) {};
    // "page2" reads "x", "@提醒 … b" and has no editor yet.
    QTest::newRow("page without an editor yet") << none << "page2" << 1 << Remind + "b" << true;
    QTest::newRow("id in other letter case") << none << "PAGE2" << 1 << Remind + "b" << true;
    QTest::newRow("page gone") << TPageChange([](TStandInPadWindow &w) { w.RemovePage(1); }) << "page2" << 1
                               << Remind + "b" << false;
    QTest::newRow("page read-only")
        << TPageChange([](TStandInPadWindow &w) { w.PageMemo(1)->SetReadOnly(true); }) << "page2" << 1 << Remind + "b"
        << false;
    QTest::newRow("line edited since")
        << TPageChange([](TStandInPadWindow &w) {
               TPadMemo *memo = w.PageMemo(1);
               memo->SetSel(memo->GetTextLen(), 0);
               memo->SetMemoSelText(QStringLiteral("!"), true);
           })
        << "page2" << 1 << Remind + "b" << false;
    QTest::newRow("line moved since (page reloaded)")
        << TPageChange([](TStandInPadWindow &w) { w.ReloadPage(1, Remind + "b"); }) << "page2" << 1 << Remind + "b"
        << false;
    QTest::newRow("line before the first") << none << "page2" << -1 << Remind + "b" << false;
    QTest::newRow("line beyond the last") << none << "page2" << 2 << Remind + "b" << false;
}

void TestReminderControllerUnit::deleteReminderLine()
{
    QFETCH(TPageChange, before);
    QFETCH(QString, pageId);
    QFETCH(int, line);
    QFETCH(QString, source);
    QFETCH(bool, deleted);
    TReminderStand s;
    s.Reminders->RescanReminders(false);
    before(s.Window);
    const QStringList texts{s.Window.PageText(0), s.Window.PageText(1)};
    const int page = s.Window.FindPageById(pageId);
    const bool wasModified = page >= 0 && s.Window.ExistingPageMemo(page) && s.Window.ExistingPageMemo(page)->Modified();

    QCOMPARE(s.Reminders->DeleteReminderLine(pageId, line, source), deleted);
    QVERIFY(s.Window.Errors.isEmpty());
    QCOMPARE(s.Window.PageText(0), texts.at(0));
    if (!deleted) {
        QCOMPARE(s.Window.PageText(1), texts.at(1));
        if (page >= 0)
            QCOMPARE(s.Window.ExistingPageMemo(page)->Modified(), wasModified);
        return;
    }
    QCOMPARE(s.Window.PageText(1), QStringLiteral("x"));
    QVERIFY(s.Window.ExistingPageMemo(1)->Modified());
    // The list is read again at once, without the deleted line.
    QVERIFY(!s.Reminders->RemindersDirty());
    QCOMPARE(s.Items(), (QStringList{"0 page1 0 a", "2 page3 2 c"}));
}

QTEST_MAIN(TestReminderControllerUnit)
#include "tst_ReminderControllerUnit.moc"
