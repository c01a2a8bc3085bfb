/*
 * Checks jotterly-cli history, which lists a page's kept versions from the history folder beside
 * the page files, or prints one of them. THistoryFolder copies the program into a temporary folder
 * with its own TMPDIR, writes the page files there, and writes version files under names made by
 * TPageHistory::VersionFileName. Run starts that copy with no input. Each row gives the arguments,
 * the exit status, the exact standard output and the start of standard error.
 */
#include "cli/CliRun.h"
#include "common/TestFiles.h"
#include "storage/FileIO.h"
#include "storage/PageHistory.h"

#include <QTemporaryDir>
#include <QtTest>

// jotterly-cli history: a page's kept versions, and one of them, read from
// the history beside the page files.
class TestCliHistory : public QObject {
    Q_OBJECT
private slots:
    void history_data();
    void history();
};

namespace {

// The versions are written at this UTC time, 60 s after it (the damaged one) and 120 s after it.
const QDateTime Kept(QDate(2026, 3, 10), QTime(8, 15, 30), Qt::UTC);

// The listing shows times in local time in this form, so the expected text converts the same way.
QString Shown(const QDateTime &utc)
{
    return utc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A copy of jotterly-cli in a folder of its own with the pages "购物"
// (twice: the first in page order counts) and "工作", which has no history.
// "购物" has three versions, the middle one damaged.
class THistoryFolder {
public:
    THistoryFolder()
    {
        FCli = FDir.filePath("jotterly-cli");
        QFile::copy(QStringLiteral(JOTTERLY_CLI), FCli);
        QDir().mkpath(FDir.filePath("tmp"));
        FEnv = QProcessEnvironment::systemEnvironment();
        FEnv.insert("TMPDIR", FDir.filePath("tmp"));
        WriteBytes(FDir.filePath("Data/a.txt"), PageFileBytes(0, "购物", false, "milk\r\nEggs\r\nbread"));
        WriteBytes(FDir.filePath("Data/b.txt"), PageFileBytes(1, "工作", false, "todo"));
        // d.txt repeats the title, and its version "other page" must never be listed, since "购物"
        // means a.txt.
        WriteBytes(FDir.filePath("Data/d.txt"), PageFileBytes(2, "购物", false, "second list"));
        Version("a", Kept, "milk\r\nEggs");
        // A BOM followed by bytes that do not form valid UTF-8, so this version cannot be read and
        // is skipped.
        WriteBytes(FDir.filePath("Data.history/a/") + TPageHistory::VersionFileName(Kept.addSecs(60), "m1"),
                   "\xEF\xBB\xBF" "broken \xC3");
        Version("a", Kept.addSecs(120), "milk\r\n2 eggs\r\n");
        Version("d", Kept, "other page");
    }
    // Stores text as UTF-8 with a BOM under the page id's history folder.
    void Version(const QString &id, const QDateTime &time, const QString &text)
    {
        WriteBytes(FDir.filePath("Data.history/" + id + "/") + TPageHistory::VersionFileName(time, "m1"),
                   EncodeUtf8WithBom(text));
    }
    TCliRun Run(const QStringList &args) const { return RunCliAt(FCli, args, QByteArray(), FEnv); }

private:
    QTemporaryDir FDir;
    QString FCli;
    QProcessEnvironment FEnv;
};

} // namespace

void TestCliHistory::history_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");  // the start of standard error, or "" for none
    const QString usage = QStringLiteral("usage: jotterly-cli history TITLE [N]\n");
    // Number, time, length and first line, separated by tabs and numbered from 1 for the newest:
    // "milk\r\n2 eggs\r\n" counts 4+2+6+2 = 14 characters and "milk\r\nEggs" 10.
    QTest::newRow("list, newest first, the damaged one left out")
        << QStringList{"history", "购物"} << 0
        << QString("1\t%1\t14\tmilk\n2\t%2\t10\tmilk\n").arg(Shown(Kept.addSecs(120)), Shown(Kept))
        << "Jotterly history: skipped";
    // CR LF becomes LF, and the version's own final break is kept rather than doubled; version 2
    // has none, so one is added.
    QTest::newRow("version 1, lines as the shell's, ending with a break")
        << QStringList{"history", "购物", "1"} << 0 << "milk\n2 eggs\n" << "Jotterly history: skipped";
    QTest::newRow("version 2") << QStringList{"history", "购物", "2"} << 0 << "milk\nEggs\n"
                               << "Jotterly history: skipped";
    // Skipping the damaged version leaves only two numbers.
    QTest::newRow("no such version") << QStringList{"history", "购物", "3"} << 2 << ""
                                     << "Jotterly history: skipped";
    QTest::newRow("a page without history") << QStringList{"history", "工作"} << 0 << "" << "";
    QTest::newRow("unknown page") << QStringList{"history", "无"} << 2 << "" << "找不到页面“无”。\n";
    QTest::newRow("no title") << QStringList{"history"} << 2 << "" << usage;
    // A number below 1, a word that is no number or an extra word each give the usage text and
    // status 2.
    QTest::newRow("number not positive") << QStringList{"history", "购物", "0"} << 2 << "" << usage;
    QTest::newRow("no number") << QStringList{"history", "购物", "x"} << 2 << "" << usage;
    QTest::newRow("too many words") << QStringList{"history", "购物", "1", "2"} << 2 << "" << usage;
}

void TestCliHistory::history()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const THistoryFolder folder;
    const TCliRun run = folder.Run(args);
    QCOMPARE(QString::fromUtf8(run.Out), out);
    // An empty start: nothing on standard error at all.
    QVERIFY2(err.isEmpty() ? run.Err.isEmpty() : QString::fromUtf8(run.Err).startsWith(err), run.Err.constData());
    QCOMPARE(run.Status, status);
}

QTEST_GUILESS_MAIN(TestCliHistory)
#include "tst_CliHistory.moc"
