/*
 * Tests that TSystemColorScheme reads the desktop's color-scheme setting over D-Bus from a test
 * portal on a private bus, and that every failure reads as light. One bus serves the whole case:
 * initTestCase starts it, init sets the scheme back to no preference before each test, and
 * cleanupTestCase stops it. Each test builds its own TSystemColorScheme on a named connection to
 * that bus, so the value it reads when constructed is the one the test has just set.
 */
#include "common/PortalBus.h"
#include "platform/SystemColorScheme.h"

#include <QtTest>

class TestSystemColorScheme : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void readsTheScheme_data();
    void readsTheScheme();
    void followsLiveChanges();
    void noPortalMeansLight();
    void noBusMeansLight();

private:
    TPortalBus FBus;
};

void TestSystemColorScheme::initTestCase()
{
    if (!TPortalBus::Available())
        QSKIP("dbus-daemon is not installed");
    FBus.Start();
}

void TestSystemColorScheme::cleanupTestCase()
{
    FBus.Stop();
    // Qt keeps a named connection registered until it is dropped by that name, so it is dropped
    // here and nothing outlives the stopped bus.
    QDBusConnection::disconnectFromBus("client");
}

void TestSystemColorScheme::init()
{
    // Resetting to 0 lets followsLiveChanges start from light, whatever the previous test left.
    FBus.Portal()->SetScheme(0u);
}

void TestSystemColorScheme::readsTheScheme_data()
{
    QTest::addColumn<QVariant>("scheme");
    // Rows with doubleWrap false and true must read alike. Only the value 1 gives dark; 0, 2 and a
    // string that is not a number all read as light.
    QTest::addColumn<bool>("doubleWrap");
    QTest::addColumn<bool>("dark");
    QTest::newRow("prefer dark") << QVariant(1u) << true << true;
    QTest::newRow("prefer dark, newer portal") << QVariant(1u) << false << true;
    QTest::newRow("no preference") << QVariant(0u) << true << false;
    QTest::newRow("prefer light") << QVariant(2u) << true << false;
    QTest::newRow("not a number") << QVariant(QString("dark")) << true << false;
}

void TestSystemColorScheme::readsTheScheme()
{
    QFETCH(QVariant, scheme);
    QFETCH(bool, doubleWrap);
    QFETCH(bool, dark);
    FBus.Portal()->SetScheme(scheme, doubleWrap);
    // The scheme is read when the object is built, so it must be set on the portal before this
    // line.
    TSystemColorScheme colorScheme(QDBusConnection::connectToBus(FBus.Address(), "client"));
    QCOMPARE(colorScheme.PrefersDark(), dark);
}

void TestSystemColorScheme::followsLiveChanges()
{
    TSystemColorScheme colorScheme(QDBusConnection::connectToBus(FBus.Address(), "client"));
    QVERIFY(!colorScheme.PrefersDark());
    QSignalSpy changed(&colorScheme, &TSystemColorScheme::Changed);
    // Changed carries the new value and fires only when PrefersDark actually flips.
    FBus.EmitChange("org.freedesktop.appearance", "color-scheme", 1u);
    QTRY_COMPARE(changed.size(), 1);
    QVERIFY(colorScheme.PrefersDark());
    QCOMPARE(changed.first().first().toBool(), true);
    // Other settings and repeated values change nothing.
    FBus.EmitChange("org.freedesktop.appearance", "accent-color", 0u);
    FBus.EmitChange("org.freedesktop.appearance", "color-scheme", 1u);
    FBus.EmitChange("org.gnome.desktop.interface", "color-scheme", 2u);
    FBus.EmitChange("org.freedesktop.appearance", "color-scheme", 2u);
    QTRY_COMPARE(changed.size(), 2);
    QVERIFY(!colorScheme.PrefersDark());
}

void TestSystemColorScheme::noPortalMeansLight()
{
    // A bus without the portal answers at once that the service is unknown.
    const QString address = FBus.Address();
    FBus.RemovePortal();
    {
        // A new connection name, so nothing cached on "client" can answer.
        TSystemColorScheme colorScheme(QDBusConnection::connectToBus(address, "client2"));
        QVERIFY(!colorScheme.PrefersDark());
    }
    QDBusConnection::disconnectFromBus("client2");
    // Put the portal back for the other tests.
    FBus.AddPortal();
}

void TestSystemColorScheme::noBusMeansLight()
{
    // No socket exists at this path, so the connection fails. Construction and Refresh must both
    // cope with that and stay light.
    QDBusConnection none = QDBusConnection::connectToBus(QString("unix:path=%1/none").arg(QDir::tempPath()), "none");
    QVERIFY(!none.isConnected());
    TSystemColorScheme colorScheme(none);
    QVERIFY(!colorScheme.PrefersDark());
    colorScheme.Refresh();
    QVERIFY(!colorScheme.PrefersDark());
}

QTEST_GUILESS_MAIN(TestSystemColorScheme)
#include "tst_SystemColorScheme.moc"
