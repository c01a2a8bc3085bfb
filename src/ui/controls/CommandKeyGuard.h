#pragma once

class QKeyEvent;

// Keys pressed with Alt or the Super (Meta) key held are commands, never
// text: a key that no menu or command takes would otherwise type its
// character into the focused editor or text field.

// True when the key event carries text but was pressed with Alt or Super
// held. AltGr is no command: its characters come with Qt's group-switch
// modifier, or as Ctrl+Alt on keyboards that send them so.
bool IsCommandKeyText(const QKeyEvent &event);

// Keeps such keys from typing in every text field and editor of the
// program; installed once for the whole application, further calls do
// nothing.
void KeepCommandKeysFromTyping();
