/*
 * Maps the integer hotkey ids of TGlobalHotKeys onto named shortcuts in the shortcut session
 * shared per bus connection. Each id keeps a record of its name, description, proposed trigger and
 * whether it is offered now; only offered records are forwarded to the session, answered on
 * activation or reported as bound. Shortcuts are withdrawn on unregister and when this object is
 * destroyed, so the shared session keeps only those of live objects.
 */
#include "PortalGlobalHotKeys.h"

#include "PortalShortcutSession.h"

TPortalGlobalHotKeys::TPortalGlobalHotKeys(const QDBusConnection &bus, QObject *parent)
    : TGlobalHotKeys(parent), FSession(TPortalShortcutSession::Shared(bus))
{
    // The session reports by name; every offered id with that name is reported, so two ids given
    // the same name both fire.
    connect(FSession.get(), &TPortalShortcutSession::Activated, this, [this](const QString &name) {
        for (auto it = FShortcuts.cbegin(); it != FShortcuts.cend(); ++it)
            if (it->Offered && it->Name == name)
                emit HotKeyPressed(it.key());
    });
    connect(FSession.get(), &TPortalShortcutSession::BindingsChanged, this, &TGlobalHotKeys::BindingsChanged);
    connect(FSession.get(), &TPortalShortcutSession::AvailabilityChanged, this, &TGlobalHotKeys::AvailabilityChanged);
}

TPortalGlobalHotKeys::~TPortalGlobalHotKeys()
{
    for (const TShortcut &shortcut : std::as_const(FShortcuts))
        if (shortcut.Offered)
            FSession->Withdraw(shortcut.Name);
}

TPortalGlobalHotKeys::TShortcut &TPortalGlobalHotKeys::ShortcutOf(int id)
{
    TShortcut &shortcut = FShortcuts[id];
    // The record is made on first use with a default name: id 3 gets "hotkey-3".
    if (shortcut.Name.isEmpty())
        shortcut.Name = QStringLiteral("hotkey-%1").arg(id);
    return shortcut;
}

bool TPortalGlobalHotKeys::Offer(int id, const QString &trigger)
{
    TShortcut &shortcut = ShortcutOf(id);
    shortcut.PreferredTrigger = trigger;
    // True as long as the session is available, well before the desktop has bound anything.
    shortcut.Offered = FSession->Offer(shortcut.Name, shortcut.Description, trigger);
    return shortcut.Offered;
}

bool TPortalGlobalHotKeys::RegisterHotKey(int id, TVirtualKey key, THotKeyModifiers modifiers)
{
    const QString trigger = TPortalShortcutSession::Trigger(key, modifiers);
    // A key the portal format has no name for is refused without creating or changing the record.
    return !trigger.isEmpty() && Offer(id, trigger);
}

bool TPortalGlobalHotKeys::RegisterUnboundHotKey(int id)
{
    return Offer(id, QString());
}

void TPortalGlobalHotKeys::UnregisterHotKey(int id)
{
    auto it = FShortcuts.find(id);
    if (it == FShortcuts.end() || !it->Offered)
        return;
    it->Offered = false;
    FSession->Withdraw(it->Name);
}

bool TPortalGlobalHotKeys::HasKey(TVirtualKey key)
{
    // Only the key's name matters; modifiers never make a key unusable here.
    return !TPortalShortcutSession::Trigger(key, 0).isEmpty();
}

void TPortalGlobalHotKeys::DescribeHotKey(int id, const QString &name, const QString &description)
{
    TShortcut &shortcut = ShortcutOf(id);
    // On a rename the old name is withdrawn first so the session does not keep it, then the
    // shortcut is offered again under the new name with its stored trigger.
    if (shortcut.Offered && shortcut.Name != name)
        FSession->Withdraw(shortcut.Name);
    shortcut.Name = name;
    shortcut.Description = description;
    if (shortcut.Offered)
        FSession->Offer(name, description, shortcut.PreferredTrigger);
}

QString TPortalGlobalHotKeys::BoundTrigger(int id) const
{
    const auto it = FShortcuts.constFind(id);
    return it != FShortcuts.cend() && it->Offered ? FSession->BoundTrigger(it->Name) : QString();
}

bool TPortalGlobalHotKeys::Unavailable() const
{
    return FSession->State() == TPortalShortcutSession::TState::Unavailable;
}
