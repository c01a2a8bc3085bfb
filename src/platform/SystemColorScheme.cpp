#include "SystemColorScheme.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>

const QString TSystemColorScheme::PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString TSystemColorScheme::PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString TSystemColorScheme::SettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

namespace {

const QString AppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString ColorSchemeKey = QStringLiteral("color-scheme");
// A desktop without a portal must not hold up the start of the program.
constexpr int ReadTimeoutMs = 1000;

// The portal wraps the value in one or two variants depending on its
// version; anything but the number 1 means "not dark".
bool isDarkValue(QVariant value)
{
    for (int depth = 0; depth < 4 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        value = qvariant_cast<QDBusVariant>(value).variant();
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    return ok && scheme == 1;
}

} // namespace

TSystemColorScheme::TSystemColorScheme(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), FBus(bus)
{
    if (!FBus.isConnected())
        return;
    // Read first, then listen: on a connection just opened, a blocking call
    // made right after subscribing to a named service's signal leaves the
    // subscription deaf (the portal's changes never arrive).
    Refresh();
    FBus.connect(PortalService, PortalPath, SettingsInterface, QStringLiteral("SettingChanged"), this,
                 SLOT(OnSettingChanged(QString, QString, QDBusVariant)));
}

TSystemColorScheme::~TSystemColorScheme()
{
    if (FBus.isConnected())
        FBus.disconnect(PortalService, PortalPath, SettingsInterface, QStringLiteral("SettingChanged"), this,
                        SLOT(OnSettingChanged(QString, QString, QDBusVariant)));
}

void TSystemColorScheme::Refresh()
{
    if (!FBus.isConnected()) {
        Update(false);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(PortalService, PortalPath, SettingsInterface,
                                                       QStringLiteral("Read"));
    call << AppearanceNamespace << ColorSchemeKey;
    const QDBusMessage reply = FBus.call(call, QDBus::Block, ReadTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        Update(false);
        return;
    }
    Update(isDarkValue(reply.arguments().constFirst()));
}

void TSystemColorScheme::OnSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value)
{
    if (nameSpace == AppearanceNamespace && key == ColorSchemeKey)
        Update(isDarkValue(QVariant::fromValue(value)));
}

void TSystemColorScheme::Update(bool prefersDark)
{
    if (prefersDark == FPrefersDark)
        return;
    FPrefersDark = prefersDark;
    emit Changed(prefersDark);
}
