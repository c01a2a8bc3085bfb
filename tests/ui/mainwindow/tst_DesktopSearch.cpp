#include "mainwindow/DesktopSearch.h"
#include "StandInPadWindow.h"
#include "common/PrivateBusConfig.h"
#include "platform/DesktopSearchBus.h"
#include "platform/KRunnerRunner.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QtTest>

namespace {

const QString ProviderInterface = QStringLiteral("org.gnome.Shell.SearchProvider2");
const QString RunnerInterface = QStringLiteral("org.kde.krunner1");
// This is both the bus name the program takes and the icon name every result must carry.
const QString AppId = QStringLiteral("org.jotterly.Jotterly");

// A result as the desktop reads it: "id | name | description".
QString Written(const QString &id, const QString &name, const QString &description)
{
    // Both expected rows and actual replies are flattened to this form, so a whole result list
    // compares as one QStringList.
    return id + QStringLiteral(" | ") + name + QStringLiteral(" | ") + description;
}

} // namespace

// The pages in the desktop's search box: GNOME Shell's search provider and
// KRunner's runner on a session bus of the test's own, answered from a
// stand-in window's pages; the "desktop" is a second connection to that
// bus, or gdbus.
class TestDesktopSearch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void results_data();
    void results();
    void resultsThroughGdbus();
    void activation_data();
    void activation();
    void activationOfGonePage();
    void resultFollowsMovedPage();
    void launchSearchOpensWindowSearch();
    void secondCopyGoesOnWithoutName();
    void noBusNoName();

private:
    // Calls a method of the program's object and waits for the answer while
    // the program's side (this thread) answers it.
    QDBusMessage Call(const QString &path, const QString &interface, const QString &method,
                      const QVariantList &args);
    QStringList Gdbus(const QStringList &args, int *status = nullptr);

    // This directory holds the bus configuration and the socket path that noBusNoName uses, and it
    // lasts the whole test case.
    QTemporaryDir FDir;
    QProcess FDaemon;
    // This is the private bus address printed by the daemon. Every connection and the gdbus
    // process use it.
    QString FAddress;
    std::unique_ptr<TStandInPadWindow> FWindow;
    TDesktopSearch *FSearch = nullptr;
    TDesktopSearchBus *FBus = nullptr;
    // These are the queries passed to the search's show-search callback, cleared in init.
    QStringList FShownSearches;
};

void TestDesktopSearch::initTestCase()
{
    // Without dbus-daemon the whole test case is skipped, because every test needs the private
    // bus.
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        QSKIP("dbus-daemon is missing (scripts/setup.sh installs it)");
    const QString config = WritePrivateBusConfig(FDir.path(), FDir.filePath(QStringLiteral("services")));
    QVERIFY(!config.isEmpty());
    // --nofork keeps the daemon as this process's child, so cleanupTestCase can kill it.
    // --print-address=1 writes the address to standard output as the first line read below.
    FDaemon.start(QStringLiteral("dbus-daemon"), {"--config-file=" + config, "--nofork", "--print-address=1"});
    QVERIFY(FDaemon.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(FDaemon.canReadLine(), 10000);
    FAddress = QString::fromUtf8(FDaemon.readLine()).trimmed();
    QVERIFY(!FAddress.isEmpty());
    // The connection is named "desktop" so that Call and other tests can reach it again by that
    // name.
    QVERIFY(QDBusConnection::connectToBus(FAddress, QStringLiteral("desktop")).isConnected());
    // Registering these types makes qdbus_cast work on GetResultMetas replies and on KRunner Match
    // replies.
    qDBusRegisterMetaType<QList<QVariantMap>>();
    TKRunnerRunner::RegisterTypes();
}

void TestDesktopSearch::init()
{
    FWindow = std::make_unique<TStandInPadWindow>();
    // The third argument is the page id that result ids carry. The ids here are "{A}", a string
    // with quotes and spaces, and "{C}".
    FWindow->AddPage(QStringLiteral("Shopping 清单"), QStringLiteral("milk\r\nEggs and MILK"), QStringLiteral("{A}"));
    // An id of any characters, and a title that looks like a format.
    FWindow->AddPage(QStringLiteral("Work %1"), QStringLiteral("Meeting\nmilk the cow\r\n会议：预算"),
                     QStringLiteral("page: with 'quotes' and \"more\""));
    FWindow->AddPage(QStringLiteral("milk run"), QString(), QStringLiteral("{C}"));
    // Typed into the second page's editor and not saved yet; the other
    // pages have no editor yet.
    TPadMemo *memo = FWindow->PageMemo(1);
    memo->moveCursor(QTextCursor::End);
    memo->insertPlainText(QStringLiteral("\n未保存的草稿"));
    FShownSearches.clear();

    FSearch = new TDesktopSearch(
        *FWindow, [this](const QString &query) { FShownSearches << query; }, FWindow.get());
    FBus = new TDesktopSearchBus(*FSearch, AppId, QDBusConnection::connectToBus(FAddress, QStringLiteral("program")),
                                 FSearch);
    // Start must succeed here, which means taking the name and registering the provider and runner
    // objects; secondCopyGoesOnWithoutName depends on this copy holding the name.
    QVERIFY(FBus->Start());
}

void TestDesktopSearch::cleanup()
{
    FWindow.reset();
    // connectToBus returns an existing connection of the same name, so the connection is dropped
    // here; the next init then opens a new one.
    QDBusConnection::disconnectFromBus(QStringLiteral("program"));
}

void TestDesktopSearch::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    if (FDaemon.state() != QProcess::NotRunning) {
        FDaemon.kill();
        FDaemon.waitForFinished();
    }
}

QDBusMessage TestDesktopSearch::Call(const QString &path, const QString &interface, const QString &method,
                                     const QVariantList &args)
{
    QDBusMessage call = QDBusMessage::createMethodCall(AppId, path, interface, method);
    call.setArguments(args);
    // BlockWithGui runs the event loop while waiting, which lets this thread's program side
    // answer. The timeout is 10 s.
    return QDBusConnection(QStringLiteral("desktop")).call(call, QDBus::BlockWithGui, 10000);
}

QStringList TestDesktopSearch::Gdbus(const QStringList &args, int *status)
{
    QProcess gdbus;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Setting the session bus address makes gdbus --session reach the private bus instead of the
    // user's.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), FAddress);
    gdbus.setProcessEnvironment(env);
    gdbus.start(QStringLiteral("gdbus"), QStringList{"call", "--session", "--dest", AppId} + args);
    // The program answers on this thread: its events must run meanwhile.
    if (!gdbus.waitForStarted())
        return {};
    QDeadlineTimer deadline(10000);
    // The loop alternates event processing and short waits for up to 10 s, because a plain
    // waitForFinished would keep the program from answering.
    while (gdbus.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        gdbus.waitForFinished(20);
    }
    // If gdbus never started, the early return leaves *status untouched. The result is standard
    // output, then standard error, each trimmed.
    if (status)
        *status = gdbus.exitCode();
    return {QString::fromUtf8(gdbus.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(gdbus.readAllStandardError()).trimmed()};
}

void TestDesktopSearch::results_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("results");

    const QString work = QStringLiteral("page: with 'quotes' and \"more\"");
    QTest::newRow("title") << "shop" << QStringList{Written("title:{A}", "Shopping 清单", "页面标题")};
    QTest::newRow("line text") << "cow"
                               << QStringList{Written("line:1:9:" + work, "milk the cow", "Work %1 · 第 2 行")};
    // Matching ignores case. Titles come first, so page {C}'s title leads even though that page is
    // last. Lines then follow in page order and line order, with "\n" and "\r\n" both splitting
    // lines.
    QTest::newRow("any case, titles first")
        << "MiLk"
        << QStringList{Written("title:{C}", "milk run", "页面标题"),
                       Written("line:0:0:{A}", "milk", "Shopping 清单 · 第 1 行"),
                       Written("line:1:9:{A}", "Eggs and MILK", "Shopping 清单 · 第 2 行"),
                       Written("line:1:0:" + work, "milk the cow", "Work %1 · 第 2 行")};
    QTest::newRow("Chinese") << "预算"
                             << QStringList{Written("line:2:3:" + work, "会议：预算", "Work %1 · 第 3 行")};
    // Split into the terms "and" and "milk", the query still finds only the line holding them as
    // typed, at column 5.
    QTest::newRow("two words, as typed") << "and milk"
                                         << QStringList{Written("line:1:5:{A}", "Eggs and MILK",
                                                                "Shopping 清单 · 第 2 行")};
    QTest::newRow("unsaved typing") << "草稿"
                                    << QStringList{Written("line:3:4:" + work, "未保存的草稿", "Work %1 · 第 4 行")};
    QTest::newRow("nothing") << "xyzzy" << QStringList{};
}

void TestDesktopSearch::results()
{
    QFETCH(QString, query);
    QFETCH(QStringList, results);

    // GNOME Shell: the words as terms, then what to show of each result.
    QDBusMessage reply = Call(TDesktopSearchBus::ProviderPath, ProviderInterface,
                              QStringLiteral("GetInitialResultSet"), {query.split(QLatin1Char(' '))});
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    const QStringList ids = reply.arguments().value(0).toStringList();
    reply = Call(TDesktopSearchBus::ProviderPath, ProviderInterface, QStringLiteral("GetResultMetas"), {ids});
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    const auto metas = qdbus_cast<QList<QVariantMap>>(reply.arguments().value(0));
    QStringList shell;
    for (const QVariantMap &meta : metas) {
        shell << Written(meta.value("id").toString(), meta.value("name").toString(),
                         meta.value("description").toString());
        QCOMPARE(meta.value("gicon").toString(), AppId);
    }
    QCOMPARE(shell, results);
    // Narrowing the search gives the same as searching afresh.
    reply = Call(TDesktopSearchBus::ProviderPath, ProviderInterface, QStringLiteral("GetSubsearchResultSet"),
                 {QStringList{QStringLiteral("line:0:0:{A}")}, query.split(QLatin1Char(' '))});
    QCOMPARE(reply.arguments().value(0).toStringList(), ids);

    // KRunner: the query as typed, each match with its line under it and
    // no actions of its own, in the order found.
    reply = Call(TDesktopSearchBus::RunnerPath, RunnerInterface, QStringLiteral("Match"), {query});
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    const auto matches = qdbus_cast<TKRunnerMatches>(reply.arguments().value(0));
    QStringList runner;
    double relevance = 1;
    for (const TKRunnerMatch &match : matches) {
        runner << Written(match.Id, match.Text, match.Properties.value("subtext").toString());
        QCOMPARE(match.IconName, AppId);
        // Relevance must fall strictly from one match to the next, starting below 1, so KRunner
        // keeps the order found.
        QVERIFY(match.Relevance < relevance);
        relevance = match.Relevance;
        QVERIFY(match.Properties.contains("actions"));
        QCOMPARE(match.Properties.value("actions").toStringList(), QStringList());
    }
    QCOMPARE(runner, results);
}

// As a desktop calls them: through gdbus, the interfaces as introspected.
void TestDesktopSearch::resultsThroughGdbus()
{
    if (QStandardPaths::findExecutable(QStringLiteral("gdbus")).isEmpty())
        QSKIP("gdbus is missing (scripts/setup.sh installs it)");
    int status = -1;
    QStringList out = Gdbus({"--object-path", TDesktopSearchBus::ProviderPath, "--method",
                             ProviderInterface + ".GetInitialResultSet", "['MILK']"},
                            &status);
    QCOMPARE(status, 0);
    // The expected string is gdbus's text form. The id containing single quotes is shown in double
    // quotes with its inner double quotes escaped.
    QCOMPARE(out.value(0), QStringLiteral("(['title:{C}', 'line:0:0:{A}', 'line:1:9:{A}', "
                                          "\"line:1:0:page: with 'quotes' and \\\"more\\\"\"],)"));
    out = Gdbus({"--object-path", TDesktopSearchBus::ProviderPath, "--method", ProviderInterface + ".GetResultMetas",
                 "['line:2:3:page: with \\'quotes\\' and \"more\"']"},
                &status);
    QCOMPARE(status, 0);
    QVERIFY2(out.value(0).contains(QStringLiteral("'name': <'会议：预算'>")), qPrintable(out.join('\n')));
    QVERIFY2(out.value(0).contains(QStringLiteral("'description': <'Work %1 · 第 3 行'>")), qPrintable(out.join('\n')));
    out = Gdbus({"--object-path", TDesktopSearchBus::RunnerPath, "--method", RunnerInterface + ".Match", "shop"},
                &status);
    QCOMPARE(status, 0);
    // The reply starts with the first match tuple: id, text, icon name, then a number.
    QVERIFY2(out.value(0).startsWith(QStringLiteral("([('title:{A}', 'Shopping 清单', '%1', 30, ").arg(AppId)),
             qPrintable(out.join('\n')));
    QVERIFY2(out.value(0).contains(QStringLiteral("'subtext': <'页面标题'>")), qPrintable(out.join('\n')));
}

void TestDesktopSearch::activation_data()
{
    QTest::addColumn<bool>("krunner");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("selected");

    const QString work = QStringLiteral("page: with 'quotes' and \"more\"");
    // Activating a line on a page with no editor yet must create the editor, so that the line can
    // be selected.
    QTest::newRow("shell: a page without an editor yet") << false << "line:1:9:{A}" << 0 << "Eggs and MILK";
    QTest::newRow("krunner: a page without an editor yet") << true << "line:1:9:{A}" << 0 << "Eggs and MILK";
    QTest::newRow("shell: the unsaved line") << false << "line:3:4:" + work << 1 << "未保存的草稿";
    QTest::newRow("krunner: a line of an open page") << true << "line:2:3:" + work << 1 << "会议：预算";
    // A title result opens its page but selects no text.
    QTest::newRow("shell: a title selects no line") << false << "title:{C}" << 2 << "";
}

void TestDesktopSearch::activation()
{
    QFETCH(bool, krunner);
    QFETCH(QString, id);
    QFETCH(int, page);
    QFETCH(QString, selected);

    // The search bar filters the tabs meanwhile; the page may not be listed.
    const int closed = FWindow->SearchesClosed;
    const QDBusMessage reply =
        krunner ? Call(TDesktopSearchBus::RunnerPath, RunnerInterface, QStringLiteral("Run"), {id, QString()})
                : Call(TDesktopSearchBus::ProviderPath, ProviderInterface, QStringLiteral("ActivateResult"),
                       {id, QStringList{QStringLiteral("milk")}, 0u});
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    QVERIFY(FWindow->Shown);
    QCOMPARE(FWindow->Current, page);
    // The window's own search is closed exactly once per activation.
    QCOMPARE(FWindow->SearchesClosed, closed + 1);
    QCOMPARE(FWindow->PageMemo(page)->SelText(), selected);
    // The unsaved text stays as typed.
    QVERIFY(FWindow->PageText(1).endsWith(QStringLiteral("\r\n未保存的草稿")));
}

void TestDesktopSearch::activationOfGonePage()
{
    // Removing page {A} moves page {C} to index 1. A result for a gone page is dropped from the
    // metas, while the others are still described.
    FWindow->RemovePage(0);
    const QDBusMessage reply = Call(TDesktopSearchBus::ProviderPath, ProviderInterface,
                                    QStringLiteral("GetResultMetas"), {QStringList{"line:1:9:{A}", "title:{C}"}});
    const auto metas = qdbus_cast<QList<QVariantMap>>(reply.arguments().value(0));
    QCOMPARE(metas.size(), 1);
    QCOMPARE(metas.first().value("id").toString(), QStringLiteral("title:{C}"));

    // The window comes up as it is.
    FWindow->SelectPage(1);
    Call(TDesktopSearchBus::ProviderPath, ProviderInterface, QStringLiteral("ActivateResult"),
         {QStringLiteral("line:1:9:{A}"), QStringList(), 0u});
    QVERIFY(FWindow->Shown);
    QCOMPARE(FWindow->Current, 1);
    Call(TDesktopSearchBus::RunnerPath, RunnerInterface, QStringLiteral("Run"),
         {QStringLiteral("no such id"), QString()});
    QCOMPARE(FWindow->Current, 1);
    // Both the activation of a gone page and a Run with an unknown id show the window without
    // changing its current page, so ShowCount counts two.
    QCOMPARE(FWindow->ShowCount, 2);
}

// Pages moved between the search and the choice: the id finds its page.
void TestDesktopSearch::resultFollowsMovedPage()
{
    QDBusMessage reply = Call(TDesktopSearchBus::RunnerPath, RunnerInterface, QStringLiteral("Match"), {"eggs"});
    const auto matches = qdbus_cast<TKRunnerMatches>(reply.arguments().value(0));
    QCOMPARE(matches.size(), 1);
    // The id names the page by its id, not its index, so after moving {A} to index 2 the
    // description, the current page and the selection all follow it.
    FWindow->MovePage(0, 2);
    reply = Call(TDesktopSearchBus::ProviderPath, ProviderInterface, QStringLiteral("GetResultMetas"),
                 {QStringList{matches.first().Id}});
    const auto metas = qdbus_cast<QList<QVariantMap>>(reply.arguments().value(0));
    QCOMPARE(metas.size(), 1);
    QCOMPARE(metas.first().value("description").toString(), QStringLiteral("Shopping 清单 · 第 2 行"));
    Call(TDesktopSearchBus::RunnerPath, RunnerInterface, QStringLiteral("Run"), {matches.first().Id, QString()});
    QCOMPARE(FWindow->Current, 2);
    QCOMPARE(FWindow->PageMemo(2)->SelText(), QStringLiteral("Eggs and MILK"));
}

void TestDesktopSearch::launchSearchOpensWindowSearch()
{
    const QDBusMessage reply = Call(TDesktopSearchBus::ProviderPath, ProviderInterface, QStringLiteral("LaunchSearch"),
                                    {QStringList{QStringLiteral("milk"), QStringLiteral("清单")}, 0u});
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    // The terms are joined with single spaces into one query for the window's search.
    QCOMPARE(FShownSearches, QStringList{QStringLiteral("milk 清单")});
}

// Another copy holds the name: a second one goes on without it, and the
// desktop keeps reaching the first.
void TestDesktopSearch::secondCopyGoesOnWithoutName()
{
    TStandInPadWindow other;
    other.AddPage(QStringLiteral("shopping elsewhere"), QString(), QStringLiteral("{X}"));
    TDesktopSearch otherSearch(other, {});
    QDBusConnection otherBus = QDBusConnection::connectToBus(FAddress, QStringLiteral("second"));
    {
        TDesktopSearchBus second(otherSearch, AppId, otherBus);
        // The name is already held by the copy from init, so Start fails and this copy registers
        // neither object on its connection.
        QVERIFY(!second.Start());
        QVERIFY(!second.HoldsName());
        QVERIFY(!otherBus.objectRegisteredAt(TDesktopSearchBus::ProviderPath));
        QVERIFY(!otherBus.objectRegisteredAt(TDesktopSearchBus::RunnerPath));
        const QDBusMessage reply = Call(TDesktopSearchBus::ProviderPath, ProviderInterface,
                                        QStringLiteral("GetInitialResultSet"), {QStringList{"shop"}});
        // The desktop still gets the first copy's answer: "{A}", not the second window's "{X}".
        QCOMPARE(reply.arguments().value(0).toStringList(), QStringList{"title:{A}"});
    }
    // The first copy ends: its name goes with it.
    delete FBus;
    FBus = nullptr;
    QDBusReply<bool> held =
        QDBusConnection(QStringLiteral("desktop")).interface()->isServiceRegistered(AppId);
    QVERIFY(held.isValid());
    QVERIFY(!held.value());
    QDBusConnection::disconnectFromBus(QStringLiteral("second"));
}

void TestDesktopSearch::noBusNoName()
{
    TStandInPadWindow window;
    TDesktopSearch search(window, {});
    // No daemon listens at this socket path in the temporary directory, so the connection fails
    // and Start must return false.
    const QDBusConnection none = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=") + FDir.filePath(QStringLiteral("no-bus")), QStringLiteral("none"));
    QVERIFY(!none.isConnected());
    TDesktopSearchBus bus(search, AppId, none);
    QVERIFY(!bus.Start());
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

QTEST_MAIN(TestDesktopSearch)
#include "tst_DesktopSearch.moc"
