#include "mainwindow/OutsideChangeWatcher.h"
#include "storage/FileIO.h"
#include "storage/FileStamp.h"
#include "storage/PageRescue.h"
#include "storage/SyncNames.h"
#include "ui/MainWindowProgram.h"

#include "controls/VertTabSetListBox.h"

#include <QSignalSpy>

#include <cstdio>

namespace {

using TProgram = TMainWindowProgram;

QByteArray PageBytes(int order, const QString &title, const QString &text, bool readOnly = false)
{
    return Utf16LE(QString::number(order) + "\r\n" + title + "\r\n" + (readOnly ? "1" : "0") + "\r\n\r\n" + text);
}

// Three pages 一, 二, 三 (texts 1, 2, 3), the second one selected.
struct TLive {
    TProgram P{QList<TTestPage>{{"一", "1"}, {"二", "2"}, {"三", "3"}}};
    TOutsideChangeWatcher *Watcher = P.W().findChild<TOutsideChangeWatcher *>();
    QSignalSpy Added{&P.W().Pages(), &TPageViews::PageAdded};
    QSignalSpy Removed{&P.W().Pages(), &TPageViews::PageRemoved};
    QSignalSpy Moved{&P.W().Pages(), &TPageViews::PageMoved};
    QSignalSpy Notices{&P.W().Pages(), &TPageViews::PagesChangedOutside};

    // Files the tests write are taken at once: none is still being written
    // (the tests that write slowly set the delay and the clock themselves).
    TLive()
    {
        P.W().Pages().SelectPage(1);
        Watcher->SetQuietDelay(0);
    }
    int PageOf(const QString &title) const
    {
        for (int i = 0; i < P.W().Pages().PageCount(); ++i)
            if (P.W().Pages().PageTitle(i) == title)
                return i;
        return -1;
    }
    QString CurrentTitle() const { return P.W().Pages().PageTitle(P.Current()); }
    // What the tray was asked to say once the looks are over: for each
    // notice, the titles added and the titles removed, "|" between them.
    QStringList Said()
    {
        QCoreApplication::processEvents();
        QStringList said;
        for (const QList<QVariant> &notice : std::as_const(Notices))
            said << notice.at(0).toStringList().join(", ") + " | " + notice.at(1).toStringList().join(", ");
        return said;
    }
    // Every page's text as the window holds it.
    QStringList Texts() const
    {
        QStringList texts;
        for (int i = 0; i < P.W().Pages().PageCount(); ++i)
            texts << P.W().Pages().PageText(i);
        return texts;
    }
    // Line 1 of every page file, in page order.
    QStringList OrderLines() const
    {
        QStringList lines;
        for (int i = 0; i < P.Data->GetPageCount(); ++i)
            lines << DecodeText(ReadBytes(P.Data->GetPageFileName(i))).section("\r\n", 0, 0);
        return lines;
    }
    // The tabs the next start shows over the same files.
    QStringList TabsAfterRestart()
    {
        P.Restart();
        Watcher = P.W().findChild<TOutsideChangeWatcher *>();
        Watcher->SetQuietDelay(0);
        return P.Tabs();
    }
};

bool Move(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Written as a sync engine writes: to a transfer file, renamed into place.
bool Arrive(const QString &file, const QByteArray &bytes)
{
    const QString temp = QFileInfo(file).dir().filePath(".syncthing." + QFileInfo(file).fileName() + ".tmp");
    return WriteBytes(temp, bytes) && Move(temp, file);
}

// The time ms after the file's last change.
QDateTime AfterLastChange(const QString &file, qint64 ms)
{
    const TFileStamp stamp = TFileStamp::Of(file);
    return QDateTime::fromMSecsSinceEpoch(qMax(stamp.ModifiedNs, stamp.ChangedNs) / 1000000 + ms);
}

} // namespace

// Page files that others add, change, move or remove while the window runs
// (a sync engine keeping the folder in step with another machine): the
// window follows them and loses nothing.
class TestLivePages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pageArrives_data();
    void pageArrives();
    void manyPagesAtOnce();
    void followedWithoutBeingAsked();
    void ownWritesNeverArrive();
    void pageLeaves_data();
    void pageLeaves();
    void fileReplacedInStepsStays();
    void leftPageKeptAtTheEnd();
    void leftPageWaitsWhileTheBinFails_data();
    void leftPageWaitsWhileTheBinFails();
    void editorOutlivesItsOwnLook();
    void pageMovedOutsideMoves();
    void tiesAreRenumberedOnceQuiet();
    void conflictPageEditedOnBothMachines();
    void slowWriterIsWaitedFor_data();
    void slowWriterIsWaitedFor();
    void outsideChangeAndWriteAtOnce_data();
    void outsideChangeAndWriteAtOnce();
    void noticeText_data();
    void noticeText();
};

void TestLivePages::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestLivePages::pageArrives_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("throughTempName");  // a sync engine's transfer, renamed into place
    QTest::addColumn<int>("order");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<int>("index");
    QTest::newRow("copied in by hand, at the end") << "~new.txt" << false << 99 << false << "来了" << 3;
    QTest::newRow("copied in, at the front") << "~new.txt" << false << -1 << false << "来了" << 0;
    QTest::newRow("synced, read-only, beside the page of its number") << "~new.txt" << true << 1 << true << "*来了" << 2;
    QTest::newRow("a sync engine's conflict copy")
        << "~x.sync-conflict-20261213-101112-ABCDEFG.txt" << true << 99 << false << "来了 (同步冲突)" << 3;
}

void TestLivePages::pageArrives()
{
    QFETCH(QString, name);
    QFETCH(bool, throughTempName);
    QFETCH(int, order);
    QFETCH(bool, readOnly);
    QFETCH(QString, tab);
    QFETCH(int, index);
    TLive l;
    const QByteArray bytes = PageBytes(order, "来了", "新的文本", readOnly);
    const QString file = l.P.DataFile(name);
    if (throughTempName) {
        // The transfer file is never a page, however long it stays.
        const QString temp = l.P.DataFile(".syncthing." + name + ".tmp");
        QVERIFY(WriteBytes(temp, bytes));
        l.Watcher->CheckPages();
        QCOMPARE(l.P.W().Pages().PageCount(), 3);
        QVERIFY(Move(temp, file));
    } else {
        QVERIFY(WriteBytes(file, bytes));
    }
    l.Watcher->CheckPages();
    // A conflict copy arrives as a page file of its own, which replaces it.
    const bool copy = TSyncNames::IsConflictCopy(name);
    const QString listed = copy ? l.P.DataFile(TSyncNames::AdoptedName(name)) : file;
    QCOMPARE(QFileInfo::exists(file), !copy);

    QCOMPARE(l.P.W().Pages().PageCount(), 4);
    QCOMPARE(l.P.Data->GetPageCount(), 4);
    QCOMPARE(l.P.Tabs().at(index), tab);
    QCOMPARE(l.P.W().Pages().PageText(index), QString("新的文本"));
    QCOMPARE(l.P.W().Pages().PageReadOnly(index), readOnly);
    QCOMPARE(l.P.Data->GetPageFileName(index), listed);
    // Announced as added (features follow it); the current page stays.
    QCOMPARE(l.Added.size(), 1);
    QCOMPARE(l.CurrentTitle(), QString("二"));
    // The user is told once, by the page's title.
    QCOMPARE(l.Said(), QStringList{QString(tab).remove(QRegularExpression("^\\*")) + " | "});
    // The file is not written while it may still be arriving.
    QCOMPARE(ReadBytes(listed), copy ? PageBytes(order, tab, "新的文本", readOnly) : bytes);
    l.Watcher->CheckPages();
    QCOMPARE(l.P.W().Pages().PageCount(), 4);
    // Once the folder is quiet the numbers are the positions, and the next
    // start shows the same order.
    l.Watcher->Settle();
    QCOMPARE(l.Said().size(), 1);
    QCOMPARE(l.OrderLines(), (QStringList{"0", "1", "2", "3"}));
    const QStringList tabs = l.P.Tabs();
    QCOMPARE(l.TabsAfterRestart(), tabs);
}

void TestLivePages::manyPagesAtOnce()
{
    // A first sync brings many pages while one shown leaves: each is
    // announced, all land in the order of their numbers, both tab views
    // list them, and the current page stays.
    TLive l;
    l.P.W().Pages().SelectPage(2);
    const QString removed = l.P.Data->GetPageFileName(0);
    QVERIFY(QFile::remove(removed));
    l.Watcher->CheckPages();
    QStringList titles{"二", "三"};
    for (int i = 99; i >= 0; --i)
        QVERIFY(WriteBytes(l.P.DataFile(QStringLiteral("~%1.txt").arg(99 - i, 3, 10, QChar('0'))),
                           PageBytes(3 + i, QString::number(i), QString())));
    for (int i = 0; i < 100; ++i)
        titles << QString::number(i);
    l.Watcher->CheckPages();
    QCOMPARE(l.P.Tabs(), titles);
    QCOMPARE(l.P.W().Pages().VertTabList()->count(), 102);
    QCOMPARE(l.Added.size(), 100);
    QCOMPARE(l.Removed.size(), 1);
    // Said once for the whole look.
    const QStringList said = l.Said();
    QCOMPARE(said.size(), 1);
    QCOMPARE(l.Notices.at(0).at(0).toStringList(), titles.mid(2));
    QCOMPARE(l.Notices.at(0).at(1).toStringList(), QStringList{"一"});
    QCOMPARE(l.CurrentTitle(), QString("三"));
    QCOMPARE(l.P.W().Pages().TabBar()->TabIndex(), 1);
    l.Watcher->Settle();
    QCOMPARE(l.TabsAfterRestart(), titles);
}

void TestLivePages::followedWithoutBeingAsked()
{
    // The folder's own events lead to the looks and, once it is quiet, to
    // the decisions: no call needed.
    TLive l;
    l.Watcher->SetSettleDelay(0);
    QVERIFY(WriteBytes(l.P.DataFile("~new.txt"), PageBytes(7, "来了", "新的文本")));
    QTRY_COMPARE(l.P.Tabs(), (QStringList{"一", "二", "三", "来了"}));
    QTRY_COMPARE(l.OrderLines(), (QStringList{"0", "1", "2", "3"}));
    QVERIFY(QFile::remove(l.P.Data->GetPageFileName(0)));
    QTRY_COMPARE(l.P.Tabs(), (QStringList{"二", "三", "来了"}));
    QTRY_COMPARE(l.P.Recycle->Count(), 1);
    QCOMPARE(l.OrderLines(), (QStringList{"0", "1", "2"}));
}

void TestLivePages::ownWritesNeverArrive()
{
    // Saves, new, renamed, moved and deleted pages all write through
    // ".tmp" files and renames: none of it comes back as an arrival.
    TLive l;
    l.P.Memo()->SetMemoSelText("改", true);
    l.P.W().SaveTimerTimer();
    l.P.AddPage("四");
    QVERIFY(l.P.W().Pages().RenamePage(3, "第四"));
    QVERIFY(l.P.W().Pages().MovePageTo(3, 0, true));
    QVERIFY(l.P.W().Pages().DeletePage(1, true));
    QVERIFY(l.P.W().Pages().DeletePage(1, false));
    const QStringList tabs = l.P.Tabs();
    l.Added.clear();
    l.Removed.clear();
    l.Moved.clear();
    l.Watcher->CheckPages();
    l.Watcher->Settle();
    QCOMPARE(l.P.Tabs(), tabs);
    QVERIFY(l.Added.isEmpty() && l.Removed.isEmpty() && l.Moved.isEmpty());
    QVERIFY(l.Said().isEmpty());
    QCOMPARE(l.P.Recycle->Count(), 1);
}

void TestLivePages::pageLeaves_data()
{
    // Page 二 is removed outside. On the other machine it may have gone to
    // the bin, whose file arrives here only after the page left.
    QTest::addColumn<bool>("unsavedEdits");
    QTest::addColumn<bool>("binnedElsewhere");
    QTest::addColumn<QStringList>("binTexts");  // afterwards, newest first
    QTest::newRow("binned elsewhere: kept once") << false << true << QStringList{"2"};
    QTest::newRow("deleted for good elsewhere: kept here") << false << false << QStringList{"2"};
    QTest::newRow("unsaved edits, binned elsewhere: both versions")
        << true << true << QStringList{"2，我的修改", "2"};
    QTest::newRow("unsaved edits, deleted for good elsewhere") << true << false << QStringList{"2，我的修改"};
}

void TestLivePages::pageLeaves()
{
    QFETCH(bool, unsavedEdits);
    QFETCH(bool, binnedElsewhere);
    QFETCH(QStringList, binTexts);
    TLive l;
    if (unsavedEdits) {
        l.P.Memo()->SetSelStart(l.P.Memo()->GetTextLen());
        l.P.Memo()->SetMemoSelText("，我的修改", true);
        QVERIFY(l.P.W().Pages().PageModified(1));
    }
    const QString file = l.P.Data->GetPageFileName(1);
    const QString pageId = l.P.Data->GetPageId(1);
    const QString parked = l.P.Dir.filePath("elsewhere.txt");
    QVERIFY(Move(file, parked));
    // Still gone at the next look, a moment later, it leaves the window,
    // announced with its id.
    l.Watcher->CheckPages();
    QCOMPARE(l.P.W().Pages().PageCount(), 3);
    l.Watcher->CheckPages();
    QCOMPARE(l.P.Tabs(), (QStringList{"一", "三"}));
    QCOMPARE(l.P.Data->GetPageCount(), 2);
    QCOMPARE(l.Removed.size(), 1);
    QCOMPARE(l.Removed.at(0).at(1).toString(), pageId);
    QCOMPARE(l.Said(), QStringList{" | 二"});
    QCOMPARE(l.P.Recycle->Count(), 0);
    QCOMPARE(l.Watcher->LeftPages().size(), 1);
    // The other machine's bin arrives later.
    if (binnedElsewhere && QDir().mkpath(l.P.RecycleDir()))
        QVERIFY(Move(parked, l.P.RecycleDir() + "/" + QFileInfo(file).fileName()));
    l.Watcher->Settle();

    QVERIFY(l.Watcher->LeftPages().isEmpty());
    QStringList texts;
    for (int i = 0; i < l.P.Recycle->Count(); ++i) {
        TPageItem item;
        QVERIFY(TDataManager::ReadPageFromFile(l.P.Recycle->GetItemFileName(i), -1, item));
        QCOMPARE(item.PageTitle, QString("二"));
        texts << item.PageText;
    }
    QCOMPARE(texts, binTexts);
    // Nothing written back into the page folder, and nothing more to do.
    QCOMPARE(l.P.DiskPages().size(), 2);
    l.Watcher->Settle();
    QCOMPARE(l.P.Recycle->Count(), binTexts.size());
    QCOMPARE(l.P.Tabs(), (QStringList{"一", "三"}));
}

void TestLivePages::fileReplacedInStepsStays()
{
    // A sync engine keeps both versions of a page two machines changed: it
    // moves this machine's file aside as a conflict copy, then puts the
    // other version in its place. Seen between the two steps, the page has
    // not left: it keeps its place, its id and its hotkey.
    TLive l;
    const QString file = l.P.Data->GetPageFileName(1);
    const QString pageId = l.P.Data->GetPageId(1);
    AppConfig->SetPageHotKeyId(2, pageId);
    const QString copy = l.P.DataFile(pageId + ".sync-conflict-20261213-101112-ABCDEFG.txt");
    QVERIFY(Move(file, copy));
    l.Watcher->CheckPages();
    QVERIFY(WriteBytes(file, PageBytes(1, "二", "他们的")));
    l.Watcher->CheckPages();
    l.Watcher->Settle();

    QVERIFY(l.Removed.isEmpty());
    QVERIFY(l.Watcher->LeftPages().isEmpty());
    QCOMPARE(l.P.Recycle->Count(), 0);
    // The two versions have one order number: which comes first depends on
    // the file names only.
    const int page = l.P.Data->PageIndexOfFile(file);
    const int kept = l.P.Data->PageIndexOfFile(l.P.DataFile(TSyncNames::AdoptedName(copy)));
    QVERIFY(!QFileInfo::exists(copy));
    QVERIFY(page == 1 || page == 2);
    QCOMPARE(page + kept, 3);
    QCOMPARE(l.P.W().Pages().PageText(page), QString("他们的"));
    QCOMPARE(l.P.W().Pages().PageTitle(kept), QString("二 (同步冲突)"));
    QCOMPARE(l.P.W().Pages().PageText(kept), QString("2"));
    QCOMPARE(l.P.Tabs().first(), QString("一"));
    QCOMPARE(l.P.Tabs().last(), QString("三"));
    QCOMPARE(AppConfig->GetPageHotKeyId(2), pageId);
}

void TestLivePages::leftPageKeptAtTheEnd()
{
    // The program ends before the folder was quiet: a page removed outside
    // is decided then, not forgotten.
    TLive l;
    l.P.Memo()->SetMemoSelText("改", true);
    QVERIFY(QFile::remove(l.P.Data->GetPageFileName(1)));
    l.Watcher->CheckPages();
    l.Watcher->CheckPages();
    QCOMPARE(l.Watcher->LeftPages().size(), 1);
    QCOMPARE(l.P.Recycle->Count(), 0);
    l.P.Restart();
    QCOMPARE(l.P.Tabs(), (QStringList{"一", "三"}));
    QCOMPARE(l.P.Recycle->Count(), 1);
    TPageItem item;
    QVERIFY(TDataManager::ReadPageFromFile(l.P.Recycle->GetItemFileName(0), -1, item));
    QCOMPARE(item.PageText, QString("改2"));
}

void TestLivePages::leftPageWaitsWhileTheBinFails_data()
{
    QTest::addColumn<bool>("binMendedBeforeEnd");
    QTest::newRow("the bin takes it at a later quiet moment") << true;
    QTest::newRow("the bin still fails at the end: rescued") << false;
}

void TestLivePages::leftPageWaitsWhileTheBinFails()
{
    // A page removed outside whose last text the bin cannot take (a
    // directory stands where the bin's file for it writes its ".tmp"): the
    // page keeps waiting, is tried again, and at the end goes to the rescue
    // place rather than nowhere.
    QFETCH(bool, binMendedBeforeEnd);
    // The first rescue places, the state and the runtime directory, are a
    // private one here.
    QTemporaryDir rescuePlace;
    const QByteArray oldState = qgetenv("XDG_STATE_HOME");
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_STATE_HOME", QFile::encodeName(rescuePlace.path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(rescuePlace.path()));
    const auto restoreEnvironment = qScopeGuard([&] {
        const auto restore = [](const char *name, const QByteArray &old) {
            if (old.isNull())
                qunsetenv(name);
            else
                qputenv(name, old);
        };
        restore("XDG_STATE_HOME", oldState);
        restore("XDG_RUNTIME_DIR", oldRuntime);
    });
    TLive l;
    l.P.Memo()->SetMemoSelText("改", true);
    const QString pageId = l.P.Data->GetPageId(1);
    const QString blocker = l.P.RecycleDir() + "/" + pageId + ".txt.tmp";
    QVERIFY(QDir().mkpath(blocker));
    QVERIFY(QFile::remove(l.P.Data->GetPageFileName(1)));
    l.Watcher->CheckPages();
    l.Watcher->CheckPages();
    QCOMPARE(l.P.Tabs(), (QStringList{"一", "三"}));
    const QRegularExpression refused("^Jotterly: cannot keep a page removed outside: ");
    QTest::ignoreMessage(QtWarningMsg, refused);
    l.Watcher->Settle();
    QCOMPARE(l.Watcher->LeftPages().size(), 1);
    QCOMPARE(l.P.Recycle->Count(), 0);

    if (binMendedBeforeEnd) {
        QVERIFY(QDir(blocker).removeRecursively());
        l.Watcher->Settle();
        QVERIFY(l.Watcher->LeftPages().isEmpty());
        QCOMPARE(l.P.Recycle->Count(), 1);
        TPageItem item;
        QVERIFY(TDataManager::ReadPageFromFile(l.P.Recycle->GetItemFileName(0), -1, item));
        QCOMPARE(item.PageText, QString("改2"));
        l.P.Restart();
        QCOMPARE(l.P.Recycle->Count(), 1);
        QVERIFY(TPageRescue(l.P.Data->DataDir(), {rescuePlace.path()}).List().empty());
        return;
    }
    QTest::ignoreMessage(QtWarningMsg, refused);
    l.P.Restart();
    QCOMPARE(l.P.Recycle->Count(), 0);
    const TPageItems rescued = TPageRescue(l.P.Data->DataDir(), {rescuePlace.path()}).List();
    QCOMPARE(rescued.size(), size_t(1));
    QCOMPARE(rescued[0].PageTitle, QString("二"));
    QCOMPARE(rescued[0].PageText, QString("改2"));
    QVERIFY(QDir(blocker).removeRecursively());
}

void TestLivePages::editorOutlivesItsOwnLook()
{
    // A look that runs while the page's own editor is busy (a handler of
    // it, or a menu or box it opened) removes the page: the editor goes
    // only once control is back, never under its own feet.
    TLive l;
    const QString file = l.P.Data->GetPageFileName(1);
    QPointer<TPadMemo> memo = l.P.Memo();
    bool aliveInside = false;
    connect(memo, &QPlainTextEdit::textChanged, this, [&] {
        if (!QFile::remove(file))
            return;
        l.Watcher->CheckPages();
        l.Watcher->CheckPages();
        aliveInside = memo && l.P.W().Pages().PageCount() == 2;
    });
    memo->SetMemoSelText("改", true);
    QVERIFY(aliveInside);
    QCOMPARE(l.P.Tabs(), (QStringList{"一", "三"}));
    QTRY_VERIFY(!memo);
    QCOMPARE(l.Watcher->LeftPages().size(), 1);
    QCOMPARE(l.Watcher->LeftPages().first().Text, QString("改2"));
}

void TestLivePages::pageMovedOutsideMoves()
{
    // Another machine moved 三 to the front: every file's line 1 changed.
    // 二 has edits not saved yet.
    TLive l;
    l.P.Memo()->SetMemoSelText("改", true);
    QVector<quint64> inodes;
    for (int i = 0; i < 3; ++i) {
        const QString title = l.P.W().Pages().PageTitle(i);
        const int order = title == "三" ? 0 : i + 1;
        const QString file = l.P.Data->GetPageFileName(i);
        QVERIFY(WriteBytes(file + ".sync", PageBytes(order, title, QString::number(i + 1))));
        QVERIFY(Move(file + ".sync", file));
        inodes << TFileStamp::Of(file).Inode;
    }
    l.Watcher->CheckPages();
    QCOMPARE(l.P.Tabs(), (QStringList{"三", "一", "二"}));
    QCOMPARE(l.P.W().Pages().PageText(0), QString("3"));
    QCOMPARE(l.CurrentTitle(), QString("二"));
    QVERIFY(!l.Moved.isEmpty());
    QVERIFY(l.Added.isEmpty() && l.Removed.isEmpty());
    // Only the number changed: the edits stay, with no second version.
    QVERIFY(l.P.W().Pages().PageModified(2));
    QCOMPARE(l.P.W().Pages().PageText(2), QString("改2"));
    // The numbers are right already: no file is written.
    l.Watcher->Settle();
    for (int i = 0; i < 3; ++i)
        QVERIFY(inodes.contains(TFileStamp::Of(l.P.Data->GetPageFileName(i)).Inode));
    QCOMPARE(l.OrderLines(), (QStringList{"0", "1", "2"}));
    l.P.W().SaveTimerTimer();
    QCOMPARE(l.P.Tabs(), (QStringList{"三", "一", "二"}));
    QCOMPARE(ReadBytes(l.P.Data->GetPageFileName(2)), PageBytes(2, "二", "改2"));
}

void TestLivePages::tiesAreRenumberedOnceQuiet()
{
    // Two machines each made a page at the same time: both arrive here
    // with number 3.
    TLive l;
    QVERIFY(WriteBytes(l.P.DataFile("~B.txt"), PageBytes(3, "乙", "")));
    QVERIFY(WriteBytes(l.P.DataFile("~A.txt"), PageBytes(3, "甲", "")));
    l.Watcher->CheckPages();
    QCOMPARE(l.P.Tabs().mid(3), (QStringList{"甲", "乙"}));
    QCOMPARE(l.OrderLines(), (QStringList{"0", "1", "2", "3", "3"}));
    const QByteArray first = ReadBytes(l.P.DataFile("~A.txt"));
    l.Watcher->Settle();
    QCOMPARE(l.OrderLines(), (QStringList{"0", "1", "2", "3", "4"}));
    // Only the second one needed a new number.
    QCOMPARE(ReadBytes(l.P.DataFile("~A.txt")), first);
    QCOMPARE(ReadBytes(l.P.DataFile("~B.txt")), PageBytes(4, "乙", ""));
    QCOMPARE(l.TabsAfterRestart(), (QStringList{"一", "二", "三", "甲", "乙"}));
}

void TestLivePages::conflictPageEditedOnBothMachines()
{
    // This machine and another changed 二 while apart: the engine brings
    // the other's version as a conflict copy.
    TLive l;
    const QString id = l.P.Data->GetPageId(1);
    const QString copy = l.P.DataFile(id + ".sync-conflict-20261213-101112-BBBBBBB.txt");
    QVERIFY(Arrive(copy, PageBytes(1, "二", "2\r\n乙的一行")));
    l.Watcher->CheckPages();
    // It is a page file of its own at once, named after the copy; the
    // engine's file is gone.
    const QString adopted = l.P.DataFile(TSyncNames::AdoptedName(copy));
    QVERIFY(!QFileInfo::exists(copy));
    // Beside 二: the two have one order number.
    const QStringList tabs = l.P.Tabs();
    QCOMPARE(tabs.size(), 4);
    QCOMPARE(QSet<QString>(tabs.begin() + 1, tabs.end() - 1), (QSet<QString>{"二", "二 (同步冲突)"}));
    const int page = l.PageOf("二 (同步冲突)");
    QCOMPARE(l.P.Data->GetPageFileName(page), adopted);
    QCOMPARE(l.P.W().Pages().PageText(page), QString("2\r\n乙的一行"));
    QCOMPARE(l.CurrentTitle(), QString("二"));
    // The other machine adopted the same copy: its file, equal to this one,
    // arrives under the same name and makes no second page.
    const QByteArray adoptedBytes = ReadBytes(adopted);
    QVERIFY(Arrive(adopted, adoptedBytes));
    l.Watcher->CheckPages();
    l.Watcher->Settle();
    QCOMPARE(l.P.Tabs(), tabs);

    // Both machines add a line to the conflict page. The engine keeps this
    // machine's in the file and brings the other's as a conflict copy of
    // it, which becomes one more page: no line is lost.
    TPadMemo *memo = l.P.W().Pages().PageMemo(page);
    memo->SetSelStart(memo->GetTextLen());
    memo->SetMemoSelText("\r\n甲的一行", true);
    l.P.W().SaveTimerTimer();
    const QString second = l.P.DataFile(TDataManager::PageIdOf(adopted) + ".sync-conflict-20261213-121314-BBBBBBB.txt");
    QVERIFY(Arrive(second, PageBytes(page, "二 (同步冲突)", "2\r\n乙的一行\r\n乙又一行")));
    l.Watcher->CheckPages();
    l.Watcher->Settle();
    QVERIFY(!QFileInfo::exists(second));
    QCOMPARE(l.P.Tabs().count("二 (同步冲突)"), 2);
    QCOMPARE(l.P.Tabs().size(), 5);
    QCOMPARE(l.P.DiskText(l.P.Data->PageIndexOfFile(adopted)), QString("2\r\n乙的一行\r\n甲的一行"));
    QCOMPARE(l.P.DiskText(l.P.Data->PageIndexOfFile(l.P.DataFile(TSyncNames::AdoptedName(second)))),
             QString("2\r\n乙的一行\r\n乙又一行"));
    QVERIFY(l.Texts().contains("2\r\n乙的一行\r\n甲的一行"));
    QVERIFY(l.Texts().contains("2\r\n乙的一行\r\n乙又一行"));
    const QStringList all = l.P.Tabs();
    QCOMPARE(l.TabsAfterRestart(), all);
}

void TestLivePages::slowWriterIsWaitedFor_data()
{
    QTest::addColumn<bool>("unsavedEdits");
    QTest::newRow("unsaved typing: the whole version is kept beside it") << true;
    QTest::newRow("no unsaved typing: the whole version is shown") << false;
}

void TestLivePages::slowWriterIsWaitedFor()
{
    // Another program writes 二's file in place: it truncates it, writes
    // half, pauses, then writes the rest and closes it.
    QFETCH(bool, unsavedEdits);
    TManualClock clock;
    TLive l;
    l.Watcher->SetQuietDelay(TOutsideChangeWatcher::QuietDelayMs);
    l.Watcher->SetClock(clock);
    if (unsavedEdits) {
        l.P.Memo()->SetSelStart(l.P.Memo()->GetTextLen());
        l.P.Memo()->SetMemoSelText("，我的", true);
    }
    const QString file = l.P.Data->GetPageFileName(1);
    const quint64 inode = TFileStamp::Of(file).Inode;
    QString text;
    for (int i = 0; i < 100; ++i)
        text += QStringLiteral("外部程序写入的第%1行\r\n").arg(i);
    const QByteArray full = PageBytes(1, "他们的", text);
    const qsizetype half = full.size() / 4 * 2;
    QFile writer(file);
    QVERIFY(writer.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(writer.write(full.left(half)) == half);
    QVERIFY(writer.flush());

    // During the pause the file is looked at and the page saved: the file
    // is not moved, written over or shown half.
    clock.SetNow(AfterLastChange(file, TOutsideChangeWatcher::QuietDelayMs / 4));
    l.Watcher->CheckPages();
    l.P.W().SaveTimerTimer();
    QCOMPARE(l.P.W().Pages().PageCount(), 3);
    QCOMPARE(TFileStamp::Of(file).Inode, inode);
    QCOMPARE(ReadBytes(file), full.left(half));
    QCOMPARE(l.P.W().Pages().PageText(1), QString(unsavedEdits ? "2，我的" : "2"));
    QCOMPARE(l.P.W().Pages().PageModified(1), unsavedEdits);

    QVERIFY(writer.write(full.mid(half)) == full.size() - half);
    writer.close();
    // Once the file has been quiet for the delay, the watcher's own next
    // look takes the whole version.
    clock.SetNow(AfterLastChange(file, TOutsideChangeWatcher::QuietDelayMs));
    if (unsavedEdits) {
        QTRY_COMPARE(l.P.W().Pages().PageCount(), 4);
        QCOMPARE(l.P.Tabs().last(), QString("他们的 (外部修改)"));
        QCOMPARE(l.Said(), QStringList{"他们的 (外部修改) | "});
        QCOMPARE(l.P.W().Pages().PageText(3), text);
        l.P.W().SaveTimerTimer();
        QCOMPARE(ReadBytes(file), PageBytes(1, "二", "2，我的"));
        QCOMPARE(ReadBytes(l.P.Data->GetPageFileName(3)), PageBytes(3, "他们的 (外部修改)", text));
    } else {
        QTRY_COMPARE(l.P.W().Pages().PageText(1), text);
        QCOMPARE(l.P.Tabs(), (QStringList{"一", "他们的", "三"}));
        QCOMPARE(ReadBytes(file), full);
        // A page shown anew is no page added.
        QVERIFY(l.Said().isEmpty());
    }
}

void TestLivePages::outsideChangeAndWriteAtOnce_data()
{
    // Another program appends to 二's file, and before the look its file
    // event leads to, the user has the program write that file.
    QTest::addColumn<QString>("write");
    QTest::addColumn<bool>("unsavedEdits");
    for (const bool edits : {false, true}) {
        const char *suffix = edits ? ", unsaved typing" : "";
        QTest::newRow(qPrintable(QString("moved to the front (Shift+Alt+Home)") + suffix)) << "move" << edits;
        QTest::newRow(qPrintable(QString("renamed") + suffix)) << "rename" << edits;
        QTest::newRow(qPrintable(QString("made read-only and editable again") + suffix)) << "flag" << edits;
    }
}

void TestLivePages::outsideChangeAndWriteAtOnce()
{
    QFETCH(QString, write);
    QFETCH(bool, unsavedEdits);
    TLive l;
    TPageViews &pages = l.P.W().Pages();
    if (unsavedEdits) {
        l.P.Memo()->SetSelStart(l.P.Memo()->GetTextLen());
        l.P.Memo()->SetMemoSelText("，我的", true);
    }
    const QString file = l.P.Data->GetPageFileName(1);
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::Append));
        QVERIFY(f.write(Utf16LE("，外部追加", false)) > 0);
    }
    if (write == "move") {
        l.P.Key(Qt::Key_Home, Qt::ShiftModifier | Qt::AltModifier);
    } else if (write == "rename") {
        QVERIFY(pages.RenamePage(1, "二改"));
    } else {
        QVERIFY(pages.SetPageReadOnly(1, true));
        QVERIFY(!pages.SetPageReadOnly(1, false));
    }
    // The look comes, and the user types on and the page is saved.
    l.Watcher->CheckPages();
    const int page = l.P.Data->PageIndexOfFile(file);
    TPadMemo *memo = pages.PageMemo(page);
    memo->SetSelStart(memo->GetTextLen());
    memo->SetMemoSelText("，之后", true);
    l.P.W().SaveTimerTimer();
    l.Watcher->CheckPages();
    l.Watcher->Settle();

    // Both versions are there, in the window and on disk.
    QCOMPARE(pages.PageText(page), QString(unsavedEdits ? "2，我的，之后" : "2，外部追加，之后"));
    QCOMPARE(l.P.DiskText(page), pages.PageText(page));
    if (unsavedEdits) {
        QCOMPARE(l.P.Tabs().size(), 4);
        QCOMPARE(pages.PageText(3), QString("2，外部追加"));
        QCOMPARE(l.P.DiskText(3), QString("2，外部追加"));
        QVERIFY(l.P.Tabs().last().endsWith(" (外部修改)"));
        QCOMPARE(l.Said(), QStringList{l.P.Tabs().last() + " | "});
    } else {
        QCOMPARE(l.P.Tabs().size(), 3);
        QVERIFY(l.Said().isEmpty());
    }
    QCOMPARE(page, write == "move" ? 0 : 1);
    QCOMPARE(pages.PageTitle(page), QString(write == "rename" ? "二改" : "二"));
    QVERIFY(!pages.PageReadOnly(page));
    QCOMPARE(l.OrderLines(), unsavedEdits ? QStringList({"0", "1", "2", "3"}) : QStringList({"0", "1", "2"}));
}

void TestLivePages::noticeText_data()
{
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QString>("text");
    QTest::newRow("one added") << QStringList{"来了"} << QStringList{} << "已添加页面“来了”。";
    QTest::newRow("several added") << QStringList{"a", "b", "c"} << QStringList{} << "已添加 3 个页面。";
    QTest::newRow("one removed") << QStringList{} << QStringList{"二"} << "已移除页面“二”。";
    QTest::newRow("several removed") << QStringList{} << QStringList{"一", "二"} << "已移除 2 个页面。";
    QTest::newRow("added and removed") << QStringList{"二 (同步冲突)"} << QStringList{"一", "三"}
                                       << "已添加页面“二 (同步冲突)”。\n已移除 2 个页面。";
}

// The tray's words: a single page by its title, several counted.
void TestLivePages::noticeText()
{
    QFETCH(QStringList, added);
    QFETCH(QStringList, removed);
    QFETCH(QString, text);
    QCOMPARE(TOutsideChangeWatcher::NoticeText(added, removed), text);
    QCOMPARE(TOutsideChangeWatcher::NoticeTitle(), QString("页面在程序外有变化"));
}

QTEST_MAIN(TestLivePages)
#include "tst_LivePages.moc"
