#pragma once

class TAppConfigMgr;

// The log-on autostart entry belongs to the user. The program writes or
// removes it only at its very first start and when the user changes the
// setting in the settings window; the rest of the time the setting
// RunOnStartup follows what the entry says.

// The setting as the entry has it: there, enabled, and starting this program.
bool AutostartEntryActive();
// At start. On the very first start (no settings file yet) the default may
// create the entry, when there is none or the program it starts is gone; an
// entry the user disabled is left alone. Then the setting follows the entry.
void ApplyAutostartAtStart(TAppConfigMgr &config, bool firstStart);
// After the settings window: the entry is written or removed only when the
// user changed the setting there. False when that failed.
bool ApplyAutostartChange(bool before, bool after);
