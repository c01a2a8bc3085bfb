#include "cli/CliRun.h"
#include "common/PrivateDisplay.h"
#include "common/ProgramRunner.h"
#include "common/TestFiles.h"
#include "common/TestSetup.h"
#include "e2e/SyncEngine.h"

#include "storage/FileIO.h"
#include "storage/PageFormat.h"

#include <algorithm>
#include <memory>

// Two machines on one: two Syncthing instances keep two folders in step, and
// a copy of the program runs on each with its data folder set to its synced
// folder, machine A on the test command's display, B on one the test starts.
// The cases build on each other in the order they are declared (one set-up
// of engines and windows for all): the pages they use are seeded at the
// start, each case its own.
class TestSyncedFolder : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void lockAndWritesInProgressStayOnTheirMachine_data();
    void lockAndWritesInProgressStayOnTheirMachine();
    void textTypedOnOneShowsOnTheOther();
    void pageDeletedOnOneGoesToTheOthersBin();
    void pageCreatedOnOneShowsOnTheOther();
    void editsOnBothWhileApartKeepBothTexts();
    void conflictPageEditedOnBothKeepsBothTexts();
    void engineTempFileNeverBecomesAPage_data();
    void engineTempFileNeverBecomesAPage();

private:
    struct TMachine {
        std::unique_ptr<TSyncEngine> Engine;
        std::unique_ptr<TProgramRunner> Program;
        QProcess *Window = nullptr;
        QString Data() const { return QDir(Engine->Folder()).filePath(QStringLiteral("Data")); }
        QString Bin() const { return QDir(Engine->Folder()).filePath(QStringLiteral("Data.recycle")); }
        // jotterly-cli as a user of this machine runs it: it reaches the
        // copy running on this machine's display.
        TCliRun Cli(const QStringList &args) const
        {
            return RunCliAt(Program->FilePath(QStringLiteral("jotterly-cli")), args, QByteArray(),
                            Program->Environment());
        }
        // The page's text as the running copy holds it; empty when it has no
        // such page.
        QString PageText(const QString &title) const
        {
            const TCliRun run = Cli({QStringLiteral("cat"), title});
            return run.Status == 0 ? QString::fromUtf8(run.Out).trimmed() : QString();
        }
    };

    bool InStep() { return FA.Engine->InStepWith(*FB.Engine) && FB.Engine->InStepWith(*FA.Engine); }
    void StartMachine(TMachine &m, const QString &display);

    QTemporaryDir FRoot;
    TPrivateDisplay FDisplayB;
    TMachine FA;
    TMachine FB;
};

namespace {

// The ".stignore" lines the README gives: the data lock guards one machine
// only, and the program's own "<name>.tmp" files are writes in progress.
const QStringList IgnoreLines = {QStringLiteral("/Data/.jotterly.lock"), QStringLiteral("*.tmp")};

// Pages both machines have from the start, by file name: title and text.
struct TSeedPage {
    const char *File;
    const char *Title;
    const char *Text;
};
const TSeedPage SeedPages[] = {
    {"{00000000-0000-0000-0000-00000000000A}.txt", "笔记", "first line"},
    {"{00000000-0000-0000-0000-00000000000B}.txt", "冲突", "shared start"},
    {"{00000000-0000-0000-0000-00000000000C}.txt", "待删", "text to delete"},
};

// The texts of the page files in a directory (page text only, header
// left out).
QStringList PageTexts(const QString &dir)
{
    QStringList texts;
    for (const QString &name : QDir(dir).entryList({QStringLiteral("*.txt")}, QDir::Files)) {
        QString title, text;
        bool readOnly = false;
        ParsePageText(DecodeText(ReadBytes(QDir(dir).filePath(name))), title, text, readOnly);
        texts << text;
    }
    return texts;
}

// A running copy decides about a page that left its folder once the folder
// has been quiet for a few seconds; a check that nothing happens late
// watches this long.
constexpr int DecisionTimeMs = 10000;

// The condition holds all the time (looked at every fifth of a second).
template <typename F>
bool HoldsFor(F condition, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (!condition())
            return false;
        QTest::qWait(200);
    }
    return condition();
}

} // namespace

void TestSyncedFolder::initTestCase()
{
    if (!TSyncEngine::Available())
        QSKIP("needs syncthing on PATH (Debian's package \"syncthing\"): the synced-folder suite is skipped");
    JOTTERLY_REQUIRE_X_SETUP(TProgramRunner::HaveDisplay(), "an X server");
    QVERIFY(FRoot.isValid());
    QVERIFY2(FDisplayB.Start(FRoot.filePath("xvfb-b.log")), "the second X server did not start");

    FA.Engine = std::make_unique<TSyncEngine>("A", FRoot.filePath("a-engine"), FRoot.filePath("a-folder"));
    FB.Engine = std::make_unique<TSyncEngine>("B", FRoot.filePath("b-engine"), FRoot.filePath("b-folder"));
    for (TMachine *m : {&FA, &FB}) {
        QString error;
        QVERIFY2(m->Engine->Generate(error), qPrintable(error));
    }
    QVERIFY(FA.Engine->Configure(*FB.Engine, IgnoreLines));
    QVERIFY(FB.Engine->Configure(*FA.Engine, IgnoreLines));
    int order = 0;
    for (const TSeedPage &page : SeedPages)
        QVERIFY(WriteBytes(QDir(FA.Data()).filePath(page.File),
                           EncodeUtf16LEWithBom(PageFileText(order++, QString::fromUtf8(page.Title), false,
                                                             QString::fromUtf8(page.Text)))));
    for (TMachine *m : {&FA, &FB})
        QVERIFY2(m->Engine->Start(), qPrintable("Syncthing did not start; see " + m->Engine->LogFile()));
    QVERIFY2(TSyncEngine::WaitFor([this] { return InStep(); }, 60000),
             qPrintable("the engines never got in step; see " + FA.Engine->LogFile()));
    for (const TSeedPage &page : SeedPages)
        QCOMPARE(ReadBytes(QDir(FB.Data()).filePath(page.File)), ReadBytes(QDir(FA.Data()).filePath(page.File)));

    StartMachine(FA, qEnvironmentVariable("DISPLAY"));
    if (!QTest::currentTestFailed())
        StartMachine(FB, FDisplayB.Display());
}

// A copy of the program (and of jotterly-cli beside it) in a directory of
// its own, its data folder the machine's synced folder, on its display.
void TestSyncedFolder::StartMachine(TMachine &m, const QString &display)
{
    m.Program = std::make_unique<TProgramRunner>();
    m.Program->SetDisplay(display);
    QVERIFY(QFile::copy(QStringLiteral(JOTTERLY_CLI), m.Program->FilePath("jotterly-cli")));
    QVERIFY(WriteBytes(m.Program->FilePath("Config.ini"),
                       "[Config]\r\nDataDirectory=" + m.Engine->Folder().toUtf8() + "\r\nLanguage=zh_CN\r\n"));
    m.Window = m.Program->Start();
    QTRY_VERIFY_WITH_TIMEOUT(m.Program->IsListening(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(m.PageText(QString::fromUtf8(SeedPages[0].Title)),
                              QString::fromUtf8(SeedPages[0].Text), 20000);
}

void TestSyncedFolder::cleanupTestCase()
{
    // The programs first, so that no engine stops under a write.
    FA.Program.reset();
    FB.Program.reset();
    for (TMachine *m : {&FA, &FB})
        if (m->Engine)
            m->Engine->Stop();
    FDisplayB.Stop();
}

void TestSyncedFolder::lockAndWritesInProgressStayOnTheirMachine_data()
{
    QTest::addColumn<QString>("path");  // in the synced folder
    QTest::addColumn<bool>("written");  // by the test, as a write cut short leaves it; else the program made it
    QTest::newRow("the data lock") << "Data/.jotterly.lock" << false;
    QTest::newRow("a page being written")
        << QStringLiteral("Data/%1.tmp").arg(QString::fromLatin1(SeedPages[0].File)) << true;
    QTest::newRow("the bin index being written") << "Data.recycle/index.ini.tmp" << true;
}

// The ".stignore" lines keep the data lock and the program's writes in
// progress out of the engine's index, while the pages beside them are in it.
void TestSyncedFolder::lockAndWritesInProgressStayOnTheirMachine()
{
    QFETCH(QString, path);
    QFETCH(bool, written);
    const QString onA = QDir(FA.Engine->Folder()).filePath(path);
    if (written)
        QVERIFY(WriteBytes(onA, "half a write"));
    QVERIFY(QFileInfo::exists(onA));
    FA.Engine->Scan();
    QVERIFY(TSyncEngine::WaitFor([this] { return InStep(); }, 30000));
    QVERIFY(FA.Engine->Knows(QStringLiteral("Data/") + QString::fromLatin1(SeedPages[0].File)));
    QVERIFY(!FA.Engine->Knows(path));
    if (written) {
        QVERIFY(!QFileInfo::exists(QDir(FB.Engine->Folder()).filePath(path)));
        QVERIFY(QFile::remove(onA));
    }
}

void TestSyncedFolder::textTypedOnOneShowsOnTheOther()
{
    const qint64 pid = FA.Window->processId();
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(pid), 1, 10000);
    QVERIFY(TProgramRunner::PressKey(pid, "^Jotterly$", "alt+Home"));
    QVERIFY(TProgramRunner::PressKey(pid, "^Jotterly$", "ctrl+End"));
    QVERIFY(TProgramRunner::TypeText(pid, "^Jotterly$", " typed on A"));
    QTRY_COMPARE_WITH_TIMEOUT(FA.PageText("笔记"), QStringLiteral("first line typed on A"), 10000);
    // Saved within a second, seen by the engine within another, sent and
    // read back in by the other copy.
    QTRY_COMPARE_WITH_TIMEOUT(FB.PageText("笔记"), QStringLiteral("first line typed on A"), 20000);
}

// The page leaves B's window, and its text is in B's bin once: the bin A
// moved it to arrives, and B adds no second copy of its own, neither at
// once nor when it decides about the page that left.
void TestSyncedFolder::pageDeletedOnOneGoesToTheOthersBin()
{
    const qint64 pid = FA.Window->processId();
    QVERIFY(TProgramRunner::PressKey(pid, "^Jotterly$", "alt+End"));
    QVERIFY(TProgramRunner::PressKey(pid, "^Jotterly$", "alt+Delete"));
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(pid, "^确认$"), 1, 10000);
    QVERIFY(TProgramRunner::PressKey(pid, "^确认$", "Return"));
    QTRY_COMPARE_WITH_TIMEOUT(FA.Cli({"cat", "待删"}).Status, 2, 10000);

    QTRY_COMPARE_WITH_TIMEOUT(FB.Cli({"cat", "待删"}).Status, 2, 20000);
    QVERIFY(TSyncEngine::WaitFor([this] { return InStep(); }, 30000));
    const auto keptOnce = [this] {
        for (const TMachine *m : {&FA, &FB}) {
            if (PageTexts(m->Bin()).count(QStringLiteral("text to delete")) != 1
                || PageTexts(m->Data()).contains(QStringLiteral("text to delete")))
                return false;
        }
        return true;
    };
    QVERIFY(HoldsFor(keptOnce, DecisionTimeMs));
}

void TestSyncedFolder::pageCreatedOnOneShowsOnTheOther()
{
    const qint64 pid = FA.Window->processId();
    QVERIFY(TProgramRunner::PressKey(pid, "^Jotterly$", "ctrl+n"));
    QVERIFY(TProgramRunner::TypeText(pid, "^Jotterly$", "made on A"));
    QTRY_COMPARE_WITH_TIMEOUT(FA.PageText("新建页"), QStringLiteral("made on A"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(FB.PageText("新建页"), QStringLiteral("made on A"), 20000);
}

// B's engine is down while both change the same page: after it comes back,
// both machines hold both texts, the engine's losing version as a page of its
// own marked as a conflict.
void TestSyncedFolder::editsOnBothWhileApartKeepBothTexts()
{
    FB.Engine->Stop();
    QCOMPARE(FA.Cli({"add", "--page", "冲突", "from A"}).Status, 0);
    QCOMPARE(FB.Cli({"add", "--page", "冲突", "from B"}).Status, 0);
    for (const TMachine *m : {&FA, &FB})
        QTRY_VERIFY_WITH_TIMEOUT(
            PageTexts(m->Data()).contains(QStringLiteral("shared start\r\nfrom ") + m->Engine->Name()), 10000);
    QVERIFY2(FB.Engine->Start(), qPrintable("Syncthing did not start again; see " + FB.Engine->LogFile()));

    // One machine's text in the page, the other's in the conflict page.
    const auto bothKept = [](const TMachine &m) {
        const QString page = m.PageText("冲突");
        const QString conflict = m.PageText("冲突 (同步冲突)");
        const auto holds = [](const QString &text, const char *side) {
            return text.startsWith(QLatin1String("shared start")) && text.endsWith(QLatin1String(side));
        };
        return (holds(page, "from A") && holds(conflict, "from B")) || (holds(page, "from B") && holds(conflict, "from A"));
    };
    for (const TMachine *m : {&FA, &FB})
        QTRY_VERIFY_WITH_TIMEOUT(bothKept(*m), 60000);
    // The engine's copy became a page file of its own on each machine, the
    // same one on both: no copy is left, and the machines hold equal files.
    const auto pageFiles = [](const TMachine &m) { return QDir(m.Data()).entryList({"*.txt"}, QDir::Files); };
    // Both machines write the adopted file alike; an engine that finds it
    // written under a download of its own tries that file again only after a
    // pause that grows a minute at a time. Looked at once when it holds: the
    // engines may still pass a change on between two looks.
    QVERIFY(TSyncEngine::WaitFor([&] { return InStep() && pageFiles(FA) == pageFiles(FB); }, 180000));
    for (const TMachine *m : {&FA, &FB})
        QCOMPARE(QDir(m->Data()).entryList({"*.sync-conflict-*.txt"}, QDir::Files), QStringList());
}

// The conflict page of the case before is an ordinary page: changed on both
// machines while apart, it is kept twice like any other, and no line of
// either machine is lost (an engine makes no copy of its own copy).
void TestSyncedFolder::conflictPageEditedOnBothKeepsBothTexts()
{
    FB.Engine->Stop();
    const QString page = QStringLiteral("冲突 (同步冲突)");
    QCOMPARE(FA.Cli({"add", "--page", page, "again from A"}).Status, 0);
    QCOMPARE(FB.Cli({"add", "--page", page, "again from B"}).Status, 0);
    QVERIFY2(FB.Engine->Start(), qPrintable("Syncthing did not start again; see " + FB.Engine->LogFile()));
    const auto bothKept = [](const TMachine &m) {
        const QStringList texts = PageTexts(m.Data());
        return std::any_of(texts.cbegin(), texts.cend(), [](const QString &t) { return t.endsWith("again from A"); })
            && std::any_of(texts.cbegin(), texts.cend(), [](const QString &t) { return t.endsWith("again from B"); });
    };
    for (const TMachine *m : {&FA, &FB})
        QTRY_VERIFY_WITH_TIMEOUT(bothKept(*m), 60000);
    const auto pageFiles = [](const TMachine &m) { return QDir(m.Data()).entryList({"*.txt"}, QDir::Files); };
    // Both machines write the adopted file alike; an engine that finds it
    // written under a download of its own tries that file again only after a
    // pause that grows a minute at a time. Looked at once when it holds: the
    // engines may still pass a change on between two looks.
    QVERIFY(TSyncEngine::WaitFor([&] { return InStep() && pageFiles(FA) == pageFiles(FB); }, 180000));
    for (const TMachine *m : {&FA, &FB})
        QVERIFY(HoldsFor([m, &bothKept] { return bothKept(*m); }, 3000));
}

void TestSyncedFolder::engineTempFileNeverBecomesAPage_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("transfer in progress") << ".syncthing.{TEMP}.txt.tmp";
    QTest::newRow("transfer in progress, name for other systems") << "~syncthing~{TEMP}.txt.tmp";
}

// An engine's temporary file with a whole page in it, put on both machines;
// a change made after it, seen on the other side, shows that both copies
// have looked at the folder since.
void TestSyncedFolder::engineTempFileNeverBecomesAPage()
{
    QFETCH(QString, name);
    const QByteArray page = EncodeUtf16LEWithBom(PageFileText(9, QStringLiteral("临时"), false, QStringLiteral("x")));
    for (const TMachine *m : {&FA, &FB})
        QVERIFY(WriteBytes(QDir(m->Data()).filePath(name), page));
    const QString marker = QStringLiteral("after ") + QString::fromLatin1(QTest::currentDataTag());
    QCOMPARE(FA.Cli({"add", "--page", "笔记", marker}).Status, 0);
    QTRY_VERIFY_WITH_TIMEOUT(FB.PageText("笔记").endsWith(marker), 20000);
    for (const TMachine *m : {&FA, &FB}) {
        QCOMPARE(m->Cli({"cat", "临时"}).Status, 2);
        QVERIFY(QFile::remove(QDir(m->Data()).filePath(name)));
    }
}

QTEST_MAIN(TestSyncedFolder)
#include "tst_SyncedFolder.moc"
