/*
 * Tests TDesktopNotifier against a notification server that TNotificationBus runs on a private
 * bus, reached through the named "client" connection that initTestCase opens once. Each test
 * starts or stops the server it needs, builds a notifier on that connection, and then checks two
 * things: what the server recorded (Notified, Closed) and which signals the notifier emitted. If
 * TNotificationBus::Available() is false, the whole case is skipped. A second connection named
 * "other" sends signals from a sender that is not the server.
 */
#include "common/NotificationBus.h"
#include "platform/DesktopNotifier.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

// The desktop's notification service as the program uses it, against a
// stand-in server on a private bus.
class TestDesktopNotifier : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void noServerTakesNothing();
    void sendsWhatTheServerShows_data();
    void sendsWhatTheServerShows();
    void reportsOnlyItsOwnFromItsServer();
    void closesOnlyItsOwn();
    void hintHasNoButtons();
    void serverStartedOnDemand();

private:
    // Sends a signal of the notification interface from a connection that
    // is not the server's, and waits until the bus has taken it.
    void SendFromOther(const QString &member, const QVariantList &args);

    // Shared by every test, and each test starts or stops its server, so a test sees the server
    // state it set itself.
    TNotificationBus FBus;
    // Starts as a connection with an empty name. initTestCase replaces it with
    // FBus.Connect("client"), and cleanupTestCase drops it by that name.
    QDBusConnection FClient{QString()};
};

namespace {

TDesktopNotifier::TNotification Reminder(const QString &body)
{
    TDesktopNotifier::TNotification n;
    n.Summary = QStringLiteral("Jotterly 提醒");
    n.Body = body;
    n.Urgency = TDesktopNotifier::nuCritical;
    n.Actions = {{"default", "打开页面"}, {"open", "打开页面"}, {"dismiss", "知道了"}};
    return n;
}

} // namespace

void TestDesktopNotifier::initTestCase()
{
    // QSKIP in initTestCase skips every test of the case, not just this function.
    if (!TNotificationBus::Available())
        QSKIP("needs dbus-daemon and python3-dbus");
    FBus.Start();
    FClient = FBus.Connect(QStringLiteral("client"));
    QVERIFY(FClient.isConnected());
}

void TestDesktopNotifier::cleanupTestCase()
{
    FBus.Stop();
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    // This connection exists only if SendFromOther ran; otherwise the disconnect has nothing to
    // drop.
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));
}

void TestDesktopNotifier::SendFromOther(const QString &member, const QVariantList &args)
{
    QDBusConnection other = FBus.Connect(QStringLiteral("other"));
    QVERIFY(other.isConnected());
    QDBusMessage signal = QDBusMessage::createSignal(TDesktopNotifier::Path, TDesktopNotifier::Interface, member);
    signal.setArguments(args);
    QVERIFY(other.send(signal));
    // A call answered by the bus comes back after the signal went out.
    QVERIFY(other.interface()->isServiceRegistered(TDesktopNotifier::Service).isValid());
}

void TestDesktopNotifier::noServerTakesNothing()
{
    FBus.StopServer();
    TDesktopNotifier onBus(FClient);
    // QTRY_VERIFY retries until the condition holds or the QtTest timeout passes, so the notifier
    // may learn of the missing server after it is built.
    QTRY_VERIFY(!onBus.ServerPresent());
    QVERIFY(!onBus.OffersActions());
    // With no server, Notify returns 0 instead of an id.
    QCOMPARE(onBus.Notify(Reminder("x")), 0u);

    // A connection name that was never connected: both Notify and ShowDesktopHint still return 0
    // rather than failing.
    TDesktopNotifier noBus(QDBusConnection(QStringLiteral("never connected")));
    QVERIFY(!noBus.ServerPresent());
    QCOMPARE(noBus.Notify(Reminder("x")), 0u);
    QCOMPARE(ShowDesktopHint("提示", "x", noBus), 0u);
}

void TestDesktopNotifier::sendsWhatTheServerShows_data()
{
    QTest::addColumn<QString>("capabilities");
    QTest::addColumn<bool>("actions");
    QTest::addColumn<QString>("body");      // as sent
    QTest::addColumn<QString>("shown");     // as the server receives it
    // Without "body-markup" the body goes out unchanged, tags and bare & included.
    QTest::newRow("buttons") << "actions,body" << true << "09:30 <b>喝水</b> & 走走" << "09:30 <b>喝水</b> & 走走";
    // With "body-markup" the notifier escapes <, > and &, so the server shows the literal text
    // instead of bold.
    QTest::newRow("markup read: the text stays text")
        << "actions,body,body-markup" << true << "09:30 <b>喝水</b> & 走走" << "09:30 &lt;b&gt;喝水&lt;/b&gt; &amp; 走走";
    QTest::newRow("no buttons") << "body,persistence" << false << "x" << "x";
}

void TestDesktopNotifier::sendsWhatTheServerShows()
{
    QFETCH(QString, capabilities);
    QFETCH(bool, actions);
    QFETCH(QString, body);
    QFETCH(QString, shown);
    FBus.StartServer(capabilities);
    TDesktopNotifier notifier(FClient);
    QVERIFY(notifier.ServerPresent());
    QCOMPARE(notifier.OffersActions(), actions);
    // Compared with the split string, so the notifier keeps the server's order and entries.
    QCOMPARE(notifier.Capabilities(), capabilities.split(','));

    const uint id = notifier.Notify(Reminder(body));
    // A server started without a first id hands out 1 here.
    QCOMPARE(id, 1u);
    QCOMPARE(notifier.OpenIds(), QList<uint>{id});
    QTRY_COMPARE(FBus.Notified().size(), 1);
    const QJsonObject n = FBus.Notified().constFirst();
    QCOMPARE(n["app_icon"].toString(), QStringLiteral("org.jotterly.Jotterly"));
    QCOMPARE(n["summary"].toString(), QStringLiteral("Jotterly 提醒"));
    QCOMPARE(n["body"].toString(), shown);
    QCOMPARE(n["actions"].toArray(),
             QJsonArray({"default", "打开页面", "open", "打开页面", "dismiss", "知道了"}));
    QCOMPARE(n["hints"].toObject()["desktop-entry"].toString(), QStringLiteral("org.jotterly.Jotterly"));
    QCOMPARE(n["hints"].toObject()["urgency"].toInt(-1), 2);
    // -1 leaves the expiry to the server.
    QCOMPARE(n["timeout"].toInt(), -1);
}

void TestDesktopNotifier::reportsOnlyItsOwnFromItsServer()
{
    // The second argument is the first id this server hands out, so Notify returns 5 and then 6.
    FBus.StartServer(QStringLiteral("actions,body"), 5);
    TDesktopNotifier notifier(FClient);
    QSignalSpy actions(&notifier, &TDesktopNotifier::ActionInvoked);
    QSignalSpy closed(&notifier, &TDesktopNotifier::NotificationClosed);
    const uint id = notifier.Notify(Reminder("x"));
    QCOMPARE(id, 5u);

    // Another program's notification, and another sender claiming ours:
    // neither is reported; the server's own word about ours is.
    FBus.Invoke(6, "open");
    // Signals about id 5 from a connection other than the server must not be reported.
    SendFromOther("ActionInvoked", {5u, QStringLiteral("dismiss")});
    SendFromOther("NotificationClosed", {5u, 2u});
    FBus.Invoke(5, "open");
    QTRY_COMPARE(actions.size(), 1);
    QCOMPARE(actions.at(0), (QVariantList{5u, QStringLiteral("open")}));
    // Only the server's own close, sent next, may produce NotificationClosed.
    QCOMPARE(closed.size(), 0);
    FBus.EmitClosed(5, 2);
    QTRY_COMPARE(closed.size(), 1);
    QCOMPARE(closed.at(0), (QVariantList{5u, 2u}));
    // The server's close removes id 5 from the notifier's open ids.
    QVERIFY(notifier.OpenIds().isEmpty());

    // A new server counts from the same number: its signals about an id the
    // old one gave are not about this program's notification.
    const uint second = notifier.Notify(Reminder("y"));
    QCOMPARE(second, 6u);
    // The restarted server counts from 6 again, the id the notifier still holds from the old
    // server.
    FBus.StartServer(QStringLiteral("actions,body"), 6);
    // The notifier now reflects the new server.
    QVERIFY(notifier.OffersActions());
    // Concerns some other notification of the new server, not the one the notifier got from the
    // old server.
    FBus.Invoke(6, "open");
    // Delivered (and ignored) before the new server gives the number again.
    QVERIFY(FClient.interface()->isServiceRegistered(TDesktopNotifier::Service).value());
    QCoreApplication::processEvents();
    QCOMPARE(actions.size(), 1);
    const uint third = notifier.Notify(Reminder("z"));
    QCOMPARE(third, 6u);  // the new server's, replacing what the old one had
    FBus.Invoke(6, "dismiss");
    // The same id 6, now handed out by the new server, is reported.
    QTRY_COMPARE(actions.size(), 2);
    QCOMPARE(actions.at(1), (QVariantList{6u, QStringLiteral("dismiss")}));
}

void TestDesktopNotifier::closesOnlyItsOwn()
{
    FBus.StartServer();
    TDesktopNotifier notifier(FClient);
    QSignalSpy closed(&notifier, &TDesktopNotifier::NotificationClosed);
    const uint id = notifier.Notify(Reminder("x"));
    // An id the notifier never got is not passed on: Closed shows only id.
    notifier.Close(id + 10);
    notifier.Close(id);
    QTRY_COMPARE(FBus.Closed(), QList<uint>{id});
    QVERIFY(notifier.OpenIds().isEmpty());
    // Closed by the program's own call: nothing the user did.
    notifier.Close(id);
    // Calls on one connection arrive in order, so waiting for this notify proves the repeated
    // Close above reached the server, or was never sent.
    const uint next = notifier.Notify(Reminder("y"));
    QTRY_COMPARE(FBus.Notified().size(), 2);
    QCOMPARE(FBus.Closed(), QList<uint>{id});
    QVERIFY(next != id);
    QCOMPARE(closed.size(), 0);
}

void TestDesktopNotifier::hintHasNoButtons()
{
    FBus.StartServer();
    TDesktopNotifier notifier(FClient);
    QVERIFY(ShowDesktopHint(QStringLiteral("提示"), QStringLiteral("全局热键 Alt+Z 已被其他程序占用"), notifier) > 0);
    QTRY_COMPARE(FBus.Notified().size(), 1);
    const QJsonObject n = FBus.Notified().constFirst();
    QCOMPARE(n["summary"].toString(), QStringLiteral("提示"));
    QCOMPARE(n["body"].toString(), QStringLiteral("全局热键 Alt+Z 已被其他程序占用"));
    QVERIFY(n["actions"].toArray().isEmpty());
    QCOMPARE(n["hints"].toObject()["urgency"].toInt(-1), 1);
    QCOMPARE(n["hints"].toObject()["desktop-entry"].toString(), QStringLiteral("org.jotterly.Jotterly"));
}

void TestDesktopNotifier::serverStartedOnDemand()
{
    // Outlives the inner block, so the record file is still there while the bus is torn down.
    QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("record.jsonl"));
    {
        // A separate bus in its own block, so the bus and notifier end before the named connection
        // is dropped below.
        TNotificationBus bus;
        // Registers a server the bus starts on first use, which appends JSON lines to record.
        bus.AddActivatableServer(record);
        bus.Start();
        TDesktopNotifier notifier(bus.Connect(QStringLiteral("on demand")));
        // Nobody owns the name yet, but the bus can start a server.
        QVERIFY(notifier.ServerPresent());
        QVERIFY(notifier.OffersActions());
        QVERIFY(notifier.Notify(Reminder("x")) > 0);
        const auto recorded = [&record] {
            QFile file(record);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        // Polls the file until the started server has logged the notify call.
        QTRY_VERIFY(recorded().contains(QStringLiteral("\"notify\"")));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("on demand"));
}

QTEST_GUILESS_MAIN(TestDesktopNotifier)
#include "tst_DesktopNotifier.moc"
