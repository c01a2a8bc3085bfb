#include "mainwindow/ClipboardCollector.h"
#include "controls/Layer.h"
#include "mainwindow/LongLinePageView.h"
#include "mainwindow/ReminderController.h"
#include "text/ClipStack.h"
#include "ui/MainWindowProgram.h"

#include <QClipboard>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>

// Collecting the clipboard into its page. Copies come through the
// application's clipboard (offscreen) or from another X client (xclip,
// under X11); the clock is the test's.
class TestClipboardCollector : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void threeCopiesMakeThePage();
    void stacksNewestFirstAndTrims();
    void existingPageFoundByTitleAndWrittenWhenReadOnly();
    void switchedOffCountsNothing();
    void clipboardPageCommand();
    void copiesFromAnotherProgram();
    void collectsIntoALongLinePage();

private:
    bool FX11 = false;
};

namespace {

const QString CRLF = QStringLiteral("\r\n");

void Copy(TMainWindowProgram &p, const QString &text, int msLater = 300)
{
    p.Clock.Advance(msLater);
    QApplication::clipboard()->setText(text);
    QCoreApplication::processEvents();
}

void EnableCollection(TAppConfigMgr &config)
{
    config.SetClipStackTripleCopyEnabled(true);
}

QStringList Titles(const TMainForm &w)
{
    QStringList titles;
    for (int i = 0; i < w.Pages().PageCount(); ++i)
        titles << w.Pages().PageTitle(i);
    return titles;
}

} // namespace

void TestClipboardCollector::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    FX11 = QGuiApplication::platformName() == QLatin1String("xcb");
}

void TestClipboardCollector::threeCopiesMakeThePage()
{
    if (FX11)
        QSKIP("offscreen only");
    TMainWindowProgram p(EnableCollection);
    p.AddPage("笔记", "mine");
    QVERIFY(p.W().ClipboardCollector()->ListenerAdded());
    Copy(p, "  abc\n", 0);
    Copy(p, "abc", 1500);
    QCOMPARE(p.W().Pages().PageCount(), 2);
    Copy(p, "abc", 1500);
    QCOMPARE(Titles(p.W()), (QStringList{"默认页", "笔记", "剪贴板"}));
    // The window stays on the page the user was on.
    QCOMPARE(p.Current(), 1);
    TPadMemo *clip = p.W().Pages().PageMemo(2);
    const QString text = clip->Text();
    QVERIFY2(text.endsWith(CRLF + "abc" + CRLF + CRLF), qPrintable(text));
    const QString header = text.section(CRLF, 0, 0);
    QVERIFY2(IsClipEntryHeader(header) && header.contains("2024-05-01"), qPrintable(header));
    QCOMPARE(clip->SelStart(), 0);
    QCOMPARE(clip->SelLength(), 0);
    QCOMPARE(p.W().ClipboardCollector()->Counter().Count(), 0);

    p.W().SaveTimerTimer();
    QCOMPARE(p.DiskText(2), text);
    QVERIFY(p.W().Reminders()->RemindersDirty());
}

void TestClipboardCollector::stacksNewestFirstAndTrims()
{
    if (FX11)
        QSKIP("offscreen only");
    TMainWindowProgram p([](TAppConfigMgr &c) {
        c.SetClipStackTripleCopyEnabled(true);
        c.SetClipStackMaxItems(2);
        c.SetInsertLineDateText(QStringLiteral("'--- ' + time() + ' ---'"));
    });
    for (const char *s : {"one", "two\nlines", "three"}) {
        for (int i = 0; i < 3; ++i)
            Copy(p, s);
        p.Clock.Advance(60 * 1000);
    }
    // Two entries stay, newest first; the times tell them apart.
    QCOMPARE(p.W().Pages().PageMemo(1)->Text(),
             QStringLiteral("--- 09:32:02 ---\r\nthree\r\n\r\n--- 09:31:01 ---\r\ntwo\r\nlines\r\n\r\n"));
    // One undo takes the last collection back, trimmed entry included.
    p.W().Pages().PageMemo(1)->undo();
    QCOMPARE(p.W().Pages().PageMemo(1)->Text(),
             QStringLiteral("--- 09:31:01 ---\r\ntwo\r\nlines\r\n\r\n--- 09:30:00 ---\r\none\r\n\r\n"));
}

void TestClipboardCollector::existingPageFoundByTitleAndWrittenWhenReadOnly()
{
    if (FX11)
        QSKIP("offscreen only");
    TMainWindowProgram p([](TAppConfigMgr &c) {
        c.SetClipStackTripleCopyEnabled(true);
        c.SetClipStackPageTitle(QStringLiteral(" Clips "));
    });
    p.AddPage("clips", "old\r\n");
    p.Action("TogglePageReadOnlyAction")->trigger();
    QVERIFY(p.Memo()->ReadOnly());
    p.W().Pages().SelectPage(0);
    for (int i = 0; i < 3; ++i)
        Copy(p, "abc");
    QCOMPARE(p.W().Pages().PageCount(), 2);
    QVERIFY(p.W().Pages().PageMemo(1)->Text().endsWith(CRLF + "abc" + CRLF + CRLF + "old" + CRLF));
    p.W().SaveTimerTimer();
    QVERIFY(p.DiskText(1).endsWith("old" + CRLF));
    QVERIFY(p.DiskText(1).contains("abc"));
    QCOMPARE(p.Current(), 0);
}

void TestClipboardCollector::switchedOffCountsNothing()
{
    if (FX11)
        QSKIP("offscreen only");
    TMainWindowProgram p;
    TClipboardCollector &c = *p.W().ClipboardCollector();
    QVERIFY(!c.ListenerAdded());
    for (int i = 0; i < 3; ++i)
        Copy(p, "abc");
    QCOMPARE(p.W().Pages().PageCount(), 1);

    // Switched on later (the settings window does this), and off again in
    // the middle of a run: the run is forgotten.
    AppConfig->SetClipStackTripleCopyEnabled(true);
    c.UpdateClipboardListener();
    QVERIFY(c.ListenerAdded());
    Copy(p, "abc");
    Copy(p, "abc");
    AppConfig->SetClipStackTripleCopyEnabled(false);
    c.UpdateClipboardListener();
    QVERIFY(!c.ListenerAdded());
    QCOMPARE(c.Counter().Count(), 0);
    AppConfig->SetClipStackTripleCopyEnabled(true);
    c.UpdateClipboardListener();
    Copy(p, "abc");
    QCOMPARE(p.W().Pages().PageCount(), 1);
    Copy(p, "abc");
    Copy(p, "abc");
    QCOMPARE(p.W().Pages().PageCount(), 2);
}

void TestClipboardCollector::clipboardPageCommand()
{
    if (FX11)
        QSKIP("offscreen only");
    TMainWindowProgram p;
    QAction *show = p.Action("ClipStackShowAction");
    QCOMPARE(show->text(), QStringLiteral("打开剪贴板页(&C)"));
    // In the Tools menu and in the tray menu.
    QVERIFY(p.W().TrayIcon()->contextMenu()->actions().contains(show));
    p.W().HideMainForm();
    show->trigger();  // no clipboard page: nothing
    QVERIFY(!p.W().IsShownState());
    p.AddPage("剪贴板");
    p.AddPage("其他");
    show->trigger();
    QVERIFY(p.W().IsShownState());
    QCOMPARE(p.Current(), 1);
}

void TestClipboardCollector::copiesFromAnotherProgram()
{
    if (!FX11)
        QSKIP("needs an X server and xclip");
    TMainWindowProgram p(EnableCollection);
    QList<QProcess *> xclips;
    const auto copyWithXclip = [&](const QString &text, const QString &selection = QStringLiteral("clipboard")) {
        // In the foreground (-quiet), so that the test can end it.
        auto *x = new QProcess;
        x->start(QStringLiteral("xclip"), {"-quiet", "-selection", selection, "-i"});
        QVERIFY2(x->waitForStarted(), "xclip is missing");
        x->write(text.toUtf8());
        x->closeWriteChannel();
        xclips << x;
    };
    // What the mouse selects (the primary selection) is no copy: events
    // arrive in order, so the clipboard's first copy counting 1 shows that
    // the three selections counted nothing.
    for (int i = 0; i < 3; ++i)
        copyWithXclip(QStringLiteral("来自别的程序"), QStringLiteral("primary"));
    copyWithXclip(QStringLiteral("来自别的程序"));
    QTRY_COMPARE(p.W().ClipboardCollector()->Counter().Count(), 1);
    p.Clock.Advance(500);
    copyWithXclip(QStringLiteral("来自别的程序"));
    QTRY_COMPARE(p.W().ClipboardCollector()->Counter().Count(), 2);
    p.Clock.Advance(500);
    copyWithXclip(QStringLiteral("来自别的程序\n"));
    QTRY_COMPARE(p.W().Pages().PageCount(), 2);
    p.W().SaveTimerTimer();
    QCOMPARE(p.W().Pages().PageTitle(1), QStringLiteral("剪贴板"));
    QVERIFY2(p.DiskText(1).endsWith(CRLF + QStringLiteral("来自别的程序") + CRLF + CRLF), qPrintable(p.DiskText(1)));
    for (QProcess *x : xclips) {
        x->kill();
        x->waitForFinished(3000);
        delete x;
    }
}

// A clipboard page holding a line too long for the editor opens, after a
// restart, in the long-line view without an editor: what is collected goes
// into its text all the same, is written as any page is, and shows in the
// view. On the X server the copies come from another program.
void TestClipboardCollector::collectsIntoALongLinePage()
{
    QString line;
    while (line.size() < 20591)
        line += QStringLiteral("{\"k\":1},");
    const QString old = QStringLiteral("--- 2024-04-30 08:00:00 ---\r\n") + line + QStringLiteral("\r\n\r\n");
    TMainWindowProgram p({{QStringLiteral("笔记"), QStringLiteral("mine")}, {QStringLiteral("剪贴板"), old}},
                         EnableCollection);
    p.W().Pages().SelectPage(1);
    TLongLinePageView *view = TLongLinePageView::Of(p.W().Pages().PageLayer(1));
    QVERIFY(view);
    p.W().Pages().SelectPage(0);
    QList<QProcess *> xclips;
    for (int i = 0; i < 3; ++i) {
        if (FX11) {
            auto *x = new QProcess;
            x->start(QStringLiteral("xclip"), {"-quiet", "-selection", "clipboard", "-i"});
            QVERIFY2(x->waitForStarted(), "xclip is missing");
            x->write(QByteArrayLiteral("收集的文字"));
            x->closeWriteChannel();
            xclips << x;
            QTRY_COMPARE(p.W().ClipboardCollector()->Counter().Count(), i == 2 ? 0 : i + 1);
            p.Clock.Advance(500);
        } else {
            Copy(p, QStringLiteral("收集的文字"));
        }
    }
    const QString text = p.W().Pages().PageText(1);
    QVERIFY2(text.endsWith(CRLF + QStringLiteral("收集的文字") + CRLF + CRLF + old), qPrintable(text.left(100)));
    QVERIFY(IsClipEntryHeader(text.section(CRLF, 0, 0)));
    QVERIFY(view->PageText().startsWith(text.section(CRLF, 0, 0)));
    QCOMPARE(p.Current(), 0);
    p.W().SaveTimerTimer();
    QCOMPARE(p.DiskText(1), text);
    for (QProcess *x : xclips) {
        x->kill();
        x->waitForFinished(3000);
        delete x;
    }
}

QTEST_MAIN(TestClipboardCollector)
#include "tst_ClipboardCollector.moc"
