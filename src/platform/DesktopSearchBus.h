#pragma once

#include <QDBusConnection>
#include <QObject>

class TDesktopSearchHandler;
class TGnomeSearchProvider;
class TKRunnerRunner;

// The program on the session bus for the desktop's search box: GNOME
// Shell's search provider and KRunner's runner, both answered by one
// handler, under the program's bus name. The desktop finds them through the
// files the installation puts beside the program (a search provider entry,
// a KRunner plug-in entry, and a D-Bus service that starts the program in
// the tray when it is not running).
class TDesktopSearchBus : public QObject {
    Q_OBJECT
public:
    static const QString ServiceName;
    static const QString ProviderPath;
    static const QString RunnerPath;

    TDesktopSearchBus(TDesktopSearchHandler &handler, const QString &iconName,
                      const QDBusConnection &bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~TDesktopSearchBus() override;

    // Exports both objects, then takes the bus name, so that the first call
    // that follows the name finds them. False without a bus, or when
    // another program (another copy of this one) holds the name: the
    // objects are withdrawn then and the program goes on without them.
    bool Start();
    bool HoldsName() const { return FHoldsName; }

private:
    void Withdraw();

    QDBusConnection FBus;
    TGnomeSearchProvider *FProvider;
    TKRunnerRunner *FRunner;
    bool FHoldsName = false;
};
