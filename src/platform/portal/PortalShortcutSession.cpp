/*
 * Runs the shared portal session as a small state machine driven by D-Bus answers. The constructor
 * subscribes to the Activated and ShortcutsChanged signals and queues AskPortal, which probes the
 * portal and sends CreateSession; its Response carries the session handle and starts the first
 * Bind. Offer and Withdraw only edit the local map and start a zero-interval timer, so changes
 * made in one event-loop turn go out as one BindShortcuts request. At most one request is
 * outstanding; a change meanwhile sets FBindAgain. A refused call or failed answer moves the state
 * to Unavailable for good, stopping all further binding.
 */
#include "PortalShortcutSession.h"

#include "platform/x11/X11KeySyms.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDebug>
#include <QHash>
#include <QTimer>


const QString TPortalShortcutSession::PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString TPortalShortcutSession::PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString TPortalShortcutSession::ShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString TPortalShortcutSession::DesktopId = QStringLiteral("org.jotterly.Jotterly");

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

// Written and read as a D-Bus structure of a string and a dictionary; both operators must keep the
// same field order.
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
    // The lambda runs only on the first call, so every session constructor can call this and the
    // types are registered before any message is marshalled.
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
    // A loop, not a single unwrap, so a variant nested several times still reaches the plain
    // value.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

TPortalShortcutList ShortcutsOf(const QVariant &value)
{
    const QVariant plain = Unwrapped(value);
    TPortalShortcutList list;
    // A complex value from D-Bus usually arrives as an unread QDBusArgument; the second branch
    // covers one already demarshalled, and anything else gives an empty list.
    if (plain.metaType() == QMetaType::fromType<QDBusArgument>())
        qvariant_cast<QDBusArgument>(plain) >> list;
    else if (plain.canConvert<TPortalShortcutList>())
        list = plain.value<TPortalShortcutList>();
    return list;
}

} // namespace

std::shared_ptr<TPortalShortcutSession> TPortalShortcutSession::Shared(const QDBusConnection &bus)
{
    // Keyed by connection name and holding weak pointers, so a session dies with its last user; a
    // later call finds the expired slot and makes a new session in it.
    static QHash<QString, std::weak_ptr<TPortalShortcutSession>> sessions;
    std::weak_ptr<TPortalShortcutSession> &slot = sessions[bus.name()];
    std::shared_ptr<TPortalShortcutSession> session = slot.lock();
    if (!session) {
        // Not make_shared, because the constructor is private.
        session.reset(new TPortalShortcutSession(bus));
        slot = session;
    }
    return session;
}

TPortalShortcutSession::TPortalShortcutSession(const QDBusConnection &bus) : FBus(bus), FBindTimer(new QTimer(this))
{
    RegisterTypes();
    FBindTimer->setSingleShot(true);
    // A single-shot zero-interval timer fires once control returns to the event loop; starting it
    // again before then still gives one Bind.
    FBindTimer->setInterval(0);
    connect(FBindTimer, &QTimer::timeout, this, &TPortalShortcutSession::Bind);
    // On a disconnected bus the state is Unavailable from the start, no signals are subscribed and
    // AskPortal never runs, so every Offer returns false.
    if (!FBus.isConnected()) {
        FState = TState::Unavailable;
        return;
    }
    FBus.connect(PortalService, PortalPath, ShortcutsInterface, QStringLiteral("Activated"), this,
                 SLOT(OnActivated(QDBusMessage)));
    FBus.connect(PortalService, PortalPath, ShortcutsInterface, QStringLiteral("ShortcutsChanged"), this,
                 SLOT(OnShortcutsChanged(QDBusMessage)));
    // Asked after the constructor, so that whoever made this object can
    // hear every signal.
    QMetaObject::invokeMethod(this, &TPortalShortcutSession::AskPortal, Qt::QueuedConnection);
}

TPortalShortcutSession::~TPortalShortcutSession()
{
    // A request still unanswered has its Response subscription dropped so no message reaches a
    // destroyed object.
    if (!FRequest.isEmpty())
        FBus.disconnect(PortalService, FRequest, RequestInterface, QStringLiteral("Response"), this,
                        SLOT(OnResponse(QDBusMessage)));
    // Closing the session gives the shortcuts back; the portal also does
    // that when the program's connection goes.
    if (!FSession.isEmpty())
        FBus.call(QDBusMessage::createMethodCall(PortalService, FSession,
                                                 QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")),
                  QDBus::NoBlock);
}

QString TPortalShortcutSession::Trigger(TVirtualKey key, THotKeyModifiers modifiers)
{
    // An empty key name gives an empty trigger whatever the modifiers.
    const QString name = X11KeySymName(key);
    if (name.isEmpty())
        return {};
    QString trigger;
    // Modifiers always come in the order CTRL, ALT, SHIFT, LOGO: control, shift and F1 give
    // "CTRL+SHIFT+F1".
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

bool TPortalShortcutSession::Offer(const QString &name, const QString &description, const QString &preferredTrigger)
{
    // While still Asking, offers are stored and accepted; Bind sends them once the session exists.
    if (FState == TState::Unavailable)
        return false;
    const auto it = FShortcuts.constFind(name);
    // An offer identical to the stored one schedules nothing, so re-offering does not cause a new
    // request.
    if (it == FShortcuts.cend() || it->Description != description || it->PreferredTrigger != preferredTrigger) {
        TShortcut &shortcut = FShortcuts[name];
        shortcut.Description = description;
        shortcut.PreferredTrigger = preferredTrigger;
        ScheduleBind();
    }
    return true;
}

void TPortalShortcutSession::Withdraw(const QString &name)
{
    // Only an actual removal schedules a bind; withdrawing an unknown name does nothing.
    if (FShortcuts.remove(name) > 0)
        ScheduleBind();
}

QString TPortalShortcutSession::BoundTrigger(const QString &name) const
{
    // A missing name yields a default record, hence an empty trigger.
    return FShortcuts.value(name).BoundTrigger;
}

// ---- Talking to the portal ------------------------------------------------------

void TPortalShortcutSession::AskPortal()
{
    // Newer portals learn a program's desktop id from this call (outside a
    // sandbox they cannot tell it otherwise); older ones do not know it,
    // which is no fault.
    QDBusMessage registration = QDBusMessage::createMethodCall(PortalService, PortalPath, RegistryInterface,
                                                               QStringLiteral("Register"));
    registration << DesktopId << QVariantMap();
    // Sent without waiting and its answer ignored, so a portal lacking the registry costs nothing.
    FBus.call(registration, QDBus::NoBlock);

    QDBusMessage version =
        QDBusMessage::createMethodCall(PortalService, PortalPath, PropertiesInterface, QStringLiteral("Get"));
    version << ShortcutsInterface << QStringLiteral("version");
    // Reading the version property serves as a probe: an error means no shortcuts portal and the
    // session becomes Unavailable; the value itself is not looked at.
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

void TPortalShortcutSession::CreateSession()
{
    // The handle token names the request object whose Response carries the answer; the session
    // token names the session object.
    const QString token = NextToken();
    const QVariantMap options{{QStringLiteral("handle_token"), token},
                              {QStringLiteral("session_handle_token"), QStringLiteral("jotterly_session")}};
    SendRequest(QStringLiteral("CreateSession"), {options}, token, TPending::CreateSession);
}

void TPortalShortcutSession::ScheduleBind()
{
    if (FState == TState::Unavailable)
        return;
    FBindTimer->start();
}

void TPortalShortcutSession::Bind()
{
    // Before the session exists there is nothing to bind to; the CreateSession answer calls Bind,
    // which then sends every shortcut offered meanwhile.
    if (FSession.isEmpty() || FState == TState::Unavailable)
        return;
    // One request at a time: a change meanwhile is bound once it is answered.
    if (FPending != TPending::Nothing) {
        FBindAgain = true;
        return;
    }
    FBindAgain = false;
    TPortalShortcutList list;
    for (auto it = FShortcuts.cbegin(); it != FShortcuts.cend(); ++it) {
        // Without a description the shortcut's name is sent in its place; the trigger is left out
        // when empty, leaving the choice to the desktop.
        QVariantMap properties{{QStringLiteral("description"), it->Description.isEmpty() ? it.key() : it->Description}};
        if (!it->PreferredTrigger.isEmpty())
            properties.insert(QStringLiteral("preferred_trigger"), it->PreferredTrigger);
        list.append({it.key(), properties});
    }
    const QString token = NextToken();
    const QVariantMap options{{QStringLiteral("handle_token"), token}};
    FState = TState::Binding;
    // Each bind sends the whole current list, so withdrawn names simply drop out; the empty string
    // is the parent window.
    SendRequest(QStringLiteral("BindShortcuts"),
                {QVariant::fromValue(QDBusObjectPath(FSession)), QVariant::fromValue(list), QString(), options}, token,
                TPending::Bind);
}

void TPortalShortcutSession::SendRequest(const QString &method, const QVariantList &arguments, const QString &token,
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
        // A successful reply only names the request object; the real answer comes as a Response
        // signal.
        if (!answer->isError())
            return;
        qWarning().noquote() << "The shortcuts portal refused" << method << answer->error().message();
        SetUnavailable();
    });
}

void TPortalShortcutSession::OnResponse(const QDBusMessage &message)
{
    // Responses for other requests, and malformed ones, are ignored.
    if (message.path() != FRequest || message.arguments().size() < 2)
        return;
    FBus.disconnect(PortalService, FRequest, RequestInterface, QStringLiteral("Response"), this,
                    SLOT(OnResponse(QDBusMessage)));
    FRequest.clear();
    // Zero means success; any other code means refused or cancelled.
    const uint response = message.arguments().at(0).toUInt();
    const QVariantMap results = qdbus_cast<QVariantMap>(message.arguments().at(1));
    const TPending pending = FPending;
    FPending = TPending::Nothing;
    if (pending == TPending::CreateSession) {
        // The handle may arrive wrapped in a variant, hence the unwrapping.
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
        // Changes made while this request was open are sent now as one more request.
        if (FBindAgain)
            Bind();
    }
}

void TPortalShortcutSession::OnActivated(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2 || FSession.isEmpty())
        return;
    // The signal is subscribed on the portal object for every session, so only those naming this
    // session count.
    if (qdbus_cast<QDBusObjectPath>(arguments.at(0)).path() != FSession)
        return;
    const QString name = arguments.at(1).toString();
    // A name withdrawn locally but still known to the desktop is not reported.
    if (FShortcuts.contains(name))
        emit Activated(name);
}

void TPortalShortcutSession::OnShortcutsChanged(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2 || FSession.isEmpty())
        return;
    if (qdbus_cast<QDBusObjectPath>(arguments.at(0)).path() != FSession)
        return;
    TakeBoundShortcuts(arguments.at(1));
}

void TPortalShortcutSession::TakeBoundShortcuts(const QVariant &shortcuts)
{
    QHash<QString, QString> bound;
    for (const TPortalShortcut &shortcut : ShortcutsOf(shortcuts))
        bound.insert(shortcut.Id, Unwrapped(shortcut.Properties.value(QStringLiteral("trigger_description"))).toString());
    for (auto it = FShortcuts.begin(); it != FShortcuts.end(); ++it)
        it->BoundTrigger = bound.value(it.key());
    emit BindingsChanged();
}

void TPortalShortcutSession::SetUnavailable()
{
    // The change is made once, so AvailabilityChanged is emitted at most once.
    if (FState == TState::Unavailable)
        return;
    FState = TState::Unavailable;
    // A bind already scheduled is dropped.
    FBindTimer->stop();
    emit AvailabilityChanged();
}

QString TPortalShortcutSession::RequestPath(const QString &token) const
{
    QString sender = FBus.baseService();
    // A unique name such as ":1.42" becomes "1_42", giving a path that ends in "/request/1_42/"
    // followed by the token.
    sender.remove(0, sender.startsWith(QLatin1Char(':')) ? 1 : 0).replace(QLatin1Char('.'), QLatin1Char('_'));
    return PortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

QString TPortalShortcutSession::NextToken()
{
    // Pre-incremented, so the first token ends in 1; each request gets a new token, so a late
    // Response for an older request never matches FRequest.
    return QStringLiteral("jotterly%1").arg(++FTokenCount);
}
