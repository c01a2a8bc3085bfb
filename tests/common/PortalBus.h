#pragma once

// A private session bus (a dbus-daemon of the test's own) with a stand-in
// for the desktop's Settings portal on it. The portal lives in a thread of
// its own, so that it answers while the code under test waits for it.

#include "PrivateBusConfig.h"
#include "platform/SystemColorScheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

class TFakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // The colour scheme it reports: the value in two variants, as most
    // portals send it, or in one.
    void SetScheme(const QVariant &scheme, bool doubleWrap = true)
    {
        QMutexLocker lock(&FMutex);
        FScheme = scheme;
        FDoubleWrap = doubleWrap;
    }

public slots:
    QDBusVariant Read(const QString &nameSpace, const QString &key)
    {
        if (nameSpace != "org.freedesktop.appearance" || key != "color-scheme")
            return QDBusVariant(QVariant());
        QMutexLocker lock(&FMutex);
        if (FDoubleWrap)
            return QDBusVariant(QVariant::fromValue(QDBusVariant(FScheme)));
        return QDBusVariant(FScheme);
    }

private:
    QMutex FMutex;
    QVariant FScheme = 0u;
    bool FDoubleWrap = true;
};

class TPortalBus {
public:
    static bool Available() { return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty(); }

    ~TPortalBus() { Stop(); }

    // Starts the bus and puts the portal on it (its connection is named
    // "portal").
    void Start()
    {
        const QString config = WritePrivateBusConfig(FDir.path(), FDir.filePath(QStringLiteral("services")));
        QVERIFY(!config.isEmpty());
        FDaemon.start(QStringLiteral("dbus-daemon"), {"--config-file=" + config, "--nofork", "--print-address=1"});
        QVERIFY(FDaemon.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(FDaemon.canReadLine(), 10000);
        FAddress = QString::fromUtf8(FDaemon.readLine()).trimmed();
        QVERIFY(!FAddress.isEmpty());
        FPortal = new TFakePortal;
        FPortal->moveToThread(&FPortalThread);
        FPortalThread.start();
        AddPortal();
    }
    void Stop()
    {
        if (FPortal) {
            QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
            QMetaObject::invokeMethod(FPortal, "deleteLater");
            FPortal = nullptr;
            FPortalThread.quit();
            FPortalThread.wait();
        }
        if (FDaemon.state() != QProcess::NotRunning) {
            FDaemon.kill();
            FDaemon.waitForFinished();
        }
    }

    // The bus without the portal: the service is unknown there.
    void RemovePortal() { QDBusConnection::disconnectFromBus(QStringLiteral("portal")); }
    void AddPortal()
    {
        QDBusConnection portalBus = QDBusConnection::connectToBus(FAddress, QStringLiteral("portal"));
        QVERIFY(portalBus.isConnected());
        QVERIFY(portalBus.registerObject(TSystemColorScheme::PortalPath, FPortal, QDBusConnection::ExportAllSlots));
        QVERIFY(portalBus.registerService(TSystemColorScheme::PortalService));
    }

    // The portal announces that a setting changed.
    void EmitChange(const QString &nameSpace, const QString &key, const QVariant &value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(TSystemColorScheme::PortalPath,
                                                         TSystemColorScheme::SettingsInterface, "SettingChanged");
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
        QVERIFY(QDBusConnection(QStringLiteral("portal")).send(signal));
    }

    QString Address() const { return FAddress; }
    // Null until the bus has started.
    TFakePortal *Portal() const { return FPortal; }

private:
    QTemporaryDir FDir;
    QProcess FDaemon;
    QString FAddress;
    QThread FPortalThread;
    TFakePortal *FPortal = nullptr;
};
