#include "Exception.h"
#include "common/NonRoot.h"
#include "common/TestFiles.h"
#include "storage/DataManager.h"
#include "storage/FileIO.h"
#include "storage/FileStamp.h"
#include "storage/RecycleManager.h"
#include "storage/SyncNames.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

const QString CRLF = QStringLiteral("\r\n");

QByteArray PageBytes(int order, const QString &title, const QString &text, bool readOnly = false)
{
    return Utf16LE(QString::number(order) + CRLF + title + CRLF + (readOnly ? "1" : "0") + CRLF + CRLF + text);
}

QStringList Sorted(QStringList names)
{
    names.sort();
    return names;
}

// A program directory with its page store and recycle bin.
struct TStore {
    QTemporaryDir Dir;
    TManualClock Clock;
    std::unique_ptr<TRecycleManager> Recycle;
    std::unique_ptr<TDataManager> Data;

    QString DataDir() const { return Dir.filePath("Data/"); }
    QString Page(const QString &name) const { return DataDir() + name; }
    void Put(const QString &name, const QByteArray &bytes) const { WriteBytes(Page(name), bytes); }
    TDataManager &Open()
    {
        Data.reset();
        Recycle.reset();
        Recycle = std::make_unique<TRecycleManager>(Dir.path(), Clock);
        Data = std::make_unique<TDataManager>(Recycle.get(), DataDir());
        return *Data;
    }
    QStringList Titles() const
    {
        TPageItems items;
        Data->GetPageList(items);
        QStringList titles;
        for (const TPageItem &item : items)
            titles << item.PageTitle;
        return titles;
    }
    // Line 1 of every listed file, in page order.
    QStringList OrderLines() const
    {
        QStringList lines;
        for (int i = 0; i < Data->GetPageCount(); ++i)
            lines << DecodeText(ReadBytes(Data->GetPageFileName(i))).section(QRegularExpression("\r\n|\r|\n"), 0, 0);
        return lines;
    }
    QStringList Ids() const
    {
        QStringList ids;
        for (int i = 0; i < Data->GetPageCount(); ++i)
            ids << Data->GetPageId(i);
        return ids;
    }
    // "name:number" writes a page file name.txt with that order number
    // (titled and filled after its name); "-name" removes name.txt.
    void Apply(const QStringList &steps) const
    {
        for (const QString &step : steps) {
            if (step.startsWith('-')) {
                QVERIFY(QFile::remove(Page(step.mid(1) + ".txt")));
                continue;
            }
            const QString name = step.section(':', 0, 0);
            Put(name.endsWith(".tmp") ? name : name + ".txt",
                PageBytes(step.section(':', 1).toInt(), "title " + name, "text of " + name));
        }
    }
    // Takes in the folder's changes as the window does, one step at a time.
    TFolderChanges Follow() const
    {
        const TFolderChanges changes = Data->FolderChanges();
        for (auto gone = changes.Gone.crbegin(); gone != changes.Gone.crend(); ++gone)
            Data->ForgetPage(*gone);
        for (const QString &fileName : changes.Arrived) {
            TPageItem item;
            Data->ListArrivedPage(fileName, item);
        }
        for (int to = 0; to < changes.Order.size(); ++to)
            Data->MoveListedPage(Data->PageIndexOfFile(changes.Order.at(to)), to);
        // Pages changed outside are read again, as the window does.
        for (int i = 0; i < Data->GetPageCount(); ++i) {
            TPageItem item;
            if (Data->PageChangedOutside(i))
                Data->ReloadPage(i, item);
        }
        return changes;
    }
    // Makes the next write of this page fail: a directory stands where its
    // temporary file must go.
    void BlockWrites(int pageIndex) const { QDir().mkpath(Data->GetPageFileName(pageIndex) + ".tmp"); }
};

} // namespace

class TestDataManager : public QObject {
    Q_OBJECT
private slots:
    void missingDirectoryThenFirstPage();
    void pageFileFormat();
    void scanOrder_data();
    void scanOrder();
    void foreignTextKeepsEveryCharacter_data();
    void foreignTextKeepsEveryCharacter();
    void undecodableFileIsLeftAlone_data();
    void undecodableFileIsLeftAlone();
    void unreadableFileIsKept();
    void linkedPageFiles();
    void outsideChangeIsNoticed();
    void keepOutsideVersion_data();
    void keepOutsideVersion();
    void parse_data();
    void parse();
    void anyFileContentLoads();
    void renameKeepsEverythingElse();
    void renameRefusesOneLineFile();
    void titleLineBreaksCannotShiftHeader();
    void movePage();
    void removeToRecycleAndRestore();
    void removeForGoodParksUnderFreeName();
    void failedRenumberingRollsBack_data();
    void failedRenumberingRollsBack();
    void failedAddLeavesNoPage();
    void readOnlyFlagFromFileNotEditor();
    void recycleIndexFailureAfterMoveStillRemoves();
    void syncEngineFiles();
    void conflictCopyBecomesOwnPage_data();
    void conflictCopyBecomesOwnPage();
    void conflictCopyBesideOtherContentStays();
    void writesLeaveOutsideVersion_data();
    void writesLeaveOutsideVersion();
    void writesLoseNoRacingChange_data();
    void writesLoseNoRacingChange();
    void orderOnlyChange_data();
    void orderOnlyChange();
    void stampsSeeEveryChange_data();
    void stampsSeeEveryChange();
    void rewriteWithinOneTickIsSeen_data();
    void rewriteWithinOneTickIsSeen();
    void folderChanges_data();
    void folderChanges();
    void ownWritesAreNoFolderChange();
    void convergingOrder_data();
    void convergingOrder();
};

void TestDataManager::missingDirectoryThenFirstPage()
{
    TStore s;
    TDataManager &d = s.Open();
    QCOMPARE(d.GetPageCount(), 0);
    QVERIFY(!QFileInfo::exists(s.DataDir()));
    QCOMPARE(d.AddPage("第一页"), 0);
    const QString id = d.GetPageId(0);
    QCOMPARE(id.size(), 38);
    QVERIFY(id.startsWith('{') && id.endsWith('}'));
    QCOMPARE(id, id.toUpper());
    QCOMPARE(ReadBytes(s.Page(id + ".txt")), PageBytes(0, "第一页", ""));
    QCOMPARE(d.GetPageId(1), QString());
    QCOMPARE(d.GetPageId(-1), QString());
}

void TestDataManager::pageFileFormat()
{
    TStore s;
    TDataManager &d = s.Open();
    for (const char *t : {"a", "b", "c"})
        d.AddPage(t);
    d.UpdatePage(2, "购物", "牛奶\r\n面包", false);
    const QByteArray expected = QByteArray("\xFF\xFE") + Utf16LE("2\r\n购物\r\n0\r\n\r\n牛奶\r\n面包", false);
    QCOMPARE(ReadBytes(d.GetPageFileName(2)), expected);
    d.UpdatePage(1, "ro", "text\n", true);
    QCOMPARE(ReadBytes(d.GetPageFileName(1)), PageBytes(1, "ro", "text\n", true));
    d.UpdatePage(3, "out of range", "", false);  // ignored
    QCOMPARE(d.GetPageCount(), 3);
    QCOMPARE(Entries(s.DataDir()).size(), 3);
}

void TestDataManager::scanOrder_data()
{
    // Files are created in name order a, b, c…; each row gives their line 1.
    QTest::addColumn<QStringList>("orderLines");
    QTest::addColumn<QString>("expectedOrder");  // names, in page order
    QTest::addColumn<bool>("rewritten");
    QTest::addColumn<QString>("foreign");  // files whose line 1 is no order number of the program's
    QTest::newRow("numbers 2 0 1 are followed, nothing written") << QStringList{"2", "0", "1"} << "bca" << false << "";
    QTest::newRow("gaps 5 7 9 are renumbered") << QStringList{"9", "5", "7"} << "bca" << true << "";
    QTest::newRow("a word takes its position as key") << QStringList{"5", "hello", "0"} << "cba" << true << "b";
    QTest::newRow("ties resolved by the exchange sort") << QStringList{"1", "1", "0"} << "cba" << true << "";
    QTest::newRow("negative and hexadecimal numbers") << QStringList{"$10", "-3", "0"} << "bca" << true << "";
    QTest::newRow("no integer: text of its own") << QStringList{"1", "0", "3 "} << "bac" << true << "c";
}

void TestDataManager::scanOrder()
{
    QFETCH(QStringList, orderLines);
    QFETCH(QString, expectedOrder);
    QFETCH(bool, rewritten);
    QFETCH(QString, foreign);
    TStore s;
    QMap<QString, QByteArray> original;
    for (int i = 0; i < orderLines.size(); ++i) {
        const QString name = QString(QChar('a' + i)) + ".txt";
        const QByteArray bytes = Utf16LE(orderLines[i] + "\r\ntitle " + QChar('a' + i) + "\r\n0\r\n\r\nbody");
        s.Put(name, bytes);
        original[name] = bytes;
    }
    TDataManager &d = s.Open();
    QString order;
    for (int i = 0; i < d.GetPageCount(); ++i)
        order += d.GetPageId(i);
    QCOMPARE(order, expectedOrder);
    bool changed = false;
    for (auto it = original.cbegin(); it != original.cend(); ++it)
        changed |= ReadBytes(s.Page(it.key())) != it.value();
    QCOMPARE(changed, rewritten);
    QCOMPARE(s.OrderLines(), (QStringList{"0", "1", "2"}));
    TPageItems items;
    d.GetPageList(items);
    for (int i = 0; i < d.GetPageCount(); ++i) {
        const QString id = d.GetPageId(i);
        if (foreign.contains(id)) {
            // Not the program's header: all of it is the page text now.
            QCOMPARE(items[i].PageTitle, id);
            QCOMPARE(items[i].PageText, DecodeText(original[id + ".txt"]));
        } else {
            QCOMPARE(items[i].PageTitle, "title " + id);
            QCOMPARE(items[i].PageText, QString("body"));
        }
    }
    QCOMPARE(TDataManager::ScanPageFiles(s.DataDir()).size(), 3);
}

void TestDataManager::foreignTextKeepsEveryCharacter_data()
{
    // A file whose line 1 is an integer is a page file: its title, flag and
    // text are read as they stand and only line 1 becomes the number. Any
    // other text is the page's text, titled with the file's name.
    QTest::addColumn<QByteArray>("bytes");  // of "my.notes.TXT"
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("header");  // what the file holds after the start: header, then text
    const QString wrapped = "0\r\nmy.notes\r\n0\r\n\r\n";
    QTest::newRow("notes copied in") << QByteArray("hello\nworld\n") << "my.notes" << false << "hello\nworld\n"
                                     << wrapped;
    QTest::newRow("4 million characters on line 1") << QByteArray(4000000, 'x') << "my.notes" << false
                                                    << QString(4000000, 'x') << wrapped;
    QTest::newRow("a million digits on line 1") << QByteArray(1 << 20, '7') << "my.notes" << false
                                                << QString(1 << 20, '7') << wrapped;
    QTest::newRow("utf-8 with mark, chinese") << QByteArray("\xEF\xBB\xBF") + QString("笔记\r\n第二行").toUtf8()
                                              << "my.notes" << false << "笔记\r\n第二行" << wrapped;
    QTest::newRow("gb18030 text") << QByteArray("\xB9\xBA\xCE\xEF\r\nabc") << "my.notes" << false << "购物\r\nabc"
                                  << wrapped;
    QTest::newRow("blank after the number is no integer") << QByteArray("3 \r\nt\r\n1\r\n\r\nx") << "my.notes" << false
                                                          << "3 \r\nt\r\n1\r\n\r\nx" << wrapped;
    QTest::newRow("number beyond 32 bits") << QByteArray("2147483648\r\nt\r\n0\r\n\r\nx") << "my.notes" << false
                                           << "2147483648\r\nt\r\n0\r\n\r\nx" << wrapped;
    QTest::newRow("empty line 1") << QByteArray("\r\nt\r\n0\r\n\r\nx") << "my.notes" << false
                                  << "\r\nt\r\n0\r\n\r\nx" << wrapped;
    QTest::newRow("page file") << PageBytes(9, "t", "body") << "t" << false << "body" << "0\r\nt\r\n0\r\n\r\n";
    QTest::newRow("older three-line header") << Utf16LE("7\r\nold\r\n\r\nabc") << "old" << false << "abc"
                                             << "0\r\nold\r\n\r\n";
    QTest::newRow("utf-8 page file") << QString("4\r\n标题\r\n1\r\n\r\n正文").toUtf8() << "标题" << true << "正文"
                                     << "0\r\n标题\r\n1\r\n\r\n";
    QTest::newRow("a year on line 1 is an order number") << QByteArray("2024\r\nmeeting\r\nagenda\r\n") << "meeting"
                                                         << false << "agenda\r\n" << "0\r\nmeeting\r\n";
    QTest::newRow("plus sign") << Utf16LE("+2\r\n标题\r\n1\r\n\r\n正文") << "标题" << true << "正文"
                               << "0\r\n标题\r\n1\r\n\r\n";
    QTest::newRow("leading blank") << QByteArray(" 3\r\nt\r\n1\r\n\r\nx") << "t" << true << "x"
                                   << "0\r\nt\r\n1\r\n\r\n";
    QTest::newRow("hexadecimal with $") << QByteArray("$3\r\nt\r\n1\r\n\r\nx") << "t" << true << "x"
                                        << "0\r\nt\r\n1\r\n\r\n";
    QTest::newRow("hexadecimal with 0x") << QByteArray("0x1F\r\nt\r\n0\r\n\r\nx") << "t" << false << "x"
                                         << "0\r\nt\r\n0\r\n\r\n";
    QTest::newRow("negative") << QByteArray("-1\r\nt\r\n1\r\n\r\nx") << "t" << true << "x"
                              << "0\r\nt\r\n1\r\n\r\n";
    QTest::newRow("line 3 no flag: kept as text") << QByteArray("2\r\nt\r\nagenda\r\nrest") << "t" << false
                                                  << "agenda\r\nrest" << "0\r\nt\r\n";
    QTest::newRow("line 3 no flag after a plus sign") << QByteArray("+1\r\nt\r\n\t-\r\nrest") << "t" << false
                                                      << "\t-\r\nrest" << "0\r\nt\r\n";
}

void TestDataManager::foreignTextKeepsEveryCharacter()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, title);
    QFETCH(bool, readOnly);
    QFETCH(QString, text);
    QFETCH(QString, header);
    TStore s;
    const QString file = s.Page("my.notes.TXT");
    s.Put("my.notes.TXT", bytes);
    TDataManager &d = s.Open();
    QCOMPARE(d.GetPageCount(), 1);
    QCOMPARE(ReadBytes(file), Utf16LE(header + text));
    TPageItem item;
    QVERIFY(TDataManager::ReadPageFromFile(file, 0, item));
    QVERIFY(item.ReadError.isEmpty());
    QCOMPARE(item.PageTitle, title);
    QCOMPARE(item.ReadOnly, readOnly);
    QCOMPARE(item.PageText, text);
    // A second start finds a page file and writes nothing.
    s.Open();
    QCOMPARE(ReadBytes(file), Utf16LE(header + text));
}

void TestDataManager::undecodableFileIsLeftAlone_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray binary(4096, Qt::Uninitialized);
    QRandomGenerator rng(7);
    for (char &c : binary)
        c = char(rng.bounded(256));
    QTest::newRow("random bytes") << binary;
    QTest::newRow("invalid gb18030 bytes") << QByteArray("5\r\nt\r\n0\r\n\r\n\x80\xFF");
    QTest::newRow("utf-8 mark, invalid utf-8") << QByteArray("\xEF\xBB\xBF" "0\r\nt\r\n0\r\n\r\n\xC3");
    QTest::newRow("utf-16, odd byte count") << Utf16LE("3\r\nt\r\n0\r\n\r\nx") + 'y';
    QTest::newRow("utf-16, unpaired surrogates") << QByteArray("\xFF\xFE" "3\0\r\0\n\0\x00\xD8\x00\xD8", 12);
    QTest::newRow("utf-16 big-endian, lone low surrogate") << QByteArray("\xFE\xFF\0" "3\xDC\x00", 6);
}

void TestDataManager::undecodableFileIsLeftAlone()
{
    // Such a file would be changed by any rewrite: nothing rewrites it, and
    // it is reported unreadable (so it is shown read-only).
    QFETCH(QByteArray, bytes);
    TStore s;
    s.Put("a-odd.txt", bytes);
    s.Put("b.txt", PageBytes(7, "B", "b"));
    TDataManager &d = s.Open();
    QCOMPARE(d.GetPageCount(), 2);
    const int odd = d.GetPageId(0) == "a-odd" ? 0 : 1;
    TPageItems items;
    d.GetPageList(items);
    QVERIFY(!items[odd].ReadError.isEmpty());
    QVERIFY(items[odd].ReadError.contains(s.Page("a-odd.txt")));
    QCOMPARE(items[odd].FileName, s.Page("a-odd.txt"));
    QVERIFY(items[1 - odd].ReadError.isEmpty());
    QVERIFY(!d.RenamePage(odd, "x"));
    d.SetPageReadOnly(odd, true);
    d.MovePage(0, 1);
    d.AddPage("new");
    d.RemovePage(d.GetPageCount() - 1, false);
    s.Open();
    QCOMPARE(ReadBytes(s.Page("a-odd.txt")), bytes);
}

void TestDataManager::unreadableFileIsKept()
{
    JOTTERLY_RUN_AS_NOBODY_WHEN_ROOT("unreadableFileIsKept");
    TStore s;
    const QByteArray secret = PageBytes(5, "私人", "68 bytes of someone's page");
    s.Put("a.txt", secret);
    s.Put("b.txt", PageBytes(9, "B", "b"));
    QFile::setPermissions(s.Page("a.txt"), QFileDevice::Permissions());
    if (QFile(s.Page("a.txt")).open(QIODevice::ReadOnly))
        QSKIP("this user reads files of mode 000");
    TDataManager &d = s.Open();
    QCOMPARE(d.GetPageCount(), 2);
    const int a = d.GetPageId(0) == "a" ? 0 : 1;
    TPageItems items;
    d.GetPageList(items);
    QCOMPARE(items[a].PageIndex, a);
    QCOMPARE(items[a].PageTitle, QString());
    QVERIFY2(items[a].ReadError.contains(QString::fromLocal8Bit(strerror(EACCES))), qPrintable(items[a].ReadError));
    QVERIFY(items[a].ReadError.contains(s.Page("a.txt")));
    QVERIFY(!d.RenamePage(a, "x"));
    d.MovePage(0, 1);
    // Into the bin it goes as it is, and back.
    const int moved = d.GetPageId(0) == "a" ? 0 : 1;
    d.RemovePage(moved, true);
    QCOMPARE(d.GetPageCount(), 1);
    TPageItem restored;
    QVERIFY(d.RestorePageFromRecycle(0, restored));
    QCOMPARE(d.GetPageCount(), 2);
    QCOMPARE(restored.PageIndex, 1);
    QVERIFY(!restored.ReadError.isEmpty());
    QFile::setPermissions(restored.FileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(ReadBytes(restored.FileName), secret);
}

void TestDataManager::linkedPageFiles()
{
    // A page file may be a symbolic link to a file elsewhere. The link stays:
    // a page is written into the file it leads to, and a file that holds no
    // page is never written at all.
    TStore s;
    const QString outside = s.Dir.filePath("outside/");
    const QByteArray notes = "my own notes\nsecond line\n";
    WriteBytes(outside + "page.txt", PageBytes(5, "linked", "through"));
    WriteBytes(outside + "notes.txt", notes);
    s.Put("a.txt", PageBytes(0, "A", "a"));
    QDir().mkpath(s.DataDir());
    QVERIFY(QFile::link(outside + "page.txt", s.Page("b.txt")));
    QVERIFY(QFile::link("../outside/notes.txt", s.Page("c.txt")));
    const auto linksKept = [&] {
        QCOMPARE(QFileInfo(s.Page("b.txt")).symLinkTarget(), outside + "page.txt");
        QCOMPARE(QFileInfo(s.Page("c.txt")).symLinkTarget(), outside + "notes.txt");
        QCOMPARE(ReadBytes(outside + "notes.txt"), notes);
        QCOMPARE(Entries(outside), (QStringList{"notes.txt", "page.txt"}));
        QCOMPARE(Entries(s.DataDir()), (QStringList{"a.txt", "b.txt", "c.txt"}));
    };

    // Order numbers 0, 5 and none: the linked page is renumbered through
    // its link.
    TDataManager &d = s.Open();
    QCOMPARE(d.GetPageCount(), 3);
    QCOMPARE(d.GetPageId(1), QString("c"));
    QCOMPARE(d.GetPageId(2), QString("b"));
    linksKept();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(ReadBytes(outside + "page.txt"), PageBytes(2, "linked", "through"));
    TPageItems items;
    d.GetPageList(items);
    QCOMPARE(items[2].PageTitle, QString("linked"));
    QCOMPARE(items[2].PageText, QString("through"));
    QVERIFY(items[2].ReadError.isEmpty());
    // The other one is shown read-only, with the reason.
    QCOMPARE(items[1].ReadError,
             QStringLiteral("文件是指向其他文件的链接，其内容不是页面格式，已保持原样 (%1)").arg(s.Page("c.txt")));
    QCOMPARE(items[1].PageText, QString());

    d.UpdatePage(2, "linked", "edited", true);
    QCOMPARE(ReadBytes(outside + "page.txt"), PageBytes(2, "linked", "edited", true));
    QVERIFY(d.RenamePage(2, "renamed"));
    QVERIFY(!d.RenamePage(1, "x"));
    d.SetPageReadOnly(1, true);
    d.MovePage(0, 2);
    QCOMPARE(ReadBytes(outside + "page.txt"), PageBytes(1, "renamed", "edited", true));
    linksKept();
    if (QTest::currentTestFailed())
        return;
    s.Open();
    linksKept();
    if (QTest::currentTestFailed())
        return;
    // With no order number of its own, the other one goes last.
    QCOMPARE(s.Titles(), (QStringList{"renamed", "A", ""}));
    QCOMPARE(ReadBytes(outside + "page.txt"), PageBytes(0, "renamed", "edited", true));
}

void TestDataManager::outsideChangeIsNoticed()
{
    TStore s;
    TDataManager &d = s.Open();
    d.AddPage("A");
    d.AddPage("B");
    TPageItems items;
    d.GetPageList(items);
    QVERIFY(!d.PageChangedOutside(0));
    // The store's own writes are no change from outside.
    d.UpdatePage(0, "A", "mine", false);
    d.MovePage(0, 1);
    d.RenamePage(0, "B2");
    QVERIFY(!d.PageChangedOutside(0) && !d.PageChangedOutside(1));

    const QString file = d.GetPageFileName(0);
    QVERIFY(WriteBytes(file, PageBytes(0, "B2", "theirs")));
    QVERIFY(d.PageChangedOutside(0));
    QVERIFY(!d.PageChangedOutside(1));
    TPageItem item;
    QVERIFY(d.ReloadPage(0, item));
    QCOMPARE(item.PageText, QString("theirs"));
    QVERIFY(!d.PageChangedOutside(0));
    // Replaced through a rename, as editors and syncing tools save.
    QVERIFY(WriteBytes(file + ".new", PageBytes(0, "B2", "again")));
    QVERIFY(QFile::remove(file) && QFile::rename(file + ".new", file));
    QVERIFY(d.PageChangedOutside(0));
    QFile::setPermissions(file, QFileDevice::ReadOwner);
    d.ReloadPage(0, item);
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QVERIFY(d.PageChangedOutside(0));  // permissions count too
}

void TestDataManager::keepOutsideVersion_data()
{
    QTest::addColumn<QByteArray>("outside");
    QTest::addColumn<QString>("title");   // of the page that keeps it; empty: shown unreadable
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("linked");  // the page file is a symbolic link: the link moves to the new page
    QTest::newRow("a page file") << PageBytes(0, "他们的标题", "their text\r\n", true) << "他们的标题 (外部修改)"
                                 << "their text\r\n" << false;
    QTest::newRow("plain text without header") << QByteArray("plain\nnotes") << "我的页 (外部修改)" << "plain\nnotes"
                                               << false;
    QTest::newRow("bytes that are no text") << QByteArray("\xFF\xFE\x00\xD8", 4) << "" << "" << false;
    QTest::newRow("a page file, through a link") << PageBytes(0, "他们的标题", "their text") << "他们的标题 (外部修改)"
                                                 << "their text" << true;
    // A linked file without the page header is not retitled: it is not ours.
    QTest::newRow("plain text, through a link") << QByteArray("plain\nnotes") << "" << "" << true;
}

void TestDataManager::keepOutsideVersion()
{
    QFETCH(QByteArray, outside);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, linked);
    TStore s;
    TDataManager &d = s.Open();
    d.AddPage("first");
    d.AddPage("我的页");
    TPageItems items;
    d.GetPageList(items);
    const QString file = d.GetPageFileName(1);
    const QString target = s.Dir.filePath("outside/page.txt");
    if (linked) {
        QVERIFY(WriteBytes(target, ReadBytes(file)));
        QVERIFY(QFile::remove(file) && QFile::link(target, file));
        d.ReloadPage(1, items[1]);
    }
    QVERIFY(WriteBytes(file, outside));
    QVERIFY(d.PageChangedOutside(1));
    TPageItem kept;
    QCOMPARE(d.KeepOutsideVersion(1, "我的页", kept), 2);
    QCOMPARE(d.GetPageCount(), 3);
    QVERIFY(!QFileInfo::exists(file));
    QVERIFY(!d.PageChangedOutside(1));
    QCOMPARE(kept.PageIndex, 2);
    QCOMPARE(kept.FileName, d.GetPageFileName(2));
    if (linked)
        QCOMPARE(QFileInfo(kept.FileName).symLinkTarget(), target);
    if (title.isEmpty()) {
        QCOMPARE(ReadBytes(kept.FileName), outside);
        QVERIFY(!kept.ReadError.isEmpty());
    } else {
        QCOMPARE(kept.PageTitle, title);
        QCOMPARE(kept.PageText, text);
        QCOMPARE(s.OrderLines().at(2), QString("2"));
    }
    // The page's own text goes back under its name.
    d.UpdatePage(1, "我的页", "mine", false);
    QCOMPARE(ReadBytes(file), PageBytes(1, "我的页", "mine"));
    QVERIFY(!QFileInfo(file).isSymLink());
    QCOMPARE(d.KeepOutsideVersion(7, "x", kept), -1);
}

void TestDataManager::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("text");
    QTest::newRow("four-line header") << PageBytes(0, "购物", "牛奶\r\n") << "购物" << false << "牛奶\r\n";
    QTest::newRow("older three-line header") << Utf16LE("3\r\n旧页\r\n\r\nabc") << "旧页" << false << "abc";
    QTest::newRow("flag with blanks") << Utf16LE("0\r\nt\r\n1 \r\n\r\nx") << "t" << true << "x";
    QTest::newRow("lone CR and LF breaks") << Utf16LE("0\rt\n0\r\rline1\nline2") << "t" << false << "line1\nline2";
    QTest::newRow("utf-8 with bom") << QByteArray("\xEF\xBB\xBF") + QString("0\r\n标题\r\n0\r\n\r\n正文").toUtf8()
                                    << "标题" << false << "正文";
    QTest::newRow("utf-8 without bom") << QString("0\r\n标题\r\n0\r\n\r\n正文").toUtf8() << "标题" << false << "正文";
    QTest::newRow("gb18030 without bom") << QByteArray("0\r\n\xB9\xBA\xCE\xEF\r\n0\r\n\r\nabc") << "购物" << false
                                         << "abc";
    QTest::newRow("empty file") << QByteArray() << "" << false << "";
    QTest::newRow("title only") << Utf16LE("0\r\nonly") << "only" << false << "";
    QTest::newRow("no separator line") << Utf16LE("0\r\nt\r\n1") << "t" << true << "";
    QTest::newRow("text on line 3 is no separator") << Utf16LE("2\r\nt\r\nagenda\r\nrest") << "t" << false
                                                     << "agenda\r\nrest";
    QTest::newRow("no integer on line 1: all of it is text") << QByteArray("hello\r\nworld\r\n1\r\n\r\nx") << "p"
                                                            << false << "hello\r\nworld\r\n1\r\n\r\nx";
    QTest::newRow("text on line 4 is kept") << Utf16LE("0\r\nt\r\n1\r\nX\r\nbody") << "t" << true << "X\r\nbody";
}

void TestDataManager::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, title);
    QFETCH(bool, readOnly);
    QFETCH(QString, text);
    QTemporaryDir dir;
    WriteBytes(dir.filePath("p.txt"), bytes);
    TPageItem item;
    QVERIFY(TDataManager::ReadPageFromFile(dir.filePath("p.txt"), 4, item));
    QCOMPARE(item.PageIndex, 4);
    QCOMPARE(item.PageTitle, title);
    QCOMPARE(item.ReadOnly, readOnly);
    QCOMPARE(item.PageText, text);
    QVERIFY(!TDataManager::ReadPageFromFile(dir.filePath("missing.txt"), 0, item));
    QCOMPARE(item.PageIndex, -1);
}

void TestDataManager::anyFileContentLoads()
{
    // Odd, broken and huge files load without a crash and cost no other page.
    TStore s;
    QRandomGenerator rng(42);
    QByteArray binary(4096, Qt::Uninitialized);
    for (char &c : binary)
        c = char(rng.bounded(256));
    s.Put("1-binary.txt", binary);
    s.Put("2-odd.txt", QByteArray("\xFF\xFE" "0\0\r\0\n\0x", 9));
    s.Put("3-bad-utf16.txt", QByteArray("\xFF\xFE\x00\xD8\x00\xD8", 6));
    s.Put("4-huge-line.txt", QByteArray(1 << 20, '7'));
    s.Put("5-empty.txt", QByteArray());
    s.Put("6-good.txt", PageBytes(5, "good", "keep me"));
    TDataManager &d = s.Open();
    QCOMPARE(d.GetPageCount(), 6);
    TPageItems items;
    d.GetPageList(items);
    QCOMPARE(int(items.size()), 6);
    const auto good = std::find_if(items.begin(), items.end(), [](const TPageItem &i) { return i.PageTitle == "good"; });
    QVERIFY(good != items.end());
    QCOMPARE(good->PageText, QString("keep me"));
    for (const TPageItem &item : items) {
        // The empty file got the page skeleton during renumbering.
        if (item.FileName.endsWith("5-empty.txt"))
            QCOMPARE(ReadBytes(item.FileName), Utf16LE(QString::number(item.PageIndex) + "\r\n\r\n0\r\n\r\n"));
        // The huge line is the page's text now.
        if (item.FileName.endsWith("4-huge-line.txt"))
            QCOMPARE(item.PageText, QString(1 << 20, '7'));
        // What does not decode without loss is kept byte for byte.
        const bool broken = item.FileName.contains(QRegularExpression("[123]-"));
        QCOMPARE(!item.ReadError.isEmpty(), broken);
    }
    QCOMPARE(ReadBytes(s.Page("1-binary.txt")), binary);
    QCOMPARE(ReadBytes(s.Page("3-bad-utf16.txt")), QByteArray("\xFF\xFE\x00\xD8\x00\xD8", 6));
    QCOMPARE(s.OrderLines().size(), 6);
}

void TestDataManager::renameKeepsEverythingElse()
{
    TStore s;
    s.Put("a.txt", Utf16LE("0\r\nold\n1\r\rtext\r\nmore"));
    TDataManager &d = s.Open();
    QVERIFY(d.RenamePage(0, "新标题"));
    QCOMPARE(ReadBytes(s.Page("a.txt")), Utf16LE("0\r\n新标题\n1\r\rtext\r\nmore"));
    QVERIFY(!d.RenamePage(1, "x"));
}

void TestDataManager::renameRefusesOneLineFile()
{
    TStore s;
    s.Put("a.txt", Utf16LE("0"));
    TDataManager &d = s.Open();
    const QByteArray before = ReadBytes(s.Page("a.txt"));
    QVERIFY(!d.RenamePage(0, "x"));
    QCOMPARE(ReadBytes(s.Page("a.txt")), before);
}

void TestDataManager::titleLineBreaksCannotShiftHeader()
{
    // A title is one line of the file; a break inside it would turn the
    // read-only flag into page text.
    TStore s;
    TDataManager &d = s.Open();
    d.AddPage("a\r\nb");
    d.UpdatePage(0, "c\nd", "text", true);
    TPageItem item;
    QVERIFY(TDataManager::ReadPageFromFile(d.GetPageFileName(0), 0, item));
    QCOMPARE(item.PageTitle, QString("c d"));
    QCOMPARE(item.PageText, QString("text"));
    QVERIFY(item.ReadOnly);
    QVERIFY(d.RenamePage(0, "e\rf"));
    QVERIFY(TDataManager::ReadPageFromFile(d.GetPageFileName(0), 0, item));
    QCOMPARE(item.PageTitle, QString("e f"));
    QVERIFY(item.ReadOnly);
}

void TestDataManager::movePage()
{
    TStore s;
    TDataManager &d = s.Open();
    for (const char *t : {"A", "B", "C"})
        d.AddPage(t);
    d.MovePage(2, 0);
    QCOMPARE(s.Titles(), (QStringList{"C", "A", "B"}));
    QCOMPARE(s.OrderLines(), (QStringList{"0", "1", "2"}));
    d.MovePage(0, 5);  // out of range: nothing
    d.MovePage(1, 1);
    QCOMPARE(s.Titles(), (QStringList{"C", "A", "B"}));
    // The order survives a restart.
    s.Open();
    QCOMPARE(s.Titles(), (QStringList{"C", "A", "B"}));
}

void TestDataManager::removeToRecycleAndRestore()
{
    TStore s;
    TDataManager &d = s.Open();
    for (const char *t : {"A", "B", "C"})
        d.AddPage(t);
    const QString fileB = d.GetPageFileName(1);
    d.RemovePage(1, true);
    QCOMPARE(s.Titles(), (QStringList{"A", "C"}));
    QCOMPARE(s.OrderLines(), (QStringList{"0", "1"}));
    QVERIFY(!QFileInfo::exists(fileB));
    QCOMPARE(s.Recycle->Count(), 1);
    TRecycleItem item;
    QVERIFY(s.Recycle->GetItem(0, item));
    QCOMPARE(item.OriginalIndex, 1);
    QCOMPARE(item.PageTitle, QString("B"));

    TPageItem restored;
    QVERIFY(d.RestorePageFromRecycle(0, restored));
    QCOMPARE(restored.PageIndex, 2);
    QCOMPARE(restored.PageTitle, QString("B"));
    QCOMPARE(s.Titles(), (QStringList{"A", "C", "B"}));
    QCOMPARE(s.OrderLines(), (QStringList{"0", "1", "2"}));
    QCOMPARE(s.Recycle->Count(), 0);
    QVERIFY(!d.RestorePageFromRecycle(0, restored));
    QCOMPARE(restored.PageIndex, -1);
}

void TestDataManager::removeForGoodParksUnderFreeName()
{
    TStore s;
    TDataManager &d = s.Open();
    d.AddPage("A");
    d.AddPage("B");
    const QString f = d.GetPageFileName(0);
    WriteBytes(f + ".deleting", "someone else's");
    d.RemovePage(0, false);
    QCOMPARE(s.Titles(), QStringList{"B"});
    QVERIFY(!QFileInfo::exists(f));
    QVERIFY(!QFileInfo::exists(f + ".deleting1"));
    QCOMPARE(ReadBytes(f + ".deleting"), QByteArray("someone else's"));
    QCOMPARE(s.Recycle->Count(), 0);
    d.RemovePage(7, false);  // out of range: nothing
    QCOMPARE(d.GetPageCount(), 1);
}

void TestDataManager::failedRenumberingRollsBack_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("remove to recycle bin") << "recycle";
    QTest::newRow("remove for good") << "delete";
    QTest::newRow("move") << "move";
}

void TestDataManager::failedRenumberingRollsBack()
{
    QFETCH(QString, operation);
    TStore s;
    TDataManager &d = s.Open();
    for (const char *t : {"A", "B", "C"})
        d.AddPage(t);
    QMap<QString, QByteArray> before;
    for (int i = 0; i < 3; ++i)
        before[d.GetPageFileName(i)] = ReadBytes(d.GetPageFileName(i));
    s.BlockWrites(2);  // renumbering must rewrite page C and fails there

    if (operation == "move")
        QVERIFY_THROWS_EXCEPTION(EOSError, d.MovePage(0, 2));
    else
        QVERIFY_THROWS_EXCEPTION(EOSError, d.RemovePage(0, operation == "recycle"));

    QCOMPARE(s.Titles(), (QStringList{"A", "B", "C"}));
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QCOMPARE(ReadBytes(it.key()), it.value());
    QCOMPARE(s.Recycle->Count(), 0);
    const QStringList left = Entries(s.DataDir()).filter(QRegularExpression("deleting"));
    QVERIFY2(left.isEmpty(), qPrintable(left.join(',')));
}

void TestDataManager::failedAddLeavesNoPage()
{
    TStore s;
    WriteBytes(s.Dir.filePath("Data"), "a file where the page directory should be");
    TDataManager &d = s.Open();
    QVERIFY_THROWS_EXCEPTION(EOSError, d.AddPage("x"));
    QCOMPARE(d.GetPageCount(), 0);
}

void TestDataManager::readOnlyFlagFromFileNotEditor()
{
    TStore s;
    TDataManager &d = s.Open();
    d.AddPage("t");
    d.UpdatePage(0, "t", "saved text", false);
    d.SetPageReadOnly(0, true);
    QCOMPARE(ReadBytes(d.GetPageFileName(0)), PageBytes(0, "t", "saved text", true));
    QVERIFY(d.GetPageReadOnly(0));
    d.SetPageReadOnly(0, false);
    QVERIFY(!d.GetPageReadOnly(0));
}

void TestDataManager::recycleIndexFailureAfterMoveStillRemoves()
{
    // The page file reached the bin but its index could not be written: the
    // page must leave the list (else it would be saved back as a copy), and
    // a page restored from the bin must be listed at once.
    TStore s;
    TDataManager &d = s.Open();
    d.AddPage("A");
    d.AddPage("B");
    const QString index = s.Dir.filePath("Data.recycle/index.ini");
    QDir().mkpath(index + ".tmp");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Jotterly recycle index save failed: "));
    d.RemovePage(0, true);
    QCOMPARE(s.Titles(), QStringList{"B"});
    QCOMPARE(s.Recycle->Count(), 1);

    TPageItem restored;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Jotterly recycle index save failed: "));
    QVERIFY(d.RestorePageFromRecycle(0, restored));
    QCOMPARE(restored.PageTitle, QString("A"));
    QCOMPARE(s.Titles(), (QStringList{"B", "A"}));
    QCOMPARE(s.OrderLines(), (QStringList{"0", "1"}));
    QDir(index + ".tmp").removeRecursively();
}

void TestDataManager::syncEngineFiles()
{
    // A folder kept in step by sync engines: each conflict copy is a page of
    // its own, marked in its title; the engines' transfer and lock files are
    // never pages and keep every byte.
    const QString id = QStringLiteral("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
    const QString syncthingCopy = id + ".sync-conflict-20261213-101112-ABCDEFG.txt";
    const QString nextcloudCopy = id + " (conflicted copy 2026-12-13 101112).txt";
    const QString textCopy = QStringLiteral("笔记 (conflicted copy 2026-12-13).txt");
    const QStringList tempNames = {".syncthing." + id + ".txt.tmp", "~syncthing~" + id + ".txt.tmp",
                                   id + ".txt.part", ".~lock." + id + ".txt#", ".~lock.笔记.txt"};
    TStore s;
    s.Put(id + ".txt", PageBytes(0, "购物", "牛奶"));
    s.Put(syncthingCopy, PageBytes(1, "购物", "面包"));
    s.Put(nextcloudCopy, PageBytes(2, "购物", "鸡蛋", true));
    s.Put(textCopy, Utf16LE("没有页头的文本"));
    const QByteArray tempBytes = Utf16LE("7\r\n临时\r\n0\r\n\r\n半个文件");
    for (const QString &name : tempNames)
        s.Put(name, tempBytes);

    TDataManager &d = s.Open();
    const QStringList titles = {"购物", "购物 (同步冲突)", "购物 (同步冲突)", "笔记 (同步冲突)"};
    QCOMPARE(s.Titles(), titles);
    TPageItems items;
    d.GetPageList(items);
    QCOMPARE(items.at(1).PageText, QString("面包"));
    QCOMPARE(items.at(2).PageText, QString("鸡蛋"));
    QVERIFY(items.at(2).ReadOnly);
    QCOMPARE(items.at(3).PageText, QString("没有页头的文本"));
    // Each copy is a page file of its own now, under its new name.
    QCOMPARE(d.GetPageFileName(1), s.Page(TSyncNames::AdoptedName(syncthingCopy)));
    QCOMPARE(d.GetPageFileName(2), s.Page(TSyncNames::AdoptedName(nextcloudCopy)));
    QCOMPARE(d.GetPageFileName(3), s.Page(TSyncNames::AdoptedName(textCopy)));

    // The mark is not added twice once the copy's file holds it, and the
    // renumbered text file keeps its title at the next start.
    d.UpdatePage(1, items.at(1).PageTitle, items.at(1).PageText, false);
    s.Open();
    QCOMPARE(s.Titles(), titles);
    QCOMPARE(s.OrderLines(), (QStringList{"0", "1", "2", "3"}));
    for (const QString &name : tempNames)
        QCOMPARE(ReadBytes(s.Page(name)), tempBytes);
    QCOMPARE(Entries(s.DataDir()).size(), 4 + tempNames.size());
}

void TestDataManager::conflictCopyBecomesOwnPage_data()
{
    // Page 购物 (text 牛奶) and a sync engine's copy of it, found at the start
    // or while the store runs.
    QTest::addColumn<QString>("copy");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("whileRunning");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readOnly");
    const QString id = QStringLiteral("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
    const QString syncthing = id + ".sync-conflict-20261213-101112-ABCDEFG.txt";
    QTest::newRow("a Syncthing copy, at the start")
        << syncthing << PageBytes(1, "购物", "面包\r\n") << false << "购物 (同步冲突)" << "面包\r\n" << false;
    QTest::newRow("a Syncthing copy, while running")
        << syncthing << PageBytes(1, "购物", "面包") << true << "购物 (同步冲突)" << "面包" << false;
    QTest::newRow("a read-only conflicted copy")
        << id + " (conflicted copy 2026-12-13 101112).txt" << PageBytes(1, "购物", "鸡蛋", true) << true
        << "购物 (同步冲突)" << "鸡蛋" << true;
    QTest::newRow("a text without the page header")
        << QStringLiteral("笔记 (conflicted copy 2026-12-13).txt") << Utf16LE("没有页头的文本") << false
        << "笔记 (同步冲突)" << "没有页头的文本" << false;
    QTest::newRow("a copy of a page adopted before: one mark")
        << TSyncNames::AdoptedName(syncthing).chopped(4) + ".sync-conflict-20261214-090000-HIJKLMN.txt"
        << PageBytes(1, "购物 (同步冲突)", "另一台的") << true << "购物 (同步冲突)" << "另一台的" << false;
}

void TestDataManager::conflictCopyBecomesOwnPage()
{
    QFETCH(QString, copy);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, whileRunning);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, readOnly);
    const QString id = QStringLiteral("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
    // Two machines over the same synced folder, each finding the copy with
    // the time of writing the engine gave it.
    const QDateTime engineTime(QDate(2026, 12, 13), QTime(10, 11, 12), Qt::UTC);
    const auto putCopy = [&](TStore &s) {
        s.Put(copy, bytes);
        QFile f(s.Page(copy));
        QVERIFY(f.open(QIODevice::ReadWrite) && f.setFileTime(engineTime, QFileDevice::FileModificationTime));
    };
    TStore a, b;
    for (TStore *s : {&a, &b}) {
        s->Put(id + ".txt", PageBytes(0, "购物", "牛奶"));
        if (!whileRunning)
            putCopy(*s);
        s->Open();
        s->Titles();
        if (whileRunning) {
            putCopy(*s);
            QCOMPARE(s->Data->AdoptConflictCopies(), 1);
            QCOMPARE(s->Follow().Arrived.size(), 1);
        }
    }
    TDataManager &d = *a.Data;
    // A page of its own, under a new id; the engine's file is gone.
    const QString adopted = TSyncNames::AdoptedName(copy);
    QVERIFY(!QFileInfo::exists(a.Page(copy)));
    QCOMPARE(Entries(a.DataDir()), Sorted({adopted, id + ".txt"}));
    QCOMPARE(d.GetPageCount(), 2);
    QCOMPARE(d.GetPageFileName(1), a.Page(adopted));
    QCOMPARE(d.GetPageId(1).size(), 38);
    TPageItems items;
    d.GetPageList(items);
    QCOMPARE(items.at(0).PageText, QString("牛奶"));
    QCOMPARE(items.at(1).PageTitle, title);
    QCOMPARE(items.at(1).PageText, text);
    QCOMPARE(items.at(1).ReadOnly, readOnly);
    // The other machine made the same file, byte for byte: one page, which
    // the engine sees as equal on both.
    QCOMPARE(Entries(b.DataDir()), Entries(a.DataDir()));
    QCOMPARE(ReadBytes(b.Page(adopted)), ReadBytes(a.Page(adopted)));
    for (TStore *s : {&a, &b})
        if (whileRunning)  // not renumbered since
            QCOMPARE(QFileInfo(s->Page(adopted)).lastModified().toUTC(), engineTime);
    // Its edits are those of an ordinary page from now on.
    d.UpdatePage(1, title, "改了", readOnly);
    a.Open();
    QCOMPARE(a.Titles(), (QStringList{"购物", title}));
    QCOMPARE(a.Data->GetPageFileName(1), a.Page(adopted));

    // Where the other machine's page arrived before the copy went, the copy
    // goes without a second page.
    TStore c;
    c.Put(id + ".txt", PageBytes(0, "购物", "牛奶"));
    c.Put(adopted, ReadBytes(b.Page(adopted)));
    c.Put(copy, bytes);
    c.Open();
    QCOMPARE(Entries(c.DataDir()), Sorted({adopted, id + ".txt"}));
    QCOMPARE(c.Titles(), (QStringList{"购物", title}));
}

void TestDataManager::conflictCopyBesideOtherContentStays()
{
    // The new name holds a page with other text already (the copy's page
    // was edited on the machine that adopted it first): the copy is not
    // removed, and shows as a page under its own name, as the engine left it.
    const QString copy = QStringLiteral("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}.sync-conflict-20261213-101112-ABCDEFG.txt");
    const QString adopted = TSyncNames::AdoptedName(copy);
    TStore s;
    s.Put(adopted, PageBytes(0, "购物 (同步冲突)", "面包，改了"));
    s.Put(copy, PageBytes(1, "购物", "面包"));
    TDataManager &d = s.Open();
    QCOMPARE(d.AdoptConflictCopies(), 0);
    QCOMPARE(Entries(s.DataDir()), Sorted({adopted, copy}));
    QCOMPARE(s.Titles(), (QStringList{"购物 (同步冲突)", "购物 (同步冲突)"}));
    QCOMPARE(ReadBytes(s.Page(adopted)), PageBytes(0, "购物 (同步冲突)", "面包，改了"));
    QCOMPARE(d.GetPageFileName(1), s.Page(copy));
}

void TestDataManager::writesLeaveOutsideVersion_data()
{
    // Pages A, B, C; someone else appends to B's file; then the store is
    // asked to write B's file. B's index afterwards.
    QTest::addColumn<QString>("write");
    QTest::addColumn<int>("pageB");
    QTest::newRow("save") << "save" << 1;
    QTest::newRow("rename") << "rename" << 1;
    QTest::newRow("read-only flag") << "flag" << 1;
    QTest::newRow("move, B renumbered") << "move" << 2;
    QTest::newRow("remove before B, B renumbered") << "remove" << 0;
}

void TestDataManager::writesLeaveOutsideVersion()
{
    QFETCH(QString, write);
    QFETCH(int, pageB);
    TStore s;
    TDataManager &d = s.Open();
    for (const QString &title : {"A", "B", "C"})
        d.UpdatePage(d.AddPage(title), title, "text " + title, false);
    TPageItems items;
    d.GetPageList(items);
    const QString file = d.GetPageFileName(1);
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::Append));
        QVERIFY(f.write(Utf16LE("，外部追加", false)) > 0);
    }
    const QByteArray outside = ReadBytes(file);

    bool written = false;  // by the calls that say so
    if (write == "save")
        written = d.UpdatePageIfUnchanged(1, "B", "mine", false);
    else if (write == "rename")
        written = d.RenamePage(1, "B2");
    else if (write == "flag")
        written = d.SetPageReadOnly(1, true);
    else if (write == "move")
        d.MovePage(2, 0);
    else
        d.RemovePage(0, false);

    // Their version is still in the file, and still a change to look at.
    QVERIFY(!written);
    QCOMPARE(d.GetPageFileName(pageB), file);
    QCOMPARE(ReadBytes(file), outside);
    QVERIFY(d.PageChangedOutside(pageB));
    QCOMPARE(d.NumbersDue(), write == "move" || write == "remove");
    // Once looked at, the page is written as asked.
    TPageItem item;
    QVERIFY(d.ReloadPage(pageB, item));
    QCOMPARE(item.PageText, QString("text B，外部追加"));
    if (write == "save")
        QVERIFY(d.UpdatePageIfUnchanged(1, "B", "mine", false));
    else if (write == "rename")
        QVERIFY(d.RenamePage(1, "B2"));
    else if (write == "flag")
        QVERIFY(d.SetPageReadOnly(1, true));
    d.RenumberChangedPages();
    QVERIFY(!d.NumbersDue());
    QCOMPARE(s.OrderLines(), write == "remove" ? QStringList({"0", "1"}) : QStringList({"0", "1", "2"}));
    QVERIFY(!d.PageChangedOutside(pageB));
}

void TestDataManager::writesLoseNoRacingChange_data()
{
    QTest::addColumn<QString>("write");
    QTest::newRow("save") << "save";
    QTest::newRow("rename") << "rename";
    QTest::newRow("renumbering") << "move";
}

void TestDataManager::writesLoseNoRacingChange()
{
    // Someone else writes into B's file while the store's new version of it
    // is being written to its ".tmp" file: the store's version does not
    // replace theirs.
    QFETCH(QString, write);
    TStore s;
    TDataManager &d = s.Open();
    for (const QString &title : {"A", "B", "C"})
        d.UpdatePage(d.AddPage(title), title, "text " + title, false);
    TPageItems items;
    d.GetPageList(items);
    const QString file = d.GetPageFileName(1);
    const QByteArray theirs = PageBytes(1, "B", "他们的");
    const TFileCalls saved = FileCalls();
    FileCalls().Close = [&](int fd) {
        if (ReadBytes(file) != theirs) {
            QFile f(file);
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write(theirs);
        }
        return saved.Close(fd);
    };
    bool written = false;  // by the calls that say so
    if (write == "save")
        written = d.UpdatePageIfUnchanged(1, "B", "mine", false);
    else if (write == "rename")
        written = d.RenamePage(1, "B2");
    else
        d.MovePage(1, 0);
    FileCalls() = saved;
    QVERIFY(!written);
    QCOMPARE(ReadBytes(file), theirs);
    QVERIFY(d.PageChangedOutside(d.PageIndexOfFile(file)));
    QCOMPARE(Entries(s.DataDir()).filter(".tmp"), QStringList());
}

QTEST_GUILESS_MAIN(TestDataManager)
void TestDataManager::orderOnlyChange_data()
{
    // Page "a" was written by the store (titled 购物, text 牛奶, editable);
    // then its file is replaced from outside.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("outside");
    QTest::addColumn<bool>("orderOnly");
    const QString copy = "a.sync-conflict-20261213-101112-ABCDEFG.txt";
    QTest::newRow("only line 1") << "a.txt" << PageBytes(5, "购物", "牛奶") << true;
    QTest::newRow("line 1 and the text") << "a.txt" << PageBytes(5, "购物", "牛奶。") << false;
    QTest::newRow("the title") << "a.txt" << PageBytes(0, "购物单", "牛奶") << false;
    QTest::newRow("the flag") << "a.txt" << PageBytes(0, "购物", "牛奶", true) << false;
    QTest::newRow("same text in UTF-8") << "a.txt" << QByteArray("\xEF\xBB\xBF") + QString("5\r\n购物\r\n0\r\n\r\n牛奶").toUtf8()
                                         << true;
    QTest::newRow("a conflict copy, only line 1") << copy << PageBytes(5, "购物", "牛奶") << true;
}

void TestDataManager::orderOnlyChange()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, outside);
    QFETCH(bool, orderOnly);
    TStore s;
    s.Put(name, PageBytes(0, "x", "y"));
    TDataManager &d = s.Open();
    d.UpdatePage(0, s.Titles().at(0), "牛奶", false);
    d.RenamePage(0, "购物");
    QVERIFY(!d.PageChangedOutside(0));
    // A conflict copy is listed under the name it was adopted as.
    const QString file = d.GetPageFileName(0);
    QVERIFY(WriteBytes(file + ".new", outside));
    QVERIFY(QFile::remove(file) && QFile::rename(file + ".new", file));
    QVERIFY(d.PageChangedOutside(0));
    QCOMPARE(d.TakeOrderOnlyChange(0), orderOnly);
    // Taken, the change is seen; otherwise it is still there to look at.
    QCOMPARE(d.PageChangedOutside(0), !orderOnly);
}

void TestDataManager::stampsSeeEveryChange_data()
{
    // Pages a (number 0, 购物, 牛奶) and b (number 1) on disk; the store is
    // opened, scanning the files for their numbers or reading them whole
    // for the window; then a's file is changed by someone else, after the
    // page list or between the scan and the page list. Every change keeps
    // the file's size and its time of writing: only the content differs.
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("beforeList");
    // Wait, before the store looks, until the files' last change is well in
    // the past: the store then tells a change by the stamp alone.
    QTest::addColumn<bool>("oldFiles");
    QTest::addColumn<QString>("change");     // none, in place, replaced, number
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("orderOnly");
    QTest::addColumn<QString>("listed");     // a's text in the page list
    for (const bool old : {false, true}) {
        const char *age = old ? ", old files" : "";
        QTest::addRow("whole, nothing changed%s", age) << true << false << old << "none" << false << false << "牛奶";
        QTest::addRow("whole, rewritten in place%s", age) << true << false << old << "in place" << true << false << "牛奶";
        QTest::addRow("whole, replaced%s", age) << true << false << old << "replaced" << true << false << "牛奶";
        QTest::addRow("whole, only the number%s", age) << true << false << old << "number" << true << true << "牛奶";
        QTest::addRow("heads, rewritten in place%s", age) << false << false << old << "in place" << true << false << "牛奶";
        QTest::addRow("heads, only the number%s", age) << false << false << old << "number" << true << true << "牛奶";
        // The page list gives what the scan read, with the stamp of that read.
        QTest::addRow("whole, nothing changed before the list%s", age)
            << true << true << old << "none" << false << false << "牛奶";
        QTest::addRow("whole, rewritten in place before the list%s", age)
            << true << true << old << "in place" << true << false << "牛奶";
        QTest::addRow("whole, only the number before the list%s", age)
            << true << true << old << "number" << true << true << "牛奶";
        // Read then: what the list shows is the new text, unchanged since.
        QTest::addRow("heads, rewritten in place before the list%s", age)
            << false << true << old << "in place" << false << false << "面包";
    }
}

void TestDataManager::stampsSeeEveryChange()
{
    QFETCH(bool, whole);
    QFETCH(bool, beforeList);
    QFETCH(bool, oldFiles);
    QFETCH(QString, change);
    QFETCH(bool, changed);
    QFETCH(bool, orderOnly);
    QFETCH(QString, listed);
    TStore s;
    const QString a = s.Page("a.txt");
    s.Put("a.txt", PageBytes(0, "购物", "牛奶"));
    s.Put("b.txt", PageBytes(1, "B", "b"));
    if (oldFiles) {
        // Well past the tick of a file system's clock (at most 10 ms).
        const qint64 written = TFileStamp::Of(a).ChangedNs / 1000000;
        QTRY_VERIFY(QDateTime::currentMSecsSinceEpoch() > written + 100);
    }
    s.Recycle = std::make_unique<TRecycleManager>(s.Dir.path(), s.Clock);
    s.Data = std::make_unique<TDataManager>(s.Recycle.get(), s.DataDir(),
                                            whole ? TDataManager::WholePages : TDataManager::HeadsOnly);
    TDataManager &d = *s.Data;
    TPageItems items;
    if (!beforeList)
        d.GetPageList(items);

    // Same size, same time of writing.
    struct stat before;
    QCOMPARE(::stat(QFile::encodeName(a).constData(), &before), 0);
    const QByteArray theirs = change == "number" ? PageBytes(7, "购物", "牛奶") : PageBytes(0, "购物", "面包");
    if (change == "in place" || change == "number") {
        QFile f(a);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QCOMPARE(f.write(theirs), qint64(theirs.size()));
        f.close();
    } else if (change == "replaced") {
        QVERIFY(WriteBytes(a + ".new", theirs));
        QVERIFY(::rename(QFile::encodeName(a + ".new").constData(), QFile::encodeName(a).constData()) == 0);
    }
    if (change != "none") {
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(a).constData(), times, 0), 0);
        struct stat after;
        QCOMPARE(::stat(QFile::encodeName(a).constData(), &after), 0);
        QCOMPARE(after.st_size, before.st_size);
        QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    }
    if (beforeList)
        d.GetPageList(items);
    QCOMPARE(items.size(), size_t(2));
    QCOMPARE(items[0].PageText, listed);

    QCOMPARE(d.PageChangedOutside(0), changed);
    QVERIFY(!d.PageChangedOutside(1));
    // The folder's look sees the order number that moved.
    QCOMPARE(d.FolderChanges().OrderChanged, changed && orderOnly);
    if (!changed)
        return;
    QCOMPARE(d.TakeOrderOnlyChange(0), orderOnly);
    TPageItem item;
    if (!orderOnly) {
        QVERIFY(d.ReloadPage(0, item));
        QCOMPARE(item.PageText, QString("面包"));
    }
    // Seen, the change is no change any more.
    QVERIFY(!d.PageChangedOutside(0));
    QVERIFY(!d.FolderChanges().Any());
}

void TestDataManager::rewriteWithinOneTickIsSeen_data()
{
    QTest::addColumn<bool>("whole");
    QTest::newRow("scanned for numbers") << false;
    QTest::newRow("read whole by the scan") << true;
}

void TestDataManager::rewriteWithinOneTickIsSeen()
{
    // A rewrite of the same size, its time of writing put back, that comes
    // within one tick of the file system's clock after the file's last write
    // leaves every part of the stamp as it was, the change time too: only
    // the bytes tell. Tried until the rewrite lands in that tick, the usual
    // case with ticks of several milliseconds. Kernels that give a change
    // right after a look at the file a finer time (Linux 6.13 on, for
    // ext4, XFS, Btrfs and tmpfs) never let it land there: skipped.
    QFETCH(bool, whole);
    for (int attempt = 0; attempt < 50; ++attempt) {
        TStore s;
        const QString a = s.Page("a.txt");
        s.Put("a.txt", PageBytes(0, "购物", "牛奶"));
        TDataManager d(nullptr, s.DataDir(), whole ? TDataManager::WholePages : TDataManager::HeadsOnly);
        TPageItems items;
        d.GetPageList(items);
        const TFileStamp known = TFileStamp::Of(a);
        struct stat before;
        QCOMPARE(::stat(QFile::encodeName(a).constData(), &before), 0);
        {
            QFile f(a);
            QVERIFY(f.open(QIODevice::ReadWrite));
            const QByteArray theirs = PageBytes(0, "购物", "面包");
            QCOMPARE(f.write(theirs), qint64(theirs.size()));
        }
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(a).constData(), times, 0), 0);
        if (TFileStamp::Of(a) != known)
            continue;  // the clock moved on: the stamp tells (stampsSeeEveryChange)
        QVERIFY(d.PageChangedOutside(0));
        QVERIFY(!d.TakeOrderOnlyChange(0));
        TPageItem item;
        QVERIFY(d.ReloadPage(0, item));
        QCOMPARE(item.PageText, QString("面包"));
        QVERIFY(!d.PageChangedOutside(0));
        return;
    }
    QSKIP("no rewrite landed within the tick of the file's last write");
}

void TestDataManager::folderChanges_data()
{
    // The folder starts with a:0, b:1, c:2 (and the store lists them so);
    // then something else changes it.
    QTest::addColumn<QStringList>("outside");
    QTest::addColumn<QStringList>("gone");
    QTest::addColumn<QStringList>("arrived");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("a page file arrives at its number")
        << QStringList{"x:0"} << QStringList{} << QStringList{"x"} << QStringList{"a", "x", "b", "c"};
    QTest::newRow("a tie with an older page: the name sorting first stays first")
        << QStringList{"ab:1"} << QStringList{} << QStringList{"ab"} << QStringList{"a", "ab", "b", "c"};
    QTest::newRow("a tie with an older page named before it")
        << QStringList{"x:1"} << QStringList{} << QStringList{"x"} << QStringList{"a", "b", "x", "c"};
    QTest::newRow("a number past the end goes last")
        << QStringList{"x:99"} << QStringList{} << QStringList{"x"} << QStringList{"a", "b", "c", "x"};
    QTest::newRow("engine temp files never arrive")
        << QStringList{".syncthing.x.txt.tmp:0", "~syncthing~y.txt.tmp:0"} << QStringList{} << QStringList{}
        << QStringList{"a", "b", "c"};
    QTest::newRow("a removed page file is gone")
        << QStringList{"-b"} << QStringList{"b"} << QStringList{} << QStringList{"a", "c"};
    QTest::newRow("removed and arrived at once")
        << QStringList{"-a", "-c", "y:0"} << QStringList{"a", "c"} << QStringList{"y"} << QStringList{"y", "b"};
    QTest::newRow("a page moved on another machine moves")
        << QStringList{"c:0", "a:1", "b:2"} << QStringList{} << QStringList{} << QStringList{"c", "a", "b"};
    QTest::newRow("half of that move seen so far")
        << QStringList{"c:0"} << QStringList{} << QStringList{} << QStringList{"a", "c", "b"};
}

void TestDataManager::folderChanges()
{
    QFETCH(QStringList, outside);
    QFETCH(QStringList, gone);
    QFETCH(QStringList, arrived);
    QFETCH(QStringList, order);
    TStore s;
    s.Apply({"a:0", "b:1", "c:2"});
    TDataManager &d = s.Open();
    // Read once, as the window reads its pages: the store knows each file.
    QCOMPARE(s.Titles(), (QStringList{"title a", "title b", "title c"}));
    QVERIFY(!d.FolderChanges().Any());
    s.Apply(outside);

    const TFolderChanges changes = s.Follow();
    QStringList goneIds;
    for (const int i : changes.Gone)
        goneIds << QStringList{"a", "b", "c"}.at(i);
    QStringList arrivedIds;
    for (const QString &fileName : changes.Arrived)
        arrivedIds << TDataManager::PageIdOf(fileName);
    QCOMPARE(goneIds, gone);
    QCOMPARE(arrivedIds, arrived);
    QCOMPARE(s.Ids(), order);
    QCOMPARE(changes.Any(), outside.size() > 0 && order != QStringList({"a", "b", "c"}));
    // Taken in, the folder is no change any more, and each page reads as
    // its file holds it.
    QVERIFY(!d.FolderChanges().Any());
    QCOMPARE(s.Titles().size(), order.size());
    for (int i = 0; i < order.size(); ++i)
        QCOMPARE(s.Titles().at(i), "title " + order.at(i));
    // Every order number is its position once renumbered.
    d.RenumberChangedPages();
    QStringList positions;
    for (int i = 0; i < order.size(); ++i)
        positions << QString::number(i);
    QCOMPARE(s.OrderLines(), positions);
    QVERIFY(!d.FolderChanges().Any());
}

void TestDataManager::ownWritesAreNoFolderChange()
{
    // Everything the store does to its files itself (through ".tmp" files,
    // renames, the bin) leaves nothing to take in.
    TStore s;
    TDataManager &d = s.Open();
    const auto noChange = [&d](const char *after) {
        const TFolderChanges changes = d.FolderChanges();
        if (changes.Any())
            qWarning() << "after" << after << changes.Gone << changes.Arrived << changes.OrderChanged;
        return !changes.Any();
    };
    d.AddPage("A");
    d.AddPage("B");
    d.AddPage("C");
    QVERIFY(noChange("add"));
    d.UpdatePage(1, "B", "text", true);
    QVERIFY(d.RenamePage(2, "C2"));
    d.MovePage(2, 0);
    QVERIFY(noChange("update, rename, move"));
    d.RemovePage(0, true);
    d.RemovePage(0, false);
    QVERIFY(noChange("remove"));
    TPageItem item;
    QVERIFY(d.RestorePageFromRecycle(0, item));
    QVERIFY(noChange("restore"));
    // Someone else's version kept as a page of its own frees the page's
    // name until the page is written again: the page has not left.
    QVERIFY(WriteBytes(d.GetPageFileName(0), PageBytes(0, "theirs", "their text")));
    QVERIFY(d.KeepOutsideVersion(0, "A", item) >= 0);
    QVERIFY(!QFileInfo::exists(d.GetPageFileName(0)));
    QVERIFY(noChange("keep outside version"));
    d.UpdatePage(0, "A", "mine", false);
    QVERIFY(noChange("written again"));
    QCOMPARE(s.Titles(), (QStringList{"A", "C2", "theirs (外部修改)"}));
}

void TestDataManager::convergingOrder_data()
{
    // Two machines share base; at the same time each writes its own files
    // (sideA on A, sideB on B), then the sync engine brings the other's. A
    // third machine starts with all of them. "name:number" as in Apply.
    QTest::addColumn<QStringList>("base");
    QTest::addColumn<QStringList>("sideA");
    QTest::addColumn<QStringList>("sideB");
    const QStringList abc{"a:0", "b:1", "c:2"};
    QTest::newRow("a new page on each, equal numbers") << abc << QStringList{"x:3"} << QStringList{"y:3"};
    QTest::newRow("names that sort before the old ones, in either case")
        << abc << QStringList{"B0:3"} << QStringList{"a0:3"};
    QTest::newRow("several new pages each") << abc << QStringList{"x:3", "z:4"} << QStringList{"w:3", "y:4", "v:5"};
    QTest::newRow("a page moved on one, a page added on the other")
        << abc << QStringList{"c:0", "a:1", "b:2"} << QStringList{"d:3"};
    QTest::newRow("a page removed on one, a page added on the other")
        << abc << QStringList{"-a", "b:0", "c:1"} << QStringList{"d:3"};
    QTest::newRow("a new page at the front on each")
        << abc << QStringList{"x:0", "a:1", "b:2", "c:3"} << QStringList{"y:0", "a:1", "b:2", "c:3"};
}

void TestDataManager::convergingOrder()
{
    QFETCH(QStringList, base);
    QFETCH(QStringList, sideA);
    QFETCH(QStringList, sideB);
    // A machine that starts with base and its own side, then takes in the
    // other side while it runs.
    struct TMachine {
        TStore Store;
        // Before the renumbering pass: each file's inode and line 1.
        QMap<QString, quint64> Inodes;
        QMap<QString, QString> Lines;
    };
    TMachine a, b, c;
    for (auto [m, own, other] : {std::tuple{&a, sideA, sideB}, std::tuple{&b, sideB, sideA}}) {
        m->Store.Apply(base);
        m->Store.Apply(own);
        m->Store.Open();
        m->Store.Apply(other);
        m->Store.Follow();
        const QStringList ids = m->Store.Ids();
        const QStringList lines = m->Store.OrderLines();
        for (int i = 0; i < ids.size(); ++i) {
            m->Inodes[ids.at(i)] = TFileStamp::Of(m->Store.Page(ids.at(i) + ".txt")).Inode;
            m->Lines[ids.at(i)] = lines.at(i);
        }
        m->Store.Data->RenumberChangedPages();
    }
    c.Store.Apply(base);
    c.Store.Apply(sideA);
    c.Store.Apply(sideB);
    c.Store.Open();

    // One order and the same bytes everywhere: the engine sees equal files.
    const QStringList names = Entries(c.Store.DataDir());
    QCOMPARE(Entries(a.Store.DataDir()), names);
    QCOMPARE(Entries(b.Store.DataDir()), names);
    QCOMPARE(a.Store.Ids(), c.Store.Ids());
    QCOMPARE(b.Store.Ids(), c.Store.Ids());
    for (const QString &name : names) {
        QCOMPARE(ReadBytes(a.Store.Page(name)), ReadBytes(c.Store.Page(name)));
        QCOMPARE(ReadBytes(b.Store.Page(name)), ReadBytes(c.Store.Page(name)));
    }
    // Only the files whose line 1 changed were written.
    for (TMachine *m : {&a, &b}) {
        const QStringList ids = m->Store.Ids();
        for (int i = 0; i < ids.size(); ++i) {
            const bool kept = TFileStamp::Of(m->Store.Page(ids.at(i) + ".txt")).Inode == m->Inodes.value(ids.at(i));
            QCOMPARE(kept, m->Lines.value(ids.at(i)) == QString::number(i));
        }
    }
}

#include "tst_DataManager.moc"
