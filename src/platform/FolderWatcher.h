#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>

#include <cstdint>

class QSocketNotifier;

// Tells when something in one directory changes (an entry made, removed,
// renamed, written to or given new attributes) and when one of a few files
// elsewhere is written to. One watch covers the whole directory, however
// many files it holds: watching each file on its own costs the system a
// watch per file, and the program time that grows faster than their number.
class TFolderWatcher : public QObject {
    Q_OBJECT
public:
    explicit TFolderWatcher(QObject *parent = nullptr);
    ~TFolderWatcher() override;

    // Watches dir, unless it already does; false when dir cannot be watched
    // (not there yet). A directory removed drops out of the watch: calling
    // this again once it is back watches it again.
    bool WatchDirectory(const QString &dir);
    // The files outside the directory to watch as well, replacing the
    // previous ones (a file that is a link is watched where it leads).
    void WatchFiles(const QStringList &files);

signals:
    // Something changed; several changes close together may come as one.
    void Changed();

private:
    bool Watch(const QString &path, uint32_t events);
    void Unwatch(const QString &path);
    void ReadEvents();

    int FFd = -1;
    QSocketNotifier *FNotifier = nullptr;
    QString FDirectory;
    QHash<QString, int> FWatches;  // path → watch descriptor
};
