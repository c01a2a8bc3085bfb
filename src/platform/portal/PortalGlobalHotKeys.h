#pragma once

#include "platform/GlobalHotKeys.h"

#include <QDBusConnection>
#include <QMap>

class TPortalShortcutSession;

// Global hotkeys a Wayland desktop owns, offered through the program's
// session with its shortcuts portal. Each id is offered under the name
// DescribeHotKey gave it ("hotkey-<id>" otherwise); a registration is
// accepted at once and bound a moment later (BindingsChanged), or the
// portal turns out to be missing (AvailabilityChanged).
class TPortalGlobalHotKeys : public TGlobalHotKeys {
    Q_OBJECT
public:
    explicit TPortalGlobalHotKeys(const QDBusConnection &bus = QDBusConnection::sessionBus(),
                                  QObject *parent = nullptr);
    ~TPortalGlobalHotKeys() override;

    bool RegisterHotKey(int id, TVirtualKey key, THotKeyModifiers modifiers) override;
    void UnregisterHotKey(int id) override;
    bool HasKey(TVirtualKey key) override;
    bool DesktopOwned() const override { return true; }
    bool RegisterUnboundHotKey(int id) override;
    void DescribeHotKey(int id, const QString &name, const QString &description) override;
    QString BoundTrigger(int id) const override;
    bool Unavailable() const override;

private:
    struct TShortcut {
        QString Name;
        QString Description;
        QString PreferredTrigger;
        bool Offered = false;
    };
    TShortcut &ShortcutOf(int id);
    bool Offer(int id, const QString &trigger);

    std::shared_ptr<TPortalShortcutSession> FSession;
    QMap<int, TShortcut> FShortcuts;
};
