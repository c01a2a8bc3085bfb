#include "forms/ReminderForm.h"
#include "forms/ReminderListForm.h"
#include "mainwindow/ReminderController.h"
#include "platform/DesktopNotifier.h"
#include "ui/MainWindowProgram.h"
#include "common/NotificationBus.h"

#include <QDBusConnectionInterface>
#include <QJsonArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

// The main window's reminders: rescans, the tick that announces due
// reminders, and opening or deleting a reminder line.
class TestReminderController : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void dueReminderShowsPopupOnce();
    void popupOpensThePage();
    void rescansReadOnlyChangedPages();
    void editsKeepTheLinesOfAPageExact();
    void loadedPagesAreReadOnce();
    void locateReminder_data();
    void locateReminder();
    void deleteReminderLine_data();
    void deleteReminderLine();
    void listCommandDeletesWithDeleteKey();
    void popupOnTheDesktop();
    void checkWaits_data();
    void checkWaits();
    void dueIn70sPopsUpAfter70s();
    void clockSetForwardCaughtWithinAMinute();
    void reminderEditsCheckedSoon();
    void notificationOrPopup_data();
    void notificationOrPopup();
    void notificationButtons();
    void cleanupTestCase();

private:
    // The private bus, started on first use; false without dbus-daemon or
    // python3-dbus.
    bool BusReady();

    TNotificationBus FBus;
    bool FBusStarted = false;
};

namespace {

const QString CRLF = QStringLiteral("\r\n");

QStringList Rows(const QTreeWidget *list, int column)
{
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i)->text(column);
    return rows;
}

} // namespace

void TestReminderController::dueReminderShowsPopupOnce()
{
    TMainWindowProgram p;
    TReminderController &r = *p.W().Reminders();
    p.AddPage("日程", "x\r\n@提醒 2024-05-01 09:31 测试\r\n@remind 2024-05-01 09:29 missed\r\n");
    r.ReminderTimerTimer();
    QVERIFY(!r.ReminderPopup());

    p.Clock.Advance(60 * 1000);
    // The real timer announces it, shortened so that the test does not wait.
    r.ReminderTimer()->setInterval(1);
    QTRY_VERIFY(r.ReminderPopup() && r.ReminderPopup()->isVisible());
    r.ReminderTimer()->setInterval(5000);
    TReminderForm *popup = r.ReminderPopup();
    QCOMPARE(Rows(popup->ListView(), 0), QStringList{"2024-05-01 09:31"});
    QCOMPARE(Rows(popup->ListView(), 1), QStringList{"测试"});
    QVERIFY(!popup->parentWidget());  // a window of its own
    QVERIFY(popup->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(r.RemindersDirty() == false);

    // Announced once: later ticks add nothing, even after the popup closed.
    r.ReminderTimerTimer();
    QCOMPARE(popup->ListView()->topLevelItemCount(), 1);
    popup->CloseButton()->click();
    QVERIFY(!popup->isVisible());
    QCOMPARE(popup->ListView()->topLevelItemCount(), 0);
    r.ReminderTimerTimer();
    QVERIFY(!popup->isVisible());

    // The popup stays while the main window is hidden.
    p.AddPage("另一页", "@提醒 2024-05-01 09:32 第二个");
    p.W().HideMainForm();
    p.Clock.Advance(60 * 1000);
    r.ReminderTimerTimer();
    QVERIFY(popup->isVisible());
    QCOMPARE(Rows(popup->ListView(), 1), QStringList{"第二个"});
    QCOMPARE(r.ReminderPopup(), popup);
}

void TestReminderController::popupOpensThePage()
{
    TMainWindowProgram p;
    TReminderController &r = *p.W().Reminders();
    p.AddPage("日程", "a\rb\n@提醒 2024-05-01 09:31 测试\r\nc");
    p.AddPage("别的");
    p.W().HideMainForm();
    p.Clock.Advance(60 * 1000);
    r.ReminderTimerTimer();
    TReminderForm *popup = r.ReminderPopup();
    QVERIFY(popup->OpenButton()->isEnabled());
    popup->OpenButton()->click();
    QVERIFY(p.W().IsShownState());
    QCOMPARE(p.Current(), 1);
    QCOMPARE(p.Memo()->SelText(), QStringLiteral("@提醒 2024-05-01 09:31 测试"));
    QVERIFY(popup->isVisible());  // it stays until acknowledged
}

void TestReminderController::rescansReadOnlyChangedPages()
{
    TMainWindowProgram p;
    TReminderController &r = *p.W().Reminders();
    for (int i = 0; i < 5; ++i)
        p.AddPage(QStringLiteral("页%1").arg(i), QStringLiteral("@提醒 2024-05-01 10:0%1 第%1页").arg(i));
    r.RescanReminders(false);
    QCOMPARE(r.ReminderManager().Items().size(), size_t(5));
    const int scanned = r.ScannedPageCount();

    // Ticks with nothing changed read no page.
    for (int i = 0; i < 3; ++i)
        r.ReminderTimerTimer();
    QCOMPARE(r.ScannedPageCount(), scanned);

    // A key reads only the line it changed, not the page.
    p.W().Pages().SelectPage(3);
    p.Memo()->SetSel(0, 0);
    p.Key(Qt::Key_X);
    QVERIFY(r.RemindersDirty());
    r.ReminderTimerTimer();
    QCOMPARE(r.ScannedPageCount(), scanned);
    QCOMPARE(r.ReminderManager().Items().size(), size_t(4));  // "x@提醒" is no reminder

    // A whole text replaced is read again.
    p.W().Pages().PageMemo(4)->SetText(QStringLiteral("a\r\n@提醒 2024-05-01 10:03 第3页"));
    r.ReminderTimerTimer();
    QCOMPARE(r.ScannedPageCount(), scanned + 1);
    QCOMPARE(r.ReminderManager().Items().at(2).LineIndex, 1);

    // A move renumbers the pages without reading them.
    p.W().Pages().SelectPage(1);
    p.Action("MoveToLastPageAction")->trigger();
    r.ReminderTimerTimer();
    QCOMPARE(r.ScannedPageCount(), scanned + 1);
    QStringList order;
    for (const TReminderItem &item : r.ReminderManager().Items()) {
        order << item.MessageText;
        QCOMPARE(item.PageId, p.W().Pages().PageId(item.PageIndex));
    }
    QCOMPARE(order, (QStringList{"第1页", "第3页", "第4页", "第0页"}));

    // A removed page takes its reminders along; a forced rescan reads all.
    p.W().Pages().SelectPage(5);
    QVERIFY(p.W().Pages().PageId(5).size() > 0);
    p.Memo()->SetText(QString());  // an empty page is deleted without a question
    p.Action("DeletePageAction")->trigger();
    r.RescanReminders(true);
    QCOMPARE(r.ReminderManager().Items().size(), size_t(3));
    QCOMPARE(r.ScannedPageCount(), scanned + 1 + p.W().Pages().PageCount());
}

void TestReminderController::editsKeepTheLinesOfAPageExact()
{
    // Edits of every kind, checked after each against a reading of the
    // whole text: what the editor's changes keep up to date must equal it.
    TMainWindowProgram p;
    TReminderController &r = *p.W().Reminders();
    QString text;
    for (int i = 0; i < 40; ++i)
        text += i % 3 ? QStringLiteral("line %1\r\n").arg(i) : QStringLiteral("@提醒 2024-05-01 10:%1 r%1\r\n").arg(i, 2, 10, QChar('0'));
    const int page = p.AddPage("编辑", text);
    TPadMemo *memo = p.W().Pages().PageMemo(page);
    r.RescanReminders(false);
    const int scanned = r.ScannedPageCount();
    QRandomGenerator random(13);
    const QStringList pieces{"x", "\r\n", "@提醒 2024-05-01 11:00 新\r\n", "@remind", " 2024-05-01 12:00 b\r\nz",
                             "\r\n\r\n@提醒 2024-05-01 13:00 c"};
    const auto expected = [&] {
        QStringList found;
        for (const TReminderLine &l : TReminderManager::ScanText(memo->Text()))
            found << QStringLiteral("%1:%2").arg(l.LineIndex).arg(l.SourceLine);
        return found;
    };
    const auto actual = [&] {
        r.RescanReminders(false);
        QStringList found;
        for (const TReminderItem &item : r.ReminderManager().Items())
            if (item.PageIndex == page)
                found << QStringLiteral("%1:%2").arg(item.LineIndex).arg(item.SourceLine);
        return found;
    };
    for (int step = 0; step < 300; ++step) {
        const int len = memo->GetTextLen();
        const int start = random.bounded(len + 1);
        const int kind = random.bounded(10);
        if (kind < 4) {
            memo->SetSel(start, 0);
            memo->SetMemoSelText(pieces.at(random.bounded(pieces.size())), true);
        } else if (kind < 7) {
            memo->SetSel(start, random.bounded(qMin(len - start, 80) + 1));
            memo->SetMemoSelText(kind == 6 ? pieces.at(random.bounded(pieces.size())) : QString(), true);
        } else if (kind < 9) {
            memo->undo();
        } else {
            memo->redo();
        }
        const QStringList want = expected();
        QCOMPARE(actual(), want);
    }
    QCOMPARE(r.ScannedPageCount(), scanned);
}

void TestReminderController::loadedPagesAreReadOnce()
{
    // A page's loaded text is read before its editor exists; the editor made
    // from it later keeps those lines unless its lines differ (U+2029 is a
    // line break to the editor only).
    const QString para = QString(QChar::ParagraphSeparator);
    TMainWindowProgram p({{"a", "x\r@提醒 2024-05-01 10:00 a\ny"},
                          {"b", "@提醒 2024-05-01 10:00 b1" + para + "@提醒 2024-05-01 10:00 b2\r\n"},
                          {"c", "@提醒 2024-05-01 10:00 c"}});
    TReminderController &r = *p.W().Reminders();
    QVERIFY(p.W().Pages().ExistingPageMemo(0));  // the first page is shown
    QVERIFY(!p.W().Pages().ExistingPageMemo(2));
    r.RescanReminders(false);
    QCOMPARE(r.ScannedPageCount(), 3);
    p.W().Pages().SelectPage(2);
    p.W().Pages().SelectPage(1);
    r.RescanReminders(true);
    QCOMPARE(r.ScannedPageCount(), 6);
    QStringList found;
    for (const TReminderItem &item : r.ReminderManager().Items())
        found << QStringLiteral("%1/%2/%3").arg(item.PageIndex).arg(item.LineIndex).arg(item.MessageText);
    QCOMPARE(found, (QStringList{"0/1/a", "1/0/b1", "1/1/b2", "2/0/c"}));

    TMainWindowProgram q({{"a", "x"}, {"b", "@提醒 2024-05-01 10:00 b1" + para + "@提醒 2024-05-01 10:00 b2"},
                          {"c", "\r\n@提醒 2024-05-01 10:00 c"}});
    TReminderController &s = *q.W().Reminders();
    s.RescanReminders(false);
    QCOMPARE(s.ScannedPageCount(), 3);
    QCOMPARE(s.ReminderManager().Items().size(), size_t(2));  // "b1 U+2029 b2" reads as one line
    q.W().Pages().SelectPage(2);
    q.W().Pages().SelectPage(1);
    s.RescanReminders(false);
    QCOMPARE(s.ScannedPageCount(), 4);  // page b again, not page c
    QCOMPARE(s.ReminderManager().Items().size(), size_t(3));
    q.W().Pages().SelectPage(2);
    q.Memo()->SetSel(0, 0);
    q.Memo()->SetMemoSelText(QStringLiteral("\r\n"), true);
    s.RescanReminders(false);
    QCOMPARE(s.ScannedPageCount(), 4);
    QCOMPARE(s.ReminderManager().Items().back().LineIndex, 2);
}

void TestReminderController::locateReminder_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<QString>("selected");
    // The page "a CR LF bb CR ccc LF d" reads "a", "bb", "ccc", "d".
    QTest::newRow("first line") << 0 << 0 << "a";
    QTest::newRow("after a lone CR") << 2 << 7 << "ccc";
    QTest::newRow("last line") << 3 << 12 << "d";
    QTest::newRow("beyond the last line") << 9 << 13 << "";
}

void TestReminderController::locateReminder()
{
    QFETCH(int, line);
    QFETCH(int, selStart);
    QFETCH(QString, selected);
    TMainWindowProgram p;
    p.AddPage("目标", "a\r\nbb\rccc\nd");
    p.AddPage("别的");
    const QString id = p.W().Pages().PageId(1);
    p.W().HideMainForm();
    p.W().Reminders()->LocateReminder(id.toLower(), 7, line);
    QVERIFY(p.W().IsShownState());
    QCOMPARE(p.Current(), 1);
    QCOMPARE(p.Memo()->SelStart(), selStart);
    QCOMPARE(p.Memo()->SelText(), selected);
    QCOMPARE(p.W().focusWidget(), p.Memo());

    // A page that no longer exists only brings the window back.
    p.W().HideMainForm();
    p.W().Reminders()->LocateReminder(QStringLiteral("{GONE}"), 1, 0);
    QVERIFY(p.W().IsShownState());
    QCOMPARE(p.Current(), 1);
}

void TestReminderController::deleteReminderLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("after");  // null: refused, nothing changed
    const QString r1 = QStringLiteral("@提醒 2024-05-01 10:00 一");
    QTest::newRow("middle line") << "a\r\n" + r1 + "\r\nb" << 1 << r1 << "a\r\nb";
    QTest::newRow("last line, no final break") << "a\r\n" + r1 << 1 << r1 << "a";
    QTest::newRow("last line, final break kept") << "a\r\n" + r1 + "\r\n" << 1 << r1 << "a\r\n";
    QTest::newRow("only line") << r1 << 0 << r1 << "";
    QTest::newRow("compared trimmed") << "  " + r1 + "\t\r\nb" << 0 << r1 + " " << "b";
    QTest::newRow("line edited since the list was made") << "a\r\n" + r1 + "!" << 1 << r1 << QString();
    QTest::newRow("line moved since") << r1 + "\r\na" << 1 << r1 << QString();
    QTest::newRow("beyond the last line") << r1 + "\r\n" << 1 << r1 << QString();
}

void TestReminderController::deleteReminderLine()
{
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(QString, source);
    QFETCH(QString, after);
    TMainWindowProgram p;
    const int page = p.AddPage("日程", text);
    p.W().SaveTimerTimer();
    TReminderController &r = *p.W().Reminders();
    const bool deleted = r.DeleteReminderLine(p.W().Pages().PageId(page), line, source);
    QCOMPARE(deleted, !after.isNull());
    TPadMemo *memo = p.W().Pages().PageMemo(page);
    QCOMPARE(memo->Text(), after.isNull() ? text : after);
    QCOMPARE(memo->Modified(), deleted);
    if (!deleted)
        return;
    QCOMPARE(r.ReminderManager().Items().size(), size_t(TReminderManager::ScanText(after).size()));
    p.W().SaveTimerTimer();
    QCOMPARE(p.DiskText(page), after);
    // One undo step brings the line back.
    memo->undo();
    QCOMPARE(memo->Text(), text);
}

void TestReminderController::listCommandDeletesWithDeleteKey()
{
    TMainWindowProgram p;
    p.AddPage("日程", "@提醒 2024-05-01 09:00 早\r\n@提醒 2024-05-01 11:00 晚\r\n");
    const int readOnly = p.AddPage("只读", "@提醒 2024-05-01 12:00 锁");
    p.W().Pages().SelectPage(readOnly);
    p.Action("TogglePageReadOnlyAction")->trigger();
    QVERIFY(p.Memo()->ReadOnly());

    QStringList seen;
    QTimer::singleShot(0, [&] {
        auto *list = qobject_cast<TReminderListForm *>(QApplication::activeModalWidget());
        QVERIFY(list);
        seen << list->windowTitle();
        // Latest first, with state and page.
        seen << Rows(list->ListView(), 2).join('|') << Rows(list->ListView(), 0).join('|')
             << Rows(list->ListView(), 3).join('|');
        list->ListView()->setCurrentItem(list->ListView()->topLevelItem(1));  // "晚"
        list->ListView()->setFocus();
        QTest::keyClick(list->ListView(), Qt::Key_Delete);
        seen << Rows(list->ListView(), 2).join('|');
        list->ListView()->setCurrentItem(list->ListView()->topLevelItem(0));  // "锁", read-only
        QTest::keyClick(list->ListView(), Qt::Key_Delete);
        seen << Rows(list->ListView(), 2).join('|');
        QTest::keyClick(list->ListView(), Qt::Key_Escape);
    });
    p.Action("ListRemindersAction")->trigger();
    QCOMPARE(seen, (QStringList{"Jotterly 提醒列表", "锁|晚|早", "待触发|待触发|已错过", "只读|日程|日程",
                                "锁|早", "锁|早"}));
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(p.W().Pages().PageMemo(1)->Text(), QStringLiteral("@提醒 2024-05-01 09:00 早\r\n"));
}

void TestReminderController::popupOnTheDesktop()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    TMainWindowProgram p;
    TReminderController &r = *p.W().Reminders();
    const QString due = p.Clock.Now().addSecs(60).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    p.AddPage("日程", QStringLiteral("@提醒 %1 测试").arg(due));
    p.W().HideMainForm();
    r.ReminderTimerTimer();
    QVERIFY(!r.ReminderPopup());
    // The next ticks of the real timer (shortened) announce it.
    p.Clock.Advance(60 * 1000);
    r.ReminderTimer()->setInterval(1);
    QTRY_VERIFY(r.ReminderPopup() && r.ReminderPopup()->isVisible());
    r.ReminderTimer()->setInterval(5000);

    // A mapped window of its own on the desktop, in the lower right corner
    // of the work area.
    const auto visibleWindows = [] {
        QProcess x;
        x.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^Jotterly 提醒$"});
        x.waitForFinished(5000);
        return QString::fromLatin1(x.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).size();
    };
    QTRY_COMPARE(visibleWindows(), 1);
    TReminderForm *popup = r.ReminderPopup();
    const QRect work = popup->screen()->availableGeometry();
    QTRY_COMPARE(popup->frameGeometry().bottomRight(), work.bottomRight() - QPoint(18, 18));
    QCOMPARE(Rows(popup->ListView(), 1), QStringList{"测试"});
    popup->CloseButton()->click();
    QTRY_COMPARE(visibleWindows(), 0);
}

void TestReminderController::checkWaits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("wait");
    const int minute = TReminderController::SafetyCheckMs;
    QTest::newRow("nothing ahead: once a minute") << "笔记" << minute;
    QTest::newRow("due in 20 s") << "@提醒 2024-05-01 09:30:20 a" << 20 * 1000;
    QTest::newRow("the earliest counts") << "@提醒 2024-05-01 09:30:40 a\r\n@提醒 2024-05-01 09:30:05 b" << 5 * 1000;
    QTest::newRow("due in 70 s: a minute first") << "@提醒 2024-05-01 09:31:10 a" << minute;
    QTest::newRow("due in hours: a minute") << "@提醒 2024-05-01 12:00 a" << minute;
    QTest::newRow("missed before the start: a minute") << "@提醒 2024-05-01 09:29 a" << minute;
    QTest::newRow("due in a second") << "@remind 2024-05-01 09:30:01 a" << 1000;
}

// After a check the program sleeps until the next reminder falls due, and
// a minute at most.
void TestReminderController::checkWaits()
{
    QFETCH(QString, text);
    QFETCH(int, wait);
    TMainWindowProgram p;
    TReminderController &r = *p.W().Reminders();
    p.AddPage("日程", text);
    p.W().HideMainForm();
    r.ReminderTimerTimer();
    QVERIFY(r.ReminderTimer()->isActive());
    QCOMPARE(r.ReminderTimer()->interval(), wait);
}

void TestReminderController::dueIn70sPopsUpAfter70s()
{
    TMainWindowProgram p;
    TReminderController &r = *p.W().Reminders();
    QTimer *timer = r.ReminderTimer();
    p.AddPage("日程", "@提醒 2024-05-01 09:31:10 七十秒");
    p.W().HideMainForm();
    r.ReminderTimerTimer();
    // The waits the check sets, followed as its timer follows them.
    qint64 waited = 0;
    int checks = 0;
    while (!r.ReminderPopup() && checks < 100) {
        QVERIFY(timer->isActive());
        p.Clock.Advance(timer->interval());
        waited += timer->interval();
        r.ReminderTimerTimer();
        ++checks;
    }
    QVERIFY(r.ReminderPopup() && r.ReminderPopup()->isVisible());
    QCOMPARE(Rows(r.ReminderPopup()->ListView(), 1), QStringList{"七十秒"});
    QVERIFY2(waited >= 70 * 1000 && waited <= 75 * 1000, qPrintable(QString::number(waited)));
    QCOMPARE(checks, 2);  // a minute, then the ten seconds left
    QCOMPARE(timer->interval(), TReminderController::SafetyCheckMs);
}

void TestReminderController::clockSetForwardCaughtWithinAMinute()
{
    TMainWindowProgram p;
    TReminderController &r = *p.W().Reminders();
    p.AddPage("日程", "@提醒 2024-05-01 12:00 午饭");
    p.W().HideMainForm();
    r.ReminderTimerTimer();
    QCOMPARE(r.ReminderTimer()->interval(), TReminderController::SafetyCheckMs);
    // The system clock is set forward past the reminder: the timer counts
    // steady time, so its minute ends as planned and that check finds it.
    p.Clock.SetNow(QDateTime(QDate(2024, 5, 1), QTime(12, 30)));
    QVERIFY(!r.ReminderPopup());
    r.ReminderTimerTimer();
    QVERIFY(r.ReminderPopup() && r.ReminderPopup()->isVisible());
    QCOMPARE(Rows(r.ReminderPopup()->ListView(), 1), QStringList{"午饭"});
}

// An edit that touches a reminder line is checked within a second; others
// leave the check asleep.
void TestReminderController::reminderEditsCheckedSoon()
{
    TMainWindowProgram p;
    TReminderController &r = *p.W().Reminders();
    QTimer *timer = r.ReminderTimer();
    p.AddPage("日程", "笔记\r\n");
    r.ReminderTimerTimer();
    QCOMPARE(timer->interval(), TReminderController::SafetyCheckMs);

    p.Memo()->SetSel(0, 0);
    p.Type(QStringLiteral("abc"));
    QVERIFY(r.RemindersDirty());
    QCOMPARE(timer->interval(), TReminderController::SafetyCheckMs);

    // Written two minutes later for a minute ago: due at once.
    p.Clock.Advance(2 * 60 * 1000);
    p.Memo()->SetSel(p.Memo()->GetTextLen(), 0);
    p.Type(QStringLiteral("@提醒 2024-05-01 09:31 刚写的"));
    QCOMPARE(timer->interval(), TReminderController::ChangeCheckMs);
    r.ReminderTimerTimer();
    QVERIFY(r.ReminderPopup() && r.ReminderPopup()->isVisible());
    QCOMPARE(timer->interval(), TReminderController::SafetyCheckMs);

    // Changing the line's time, or deleting it, is checked soon as well.
    p.Key(Qt::Key_Backspace);
    QCOMPARE(timer->interval(), TReminderController::ChangeCheckMs);
    r.ReminderTimerTimer();
    p.Memo()->SetSel(0, 0);
    p.Key(Qt::Key_Delete);
    QCOMPARE(timer->interval(), TReminderController::SafetyCheckMs);

    // Pages that come (made, restored, changed on disk) are read within a
    // second too.
    p.AddPage("新的");
    QCOMPARE(timer->interval(), TReminderController::ChangeCheckMs);
}

bool TestReminderController::BusReady()
{
    if (!FBusStarted && TNotificationBus::Available()) {
        FBus.Start();
        FBusStarted = !FBus.Address().isEmpty();
    }
    return FBusStarted;
}

void TestReminderController::cleanupTestCase()
{
    FBus.Stop();
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
}

void TestReminderController::notificationOrPopup_data()
{
    QTest::addColumn<QString>("server");  // its capabilities; none: no server
    QTest::addColumn<int>("display");     // the setting
    QTest::addColumn<bool>("notified");
    QTest::newRow("server with buttons") << "actions,body" << int(rdNotification) << true;
    QTest::newRow("server without buttons: the popup") << "body,persistence" << int(rdNotification) << false;
    QTest::newRow("no server: the popup") << QString() << int(rdNotification) << false;
    QTest::newRow("popup chosen") << "actions,body" << int(rdPopup) << false;
}

void TestReminderController::notificationOrPopup()
{
    QFETCH(QString, server);
    QFETCH(int, display);
    QFETCH(bool, notified);
    if (!BusReady())
        QSKIP("needs dbus-daemon and python3-dbus");
    if (server.isEmpty())
        FBus.StopServer();
    else
        FBus.StartServer(server);
    TMainWindowProgram p;
    QCOMPARE(p.Config->ReminderDisplay(), rdNotification);  // the default
    p.Config->SetReminderDisplay(TReminderDisplay(display));
    TReminderController &r = *p.W().Reminders();
    TDesktopNotifier notifier(FBus.Connect(QStringLiteral("client")));
    r.SetNotifier(&notifier);
    p.AddPage("日程", "x\r\n@提醒 2024-05-01 09:31 测试\r\n");
    r.ReminderTimerTimer();
    p.Clock.Advance(60 * 1000);
    r.ReminderTimerTimer();

    if (notified) {
        QTRY_COMPARE(FBus.Notified().size(), 1);
        QCOMPARE(FBus.Notified().constFirst()["body"].toString(), QStringLiteral("2024-05-01 09:31\n测试"));
        QVERIFY(!r.ReminderPopup());
    } else {
        QVERIFY(r.ReminderPopup() && r.ReminderPopup()->isVisible());
        QCOMPARE(Rows(r.ReminderPopup()->ListView(), 1), QStringList{"测试"});
    }
    // Announced once, either way.
    QVERIFY(r.ReminderManager().IsItemFired(r.ReminderManager().Items().front()));
    p.Clock.Advance(60 * 1000);
    r.ReminderTimerTimer();
    if (!server.isEmpty())
        FBus.Sync();
    QCOMPARE(FBus.Notified().size(), notified ? 1 : 0);
    QCOMPARE(notifier.OpenIds().size(), notified ? 1 : 0);
}

void TestReminderController::notificationButtons()
{
    if (!BusReady())
        QSKIP("needs dbus-daemon and python3-dbus");
    FBus.StartServer(QStringLiteral("actions,body"));
    TMainWindowProgram p;
    TReminderController &r = *p.W().Reminders();
    TDesktopNotifier notifier(FBus.Connect(QStringLiteral("client")));
    r.SetNotifier(&notifier);
    // Due together, on pages in the other order than their times.
    const int later = p.AddPage("早", "a\r\n@提醒 2024-05-01 09:32 晚一点的\r\n");
    const int sooner = p.AddPage("日程", "x\ry\n@remind 2024-05-01 09:31 <先>到期 & 走\r\nz");
    p.AddPage("别的");
    p.W().HideMainForm();
    p.Clock.Advance(3 * 60 * 1000);
    r.ReminderTimerTimer();

    // One notification each, in due order, with both buttons; the window
    // stays hidden and no popup shows.
    QTRY_COMPARE(FBus.Notified().size(), 2);
    const QJsonObject first = FBus.Notified().at(0);
    const QJsonObject second = FBus.Notified().at(1);
    QCOMPARE(first["summary"].toString(), QStringLiteral("Jotterly 提醒"));
    QCOMPARE(first["body"].toString(), QStringLiteral("2024-05-01 09:31\n<先>到期 & 走"));
    QCOMPARE(second["body"].toString(), QStringLiteral("2024-05-01 09:32\n晚一点的"));
    QCOMPARE(first["app_icon"].toString(), QStringLiteral("org.jotterly.Jotterly"));
    QCOMPARE(first["hints"].toObject()["desktop-entry"].toString(), QStringLiteral("org.jotterly.Jotterly"));
    QCOMPARE(first["hints"].toObject()["urgency"].toInt(), 2);
    QCOMPARE(first["actions"].toArray(), QJsonArray({"default", "打开页面", "open", "打开页面", "dismiss", "知道了"}));
    QVERIFY(!r.ReminderPopup());
    QVERIFY(!p.W().IsShownState());
    const uint soonerId = uint(first["id"].toInt());
    const uint laterId = uint(second["id"].toInt());

    // "打开页面": the window on that page with the reminder's line selected.
    FBus.Invoke(soonerId, QStringLiteral("open"));
    QTRY_VERIFY(p.W().IsShownState());
    QCOMPARE(p.Current(), sooner);
    QCOMPARE(p.Memo()->SelText(), QStringLiteral("@remind 2024-05-01 09:31 <先>到期 & 走"));
    // A click on the notification itself does the same.
    p.W().HideMainForm();
    FBus.Invoke(laterId, QStringLiteral("default"));
    QTRY_VERIFY(p.W().IsShownState());
    QCOMPARE(p.Current(), later);
    QCOMPARE(p.Memo()->SelText(), QStringLiteral("@提醒 2024-05-01 09:32 晚一点的"));

    // "知道了" takes it off the desktop; it stays announced, as after the
    // popup's "知道了", and further presses on it do nothing.
    FBus.Invoke(soonerId, QStringLiteral("dismiss"));
    QTRY_COMPARE(FBus.Closed(), QList<uint>{soonerId});
    p.W().HideMainForm();
    FBus.Invoke(soonerId, QStringLiteral("open"));
    // Closed by the user without a button: nothing else happens.
    FBus.EmitClosed(laterId, 2);
    FBus.Invoke(laterId, QStringLiteral("open"));
    QTRY_VERIFY(notifier.OpenIds().isEmpty());
    // Everything the server sent has arrived and been dealt with.
    QVERIFY(FBus.Connect(QStringLiteral("client")).interface()->isServiceRegistered(TDesktopNotifier::Service).value());
    QCoreApplication::processEvents();
    QVERIFY(!p.W().IsShownState());
    for (const TReminderItem &item : r.ReminderManager().Items())
        QVERIFY(r.ReminderManager().IsItemFired(item));
    p.Clock.Advance(60 * 1000);
    r.ReminderTimerTimer();
    FBus.Sync();
    QCOMPARE(FBus.Notified().size(), 2);
    QVERIFY(!r.ReminderPopup());
}

QTEST_MAIN(TestReminderController)
#include "tst_ReminderController.moc"
