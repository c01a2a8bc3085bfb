#pragma once

// A private session bus with the real xdg-desktop-portal frontend on it,
// forwarding global shortcuts to a stand-in desktop backend
// (fake_shortcuts_portal.py), which the test drives: it presses shortcuts
// and changes bindings as a desktop's user would.

#include "PrivateBusConfig.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonArray>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TShortcutsPortalBus {
public:
    static QString Frontend()
    {
        for (const char *path : {"/usr/libexec/xdg-desktop-portal", "/usr/lib/xdg-desktop-portal"})
            if (QFileInfo(QString::fromLatin1(path)).isExecutable())
                return QString::fromLatin1(path);
        return {};
    }
    static QString Backend() { return QStringLiteral(JOTTERLY_TESTS_COMMON_DIR "/fake_shortcuts_portal.py"); }
    static QString Python() { return QStringLiteral("/usr/bin/python3"); }
    // What the bus needs, or why it cannot run here.
    static QString Missing()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            return QStringLiteral("dbus-daemon");
        if (Frontend().isEmpty())
            return QStringLiteral("xdg-desktop-portal");
        QProcess probe;
        probe.start(Python(), {"-c", "import dbus, gi"});
        if (!probe.waitForFinished() || probe.exitCode() != 0)
            return QStringLiteral("python3-dbus and python3-gi");
        return {};
    }

    ~TShortcutsPortalBus() { Stop(); }

    // Starts the bus; with Backend the desktop's stand-in is there, and with
    // Frontend the portal itself (without it, nobody answers for portals).
    void Start(bool withFrontend = true, bool withBackend = true)
    {
        const QString config = WritePrivateBusConfig(FDir.path(), FDir.filePath(QStringLiteral("services")));
        QVERIFY(!config.isEmpty());
        FDaemon.start(QStringLiteral("dbus-daemon"), {"--config-file=" + config, "--nofork", "--print-address=1"});
        QVERIFY(FDaemon.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(FDaemon.canReadLine(), 10000);
        FAddress = QString::fromUtf8(FDaemon.readLine()).trimmed();
        QVERIFY(!FAddress.isEmpty());
        FBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(FAddress, QStringLiteral("shortcuts-test")));
        QVERIFY(FBus->isConnected());

        QProcessEnvironment env = Environment();
        if (withBackend) {
            FBackend.setProcessEnvironment(env);
            FBackend.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            FBackend.start(Python(), {Backend(), BackendName});
            QVERIFY(FBackend.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(FBackend.canReadLine(), 10000);
        }
        if (withFrontend) {
            const QString portals = FDir.filePath(QStringLiteral("portals"));
            QVERIFY(QDir().mkpath(portals));
            QFile portal(portals + QStringLiteral("/jotterlytest.portal"));
            QVERIFY(portal.open(QIODevice::WriteOnly));
            portal.write(QStringLiteral("[portal]\nDBusName=%1\nInterfaces=%2;\nUseIn=jotterlytest\n")
                             .arg(BackendName, withBackend ? QStringLiteral("org.freedesktop.impl.portal.GlobalShortcuts")
                                                           : QStringLiteral("org.freedesktop.impl.portal.Nothing"))
                             .toUtf8());
            portal.close();
            env.insert(QStringLiteral("XDG_DESKTOP_PORTAL_DIR"), portals);
            env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("jotterlytest"));
            FFrontend.setProcessEnvironment(env);
            FFrontend.setProcessChannelMode(QProcess::MergedChannels);
            FFrontend.setStandardOutputFile(FDir.filePath(QStringLiteral("portal.log")));
            FFrontend.start(Frontend(), {});
            QVERIFY(FFrontend.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(FBus->interface()->isServiceRegistered(QStringLiteral("org.freedesktop.portal.Desktop")),
                                     15000);
        }
    }

    void Stop()
    {
        for (QProcess *process : {&FFrontend, &FBackend, &FDaemon})
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        if (FBus) {
            FBus.reset();
            QDBusConnection::disconnectFromBus(QStringLiteral("shortcuts-test"));
        }
    }

    QString Address() const { return FAddress; }
    QDBusConnection &Bus() { return *FBus; }
    // The environment of a program on this bus.
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), FAddress);
        return env;
    }

    // The desktop's user presses the shortcut; false when nothing is bound
    // to it.
    bool Press(const QString &shortcut) { return Control(QStringLiteral("Press"), {shortcut}).toBool(); }
    // The user binds the shortcut to Trigger in the desktop's settings.
    bool Rebind(const QString &shortcut, const QString &trigger)
    {
        return Control(QStringLiteral("Rebind"), {shortcut, trigger}).toBool();
    }
    // How the desktop answers the next binding of the shortcut ("": none).
    void Override(const QString &shortcut, const QString &trigger) { Control(QStringLiteral("Override"), {shortcut, trigger}); }
    // Every binding request so far: a list of {id, description, preferred_trigger}.
    QJsonArray Binds()
    {
        return QJsonDocument::fromJson(Control(QStringLiteral("Binds"), {}).toString().toUtf8()).array();
    }

    static inline const QString BackendName = QStringLiteral("org.freedesktop.impl.portal.JotterlyTest");

private:
    QVariant Control(const QString &method, const QVariantList &arguments)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(BackendName, QStringLiteral("/control"),
                                                           QStringLiteral("org.jotterly.test.ShortcutsControl"), method);
        call.setArguments(arguments);
        const QDBusMessage reply = FBus->call(call, QDBus::Block, 10000);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            qWarning() << "stand-in portal:" << reply.errorMessage();
            return {};
        }
        return reply.arguments().value(0);
    }

    QTemporaryDir FDir;
    QProcess FDaemon;
    QProcess FBackend;
    QProcess FFrontend;
    QString FAddress;
    std::unique_ptr<QDBusConnection> FBus;
};
