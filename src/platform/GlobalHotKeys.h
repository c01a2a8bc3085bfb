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

signals:
    // Once per press: holding the keys down does not repeat it.
    void HotKeyPressed(int id);
};

// The global hotkeys of the desktop the application runs on; null where it
// offers none (a Wayland session without X11, or no display at all).
std::unique_ptr<TGlobalHotKeys> CreateGlobalHotKeys();
