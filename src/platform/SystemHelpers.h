#pragma once

#include <QString>

#include <functional>

class QUrl;

// Shell services: start at log-on, and opening addresses and files with the
// desktop's default handlers.

// Registers (Enable) or unregisters the program to start when the user logs
// on, as an XDG autostart entry named after ValueName (empty: the
// application name) in the user's configuration directory (CurrentUser) or
// the first system one. The entry runs this executable followed by Params.
// Unregistering an entry that does not exist succeeds. False on any error.
bool SetRunOnStartup(bool enable, bool currentUser, const QString &valueName, const QString &params);
// The path of the autostart entry SetRunOnStartup writes for this name.
QString AutostartEntryPath(bool currentUser, const QString &valueName);

// What an autostart entry says, as the desktop would read it.
struct TAutostartEntry {
    bool Present = false;   // a file is there
    bool Enabled = false;   // neither Hidden=true nor X-GNOME-Autostart-enabled=false
    QString Program;        // the program Exec starts, a full path where it could be found
    // The program still exists and can be run.
    bool ProgramExists() const;
    // It starts this very executable.
    bool RunsThisProgram() const;
};
TAutostartEntry ReadAutostartEntry(bool currentUser, const QString &valueName);

// Hands the trimmed text to the desktop's handler for its kind of address.
// False when no program takes it.
bool OpenUrl(const QString &text);
// As OpenUrl, with "mailto:" put in front unless the text starts with it.
bool OpenMail(const QString &address);

enum TShowMode { smNormal, smMinimized, smMaximized, smHidden };
// Without Params the file is opened with the desktop's handler for it; with
// Params it is started as a program with those arguments in Dir. The show
// mode is a wish the desktop may ignore.
bool ShellOpenFile(const QString &file, const QString &params = QString(), const QString &dir = QString(),
                   TShowMode showMode = smNormal);

// What hands addresses and files to the desktop: QDesktopServices, unless a
// stand-in is set here (an empty one brings QDesktopServices back). True
// when the address was taken.
using TUrlOpener = std::function<bool(const QUrl &)>;
void SetUrlOpener(TUrlOpener opener);
