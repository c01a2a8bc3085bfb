#pragma once

#include "config/AppTypes.h"

#include <QObject>
#include <memory>

// Keys claimed for the whole desktop: they reach the program whichever
// window has the keyboard.
class TGlobalHotKeys : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Claims the key with exactly these modifiers (Caps Lock and Num Lock
    // do not matter) under Id. False when the system refuses, for instance
    // because another program holds the combination, or when the keyboard
    // has no such key.
    virtual bool RegisterHotKey(int id, TVirtualKey key, THotKeyModifiers modifiers) = 0;
    // Gives the key of Id back; nothing when Id holds none.
    virtual void UnregisterHotKey(int id) = 0;
    // The keyboard has the key at all (a refusal then means it is taken).
    virtual bool HasKey(TVirtualKey key) { return key != vkNone; }

    // Where the desktop owns the shortcuts (a Wayland desktop's portal), the
    // program only proposes a key: the desktop binds it, another or none,
    // and the user changes it in the desktop's own settings.
    virtual bool DesktopOwned() const { return false; }
    // A shortcut with no key proposed, for the user to bind in the desktop's
    // settings; false where the program binds the keys itself.
    virtual bool RegisterUnboundHotKey(int /*id*/) { return false; }
    // The stable name and the description the desktop lists Id under.
    virtual void DescribeHotKey(int /*id*/, const QString & /*name*/, const QString & /*description*/) {}
    // The desktop's description of the trigger it bound to Id; empty while
    // none is bound or where the program binds the keys itself.
    virtual QString BoundTrigger(int /*id*/) const { return {}; }
    // The desktop turned out to offer no global shortcuts after all.
    virtual bool Unavailable() const { return false; }

signals:
    // Once per press: holding the keys down does not repeat it.
    void HotKeyPressed(int id);
    // The desktop bound, changed or dropped triggers (BoundTrigger).
    void BindingsChanged();
    // Unavailable became true.
    void AvailabilityChanged();
};

// The global hotkeys of the desktop the application runs on: the X11 server's
// on an X11 session, the desktop's shortcuts portal on a Wayland session
// (also for a program running through XWayland there, whose X11 keys work
// only while an X11 window has the focus); null where there are none (no
// display, or a Wayland session without a session bus).
std::unique_ptr<TGlobalHotKeys> CreateGlobalHotKeys();

// Shortcuts only a desktop that owns them can offer, with no key of the
// program's choosing (the user binds them in the desktop's settings): the
// portal's on a Wayland desktop, null elsewhere.
std::unique_ptr<TGlobalHotKeys> CreateDesktopShortcuts();
