#pragma once

#include "config/AppTypes.h"

#include <QDBusConnection>
#include <QMap>
#include <QObject>
#include <QString>
#include <memory>

class QDBusMessage;
class QTimer;

// A program's session with the desktop's GlobalShortcuts portal
// (org.freedesktop.portal.GlobalShortcuts), shared by everything in the
// program that offers shortcuts: a desktop keeps one list of shortcuts per
// program, and a second session could replace the first one's. The program
// only proposes a trigger for each shortcut; the desktop binds it, another
// trigger or none, and the user changes it in the desktop's own settings.
// Everything is asynchronous: a change is accepted at once and bound with
// the others a moment later, in one request.
class TPortalShortcutSession : public QObject {
    Q_OBJECT
public:
    enum class TState { Asking, Binding, Bound, Unavailable };

    // The session on Bus, made on first use and closed with its last user.
    static std::shared_ptr<TPortalShortcutSession> Shared(const QDBusConnection &bus);
    ~TPortalShortcutSession() override;

    // Offers the shortcut Name (an empty trigger proposes none), or changes
    // it; false once the desktop turned out to have no shortcuts portal.
    bool Offer(const QString &name, const QString &description, const QString &preferredTrigger);
    void Withdraw(const QString &name);
    // The desktop's description of the trigger bound to Name; empty when none.
    QString BoundTrigger(const QString &name) const;
    TState State() const { return FState; }

    // The shortcut in the portal's trigger format ("ALT+z", "CTRL+SHIFT+F1",
    // "LOGO+n"); empty for a key it has no name for.
    static QString Trigger(TVirtualKey key, THotKeyModifiers modifiers);

    static const QString PortalService;
    static const QString PortalPath;
    static const QString ShortcutsInterface;
    static const QString DesktopId;

signals:
    void Activated(const QString &name);
    void BindingsChanged();
    void AvailabilityChanged();

private slots:
    // Signals are taken as whole messages: no argument types to register.
    void OnResponse(const QDBusMessage &message);
    void OnActivated(const QDBusMessage &message);
    void OnShortcutsChanged(const QDBusMessage &message);

private:
    struct TShortcut {
        QString Description;
        QString PreferredTrigger;
        QString BoundTrigger;
    };
    enum class TPending { Nothing, CreateSession, Bind };

    explicit TPortalShortcutSession(const QDBusConnection &bus);
    void AskPortal();
    void CreateSession();
    void ScheduleBind();
    void Bind();
    // Sends a request whose answer comes as a Response signal on a request
    // object named after Token; the signal is subscribed to first.
    void SendRequest(const QString &method, const QVariantList &arguments, const QString &token, TPending pending);
    void TakeBoundShortcuts(const QVariant &shortcuts);
    void SetUnavailable();
    QString RequestPath(const QString &token) const;
    QString NextToken();

    QDBusConnection FBus;
    TState FState = TState::Asking;
    QString FSession;
    QString FRequest;
    TPending FPending = TPending::Nothing;
    bool FBindAgain = false;
    QMap<QString, TShortcut> FShortcuts;
    QTimer *FBindTimer;
    int FTokenCount = 0;
};
