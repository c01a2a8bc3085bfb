#include "FolderWatcher.h"

#include <QFile>
#include <QSet>
#include <QSocketNotifier>

#include <algorithm>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr uint32_t DirectoryEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM
                                     | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr uint32_t FileEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;

} // namespace

TFolderWatcher::TFolderWatcher(QObject *parent) : QObject(parent)
{
    FFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (FFd < 0)
        return;
    FNotifier = new QSocketNotifier(FFd, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TFolderWatcher::ReadEvents);
}

TFolderWatcher::~TFolderWatcher()
{
    delete FNotifier;
    if (FFd >= 0)
        ::close(FFd);
}

bool TFolderWatcher::WatchDirectory(const QString &dir)
{
    if (dir != FDirectory) {
        Unwatch(FDirectory);
        FDirectory = dir;
    }
    return Watch(dir, DirectoryEvents | IN_ONLYDIR);
}

void TFolderWatcher::WatchFiles(const QStringList &files)
{
    const QSet<QString> wanted(files.cbegin(), files.cend());
    const QStringList watched = FWatches.keys();
    for (const QString &path : watched)
        if (path != FDirectory && !wanted.contains(path))
            Unwatch(path);
    for (const QString &file : wanted)
        Watch(file, FileEvents);
}

bool TFolderWatcher::Watch(const QString &path, uint32_t events)
{
    if (FFd < 0 || path.isEmpty())
        return false;
    // Asked again every time: a path that now leads to another file (made
    // anew, or replaced through a rename) gets a watch of its own, while one
    // still watched keeps its watch.
    const int wd = inotify_add_watch(FFd, QFile::encodeName(path).constData(), events);
    if (FWatches.value(path, wd) != wd)
        Unwatch(path);
    if (wd < 0)
        return false;
    FWatches.insert(path, wd);
    return true;
}

void TFolderWatcher::Unwatch(const QString &path)
{
    const auto watch = FWatches.constFind(path);
    if (watch == FWatches.cend())
        return;
    const int wd = *watch;
    FWatches.erase(watch);
    // Two paths leading to one file share its watch.
    if (std::find(FWatches.cbegin(), FWatches.cend(), wd) == FWatches.cend())
        inotify_rm_watch(FFd, wd);
}

void TFolderWatcher::ReadEvents()
{
    alignas(inotify_event) char buffer[16384];
    bool changed = false;
    for (;;) {
        const ssize_t n = ::read(FFd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            at += sizeof(inotify_event) + event->len;
            // A watch has ended: its file or directory is gone (which an
            // event of its own tells), or the watch was taken off here.
            if (event->mask & IN_IGNORED)
                FWatches.removeIf([event](const auto &watch) { return watch.value() == event->wd; });
            else
                changed = true;
        }
    }
    if (changed)
        emit Changed();
}
