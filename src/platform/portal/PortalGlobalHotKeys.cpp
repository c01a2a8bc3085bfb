#include "PortalGlobalHotKeys.h"

#include "platform/x11/X11KeySyms.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDebug>
#include <QTimer>


const QString TPortalGlobalHotKeys::PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString TPortalGlobalHotKeys::PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString TPortalGlobalHotKeys::ShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString TPortalGlobalHotKeys::DesktopId = QStringLiteral("org.jotterly.Jotterly");

namespace {

const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString RegistryInterface = QStringLiteral("org.freedesktop.host.portal.Registry");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// One shortcut as the portal passes it: its id and a dictionary of
// properties (a(sa{sv})).
struct TPortalShortcut {
    QString Id;
    QVariantMap Properties;
};
using TPortalShortcutList = QList<TPortalShortcut>;

QDBusArgument &operator<<(QDBusArgument &argument, const TPortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.Id << shortcut.Properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, TPortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.Id >> shortcut.Properties;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(TPortalShortcut)
Q_DECLARE_METATYPE(TPortalShortcutList)

namespace {

void RegisterTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<TPortalShortcut>();
        qDBusRegisterMetaType<TPortalShortcutList>();
        return true;
    }();
    Q_UNUSED(registered);
}

// A variant from D-Bus may arrive wrapped once more.
QVariant Unwrapped(QVariant value)
{
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

TPortalShortcutList ShortcutsOf(const QVariant &value)
{
    const QVariant plain = Unwrapped(value);
    TPortalShortcutList list;
    if (plain.metaType() == QMetaType::fromType<QDBusArgument>())
        qvariant_cast<QDBusArgument>(plain) >> list;
    else if (plain.canConvert<TPortalShortcutList>())
        list = plain.value<TPortalShortcutList>();
    return list;
}

} // namespace

TPortalGlobalHotKeys::TPortalGlobalHotKeys(const QDBusConnection &bus, QObject *parent)
    : TGlobalHotKeys(parent), FBus(bus), FBindTimer(new QTimer(this))
{
    RegisterTypes();
    FBindTimer->setSingleShot(true);
    FBindTimer->setInterval(0);
    connect(FBindTimer, &QTimer::timeout, this, &TPortalGlobalHotKeys::Bind);
    if (!FBus.isConnected()) {
        FState = TState::Unavailable;
        return;
    }
    FBus.connect(PortalService, PortalPath, ShortcutsInterface, QStringLiteral("Activated"), this,
                 SLOT(OnActivated(QDBusMessage)));
    FBus.connect(PortalService, PortalPath, ShortcutsInterface, QStringLiteral("ShortcutsChanged"), this,
                 SLOT(OnShortcutsChanged(QDBusMessage)));
    // Answered after the constructor, so that whoever made this object can
    // hear every signal.
    QMetaObject::invokeMethod(this, &TPortalGlobalHotKeys::AskPortal, Qt::QueuedConnection);
}

TPortalGlobalHotKeys::~TPortalGlobalHotKeys()
{
    if (!FRequest.isEmpty())
        FBus.disconnect(PortalService, FRequest, RequestInterface, QStringLiteral("Response"), this,
                        SLOT(OnResponse(QDBusMessage)));
    // Closing the session gives the shortcuts back; the portal also does
    // that when the program's connection goes.
    if (!FSession.isEmpty())
        FBus.call(QDBusMessage::createMethodCall(PortalService, FSession, QStringLiteral("org.freedesktop.portal.Session"),
                                                 QStringLiteral("Close")),
                  QDBus::NoBlock);
}

QString TPortalGlobalHotKeys::Trigger(TVirtualKey key, THotKeyModifiers modifiers)
{
    const QString name = X11KeySymName(key);
    if (name.isEmpty())
        return {};
    QString trigger;
    if (modifiers & moControl)
        trigger += QStringLiteral("CTRL+");
    if (modifiers & moAlt)
        trigger += QStringLiteral("ALT+");
    if (modifiers & moShift)
        trigger += QStringLiteral("SHIFT+");
    if (modifiers & moWin)
        trigger += QStringLiteral("LOGO+");
    return trigger + name;
}

bool TPortalGlobalHotKeys::RegisterHotKey(int id, TVirtualKey key, THotKeyModifiers modifiers)
{
    const QString trigger = Trigger(key, modifiers);
    if (trigger.isEmpty() || FState == TState::Unavailable)
        return false;
    ShortcutOf(id).PreferredTrigger = trigger;
    ScheduleBind();
    return true;
}

bool TPortalGlobalHotKeys::RegisterUnboundHotKey(int id)
{
    if (FState == TState::Unavailable)
        return false;
    ShortcutOf(id).PreferredTrigger.clear();
    ScheduleBind();
    return true;
}

TPortalGlobalHotKeys::TShortcut &TPortalGlobalHotKeys::ShortcutOf(int id)
{
    auto it = FShortcuts.find(id);
    if (it != FShortcuts.end())
        return *it;
    TShortcut shortcut = FDescriptions.value(id);
    if (shortcut.Name.isEmpty())
        shortcut.Name = QStringLiteral("hotkey-%1").arg(id);
    return *FShortcuts.insert(id, shortcut);
}

void TPortalGlobalHotKeys::UnregisterHotKey(int id)
{
    if (FShortcuts.remove(id) > 0)
        ScheduleBind();
}

bool TPortalGlobalHotKeys::HasKey(TVirtualKey key)
{
    return !Trigger(key, 0).isEmpty();
}

void TPortalGlobalHotKeys::DescribeHotKey(int id, const QString &name, const QString &description)
{
    // Kept for the shortcut's registration, which may come before or after.
    TShortcut &shortcut = FDescriptions[id];
    shortcut.Name = name;
    shortcut.Description = description;
    if (FShortcuts.contains(id)) {
        FShortcuts[id].Name = name;
        FShortcuts[id].Description = description;
        ScheduleBind();
    }
}

QString TPortalGlobalHotKeys::BoundTrigger(int id) const
{
    const auto it = FShortcuts.constFind(id);
    return it == FShortcuts.cend() ? QString() : it->BoundTrigger;
}

// ---- Talking to the portal ------------------------------------------------------

void TPortalGlobalHotKeys::AskPortal()
{
    // Newer portals learn a program's desktop id from this call (outside a
    // sandbox they cannot tell it otherwise); older ones do not know it,
    // which is no fault.
    QDBusMessage registration = QDBusMessage::createMethodCall(PortalService, PortalPath, RegistryInterface,
                                                               QStringLiteral("Register"));
    registration << DesktopId << QVariantMap();
    FBus.call(registration, QDBus::NoBlock);

    QDBusMessage version =
        QDBusMessage::createMethodCall(PortalService, PortalPath, PropertiesInterface, QStringLiteral("Get"));
    version << ShortcutsInterface << QStringLiteral("version");
    auto *watcher = new QDBusPendingCallWatcher(FBus.asyncCall(version), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        if (call->isError()) {
            qInfo().noquote() << "No global shortcuts portal:" << call->error().message();
            SetUnavailable();
            return;
        }
        CreateSession();
    });
}

void TPortalGlobalHotKeys::CreateSession()
{
    const QString token = NextToken();
    const QVariantMap options{{QStringLiteral("handle_token"), token},
                              {QStringLiteral("session_handle_token"), QStringLiteral("jotterly_session")}};
    if (!SendRequest(QStringLiteral("CreateSession"), {options}, token, TPending::CreateSession))
        SetUnavailable();
}

void TPortalGlobalHotKeys::ScheduleBind()
{
    if (FState == TState::Unavailable)
        return;
    FBindTimer->start();
}

void TPortalGlobalHotKeys::Bind()
{
    if (FSession.isEmpty() || FState == TState::Unavailable)
        return;
    // One request at a time: a change meanwhile is bound once it is answered.
    if (FPending != TPending::None) {
        FBindAgain = true;
        return;
    }
    FBindAgain = false;
    TPortalShortcutList list;
    for (const TShortcut &shortcut : std::as_const(FShortcuts)) {
        QVariantMap properties{{QStringLiteral("description"), shortcut.Description.isEmpty() ? shortcut.Name
                                                                                                : shortcut.Description}};
        if (!shortcut.PreferredTrigger.isEmpty())
            properties.insert(QStringLiteral("preferred_trigger"), shortcut.PreferredTrigger);
        list.append({shortcut.Name, properties});
    }
    const QString token = NextToken();
    const QVariantMap options{{QStringLiteral("handle_token"), token}};
    FState = TState::Binding;
    if (!SendRequest(QStringLiteral("BindShortcuts"),
                     {QVariant::fromValue(QDBusObjectPath(FSession)), QVariant::fromValue(list), QString(), options},
                     token, TPending::Bind))
        SetUnavailable();
}

bool TPortalGlobalHotKeys::SendRequest(const QString &method, const QVariantList &arguments, const QString &token,
                                       TPending pending)
{
    // The answer may come before the call returns: listen first.
    FRequest = RequestPath(token);
    FPending = pending;
    FBus.connect(PortalService, FRequest, RequestInterface, QStringLiteral("Response"), this,
                 SLOT(OnResponse(QDBusMessage)));
    QDBusMessage call = QDBusMessage::createMethodCall(PortalService, PortalPath, ShortcutsInterface, method);
    call.setArguments(arguments);
    auto *watcher = new QDBusPendingCallWatcher(FBus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, method](QDBusPendingCallWatcher *answer) {
        answer->deleteLater();
        if (!answer->isError())
            return;
        qWarning().noquote() << "The shortcuts portal refused" << method << answer->error().message();
        SetUnavailable();
    });
    return true;
}

void TPortalGlobalHotKeys::OnResponse(const QDBusMessage &message)
{
    if (message.path() != FRequest || message.arguments().size() < 2)
        return;
    FBus.disconnect(PortalService, FRequest, RequestInterface, QStringLiteral("Response"), this,
                    SLOT(OnResponse(QDBusMessage)));
    FRequest.clear();
    const uint response = message.arguments().at(0).toUInt();
    const QVariantMap results = qdbus_cast<QVariantMap>(message.arguments().at(1));
    const TPending pending = FPending;
    FPending = TPending::None;
    if (pending == TPending::CreateSession) {
        FSession = Unwrapped(results.value(QStringLiteral("session_handle"))).toString();
        if (response != 0 || FSession.isEmpty()) {
            FSession.clear();
            SetUnavailable();
            return;
        }
        FState = TState::Bound;
        Bind();
        return;
    }
    if (pending == TPending::Bind) {
        FState = TState::Bound;
        // Refused or cancelled by the user: nothing is bound.
        TakeBoundShortcuts(response == 0 ? results.value(QStringLiteral("shortcuts")) : QVariant());
        if (FBindAgain)
            Bind();
    }
}

void TPortalGlobalHotKeys::OnActivated(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2 || FSession.isEmpty())
        return;
    if (qdbus_cast<QDBusObjectPath>(arguments.at(0)).path() != FSession)
        return;
    const int id = IdOfName(arguments.at(1).toString());
    if (id >= 0)
        emit HotKeyPressed(id);
}

void TPortalGlobalHotKeys::OnShortcutsChanged(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2 || FSession.isEmpty())
        return;
    if (qdbus_cast<QDBusObjectPath>(arguments.at(0)).path() != FSession)
        return;
    TakeBoundShortcuts(arguments.at(1));
}

void TPortalGlobalHotKeys::TakeBoundShortcuts(const QVariant &shortcuts)
{
    QHash<QString, QString> bound;
    for (const TPortalShortcut &shortcut : ShortcutsOf(shortcuts))
        bound.insert(shortcut.Id, Unwrapped(shortcut.Properties.value(QStringLiteral("trigger_description"))).toString());
    for (TShortcut &shortcut : FShortcuts)
        shortcut.BoundTrigger = bound.value(shortcut.Name);
    emit BindingsChanged();
}

void TPortalGlobalHotKeys::SetUnavailable()
{
    if (FState == TState::Unavailable)
        return;
    FState = TState::Unavailable;
    FBindTimer->stop();
    emit AvailabilityChanged();
}

QString TPortalGlobalHotKeys::RequestPath(const QString &token) const
{
    QString sender = FBus.baseService();
    sender.remove(0, sender.startsWith(QLatin1Char(':')) ? 1 : 0).replace(QLatin1Char('.'), QLatin1Char('_'));
    return PortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

QString TPortalGlobalHotKeys::NextToken()
{
    return QStringLiteral("jotterly%1").arg(++FTokenCount);
}

int TPortalGlobalHotKeys::IdOfName(const QString &name) const
{
    for (auto it = FShortcuts.cbegin(); it != FShortcuts.cend(); ++it)
        if (it->Name == name)
            return it.key();
    return -1;
}
