#pragma once

#include "platform/GlobalHotKeys.h"

#include <QDBusConnection>
#include <QMap>
#include <QString>

class QDBusMessage;
class QTimer;

// Global hotkeys a Wayland desktop owns, through its GlobalShortcuts portal
// (org.freedesktop.portal.GlobalShortcuts). The program only proposes a
// trigger for each shortcut; the desktop binds it, another trigger or none,
// and the user changes it in the desktop's own settings. Everything is
// asynchronous: a registration is accepted at once and bound with the
// others a moment later, in one request.
class TPortalGlobalHotKeys : public TGlobalHotKeys {
    Q_OBJECT
public:
    enum class TState { Asking, Binding, Bound, Unavailable };

    explicit TPortalGlobalHotKeys(const QDBusConnection &bus = QDBusConnection::sessionBus(),
                                  QObject *parent = nullptr);
    ~TPortalGlobalHotKeys() override;

    bool RegisterHotKey(int id, TVirtualKey key, THotKeyModifiers modifiers) override;
    void UnregisterHotKey(int id) override;
    bool HasKey(TVirtualKey key) override;
    bool RegisterUnboundHotKey(int id) override;
    void DescribeHotKey(int id, const QString &name, const QString &description) override;
    bool DesktopOwned() const override { return true; }
    QString BoundTrigger(int id) const override;
    bool Unavailable() const override { return FState == TState::Unavailable; }

    TState State() const { return FState; }

    // The shortcut in the portal's trigger format ("ALT+z", "CTRL+SHIFT+F1",
    // "LOGO+n"); empty for a key it has no name for.
    static QString Trigger(TVirtualKey key, THotKeyModifiers modifiers);

    static const QString PortalService;
    static const QString PortalPath;
    static const QString ShortcutsInterface;
    static const QString DesktopId;

private slots:
    // Signals are taken as whole messages: no argument types to register.
    void OnResponse(const QDBusMessage &message);
    void OnActivated(const QDBusMessage &message);
    void OnShortcutsChanged(const QDBusMessage &message);

private:
    struct TShortcut {
        QString Name;
        QString Description;
        QString PreferredTrigger;
        QString BoundTrigger;
    };
    enum class TPending { None, CreateSession, Bind };

    TShortcut &ShortcutOf(int id);
    void AskPortal();
    void CreateSession();
    void ScheduleBind();
    void Bind();
    // Sends a request whose answer comes as a Response signal on a request
    // object named after Token; the signal is subscribed to first.
    bool SendRequest(const QString &method, const QVariantList &arguments, const QString &token, TPending pending);
    void TakeBoundShortcuts(const QVariant &shortcuts);
    void SetUnavailable();
    QString RequestPath(const QString &token) const;
    QString NextToken();
    int IdOfName(const QString &name) const;

    QDBusConnection FBus;
    TState FState = TState::Asking;
    QString FSession;
    QString FRequest;
    TPending FPending = TPending::None;
    bool FBindAgain = false;
    QMap<int, TShortcut> FShortcuts;
    // Names and descriptions given for ids, registered or not.
    QMap<int, TShortcut> FDescriptions;
    QTimer *FBindTimer;
    int FTokenCount = 0;
};
