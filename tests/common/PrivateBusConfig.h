#pragma once

#include <QDir>
#include <QFile>
#include <QString>

// The configuration of a session bus of a test's own: it listens in dir and
// starts only the services described in servicesDir, never the machine's. A
// plain "dbus-daemon --session" reads the system's service directories, so
// an installed desktop portal would start on the test's bus and answer in
// place of the test's stand-in. Returns the file's path, empty on failure.
inline QString WritePrivateBusConfig(const QString &dir, const QString &servicesDir)
{
    if (!QDir().mkpath(servicesDir))
        return {};
    QFile config(QDir(dir).filePath(QStringLiteral("session.conf")));
    if (!config.open(QIODevice::WriteOnly))
        return {};
    const qint64 written = config.write(QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                "<auth>EXTERNAL</auth><servicedir>%2</servicedir><policy context=\"default\">"
                                "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                "<allow own=\"*\"/></policy></busconfig>")
                     .arg(dir, servicesDir)
                     .toUtf8());
    return written > 0 && config.flush() ? config.fileName() : QString();
}
