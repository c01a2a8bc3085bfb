/*
 * Puts a GNOME search provider and a KRunner runner, both children answering one handler, on a bus
 * connection. Start exports both and then takes the bus name; Withdraw, also run by the
 * destructor, gives the name back before the objects.
 */
#include "DesktopSearchBus.h"

#include "GnomeSearchProvider.h"
#include "KRunnerRunner.h"
#include "Version.h"

#include <QDBusMetaType>
#include <QtDebug>

const QString TDesktopSearchBus::ServiceName = QString::fromLatin1(JotterlyAppId);
const QString TDesktopSearchBus::ProviderPath = QStringLiteral("/org/jotterly/Jotterly/SearchProvider");
const QString TDesktopSearchBus::RunnerPath = QStringLiteral("/org/jotterly/Jotterly/KRunner");

TDesktopSearchBus::TDesktopSearchBus(TDesktopSearchHandler &handler, const QString &iconName,
                                     const QDBusConnection &bus, QObject *parent)
    : QObject(parent),
      FBus(bus),
      FProvider(new TGnomeSearchProvider(handler, iconName, this)),
      FRunner(new TKRunnerRunner(handler, iconName, this))
{
    // Registered before anything is exported, so that lists of maps can be marshalled over the
    // bus.
    qDBusRegisterMetaType<QList<QVariantMap>>();
    TKRunnerRunner::RegisterTypes();
}

TDesktopSearchBus::~TDesktopSearchBus()
{
    Withdraw();
}

bool TDesktopSearchBus::Start()
{
    // A second call while the name is held returns true without exporting again.
    if (!FBus.isConnected() || FHoldsName)
        return FHoldsName;
    if (!FBus.registerObject(ProviderPath, FProvider, QDBusConnection::ExportAllSlots)
        || !FBus.registerObject(RunnerPath, FRunner, QDBusConnection::ExportAllSlots)) {
        qWarning("Jotterly: cannot export the desktop search objects");
        Withdraw();
        return false;
    }
    // Never queued and never taken over: a copy that finds the name held
    // simply does without it.
    FHoldsName = FBus.registerService(ServiceName);
    if (!FHoldsName) {
        qInfo("Jotterly: another program holds the desktop search name; going on without it");
        Withdraw();
    }
    return FHoldsName;
}

void TDesktopSearchBus::Withdraw()
{
    if (!FBus.isConnected())
        return;
    if (FHoldsName)
        FBus.unregisterService(ServiceName);
    FHoldsName = false;
    // Checked per path: after a Start that exported only the provider, just that one is removed,
    // and an object registered by others stays.
    if (FBus.objectRegisteredAt(ProviderPath) == FProvider)
        FBus.unregisterObject(ProviderPath);
    if (FBus.objectRegisteredAt(RunnerPath) == FRunner)
        FBus.unregisterObject(RunnerPath);
}
