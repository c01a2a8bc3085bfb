#include "HotKeyEdit.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace {

constexpr TShortCut ModifierBits = scShift | scCtrl | scAlt;

} // namespace

THotKeyEdit::THotKeyEdit(QWidget *parent)
    : QLineEdit(parent)
{
    // Typing, pasting and dropping never edit the text: it always names
    // the captured key.
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setText(HotKeyDisplayText(0));
}

QString THotKeyEdit::HotKeyDisplayText(TShortCut value)
{
    value &= ~ModifierBits;
    if (value == 0)
        return tr("无");
    const QKeyCombination key = ShortCutToKeyCombination(value);
    if (key.key() != Qt::Key_unknown)
        return QKeySequence(key).toString(QKeySequence::NativeText);
    // Keys Qt has no name for are shown by their own name.
    const TVirtualKey vk = VirtualKeyOfCode(value);
    return vk != vkNone ? VirtualKeyName(vk) : tr("无");
}

void THotKeyEdit::SetHotKey(TShortCut value)
{
    value &= ~ModifierBits;
    const bool changed = value != FHotKey;
    FHotKey = value;
    setText(HotKeyDisplayText(value));
    setCursorPosition(text().size());
    if (changed)
        emit HotKeyChanged(value);
}

bool THotKeyEdit::KeepsDialogMeaning(int key)
{
    return key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape || key == Qt::Key_Return
        || key == Qt::Key_Enter;
}

bool THotKeyEdit::event(QEvent *event)
{
    // Keys that would be shortcuts or mnemonics elsewhere in the window are
    // the field's while it has the focus.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (!KeepsDialogMeaning(key->key())) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void THotKeyEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (KeepsDialogMeaning(key) && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    if (key == Qt::Key_Backspace && event->modifiers() == Qt::NoModifier) {
        SetHotKey(0);
        return;
    }
    // Modifiers are chosen in their own list: only the key itself counts,
    // and a keypad key stays a keypad key.
    const TShortCut value =
        KeyCombinationToShortCut(QKeyCombination(event->modifiers() & Qt::KeypadModifier, Qt::Key(key)));
    if (value != 0)
        SetHotKey(value);
}

void THotKeyEdit::keyReleaseEvent(QKeyEvent *event)
{
    event->accept();
}

void THotKeyEdit::inputMethodEvent(QInputMethodEvent *event)
{
    event->ignore();
}
