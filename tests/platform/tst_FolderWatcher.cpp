/*
 * Tests TFolderWatcher, which emits Changed for changes inside a watched directory and for files
 * watched one by one elsewhere. Each test builds a fresh temporary tree with TFolders and makes
 * one change. QSignalSpy::wait with 5000 ms then expects a signal, or with 300 ms expects none.
 * Further tests check that a removed and remade directory can be watched again and that a second
 * WatchFiles call replaces the first set.
 */
#include "platform/FolderWatcher.h"

#include "common/TestFiles.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {

// Each value selects one branch of the switch in changeIsTold.
enum TChange { WrittenInPlace, Made, Removed, ReplacedByRename, OutsideFileWritten, UnwatchedFileWritten };

// A directory with one file, and a file elsewhere.
struct TFolders {
    // Deleting the QTemporaryDir removes the whole tree when TFolders ends.
    QTemporaryDir Dir;
    QString Folder() const { return Dir.filePath("Data"); }
    QString InFolder(const QString &name) const { return Dir.filePath("Data/" + name); }
    QString Outside(const QString &name) const { return Dir.filePath("elsewhere/" + name); }
    TFolders()
    {
        // Tests rely on these writes to leave both "Data" and "elsewhere" existing, since
        // WatchDirectory of a missing folder fails.
        WriteBytes(InFolder("a.txt"), "a");
        WriteBytes(Outside("b.txt"), "b");
        WriteBytes(Outside("c.txt"), "c");
    }
};

// Writes into an existing file without making a directory entry; true only if it opened and every
// byte was written.
bool Append(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    return f.open(QIODevice::Append) && f.write(bytes) == bytes.size();
}

} // namespace

// Lets TChange be a QTest column and be fetched with QFETCH.
Q_DECLARE_METATYPE(TChange)

class TestFolderWatcher : public QObject {
    Q_OBJECT
private slots:
    void changeIsTold_data();
    void changeIsTold();
    void directoryMadeAnewIsWatchedAgain();
    void filesNoLongerWantedAreLetGo();
};

void TestFolderWatcher::changeIsTold_data()
{
    QTest::addColumn<TChange>("change");
    QTest::addColumn<bool>("told");
    // A file written into without a new directory entry: no watch of the
    // directory's entries alone would see it.
    QTest::newRow("file in the directory written in place") << WrittenInPlace << true;
    QTest::newRow("file made") << Made << true;
    QTest::newRow("file removed") << Removed << true;
    QTest::newRow("file replaced through a rename") << ReplacedByRename << true;
    QTest::newRow("watched file elsewhere written") << OutsideFileWritten << true;
    // c.txt shares b.txt's folder but is never passed to WatchFiles.
    QTest::newRow("other file elsewhere written") << UnwatchedFileWritten << false;
}

void TestFolderWatcher::changeIsTold()
{
    QFETCH(TChange, change);
    QFETCH(bool, told);
    TFolders f;
    TFolderWatcher watcher;
    QVERIFY(watcher.WatchDirectory(f.Folder()));
    watcher.WatchFiles({f.Outside("b.txt")});
    QSignalSpy spy(&watcher, &TFolderWatcher::Changed);
    switch (change) {
    case WrittenInPlace:
        QVERIFY(Append(f.InFolder("a.txt"), "more"));
        break;
    case Made:
        QVERIFY(WriteBytes(f.InFolder("new.txt"), "new"));
        break;
    case Removed:
        QVERIFY(QFile::remove(f.InFolder("a.txt")));
        break;
    case ReplacedByRename:
        QVERIFY(WriteBytes(f.Outside("a.txt.sync"), "theirs"));
        // std::rename replaces the existing a.txt, where QFile::rename would refuse a target that
        // exists; the new a.txt is a different file, moved in from elsewhere.
        QVERIFY(std::rename(QFile::encodeName(f.Outside("a.txt.sync")).constData(),
                            QFile::encodeName(f.InFolder("a.txt")).constData())
                == 0);
        break;
    case OutsideFileWritten:
        QVERIFY(Append(f.Outside("b.txt"), "more"));
        break;
    case UnwatchedFileWritten:
        QVERIFY(Append(f.Outside("c.txt"), "more"));
        break;
    }
    if (told) {
        QVERIFY(spy.wait(5000));
    } else {
        // A short wait is enough to show no signal came, and keeps the test quick.
        QVERIFY(!spy.wait(300));
    }
}

void TestFolderWatcher::directoryMadeAnewIsWatchedAgain()
{
    TFolders f;
    TFolderWatcher watcher;
    QSignalSpy spy(&watcher, &TFolderWatcher::Changed);
    QVERIFY(watcher.WatchDirectory(f.Folder()));
    QVERIFY(QDir(f.Folder()).removeRecursively());
    // Removing the watched directory itself is reported.
    QVERIFY(spy.wait(5000));
    // Not there: nothing to watch.
    QVERIFY(!watcher.WatchDirectory(f.Folder()));
    QVERIFY(QDir().mkpath(f.Folder()));
    // Once the directory is made again, watching it succeeds anew.
    QVERIFY(watcher.WatchDirectory(f.Folder()));
    // Drops the removal signal, so the spy holds only what the new write causes.
    spy.clear();
    QVERIFY(WriteBytes(f.InFolder("a.txt"), "again"));
    QVERIFY(spy.wait(5000));
}

void TestFolderWatcher::filesNoLongerWantedAreLetGo()
{
    TFolders f;
    TFolderWatcher watcher;
    QSignalSpy spy(&watcher, &TFolderWatcher::Changed);
    watcher.WatchFiles({f.Outside("b.txt"), f.Outside("c.txt")});
    // Passing only c.txt replaces the earlier set, so b.txt is no longer watched.
    watcher.WatchFiles({f.Outside("c.txt")});
    QVERIFY(Append(f.Outside("b.txt"), "more"));
    // The write to the dropped b.txt causes no signal within 300 ms.
    QVERIFY(!spy.wait(300));
    QVERIFY(Append(f.Outside("c.txt"), "more"));
    QVERIFY(spy.wait(5000));
}

QTEST_GUILESS_MAIN(TestFolderWatcher)
#include "tst_FolderWatcher.moc"
