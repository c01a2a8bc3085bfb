#pragma once

#include <QDBusConnection>
#include <QObject>

class QDBusVariant;

// The desktop's light/dark preference from the freedesktop Settings portal
// ("org.freedesktop.appearance" / "color-scheme", 1 = prefer dark). The
// value is read once and then kept current from the portal's change
// notifications. No bus, no portal or no answer counts as light.
class TSystemColorScheme : public QObject {
    Q_OBJECT
public:
    explicit TSystemColorScheme(const QDBusConnection &bus = QDBusConnection::sessionBus(),
                                QObject *parent = nullptr);
    ~TSystemColorScheme() override;

    bool PrefersDark() const { return FPrefersDark; }
    // Asks the portal again; emits Changed when the answer differs.
    void Refresh();

    static const QString PortalService;
    static const QString PortalPath;
    static const QString SettingsInterface;

signals:
    void Changed(bool prefersDark);

private slots:
    void OnSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    void Update(bool prefersDark);

    QDBusConnection FBus;
    bool FPrefersDark = false;
};
