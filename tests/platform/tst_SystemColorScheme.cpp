#include "platform/SystemColorScheme.h"

#include <QtTest>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

// A stand-in for the desktop's Settings portal. It lives in a thread of its
// own, so that it can answer while the code under test waits for it.
class TFakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    QVariant Scheme = 0u;
    bool DoubleWrap = true;

public slots:
    QDBusVariant Read(const QString &nameSpace, const QString &key)
    {
        if (nameSpace != "org.freedesktop.appearance" || key != "color-scheme")
            return QDBusVariant(QVariant());
        if (DoubleWrap)
            return QDBusVariant(QVariant::fromValue(QDBusVariant(Scheme)));
        return QDBusVariant(Scheme);
    }
};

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
    void emitChange(const QString &nameSpace, const QString &key, const QVariant &value);

    QProcess FDaemon;
    QString FAddress;
    QThread FPortalThread;
    TFakePortal *FPortal = nullptr;
};

void TestSystemColorScheme::initTestCase()
{
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
        QSKIP("dbus-daemon is not installed");
    FDaemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    QVERIFY(FDaemon.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(FDaemon.canReadLine(), 10000);
    FAddress = QString::fromUtf8(FDaemon.readLine()).trimmed();
    QVERIFY(!FAddress.isEmpty());

    QDBusConnection portalBus = QDBusConnection::connectToBus(FAddress, "portal");
    QVERIFY(portalBus.isConnected());
    FPortal = new TFakePortal;
    FPortal->moveToThread(&FPortalThread);
    FPortalThread.start();
    QVERIFY(portalBus.registerObject(TSystemColorScheme::PortalPath, FPortal, QDBusConnection::ExportAllSlots));
    QVERIFY(portalBus.registerService(TSystemColorScheme::PortalService));
}

void TestSystemColorScheme::cleanupTestCase()
{
    if (FPortal) {
        QDBusConnection::disconnectFromBus("portal");
        QMetaObject::invokeMethod(FPortal, "deleteLater");
        FPortalThread.quit();
        FPortalThread.wait();
    }
    QDBusConnection::disconnectFromBus("client");
    FDaemon.kill();
    FDaemon.waitForFinished();
}

void TestSystemColorScheme::init()
{
    FPortal->Scheme = 0u;
    FPortal->DoubleWrap = true;
}

void TestSystemColorScheme::emitChange(const QString &nameSpace, const QString &key, const QVariant &value)
{
    QDBusMessage signal = QDBusMessage::createSignal(TSystemColorScheme::PortalPath,
                                                     TSystemColorScheme::SettingsInterface, "SettingChanged");
    signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
    QVERIFY(QDBusConnection(QStringLiteral("portal")).send(signal));
}

void TestSystemColorScheme::readsTheScheme_data()
{
    QTest::addColumn<QVariant>("scheme");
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
    FPortal->Scheme = scheme;
    FPortal->DoubleWrap = doubleWrap;
    TSystemColorScheme colorScheme(QDBusConnection::connectToBus(FAddress, "client"));
    QCOMPARE(colorScheme.PrefersDark(), dark);
}

void TestSystemColorScheme::followsLiveChanges()
{
    TSystemColorScheme colorScheme(QDBusConnection::connectToBus(FAddress, "client"));
    QVERIFY(!colorScheme.PrefersDark());
    QSignalSpy changed(&colorScheme, &TSystemColorScheme::Changed);
    emitChange("org.freedesktop.appearance", "color-scheme", 1u);
    QTRY_COMPARE(changed.size(), 1);
    QVERIFY(colorScheme.PrefersDark());
    QCOMPARE(changed.first().first().toBool(), true);
    // Other settings and repeated values change nothing.
    emitChange("org.freedesktop.appearance", "accent-color", 0u);
    emitChange("org.freedesktop.appearance", "color-scheme", 1u);
    emitChange("org.gnome.desktop.interface", "color-scheme", 2u);
    emitChange("org.freedesktop.appearance", "color-scheme", 2u);
    QTRY_COMPARE(changed.size(), 2);
    QVERIFY(!colorScheme.PrefersDark());
}

void TestSystemColorScheme::noPortalMeansLight()
{
    // A bus without the portal answers at once that the service is unknown.
    const QString address = FAddress;
    QDBusConnection::disconnectFromBus("portal");
    {
        TSystemColorScheme colorScheme(QDBusConnection::connectToBus(address, "client2"));
        QVERIFY(!colorScheme.PrefersDark());
    }
    QDBusConnection::disconnectFromBus("client2");
    // Put the portal back for the other tests.
    QDBusConnection portalBus = QDBusConnection::connectToBus(FAddress, "portal");
    QVERIFY(portalBus.registerObject(TSystemColorScheme::PortalPath, FPortal, QDBusConnection::ExportAllSlots));
    QVERIFY(portalBus.registerService(TSystemColorScheme::PortalService));
}

void TestSystemColorScheme::noBusMeansLight()
{
    QDBusConnection none = QDBusConnection::connectToBus(QString("unix:path=%1/none").arg(QDir::tempPath()), "none");
    QVERIFY(!none.isConnected());
    TSystemColorScheme colorScheme(none);
    QVERIFY(!colorScheme.PrefersDark());
    colorScheme.Refresh();
    QVERIFY(!colorScheme.PrefersDark());
}

QTEST_GUILESS_MAIN(TestSystemColorScheme)
#include "tst_SystemColorScheme.moc"
