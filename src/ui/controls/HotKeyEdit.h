#pragma once

#include "VirtualKey.h"

#include <QLineEdit>

// A field that captures one key for a global hotkey: the key pressed
// becomes its value, without modifiers (they are chosen apart). Backspace
// clears it; Tab, Esc and Enter keep their usual meaning in the dialog.
// The value is a shortcut value (a key code, no modifier bits), 0 for none.
class THotKeyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit THotKeyEdit(QWidget *parent = nullptr);

    TShortCut HotKey() const { return FHotKey; }
    // Modifier bits in the value are dropped.
    void SetHotKey(TShortCut value);
    // The key's name as the field shows it; "无" for none.
    static QString HotKeyDisplayText(TShortCut value);

signals:
    void HotKeyChanged(TShortCut value);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    static bool KeepsDialogMeaning(int key);

    TShortCut FHotKey = 0;
};
