/*
 * TSysHotKey owns a global hot-key backend and a THotKeys collection of THotKeyItem entries. An
 * enabled item with a valid key registers with the backend under its current index as id. Later
 * changes to modifiers or key unregister and register it again. A press reported by the backend is
 * mapped back through that id to its item, which emits its own signal, and a general HotKeyEvent
 * follows.
 */
#include "SysHotKey.h"

#include "platform/GlobalHotKeys.h"

// ---- THotKeyItem ------------------------------------------------------------

THotKeyItem::THotKeyItem(THotKeys &collection) : FCollection(collection) {}

// Disabling drops any backend registration before the item is gone.
THotKeyItem::~THotKeyItem()
{
    SetEnabled(false);
}

int THotKeyItem::Index() const
{
    return FCollection.IndexOf(this);
}

void THotKeyItem::SetEnabled(bool value)
{
    // Unchanged values return early, so repeated calls never register twice.
    if (value == FEnabled)
        return;
    FEnabled = value;
    if (value)
        RegisterItem();
    else
        UnregisterItem();
}

void THotKeyItem::SetModifiers(THotKeyModifiers value)
{
    if (value == FModifiers)
        return;
    FModifiers = value;
    ReregisterItem();
}

void THotKeyItem::SetVirtualKey(TVirtualKey value)
{
    if (value == FVirtualKey)
        return;
    FVirtualKey = value;
    // Disabling first makes the ReregisterItem below return at once, so an item without a key
    // stays unregistered.
    if (value == vkNone)
        SetEnabled(false);
    ReregisterItem();
}

void THotKeyItem::Assign(const THotKeyItem &source)
{
    // Enabled is copied first, so the following modifier and key changes re-register with the new
    // values.
    SetEnabled(source.Enabled());
    SetModifiers(source.Modifiers());
    SetVirtualKey(source.VirtualKey());
}

QString THotKeyItem::GetDisplayName() const
{
    // Names are concatenated without separators: Shift with Control and key K gives
    // "ShiftControl_" followed by K's name, while no modifiers gives only the key name.
    QString name;
    if (FModifiers & moShift)
        name += QStringLiteral("Shift");
    if (FModifiers & moControl)
        name += QStringLiteral("Control");
    if (FModifiers & moAlt)
        name += QStringLiteral("Alt");
    if (FModifiers & moWin)
        name += WinModifierName();
    if (!name.isEmpty())
        name += QLatin1Char('_');
    return name + VirtualKeyName(FVirtualKey);
}

void THotKeyItem::RegisterItem()
{
    // An ordinal that names no key (a hand-edited settings file) is no key.
    if (FRegistered || FVirtualKey == vkNone || !IsVirtualKeyOrdinal(FVirtualKey))
        return;
    TGlobalHotKeys *backend = FCollection.SysHotKey().FBackend.get();
    const int id = Index();
    // A failed registration, or a missing backend, leaves the item enabled but unregistered;
    // Loaded can retry it.
    if (backend && id >= 0 && backend->RegisterHotKey(id, FVirtualKey, FModifiers)) {
        FRegistered = true;
        // The id is kept so unregistering and BoundTrigger use the id that was registered, even if
        // the item's index changes later.
        FRegisteredId = id;
    }
}

void THotKeyItem::UnregisterItem()
{
    if (!FRegistered)
        return;
    if (TGlobalHotKeys *backend = FCollection.SysHotKey().FBackend.get())
        backend->UnregisterHotKey(FRegisteredId);
    // Local state is cleared even without a backend.
    FRegistered = false;
    FRegisteredId = -1;
}

void THotKeyItem::ReregisterItem()
{
    if (!FEnabled)
        return;
    UnregisterItem();
    RegisterItem();
}

// ---- THotKeys ---------------------------------------------------------------

THotKeys::THotKeys(TSysHotKey &sysHotKey) : FSysHotKey(sysHotKey) {}

THotKeys::~THotKeys()
{
    Clear();
}

THotKeyItem *THotKeys::Add()
{
    FItems.push_back(std::unique_ptr<THotKeyItem>(new THotKeyItem(*this)));
    return FItems.back().get();
}

THotKeyItem *THotKeys::Items(int index) const
{
    return index >= 0 && index < Count() ? FItems[size_t(index)].get() : nullptr;
}

void THotKeys::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    // Unregistered while it still has its index.
    FItems[size_t(index)]->SetEnabled(false);
    FItems.erase(FItems.begin() + index);
}

void THotKeys::Clear()
{
    // Deleting from the end keeps every remaining item's index unchanged while the collection is
    // emptied.
    while (!FItems.empty())
        Delete(Count() - 1);
}

void THotKeys::Assign(const THotKeys &source)
{
    // Without this guard, Clear would empty the source before it is copied.
    if (&source == this)
        return;
    Clear();
    for (const auto &item : source.FItems)
        Add()->Assign(*item);
}

int THotKeys::IndexOf(const THotKeyItem *item) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == item)
            return int(i);
    return -1;
}

// ---- TSysHotKey ---------------------------------------------------------------

QObject *TSysHotKey::CheckedOwner(QObject *owner)
{
    // Runs before the QObject base is built, so this object is not yet among the owner's children,
    // and only an earlier TSysHotKey is found.
    if (!owner)
        throw ESysHotKeyError(QStringLiteral("The owner of TSysHotKey cannot be nil"));
    if (owner->findChild<TSysHotKey *>(QString(), Qt::FindDirectChildrenOnly))
        throw ESysHotKeyError(QStringLiteral("No more than one TSysHotKey component on a form"));
    return owner;
}

TSysHotKey::TSysHotKey(QObject *owner) : TSysHotKey(owner, CreateGlobalHotKeys()) {}

TSysHotKey::TSysHotKey(QObject *owner, std::unique_ptr<TGlobalHotKeys> backend)
    : QObject(CheckedOwner(owner)), FBackend(std::move(backend)), FHotKeys(std::make_unique<THotKeys>(*this))
{
    // The backend may be null, and every method below checks for that; when present, its signals
    // are forwarded.
    if (FBackend) {
        connect(FBackend.get(), &TGlobalHotKeys::HotKeyPressed, this, &TSysHotKey::HotKeyPressed);
        connect(FBackend.get(), &TGlobalHotKeys::BindingsChanged, this, &TSysHotKey::BindingsChanged);
        connect(FBackend.get(), &TGlobalHotKeys::AvailabilityChanged, this, &TSysHotKey::AvailabilityChanged);
    }
}

TSysHotKey::~TSysHotKey()
{
    // The items are destroyed before the backend, so their destructors can still unregister
    // through it.
    FHotKeys.reset();
    FBackend.reset();
}

bool TSysHotKey::HasKey(TVirtualKey key) const
{
    return FBackend && IsVirtualKeyOrdinal(key) && FBackend->HasKey(key);
}

bool TSysHotKey::DesktopOwned() const
{
    return FBackend && FBackend->DesktopOwned();
}

QString TSysHotKey::BoundTrigger(int index) const
{
    const THotKeyItem *item = FHotKeys->Items(index);
    return FBackend && item && item->Registered() ? FBackend->BoundTrigger(item->FRegisteredId) : QString();
}

void TSysHotKey::DescribeHotKey(int index, const QString &name, const QString &description)
{
    if (FBackend)
        FBackend->DescribeHotKey(index, name, description);
}

bool TSysHotKey::Unavailable() const
{
    return FBackend && FBackend->Unavailable();
}

void TSysHotKey::Loaded()
{
    // RegisterItem skips items that are already registered, so only enabled items still lacking a
    // registration are tried.
    for (int i = 0; i < FHotKeys->Count(); ++i)
        if (FHotKeys->Items(i)->Enabled())
            FHotKeys->Items(i)->RegisterItem();
}

void TSysHotKey::SetAllEnabled()
{
    for (int i = 0; i < FHotKeys->Count(); ++i)
        FHotKeys->Items(i)->SetEnabled(true);
}

void TSysHotKey::SetAllDisabled()
{
    for (int i = 0; i < FHotKeys->Count(); ++i)
        FHotKeys->Items(i)->SetEnabled(false);
}

TVirtualKey TSysHotKey::ShortCutToVirtualKey(TShortCut value)
{
    return VirtualKeyOfCode(value);
}

TShortCut TSysHotKey::VirtualKeyToShortCut(TVirtualKey value)
{
    return VirtualKeyCode(value);
}

void TSysHotKey::HotKeyPressed(int id)
{
    // The id is the item's index at registration; an id with no item only emits HotKeyEvent, which
    // carries the low 16 bits.
    if (THotKeyItem *item = FHotKeys->Items(id))
        emit item->HotKey(this);
    emit HotKeyEvent(quint16(id & 0xFFFF));
}
