#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>

// Notifications through the desktop's notification service
// ("org.freedesktop.Notifications"): they stand in the desktop's own list,
// also where the program's windows can be neither placed nor kept on top.
// It tells whether a server is there and whether it offers buttons
// ("actions"), sends notifications under the program's icon and desktop
// entry, and reports what the user did with them: only for its own
// notifications, and only as told by the server that showed them.
class TDesktopNotifier : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    enum TUrgency : quint8 { nuLow = 0, nuNormal = 1, nuCritical = 2 };

    struct TNotification {
        QString Summary;
        // Plain text: escaped where the server reads markup.
        QString Body;
        TUrgency Urgency = nuNormal;
        // Key and label of each button, in order; the key "default" is what
        // a click on the notification itself does.
        QList<QPair<QString, QString>> Actions;
    };

    explicit TDesktopNotifier(const QDBusConnection &bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~TDesktopNotifier() override;

    // A server owns the service name now, or the bus starts one on demand.
    bool ServerPresent() const;
    // The present server's capabilities (asked once per server); empty
    // without a server or an answer.
    QStringList Capabilities();
    // A server is there and shows buttons.
    bool OffersActions() { return Capabilities().contains(QStringLiteral("actions")); }
    // Shows the notification; its id, or 0 when no server took it.
    uint Notify(const TNotification &notification);
    // Takes one of its notifications off the desktop; nothing for others.
    void Close(uint id);
    // The notifications sent and not yet closed, as far as it knows.
    QList<uint> OpenIds() const { return FOpen.keys(); }

    static const QString Service;
    static const QString Path;
    static const QString Interface;
    // The icon and desktop entry the notifications carry.
    static const QString AppId;
    static const QString DefaultAction;

signals:
    void ActionInvoked(uint id, const QString &actionKey);
    // reason: 1 expired, 2 dismissed by the user, 3 closed by a call, 4 other.
    void NotificationClosed(uint id, uint reason);

private slots:
    void OnActionInvoked(uint id, const QString &actionKey);
    void OnNotificationClosed(uint id, uint reason);

private:
    QString CurrentOwner() const;
    // The bus can start a server on demand.
    bool Activatable() const;
    // The server's unique name; a server the bus starts on demand is
    // started first. Empty without one.
    QString Server();
    // The signal came from the server that showed notification id.
    bool FromServerOf(uint id);

    QDBusConnection FBus;
    // The server each open notification was shown by (its unique name):
    // ids are counted by each server, a new one starts again.
    QHash<uint, QString> FOpen;
    QString FCapabilitiesOwner;
    QStringList FCapabilities;
};

// The process-wide notifier on the session bus, made on first use (after
// QApplication).
TDesktopNotifier &DesktopNotifier();

// A one-time hint (title and text, no buttons) in the desktop's
// notification list, for where there is no tray to show it; its id, or 0
// when there is no notification server.
uint ShowDesktopHint(const QString &title, const QString &text, TDesktopNotifier &notifier = DesktopNotifier());
