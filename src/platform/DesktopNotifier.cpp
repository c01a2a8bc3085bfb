#include "DesktopNotifier.h"

#include "Version.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QPointer>
#include <QVariantMap>

const QString TDesktopNotifier::Service = QStringLiteral("org.freedesktop.Notifications");
const QString TDesktopNotifier::Path = QStringLiteral("/org/freedesktop/Notifications");
const QString TDesktopNotifier::Interface = QStringLiteral("org.freedesktop.Notifications");
const QString TDesktopNotifier::AppId = QString::fromLatin1(JotterlyAppId);
const QString TDesktopNotifier::DefaultAction = QStringLiteral("default");

namespace {

// A server that does not answer must not hold up the program for long: the
// caller then shows what it has to say in a window of its own.
constexpr int CallTimeoutMs = 2000;
constexpr int StartTimeoutMs = 5000;

// The markup servers read knows only these three characters as special; a
// reminder's own "<b>" stays text.
QString EscapeMarkup(QString text)
{
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return text;
}

} // namespace

TDesktopNotifier::TDesktopNotifier(const QDBusConnection &bus, QObject *parent) : QObject(parent), FBus(bus)
{
    if (!FBus.isConnected())
        return;
    // Any sender: whether it is the server that showed the notification is
    // checked for each signal.
    FBus.connect(QString(), Path, Interface, QStringLiteral("ActionInvoked"), this,
                 SLOT(OnActionInvoked(uint, QString)));
    FBus.connect(QString(), Path, Interface, QStringLiteral("NotificationClosed"), this,
                 SLOT(OnNotificationClosed(uint, uint)));
}

TDesktopNotifier::~TDesktopNotifier()
{
    if (!FBus.isConnected())
        return;
    FBus.disconnect(QString(), Path, Interface, QStringLiteral("ActionInvoked"), this,
                    SLOT(OnActionInvoked(uint, QString)));
    FBus.disconnect(QString(), Path, Interface, QStringLiteral("NotificationClosed"), this,
                    SLOT(OnNotificationClosed(uint, uint)));
}

QString TDesktopNotifier::CurrentOwner() const
{
    if (!FBus.isConnected() || !FBus.interface())
        return {};
    const QDBusReply<QString> owner = FBus.interface()->serviceOwner(Service);
    return owner.isValid() ? owner.value() : QString();
}

bool TDesktopNotifier::Activatable() const
{
    if (!FBus.isConnected() || !FBus.interface())
        return false;
    const QDBusReply<QStringList> names = FBus.interface()->activatableServiceNames();
    return names.isValid() && names.value().contains(Service);
}

bool TDesktopNotifier::ServerPresent() const
{
    return !CurrentOwner().isEmpty() || Activatable();
}

QString TDesktopNotifier::Server()
{
    const QString owner = CurrentOwner();
    if (!owner.isEmpty() || !Activatable())
        return owner;
    // Many desktops start their notification server with the first
    // notification; it gets a little longer to come up than a call to
    // answer.
    QDBusMessage start = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                        QStringLiteral("/org/freedesktop/DBus"),
                                                        QStringLiteral("org.freedesktop.DBus"),
                                                        QStringLiteral("StartServiceByName"));
    start << Service << uint(0);
    FBus.call(start, QDBus::Block, StartTimeoutMs);
    return CurrentOwner();
}

QStringList TDesktopNotifier::Capabilities()
{
    const QString owner = Server();
    if (owner.isEmpty())
        return {};
    if (owner == FCapabilitiesOwner)
        return FCapabilities;
    // Asked of this very server: a name that changed hands meanwhile gives
    // no answer instead of another server's.
    const QDBusMessage call = QDBusMessage::createMethodCall(owner, Path, Interface, QStringLiteral("GetCapabilities"));
    const QDBusReply<QStringList> reply = FBus.call(call, QDBus::Block, CallTimeoutMs);
    FCapabilitiesOwner = owner;
    FCapabilities = reply.isValid() ? reply.value() : QStringList();
    return FCapabilities;
}

uint TDesktopNotifier::Notify(const TNotification &notification)
{
    const QString owner = Server();
    if (owner.isEmpty())
        return 0;
    const bool markup = Capabilities().contains(QStringLiteral("body-markup"));
    QStringList actions;
    for (const auto &action : notification.Actions)
        actions << action.first << action.second;
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), AppId);
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(notification.Urgency)));
    QDBusMessage call = QDBusMessage::createMethodCall(owner, Path, Interface, QStringLiteral("Notify"));
    call << QStringLiteral("Jotterly") << uint(0) << AppId << notification.Summary
         << (markup ? EscapeMarkup(notification.Body) : notification.Body) << actions << hints << int(-1);
    const QDBusReply<uint> reply = FBus.call(call, QDBus::Block, CallTimeoutMs);
    if (!reply.isValid() || reply.value() == 0)
        return 0;
    FOpen.insert(reply.value(), owner);
    return reply.value();
}

void TDesktopNotifier::Close(uint id)
{
    const auto it = FOpen.constFind(id);
    if (it == FOpen.cend())
        return;
    const QString owner = it.value();
    FOpen.erase(it);
    // Only the server that showed it knows the id; a later one may have
    // given the same number to someone else's notification.
    if (owner != CurrentOwner())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(owner, Path, Interface, QStringLiteral("CloseNotification"));
    call << id;
    FBus.send(call);
}

bool TDesktopNotifier::FromServerOf(uint id)
{
    if (!calledFromDBus())
        return false;
    const auto it = FOpen.constFind(id);
    if (it == FOpen.cend())
        return false;
    const QString sender = message().service();
    return !sender.isEmpty() && sender == it.value() && sender == CurrentOwner();
}

void TDesktopNotifier::OnActionInvoked(uint id, const QString &actionKey)
{
    if (FromServerOf(id))
        emit ActionInvoked(id, actionKey);
}

void TDesktopNotifier::OnNotificationClosed(uint id, uint reason)
{
    if (!FromServerOf(id))
        return;
    FOpen.remove(id);
    emit NotificationClosed(id, reason);
}

TDesktopNotifier &DesktopNotifier()
{
    // Owned by the application, so that it goes before the bus connection
    // it listens on.
    static QPointer<TDesktopNotifier> notifier;
    if (!notifier)
        notifier = new TDesktopNotifier(QDBusConnection::sessionBus(), QCoreApplication::instance());
    return *notifier;
}

uint ShowDesktopHint(const QString &title, const QString &text, TDesktopNotifier &notifier)
{
    TDesktopNotifier::TNotification hint;
    hint.Summary = title;
    hint.Body = text;
    return notifier.Notify(hint);
}
