#include "Autostart.h"

#include "config/AppConfigMgr.h"
#include "platform/SystemHelpers.h"

#include <QString>

namespace {

const QString EntryName = QStringLiteral("Jotterly");
// The entry starts the program hidden in the tray.
const QString StartArguments = QStringLiteral("/min");

} // namespace

bool AutostartEntryActive()
{
    const TAutostartEntry entry = ReadAutostartEntry(true, EntryName);
    return entry.Present && entry.Enabled && entry.RunsThisProgram();
}

void ApplyAutostartAtStart(TAppConfigMgr &config, bool firstStart)
{
    if (firstStart && config.RunOnStartup()) {
        const TAutostartEntry entry = ReadAutostartEntry(true, EntryName);
        // Another existing program's entry and a disabled one stay as they are.
        if (!entry.Present || (entry.Enabled && !entry.ProgramExists()))
            SetRunOnStartup(true, true, EntryName, StartArguments);
    }
    config.SetRunOnStartup(AutostartEntryActive());
}

bool ApplyAutostartChange(bool before, bool after)
{
    if (before == after)
        return true;
    return SetRunOnStartup(after, true, EntryName, StartArguments);
}
