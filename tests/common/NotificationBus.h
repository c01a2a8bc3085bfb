#pragma once

// A private session bus (a dbus-daemon of the test's own) and on it, when
// asked, a stand-in for the desktop's notification server
// (notification_server.py, in Python with python3-dbus). The stand-in
// records every notification it is sent and presses buttons on request.
// Tests that use it define NOTIFICATION_SERVER_SCRIPT as that script's path.

#include "PrivateBusConfig.h"

#include <QDBusConnection>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TNotificationBus {
public:
    // dbus-daemon and Python's D-Bus bindings are there.
    static bool Available()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()
               && QProcess::execute(Python(), {QStringLiteral("-c"), QStringLiteral("import dbus, gi")}) == 0;
    }
    static QString Python() { return QStringLiteral("/usr/bin/python3"); }

    ~TNotificationBus() { Stop(); }

    // Lets the bus start the stand-in itself, on demand, as many desktops
    // start theirs; it records its events in recordFile. Before Start.
    void AddActivatableServer(const QString &recordFile)
    {
        QVERIFY(QDir().mkpath(FDir.filePath(QStringLiteral("services"))));
        QFile service(FDir.filePath(QStringLiteral("services/org.freedesktop.Notifications.service")));
        QVERIFY(service.open(QIODevice::WriteOnly));
        service.write(QStringLiteral("[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=%1 %2 --record %3\n")
                          .arg(Python(), QStringLiteral(NOTIFICATION_SERVER_SCRIPT), recordFile)
                          .toUtf8());
    }

    void Start()
    {
        const QString config = WritePrivateBusConfig(FDir.path(), FDir.filePath(QStringLiteral("services")));
        QVERIFY(!config.isEmpty());
        FDaemon.start(QStringLiteral("dbus-daemon"), {"--config-file=" + config, "--nofork", "--print-address=1"});
        QVERIFY(FDaemon.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(FDaemon.canReadLine(), 10000);
        FAddress = QString::fromUtf8(FDaemon.readLine()).trimmed();
        QVERIFY(!FAddress.isEmpty());
    }
    void Stop()
    {
        StopServer();
        if (FDaemon.state() != QProcess::NotRunning) {
            FDaemon.kill();
            FDaemon.waitForFinished();
        }
    }
    QString Address() const { return FAddress; }
    // A connection of the code under test to the bus, under name.
    QDBusConnection Connect(const QString &name) const { return QDBusConnection::connectToBus(FAddress, name); }

    // Puts the stand-in server on the bus, offering capabilities (comma
    // separated), and waits until it owns the name.
    void StartServer(const QString &capabilities = QStringLiteral("actions,body"), int firstId = 1)
    {
        StopServer();
        FNotified.clear();
        FClosed.clear();
        FServerName.clear();
        FDone = 0;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), FAddress);
        FServer.setProcessEnvironment(env);
        FServer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FServer.start(Python(), {QStringLiteral(NOTIFICATION_SERVER_SCRIPT), QStringLiteral("--capabilities"),
                                 capabilities, QStringLiteral("--first-id"), QString::number(firstId)});
        QVERIFY(FServer.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT((ReadEvents(), !FServerName.isEmpty()), 10000);
    }
    void StopServer()
    {
        if (FServer.state() == QProcess::NotRunning)
            return;
        FServer.write("quit\n");
        FServer.closeWriteChannel();
        if (!FServer.waitForFinished(5000)) {
            FServer.kill();
            FServer.waitForFinished();
        }
    }
    // The stand-in's unique name on the bus.
    QString ServerName() const { return FServerName; }

    // The Notify calls it had so far, oldest first.
    QList<QJsonObject> Notified()
    {
        ReadEvents();
        return FNotified;
    }
    // The ids CloseNotification was called with.
    QList<uint> Closed()
    {
        ReadEvents();
        return FClosed;
    }
    // As the user does: a button (or the notification itself, "default").
    void Invoke(uint id, const QString &key) { Send(QStringLiteral("invoke %1 %2\n").arg(id).arg(key)); }
    // Returns once the stand-in has dealt with everything sent to it
    // before, and its record of that has been read.
    void Sync() { Send(QStringLiteral("sync\n")); }
    // The notification went away: 1 expired, 2 dismissed by the user.
    void EmitClosed(uint id, uint reason) { Send(QStringLiteral("closed %1 %2\n").arg(id).arg(reason)); }

private:
    void Send(const QString &line)
    {
        QVERIFY(FServer.state() == QProcess::Running);
        const int done = FDone + 1;
        FServer.write(line.toUtf8());
        QVERIFY(FServer.waitForBytesWritten(5000));
        // Acted on: what it emitted is on the bus before anything sent later.
        QTRY_VERIFY_WITH_TIMEOUT((ReadEvents(), FDone >= done), 10000);
    }
    void ReadEvents()
    {
        while (FServer.canReadLine()) {
            const QJsonObject event = QJsonDocument::fromJson(FServer.readLine()).object();
            if (event.contains(QStringLiteral("ready")))
                FServerName = event.value(QStringLiteral("ready")).toString();
            else if (event.contains(QStringLiteral("notify")))
                FNotified << event.value(QStringLiteral("notify")).toObject();
            else if (event.contains(QStringLiteral("done")))
                ++FDone;
            else if (event.contains(QStringLiteral("close")))
                FClosed << uint(event.value(QStringLiteral("close")).toInt());
        }
    }

    QTemporaryDir FDir;
    QProcess FDaemon;
    QString FAddress;
    QProcess FServer;
    QString FServerName;
    QList<QJsonObject> FNotified;
    QList<uint> FClosed;
    int FDone = 0;
};
