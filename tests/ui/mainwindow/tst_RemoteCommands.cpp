/*
 * Tests how TRemoteCommands::Call turns one command-line argument list into edits on the pages and
 * requests to the window, and what it reports back in a TRemoteReply: a status, standard output
 * and error text. Each calls row sets up three pages: "购物" holding "milk", "工作" selected with
 * unsaved typing, and "机密" marked read-only. It then runs one call and compares the reply, every
 * page's text and whether the window was shown. A separate case checks that when the window
 * refuses a new page, the caller gets status 1.
 */
#include "mainwindow/RemoteCommands.h"
#include "StandInPadWindow.h"

#include <QtTest>

// jotterly-cli's commands as the running copy does them, over a stand-in of
// the window: they act on the editors and the window's services.
class TestRemoteCommands : public QObject {
    Q_OBJECT
private slots:
    void calls_data();
    void calls();
    void refusedNewPageIsReported();
};

void TestRemoteCommands::calls_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QStringList>("texts");  // every page's text afterwards
    QTest::addColumn<bool>("shown");
    // Page texts for the rows that change nothing; "typed\r\n" is the current page after the
    // keystrokes below.
    const QStringList before = {"milk", "typed\r\n", "secret"};

    // The bare line feed in "a\nb" is stored as CR LF, and the text starts on a new line after the
    // page's last one.
    QTest::newRow("add to a page without an editor yet")
        << QStringList{"add", "--page", "购物", "--", "a\nb"} << 0 << "" << "" << QStringList{"milk\r\na\r\nb", "typed\r\n", "secret"}
        << false;
    // Without --page the current page gets the text; it already ends in a line break from Return,
    // so "x" follows with no extra break.
    QTest::newRow("add to the current page, after its unsaved text")
        << QStringList{"add", "--", "x"} << 0 << "" << "" << QStringList{"milk", "typed\r\nx", "secret"} << false;
    // A read-only page gives status 3 and a message on the error stream, and every text stays as
    // it was.
    QTest::newRow("add to a read-only page") << QStringList{"add", "--page", "机密", "--", "x"} << 3 << ""
                                             << "页面“机密”是只读的。\n" << before << false;
    QTest::newRow("new page through the window")
        << QStringList{"new", "--title", "想法", "--", "a"} << 0 << "" << "" << (before + QStringList{"a"}) << false;
    // The loaded text of "工作" is empty, so "typed" can only come from the editor; CR LF comes out
    // as "\n".
    QTest::newRow("cat reads the editor") << QStringList{"cat", "工作"} << 0 << "typed\n" << "" << before << false;
    // The match ignores letter case, and each hit prints as title, tab, line number (the first
    // line is 1), tab, line text.
    QTest::newRow("search reads the editor") << QStringList{"search", "TYP"} << 0 << "工作\t1\ttyped\n" << ""
                                             << before << false;
    QTest::newRow("show") << QStringList{"show"} << 0 << "" << "" << before << true;
    QTest::newRow("toggle shows a hidden window") << QStringList{"toggle"} << 0 << "" << "" << before << true;
    // Unknown words give status 2 with the request echoed on the error stream.
    QTest::newRow("words of no command") << QStringList{"frobnicate"} << 2 << ""
                                         << "jotterly: unknown request: frobnicate\n" << before << false;
}

void TestRemoteCommands::calls()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(QStringList, texts);
    QFETCH(bool, shown);
    TStandInPadWindow window;
    window.AddPage("购物", "milk");
    window.AddPage("工作", "");
    window.AddPage("机密", "secret");
    window.Pages[2].ReadOnly = true;
    window.SelectPage(1);
    // The user's typing, not saved.
    QTest::keyClicks(window.PageMemo(1), "typed");
    QTest::keyClick(window.PageMemo(1), Qt::Key_Return);
    TRemoteCommands commands(window);

    const TRemoteReply reply = commands.Call(args);
    QCOMPARE(reply.Err, err);
    QCOMPARE(reply.Out, out);
    QCOMPARE(reply.Status, status);
    QStringList now;
    for (int i = 0; i < window.PageCount(); ++i)
        now << window.PageText(i);
    QCOMPARE(now, texts);
    QCOMPARE(window.Shown, shown);
    // No call clears the current page's unsaved state, not even an add to that page.
    QVERIFY(window.PageMemo(1)->Modified());
}

// The window has said why in its box; the command line hears it too.
void TestRemoteCommands::refusedNewPageIsReported()
{
    TStandInPadWindow window;
    window.AddPage("购物", "milk");
    // A non-empty reason makes the window refuse; the reply carries its own generic text, not this
    // reason.
    window.RefuseNewPages = "磁盘已满";
    TRemoteCommands commands(window);
    const TRemoteReply reply = commands.Call({"new", "--title", "x"});
    QCOMPARE(reply.Status, 1);
    QCOMPARE(reply.Err, QString("无法创建页面。\n"));
    QCOMPARE(window.PageCount(), 1);
}

QTEST_MAIN(TestRemoteCommands)
#include "tst_RemoteCommands.moc"
