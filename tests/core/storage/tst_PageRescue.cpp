#include "common/TestFiles.h"

#include "Exception.h"
#include "storage/DataManager.h"
#include "storage/PageRescue.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// Text that could not be saved as the program ended goes to another place
// and comes back as a page at the next start.
class TestPageRescue : public QObject {
    Q_OBJECT
private slots:
    void writeTakesFirstPlaceThatWorks_data();
    void writeTakesFirstPlaceThatWorks();
    void restoreBringsPagesBackOnce();
    void restoreKeepsRescueWhileStoreCannotWrite();
    void placesBelongToOneDataDirectory();
    void defaultPlacesOutlastALogOut_data();
    void defaultPlacesOutlastALogOut();
    void listReadsOnlyTheUsersOwn_data();
    void listReadsOnlyTheUsersOwn();
    void nextStartTellsWhatTheEndKept_data();
    void nextStartTellsWhatTheEndKept();
};

namespace {

// The folder of the user's rescued pages inside a place.
QString UserFolder(const QString &base)
{
    return QDir(base).filePath(QStringLiteral("jotterly-rescue-%1").arg(::geteuid()));
}

// The folder of a place that holds the note of what the end kept.
QString NoteFolder(const QString &base)
{
    QDirIterator it(base, {"rescue.note"}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? QFileInfo(it.next()).path() : QString();
}

// Another user's id: nobody's where there is one. Only root can give a file
// to another user.
uid_t OtherUser()
{
    const struct passwd *nobody = ::getpwnam("nobody");
    return nobody ? nobody->pw_uid : 65534;
}

bool GiveToOtherUser(const QString &path)
{
    return ::lchown(QFile::encodeName(path).constData(), OtherUser(), uid_t(-1)) == 0;
}

// Sets environment variables for one test and puts them back afterwards.
class TEnvironment {
public:
    ~TEnvironment()
    {
        for (auto it = FOld.cbegin(); it != FOld.cend(); ++it) {
            if (it.value().isNull())
                qunsetenv(it.key().constData());
            else
                qputenv(it.key().constData(), it.value());
        }
    }
    void Set(const char *name, const QString &value)
    {
        if (!FOld.contains(name))
            FOld.insert(name, qgetenv(name));
        qputenv(name, QFile::encodeName(value));
    }

private:
    QMap<QByteArray, QByteArray> FOld;
};

} // namespace

void TestPageRescue::writeTakesFirstPlaceThatWorks_data()
{
    QTest::addColumn<QString>("firstPlace");  // what stands in the first place
    QTest::addColumn<bool>("inFirst");
    QTest::newRow("first place works") << "dir" << true;
    QTest::newRow("first place is a file") << "file" << false;
    QTest::newRow("first place missing") << "missing" << false;
    // Someone laid a link to elsewhere in a shared temporary directory: it
    // is never written through.
    QTest::newRow("user folder is a link") << "link" << false;
    // Another user made the folder first, private to them: the page must
    // never go where they can read it.
    QTest::newRow("user folder of another user") << "foreign" << false;
    QTest::newRow("data folder of another user") << "foreign data folder" << false;
}

void TestPageRescue::writeTakesFirstPlaceThatWorks()
{
    QFETCH(QString, firstPlace);
    QFETCH(bool, inFirst);
    QTemporaryDir dir;
    const QString first = dir.filePath("first");
    const QString second = dir.filePath("second");
    const QString elsewhere = dir.filePath("elsewhere");
    QVERIFY(QDir().mkpath(second));
    QVERIFY(QDir().mkpath(elsewhere));
    if (firstPlace == "dir" || firstPlace == "link")
        QVERIFY(QDir().mkpath(first));
    if (firstPlace == "file")
        QVERIFY(WriteBytes(first, "x"));
    if (firstPlace == "link")
        QVERIFY(QFile::link(elsewhere, UserFolder(first)));
    const TPageRescue rescue(dir.filePath("Data"), {first, second});
    if (firstPlace.startsWith("foreign")) {
        if (::geteuid() != 0)
            QSKIP("only root can lay a folder of another user");
        // A rescue in the first place made the folders as they should be;
        // then one of them is handed to someone else, mode 0700 and all.
        QVERIFY(QDir().mkpath(first));
        const QString planted = QFileInfo(rescue.Write("{X}", "x", "x", false)).path();
        QVERIFY(QFile::remove(QDir(planted).filePath("{X}.txt")));
        QVERIFY(GiveToOtherUser(firstPlace == "foreign" ? UserFolder(first) : planted));
    }

    const QString written = rescue.Write("{P}", "日记", "第一行\r\n第二行", true);
    QCOMPARE(written.startsWith(UserFolder(inFirst ? first : second) + "/"), true);
    QCOMPARE(QFileInfo(written).fileName(), QStringLiteral("{P}.txt"));
    // A page file as the store writes one; the folders are the user's alone.
    QCOMPARE(ReadBytes(written), Utf16LE("0\r\n日记\r\n1\r\n\r\n第一行\r\n第二行"));
    QCOMPARE(QFileInfo(UserFolder(inFirst ? first : second)).permissions() & 0x0077, QFileDevice::Permissions());
    QCOMPARE(Entries(elsewhere), QStringList());
    if (!inFirst && QFileInfo(first).isDir())
        QVERIFY(!QDirIterator(first, {"{P}.txt"}, QDir::Files | QDir::System, QDirIterator::Subdirectories).hasNext());
    QCOMPARE(rescue.List().size(), size_t(1));
}

void TestPageRescue::restoreBringsPagesBackOnce()
{
    QTemporaryDir dir;
    const QString place = dir.filePath("run");
    QVERIFY(QDir().mkpath(place));
    const TPageRescue rescue(dir.filePath("Data"), {place});
    const QString folder = QFileInfo(rescue.Write("{A}", "甲", "甲的字", false)).path();
    rescue.Write("{B}", "乙", "旧的", false);
    // Rescued again: the newer text replaces the older one.
    rescue.Write("{B}", "乙", "乙的字", false);
    // A sync engine's transfer files beside them are no rescued pages.
    const QStringList engineFiles{"~syncthing~{C}.txt.tmp", ".syncthing.{C}.txt.tmp", "{C}.txt.part"};
    for (const QString &name : engineFiles)
        QVERIFY(WriteBytes(QDir(folder).filePath(name), Utf16LE("0\r\n丙\r\n0\r\n\r\n半个")));

    TDataManager store(nullptr, dir.filePath("Data"));
    store.UpdatePage(store.AddPage("原有"), "原有", "原文", false);
    QCOMPARE(rescue.Restore(store).Restored.size(), size_t(2));
    TPageItems pages;
    store.GetPageList(pages);
    QCOMPARE(pages.size(), size_t(3));
    QCOMPARE(pages[0].PageText, QStringLiteral("原文"));
    QCOMPARE(pages[1].PageTitle, QStringLiteral("恢复的页面：甲"));
    QCOMPARE(pages[1].PageText, QStringLiteral("甲的字"));
    QCOMPARE(pages[2].PageTitle, QStringLiteral("恢复的页面：乙"));
    QCOMPARE(pages[2].PageText, QStringLiteral("乙的字"));
    QCOMPARE(rescue.List().size(), size_t(0));
    QCOMPARE(rescue.Restore(store).Restored.size(), size_t(0));
    QCOMPARE(store.GetPageCount(), 3);
    for (const QString &name : engineFiles)
        QVERIFY(QFileInfo::exists(QDir(folder).filePath(name)));
}

void TestPageRescue::restoreKeepsRescueWhileStoreCannotWrite()
{
    QTemporaryDir dir;
    const QString place = dir.filePath("run");
    QVERIFY(QDir().mkpath(place));
    const TPageRescue rescue(dir.filePath("Data"), {place});
    const QString kept = rescue.Write("{A}", "甲", "甲的字", false);
    // No page file can be made: a file stands where the page directory goes.
    QVERIFY(WriteBytes(dir.filePath("Data"), "x"));
    TDataManager store(nullptr, dir.filePath("Data"));
    const TRescueReport report = rescue.Restore(store);
    QVERIFY(!report.Error.isEmpty());
    QVERIFY(report.Restored.empty());
    QCOMPARE(report.Message(), QString());
    QCOMPARE(store.GetPageCount(), 0);
    QCOMPARE(ReadBytes(kept), Utf16LE("0\r\n甲\r\n0\r\n\r\n甲的字"));
}

void TestPageRescue::placesBelongToOneDataDirectory()
{
    QTemporaryDir dir;
    const QString place = dir.filePath("tmp");
    QVERIFY(QDir().mkpath(place));
    TPageRescue(dir.filePath("one/Data"), {place}).Write("{A}", "甲", "一", false);
    QCOMPARE(TPageRescue(dir.filePath("two/Data"), {place}).List().size(), size_t(0));
    QCOMPARE(TPageRescue(dir.filePath("one/Data"), {place}).List().size(), size_t(1));
    // The same directory, however it is written.
    QCOMPARE(TPageRescue(dir.filePath("one/Data/"), {place}).List().size(), size_t(1));
    QCOMPARE(TPageRescue(dir.filePath("one/../one/Data"), {place}).List().size(), size_t(1));
}

void TestPageRescue::defaultPlacesOutlastALogOut_data()
{
    QTest::addColumn<QString>("blocked");  // the user's places that stand in the way
    QTest::addColumn<QString>("keptIn");
    // A fresh account has no state directory yet: it is made.
    QTest::newRow("state directory, made when missing") << "" << "state";
    QTest::newRow("cache directory when the state one is no folder") << "state" << "cache";
}

void TestPageRescue::defaultPlacesOutlastALogOut()
{
    QFETCH(QString, blocked);
    QFETCH(QString, keptIn);
    QTemporaryDir dir;
    TEnvironment env;
    for (const char *name : {"cache", "run", "tmp"})
        QVERIFY(QDir().mkpath(dir.filePath(name)));
    env.Set("XDG_STATE_HOME", dir.filePath("home/state"));
    env.Set("XDG_CACHE_HOME", dir.filePath("cache"));
    env.Set("XDG_RUNTIME_DIR", dir.filePath("run"));
    env.Set("TMPDIR", dir.filePath("tmp"));
    if (!blocked.isEmpty())
        QVERIFY(WriteBytes(dir.filePath("home/" + blocked), "x"));
    // The runtime directory is emptied at a log-out, the very moment a
    // rescue is for: it is the last place tried.
    QCOMPARE(TPageRescue::DefaultBases(),
             (QStringList{dir.filePath("home/state"), dir.filePath("cache"), "/var/tmp", dir.filePath("tmp"),
                          dir.filePath("run")}));

    const TPageRescue rescue(dir.filePath("Data"));
    const QString written = rescue.Write("{P}", "日记", "正文", false);
    const QString place = keptIn == "state" ? dir.filePath("home/state") : dir.filePath(keptIn);
    QVERIFY2(written.startsWith(UserFolder(place) + "/"), qPrintable(written));
    QCOMPARE(Entries(dir.filePath("run")), QStringList());
    QCOMPARE(rescue.List().size(), size_t(1));
}

void TestPageRescue::listReadsOnlyTheUsersOwn_data()
{
    // A page rescued as it should be, then one thing about it changed.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("listed");
    QTest::newRow("as the rescue left it") << "" << true;
    // Someone else laid these in a shared temporary directory before this
    // user's first rescue there: their text must never become a page.
    QTest::newRow("user folder is a link") << "user folder link" << false;
    QTest::newRow("data folder is a link") << "data folder link" << false;
    QTest::newRow("page file is a link") << "file link" << false;
    QTest::newRow("user folder others may enter") << "user folder 0755" << false;
    QTest::newRow("data folder others may enter") << "data folder 0711" << false;
    QTest::newRow("user folder of another user") << "user folder foreign" << false;
    QTest::newRow("data folder of another user") << "data folder foreign" << false;
    QTest::newRow("page file of another user") << "file foreign" << false;
}

void TestPageRescue::listReadsOnlyTheUsersOwn()
{
    QFETCH(QString, change);
    QFETCH(bool, listed);
    if (change.endsWith("foreign") && ::geteuid() != 0)
        QSKIP("only root can lay a file of another user");
    QTemporaryDir dir;
    const QString place = dir.filePath("tmp");
    const QString elsewhere = dir.filePath("elsewhere");
    QVERIFY(QDir().mkpath(place));
    QVERIFY(QDir().mkpath(elsewhere));
    const TPageRescue rescue(dir.filePath("Data"), {place});
    const QString file = rescue.Write("{P}", "别人的", "注入的文字", false);
    const QString dataFolder = QFileInfo(file).path();
    const QString userFolder = UserFolder(place);
    const QString target = change.startsWith("user folder") ? userFolder
                           : change.startsWith("data folder") ? dataFolder
                                                               : file;
    if (change.endsWith("link")) {
        // The same thing, moved elsewhere and linked to.
        const QString moved = QDir(elsewhere).filePath(QFileInfo(target).fileName());
        QVERIFY(QFile::rename(target, moved));
        QVERIFY(QFile::link(moved, target));
    } else if (change.endsWith("foreign")) {
        QVERIFY(GiveToOtherUser(target));
    } else if (!change.isEmpty()) {
        QVERIFY(::chmod(QFile::encodeName(target).constData(), change.endsWith("0755") ? 0755 : 0711) == 0);
    }

    // What is passed over is named once in the log, and only then.
    QTest::failOnWarning(QRegularExpression(".*"));
    if (!listed)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not this user's own.*" + QRegularExpression::escape(target)));
    const TPageItems items = rescue.List();
    QCOMPARE(items.size(), size_t(listed ? 1 : 0));
    TDataManager store(nullptr, dir.filePath("Data"));
    if (!listed)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not this user's own"));
    QCOMPARE(rescue.Restore(store).Restored.size(), size_t(listed ? 1 : 0));
    QCOMPARE(store.GetPageCount(), listed ? 1 : 0);
}

void TestPageRescue::nextStartTellsWhatTheEndKept_data()
{
    // Two places: a lasting one and one emptied at a log-out.
    QTest::addColumn<bool>("lastingTakes");     // the lasting place has room
    QTest::addColumn<bool>("otherTakes");       // the other place has room
    QTest::addColumn<bool>("otherEmptied");     // the log-out emptied the other place since
    QTest::addColumn<QString>("message");       // %1 the lasting folder, %2 the other one
    QTest::newRow("kept in the lasting place")
        << true << true << false << QStringLiteral("上次退出时未能保存的页面已恢复：\n“恢复的页面：日记”，取自 %1");
    QTest::newRow("kept in the other place, still there")
        << false << true << false << QStringLiteral("上次退出时未能保存的页面已恢复：\n“恢复的页面：日记”，取自 %2");
    QTest::newRow("kept in the other place, emptied since")
        << false << true << true
        << QStringLiteral("上次退出时，以下页面未保存的修改无处保管，已经丢失：\n“日记”（曾保管在 %2，该处已被清空）");
    QTest::newRow("no place has room")
        << false << false << false << QStringLiteral("上次退出时，以下页面未保存的修改无处保管，已经丢失：\n“日记”");
}

void TestPageRescue::nextStartTellsWhatTheEndKept()
{
    QFETCH(bool, lastingTakes);
    QFETCH(bool, otherTakes);
    QFETCH(bool, otherEmptied);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString lasting = dir.filePath("state");
    const QString other = dir.filePath("run");
    QVERIFY(QDir().mkpath(lasting));
    QVERIFY(QDir().mkpath(other));
    const TPageRescue rescue(dir.filePath("Data"), {lasting, other});
    // At start, with room everywhere: the folders and the note are made.
    rescue.Prepare();
    TPageRescue(dir.filePath("Data"), {other}).Prepare();
    const QString lastingFolder = NoteFolder(lasting);
    const QString otherFolder = NoteFolder(other);
    QVERIFY(!lastingFolder.isEmpty() && !otherFolder.isEmpty());
    TDataManager store(nullptr, dir.filePath("Data"));

    // At the end: no new file can be made where there is no room.
    if (!lastingTakes)
        QVERIFY(QDir().mkpath(QDir(lastingFolder).filePath("{P}.txt.tmp")));
    if (!otherTakes)
        QVERIFY(QDir().mkpath(QDir(otherFolder).filePath("{P}.txt.tmp")));
    if (lastingTakes || otherTakes)
        rescue.Write("{P}", "日记", "没存下的字", false);
    else
        QVERIFY_THROWS_EXCEPTION(EJotterlyException, rescue.Write("{P}", "日记", "没存下的字", false));
    if (otherEmptied)
        QVERIFY(QDir(UserFolder(other)).removeRecursively());
    QVERIFY(QDir(QDir(lastingFolder).filePath("{P}.txt.tmp")).removeRecursively());

    // The next start.
    const TRescueReport report = rescue.Restore(store);
    QCOMPARE(report.Message(), message.replace("%1", lastingFolder).replace("%2", otherFolder));
    QCOMPARE(store.GetPageCount(), lastingTakes || (otherTakes && !otherEmptied) ? 1 : 0);
    // Said once; the note keeps its room for the next end.
    QCOMPARE(rescue.Restore(store).Message(), QString());
    QCOMPARE(QFileInfo(QDir(lastingFolder).filePath("rescue.note")).size(), 16384);
}

QTEST_GUILESS_MAIN(TestPageRescue)
#include "tst_PageRescue.moc"
