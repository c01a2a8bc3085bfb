#pragma once

#include "Exception.h"
#include "VirtualKey.h"
#include "config/AppTypes.h"

#include <QObject>
#include <memory>
#include <vector>

class TGlobalHotKeys;
class THotKeys;
class TSysHotKey;

// Creating a TSysHotKey without an owner, or a second one under one owner.
class ESysHotKeyError : public EJotterlyException {
public:
    using EJotterlyException::EJotterlyException;
};

// One system-wide hotkey. It is registered with the system while it is
// enabled and has a key; Registered tells whether the system accepted it.
class THotKeyItem : public QObject {
    Q_OBJECT
public:
    ~THotKeyItem() override;

    bool Enabled() const { return FEnabled; }
    // Enabling registers, disabling unregisters.
    void SetEnabled(bool value);
    THotKeyModifiers Modifiers() const { return FModifiers; }
    void SetModifiers(THotKeyModifiers value);
    bool Registered() const { return FRegistered; }
    TVirtualKey VirtualKey() const { return FVirtualKey; }
    // vkNone disables the item; a real key afterwards does not enable it.
    void SetVirtualKey(TVirtualKey value);
    // Enabled, Modifiers and VirtualKey of Source, in this order.
    void Assign(const THotKeyItem &source);
    // "ShiftControlAltWin_Z": the modifiers present, "_" and the key's name;
    // the key's name alone without modifiers.
    QString GetDisplayName() const;
    int Index() const;

signals:
    // OnHotKey: the key was pressed; Sender is the owning component.
    void HotKey(TSysHotKey *sender);

private:
    friend class THotKeys;
    friend class TSysHotKey;
    explicit THotKeyItem(THotKeys &collection);

    void RegisterItem();
    void UnregisterItem();
    void ReregisterItem();

    THotKeys &FCollection;
    bool FEnabled = true;
    THotKeyModifiers FModifiers = 0;
    bool FRegistered = false;
    TVirtualKey FVirtualKey = vkNone;
    // The system id it was registered under: its index at that time.
    int FRegisteredId = -1;
};

// The hotkey items of a TSysHotKey, by index.
class THotKeys {
public:
    explicit THotKeys(TSysHotKey &sysHotKey);
    // Every item unregisters itself.
    ~THotKeys();
    THotKeys(const THotKeys &) = delete;
    THotKeys &operator=(const THotKeys &) = delete;

    THotKeyItem *Add();
    int Count() const { return int(FItems.size()); }
    THotKeyItem *Items(int index) const;
    THotKeyItem *operator[](int index) const { return Items(index); }
    void Delete(int index);
    void Clear();
    // Replaces the items by copies of Source's.
    void Assign(const THotKeys &source);
    int IndexOf(const THotKeyItem *item) const;
    TSysHotKey &SysHotKey() const { return FSysHotKey; }

private:
    TSysHotKey &FSysHotKey;
    std::vector<std::unique_ptr<THotKeyItem>> FItems;
};

// A non-visual component holding system-wide hotkeys: the key combinations
// reach the program even while another program has the keyboard. At most
// one per owner.
class TSysHotKey : public QObject {
    Q_OBJECT
public:
    // Raises ESysHotKeyError without an owner or when Owner already has a
    // TSysHotKey. Backend is the desktop's hotkey service; the desktop's own
    // when not given. Without one (no such service) nothing registers.
    explicit TSysHotKey(QObject *owner);
    TSysHotKey(QObject *owner, std::unique_ptr<TGlobalHotKeys> backend);
    // Unregisters every item, then lets go of the desktop's service.
    ~TSysHotKey() override;

    THotKeys &HotKeys() { return *FHotKeys; }
    const THotKeys &HotKeys() const { return *FHotKeys; }
    void SetHotKeys(const THotKeys &value) { FHotKeys->Assign(value); }
    // The desktop offers global hotkeys at all.
    bool Supported() const { return FBackend != nullptr; }
    // The keyboard has this key; false without desktop support.
    bool HasKey(TVirtualKey key) const;
    // The desktop owns the keys (a Wayland desktop): it binds what the items
    // propose, another key or none, and its settings change them.
    bool DesktopOwned() const;
    // The desktop's description of what it bound to the item; empty while
    // nothing is bound or where the program binds the keys itself.
    QString BoundTrigger(int index) const;
    // The name and description the desktop lists the item under.
    void DescribeHotKey(int index, const QString &name, const QString &description);
    // The desktop turned out to offer no global hotkeys after all.
    bool Unavailable() const;

    // Registers every enabled item (after items were set up unregistered).
    void Loaded();
    void SetAllEnabled();
    void SetAllDisabled();

    // The first key whose code is the whole shortcut value; vkNone when a
    // modifier bit is set or no key has that code.
    static TVirtualKey ShortCutToVirtualKey(TShortCut value);
    // The key's code as a shortcut value without modifier bits.
    static TShortCut VirtualKeyToShortCut(TVirtualKey value);

signals:
    // OnHotKeys: an item's key was pressed; its index in the low 16 bits.
    void HotKeyEvent(quint16 hotKeyIndex);
    // The desktop changed what it bound (BoundTrigger).
    void BindingsChanged();
    // Unavailable became true.
    void AvailabilityChanged();

private:
    friend class THotKeyItem;
    static QObject *CheckedOwner(QObject *owner);
    void HotKeyPressed(int id);

    std::unique_ptr<TGlobalHotKeys> FBackend;
    std::unique_ptr<THotKeys> FHotKeys;
};
