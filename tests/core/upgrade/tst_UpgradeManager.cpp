/*
 * Runs TUpgradeManager against a local HTTP server, a temporary program directory and a manual
 * clock. init builds a config pointing at the server, an old program directory, and a manager
 * whose built-in server carries FSigner's key; cleanup destroys them in reverse. RunCheck and
 * RunInstall start the asynchronous calls and wait for their callbacks. Offer serves a package
 * with the checksum and signature a check would announce. Each slot changes one of these inputs
 * and compares the result, the message and snapshots of the files, covering check answers,
 * redirects, scheduling, downloads, verification, extraction and installation.
 */
#include "Clock.h"
#include "TestPackages.h"
#include "Version.h"
#include "common/LocalHttpServer.h"
#include "common/TestFiles.h"
#include "config/AppConfigMgr.h"
#include "config/IniDocument.h"
#include "upgrade/PackageExtractor.h"
#include "upgrade/UpgradeHttp.h"
#include "upgrade/UpgradeInstaller.h"
#include "upgrade/UpgradeManager.h"

#include <QDirIterator>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

// The executable the manager replaces. init creates it, and a package must carry it at its top
// level.
const QString MainFile = QStringLiteral("jotterly");
// The path a check requests below the endpoint, as checkRequest shows, so routing it answers the
// check.
const QByteArray CheckPath = "/url-router.php";

// A full answer offering release 2 ("1.8.0"); parts can be swapped per row.
QByteArray Answer(const QByteArray &version = R"("VersionNumber": 2, "VersionString": "1.8.0")",
                  const QByteArray &zip = R"("Url": "http://127.0.0.1:1/p.zip", "CheckSum": "ab12")",
                  const QByteArray &root = QByteArray())
{
    // The parts are spliced in as raw JSON text, so a row can write a member wrongly, repeat it or
    // add a root-level member. The default Url points at port 1, and only the checks read it.
    return "{\"AvailableVersion\": {" + version + "}, \"ZipFile\": {" + zip + "}" + (root.isEmpty() ? "" : ", " + root)
           + "}";
}

// Every file below a directory with its bytes and permission bits, so a
// test can tell whether anything at all changed.
QMap<QString, QByteArray> Snapshot(const QString &dir)
{
    QMap<QString, QByteArray> files;
    // Directories are listed too, so an added or removed empty directory changes the snapshot.
    // Hidden and System include dot-files.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(dir).relativeFilePath(path);
        // A directory is recorded as "<dir>", a file as its bytes, " mode " and its permissions in
        // hex. A change to either shows up as a difference.
        files.insert(relative, QFileInfo(path).isDir()
                                   ? QByteArray("<dir>")
                                   : ReadBytes(path) + " mode " + QByteArray::number(int(QFile::permissions(path)), 16));
    }
    return files;
}

QFile::Permissions Mode0750()
{
    // Qt keeps owner and user flags apart, so both are set. Together with group read and execute
    // this is mode 0750, and others get nothing.
    return QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser
           | QFile::ExeUser | QFile::ReadGroup | QFile::ExeGroup;
}

// What a callback received; a result that never came compares unequal to
// every real one.
struct TCheckOutcome {
    bool Done = false;
    // -1 is no TUpgradeCheckResult value. A callback that never came therefore fails every
    // comparison with a real result.
    TUpgradeCheckResult Result = static_cast<TUpgradeCheckResult>(-1);
    TUpgradeInfo Info;
};

struct TInstallOutcome {
    bool Done = false;
    bool Success = false;
    QString Message;
    // Each pair is what one progress callback reported: bytes received and the total.
    QList<QPair<qint64, qint64>> Progress;
};

// A disk that stalls on its first write, long enough for the network to run
// far ahead of it; it keeps a digest of what it was given and the largest
// block.
class TSlowDisk : public QIODevice {
public:
    QCryptographicHash Digest{QCryptographicHash::Sha1};
    qint64 Total = 0;
    qint64 LargestBlock = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override
    {
        // Only the first write stalls, while Total is still 0. Data arriving during those 500 ms
        // must wait somewhere, and LargestBlock shows whether it piled up into one large write.
        if (Total == 0)
            QThread::msleep(500);
        Digest.addData(QByteArrayView(data, len));
        Total += len;
        LargestBlock = qMax(LargestBlock, len);
        return len;
    }
};

} // namespace

// The upgrade manager against a local server and a temporary program
// directory: the check and its answer rules, the schedule, and installing
// with every way a package can be refused.
class TestUpgradeManager : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void dayNumbers();
    void addressRules_data();
    void addressRules();
    void checkRequest();
    void checkResult_data();
    void checkResult();
    void checkReadsMembers_data();
    void checkReadsMembers();
    void checkRedirects_data();
    void checkRedirects();
    void insecureEndpointIsNotAsked();
    void serverInForce_data();
    void serverInForce();
    void overHttps_data();
    void overHttps();
    void checkDateRecordedOnAnswerOnly_data();
    void checkDateRecordedOnAnswerOnly();
    void busyAnswersAtOnce();
    void silentServerTimesOut_data();
    void silentServerTimesOut();
    void cancelStopsCheck();
    void schedule_data();
    void schedule();
    void firstRunOnlyRecordsDate();

    void installs_data();
    void installs();
    void cleanUpAtNextStart();
    void linksInWorkingDirectory_data();
    void linksInWorkingDirectory();
    void refusedPackages_data();
    void refusedPackages();
    void cancelDuringDownload();
    void downloadWithoutLength();
    void slowDiskGetsBoundedBlocks();
    void downloadTimeLimit();
    void failedCopyKeepsExecutable();
    void failedReplacementRestoresExecutable();
    void extractLimits();

private:
    // The result ends with '/', so callers append file names directly.
    QString ProgramDir() const { return FDir->filePath(QStringLiteral("prog")) + QLatin1Char('/'); }
    void MakeProgramDir();
    std::unique_ptr<TCheckOutcome> RunCheck();
    std::unique_ptr<TInstallOutcome> RunInstall(const TUpgradeInfo &info);
    // Serves package at "/p.zip" and describes it as the check would.
    TUpgradeInfo Offer(const QByteArray &package, const TLocalHttpReply &reply = TLocalHttpReply());

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TAppConfigMgr> FConfig;
    TManualClock FClock;
    std::unique_ptr<TLocalHttpServer> FServer;
    // The manager holds references to *FConfig and FClock, so it must be destroyed before them.
    std::unique_ptr<TUpgradeManager> FManager;
    QByteArray FDefaultPackage;
    // The maker's key: built into the program under test, unless a test
    // says otherwise; Offer signs with it.
    TSigningKey FSigner;
};

void TestUpgradeManager::init()
{
    // Every test function and data row gets a new directory, config, server and manager, so
    // nothing carries over between them.
    FDir = std::make_unique<QTemporaryDir>();
    FConfig = std::make_unique<TAppConfigMgr>(FDir->filePath(QStringLiteral("Config.ini")));
    FServer = std::make_unique<TLocalHttpServer>();
    // Config.ini's endpoint is the local server, so a check reaches it unless a test sets
    // something else.
    FConfig->SetUpgradeEndpoint(QString::fromLatin1(FServer->BaseUrl()));
    // A fixed now makes today's day number and the t= parameter of the check request predictable.
    FClock.SetNow(QDateTime(QDate(2024, 5, 1), QTime(9, 30)));
    MakeProgramDir();
    FManager = std::make_unique<TUpgradeManager>(*FConfig, ProgramDir(), MainFile, FClock);
    // The built-in address is empty, so Config.ini's endpoint is the one in force. The built-in
    // key is FSigner's, so packages from Offer verify.
    FManager->SetBuiltInServer({QString(), FSigner.RawPublicKey()});
    // The package replaces the executable (mode 0755) and Readme.txt, adds a directory with a
    // library and a nested file, and leaves Data/page.txt untouched.
    FDefaultPackage = MakeZip({ZipFile(MainFile, "new program", 0100755), ZipFile("Readme.txt", "new readme"),
                               ZipDir("lib/"), ZipFile("lib/libnote.so", "library"),
                               ZipFile("docs/guide/intro.txt", "intro")});
}

void TestUpgradeManager::cleanup()
{
    // Reverse order of construction: the manager goes first because it refers to the config and
    // the clock.
    FManager.reset();
    FServer.reset();
    FConfig.reset();
    FDir.reset();
}

void TestUpgradeManager::MakeProgramDir()
{
    // A failed QVERIFY here returns from this helper only, but the failure is recorded, and a test
    // whose init failed is not run.
    QVERIFY(WriteBytes(ProgramDir() + MainFile, "old program"));
    // Mode 0750 on the old executable is what installs and failedReplacementRestoresExecutable
    // expect the executable to keep.
    QVERIFY(QFile::setPermissions(ProgramDir() + MainFile, Mode0750()));
    QVERIFY(WriteBytes(ProgramDir() + "Readme.txt", "old readme"));
    QVERIFY(WriteBytes(ProgramDir() + "Data/page.txt", "user text"));
}

std::unique_ptr<TCheckOutcome> TestUpgradeManager::RunCheck()
{
    // The callback writes through a raw pointer into the heap object that is returned. The wait is
    // capped at 15 s and its result ignored, so a check that never answers leaves Done false and
    // Result at -1.
    auto outcome = std::make_unique<TCheckOutcome>();
    TCheckOutcome *o = outcome.get();
    FManager->CheckForUpgrade([o](TUpgradeCheckResult result, const TUpgradeInfo &info) {
        o->Done = true;
        o->Result = result;
        o->Info = info;
    });
    (void)QTest::qWaitFor([o] { return o->Done; }, 15000);
    return outcome;
}

std::unique_ptr<TInstallOutcome> TestUpgradeManager::RunInstall(const TUpgradeInfo &info)
{
    auto outcome = std::make_unique<TInstallOutcome>();
    TInstallOutcome *o = outcome.get();
    FManager->DownloadAndInstall(
        info, [o](qint64 received, qint64 total) { o->Progress.append({received, total}); },
        [o](bool success, const QString &message) {
            o->Done = true;
            o->Success = success;
            o->Message = message;
        });
    (void)QTest::qWaitFor([o] { return o->Done; }, 15000);
    // A missing answer gets a message no real one matches, so the test's failure output says what
    // happened.
    if (!o->Done)
        o->Message = QStringLiteral("<no answer>");
    return outcome;
}

TUpgradeInfo TestUpgradeManager::Offer(const QByteArray &package, const TLocalHttpReply &reply)
{
    // An empty Body means "serve the package itself". A reply with its own body, such as the one
    // announcing a huge length, keeps it.
    TLocalHttpReply served = reply;
    if (served.Body.isEmpty())
        served.Body = package;
    FServer->Route("/p.zip", served);
    TUpgradeInfo info;
    info.VersionNumber = 2;
    info.VersionString = QStringLiteral("1.8.0");
    info.DownloadUrl = QString::fromLatin1(FServer->Url("/p.zip"));
    // The checksum uses Config.ini's salt and the signature FSigner, whose key init built in, so
    // an unchanged offer verifies and installs.
    info.CheckSum = CheckSumOf(package, FConfig->UpgradeCheckSumSalt());
    info.Signature = FSigner.Sign(package);
    return info;
}

// ---- The check -------------------------------------------------------------

void TestUpgradeManager::dayNumbers()
{
    // Day numbers count whole days from the day numbered 0. The last two rows are 60 days apart,
    // 31 days plus a 29-day month.
    QCOMPARE(TUpgradeManager::DayNumber(QDate(1899, 12, 30)), 0);
    QCOMPARE(TUpgradeManager::DayNumber(QDate(2024, 1, 1)), 45292);
    QCOMPARE(TUpgradeManager::DayNumber(QDate(2024, 3, 1)), 45352);  // across a leap day
}

void TestUpgradeManager::addressRules_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("allowed");  // "to" may be fetched (after "from", when given)
    QTest::newRow("https anywhere") << "" << "https://updates.example.com/x" << true;
    QTest::newRow("plain http on 127.0.0.1") << "" << "http://127.0.0.1:8080/x" << true;
    QTest::newRow("plain http on localhost") << "" << "http://LocalHost/x" << true;
    QTest::newRow("plain http on ::1") << "" << "http://[::1]:9/x" << true;
    QTest::newRow("plain http elsewhere") << "" << "http://updates.example.com/x" << false;
    QTest::newRow("plain http on a LAN address") << "" << "http://192.168.1.2/x" << false;
    QTest::newRow("other scheme") << "" << "ftp://127.0.0.1/x" << false;
    QTest::newRow("file address") << "" << "file:///etc/passwd" << false;
    QTest::newRow("no host") << "" << "https:///x" << false;
    // A redirect may not lower the security of the address it leaves. From https only https is
    // allowed, even to loopback; from loopback http, both https and loopback http are allowed.
    QTest::newRow("redirect https to https") << "https://a.example/x" << "https://b.example/y" << true;
    QTest::newRow("redirect https down to http") << "https://a.example/x" << "http://b.example/y" << false;
    QTest::newRow("redirect https to local http") << "https://a.example/x" << "http://127.0.0.1/y" << false;
    QTest::newRow("redirect local http to local http") << "http://127.0.0.1/x" << "http://localhost/y" << true;
    QTest::newRow("redirect local http to https") << "http://127.0.0.1/x" << "https://b.example/y" << true;
    QTest::newRow("redirect local http to remote http") << "http://127.0.0.1/x" << "http://b.example/y" << false;
}

void TestUpgradeManager::addressRules()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, allowed);
    // An empty from column tests a first address; any other tests a redirect from it.
    if (from.isEmpty())
        QCOMPARE(IsAllowedUpgradeUrl(QUrl(to)), allowed);
    else
        QCOMPARE(IsAllowedUpgradeRedirect(QUrl(from), QUrl(to)), allowed);
}

void TestUpgradeManager::checkRequest()
{
    // A trailing separator of the endpoint is not doubled.
    FConfig->SetUpgradeEndpoint(QString::fromLatin1(FServer->BaseUrl()) + "/");
    // The endpoint ends with '/', and the expected target below starts with a single '/', so a
    // doubled separator would fail the comparison.
    FServer->Route(CheckPath, TLocalHttpReply::Ok(Answer()));
    const auto outcome = RunCheck();
    QCOMPARE(outcome->Result, ugrUpgradeAvailable);
    QCOMPARE(FServer->RequestCount(), 1);
    const TLocalHttpRequest &request = FServer->Requests().first();
    // The query names the page and the platform and ends with t=, the manual clock's seconds since
    // the epoch.
    QCOMPARE(request.Target, "/url-router.php?page=jotterly-upgrade-script&platform=linux-x86_64&t="
                                 + QByteArray::number(FClock.Now().toSecsSinceEpoch()));
    QCOMPARE(request.Headers.value("user-agent"), QByteArray("Mozilla/5.0 (compatible; Jotterly)"));
}

void TestUpgradeManager::checkResult_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("result");
    // Results are stored as ints, so rows and the comparison use int(ugr…).
    const int failed = ugrFailed;
    QTest::newRow("newer release") << 200 << Answer() << int(ugrUpgradeAvailable);
    // Release number 1 counts as the running release, so 1 means no upgrade and 2 means an
    // upgrade.
    QTest::newRow("the running release") << 200 << Answer(R"("VersionNumber": 1, "VersionString": "1.7.4")")
                                         << int(ugrNoUpgrade);
    // A UTF-8 byte-order mark before the JSON is skipped.
    QTest::newRow("leading byte-order mark") << 200 << QByteArray("\xEF\xBB\xBF") + Answer() << int(ugrUpgradeAvailable);
    // VersionNumber must be a positive integer. 0, negatives, fractions and hex text fail the
    // whole check, not just that member.
    QTest::newRow("version number 0") << 200 << Answer(R"("VersionNumber": 0, "VersionString": "1.8.0")") << failed;
    QTest::newRow("negative version number") << 200 << Answer(R"("VersionNumber": -3, "VersionString": "1.8.0")")
                                             << failed;
    QTest::newRow("fraction is no release number")
        << 200 << Answer(R"("VersionNumber": 2.5, "VersionString": "1.8.0")") << failed;
    QTest::newRow("release number in hex") << 200 << Answer(R"("VersionNumber": "0x2", "VersionString": "1.8.0")")
                                           << failed;
    // Url is required in ZipFile. Without it the check fails even though the version is valid.
    QTest::newRow("missing Url") << 200 << Answer(R"("VersionNumber": 2, "VersionString": "1.8.0")", R"("CheckSum": "ab")")
                                 << failed;
    // VersionString must hold real text. The word Null, JSON null and blanks alone all count as
    // missing.
    QTest::newRow("VersionString is the text null")
        << 200 << Answer(R"("VersionNumber": 2, "VersionString": "Null")") << failed;
    QTest::newRow("VersionString is JSON null") << 200 << Answer(R"("VersionNumber": 2, "VersionString": null)")
                                                << failed;
    QTest::newRow("VersionString only blanks") << 200 << Answer(R"("VersionNumber": 2, "VersionString": " \t ")")
                                               << failed;
    // Member names are matched exactly, letter case included.
    QTest::newRow("names are case-sensitive") << 200 << Answer(R"("versionNumber": 2, "VersionString": "1.8.0")")
                                              << failed;
    QTest::newRow("AvailableVersion not an object")
        << 200 << QByteArray(R"({"AvailableVersion": "1.8.0", "ZipFile": {"Url": "http://127.0.0.1/p.zip"}})") << failed;
    QTest::newRow("ZipFile missing") << 200 << QByteArray(R"({"AvailableVersion": {"VersionNumber": 2, "VersionString": "1.8.0"}})")
                                     << failed;
    // The body must be exactly one JSON object. An array root, HTML, trailing text, a truncated
    // object and an empty body all fail.
    QTest::newRow("root is an array") << 200 << "[" + Answer() + "]" << failed;
    QTest::newRow("not JSON") << 200 << QByteArray("<html>maintenance</html>") << failed;
    QTest::newRow("text after the object") << 200 << Answer() + " x" << failed;
    QTest::newRow("cut short") << 200 << Answer().left(40) << failed;
    QTest::newRow("empty body") << 200 << QByteArray() << failed;
    // 100,000 unclosed '[' must end in a failed check.
    QTest::newRow("deep nesting") << 200 << QByteArray(100000, '[') << failed;
    // A status other than success fails the check even with a valid body.
    QTest::newRow("status 404") << 404 << Answer() << failed;
    QTest::newRow("status 500") << 500 << Answer() << failed;
}

void TestUpgradeManager::checkResult()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, result);
    FServer->Route(CheckPath, TLocalHttpReply::WithStatus(status, body));
    const auto outcome = RunCheck();
    QCOMPARE(int(outcome->Result), result);
    // Nothing of an answer that was not valid reaches the caller.
    if (result == ugrFailed)
        QVERIFY(outcome->Info.VersionString.isEmpty() && outcome->Info.DownloadUrl.isEmpty()
                && outcome->Info.VersionNumber == 0);
}

void TestUpgradeManager::checkReadsMembers_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    // Text values lose leading and trailing blanks and tabs.
    QTest::newRow("values trimmed") << Answer(R"("VersionNumber": 2, "VersionString": "  1.8.0\t")") << "VersionString"
                                    << "1.8.0";
    // A number written as text, blanks included, is accepted once trimmed. checkResult shows that
    // hex text is not.
    QTest::newRow("number written as text") << Answer(R"("VersionNumber": " 3 ", "VersionString": "1.9")")
                                            << "VersionNumber" << "3";
    // When a member name repeats, the first value counts.
    QTest::newRow("first of equal names counts")
        << Answer(R"("VersionNumber": 2, "VersionString": "1.8.0", "VersionString": "9.9")") << "VersionString"
        << "1.8.0";
    QTest::newRow("escapes decoded") << Answer(R"("VersionNumber": 2, "VersionString": "1.8\u00b7\u4e2d\"")")
                                     << "VersionString" << QString::fromUtf8("1.8·中\"");
    // The version's own ReleaseNotes win over the root's. The root's are used when the version has
    // none or has the word NULL.
    QTest::newRow("notes of the version")
        << Answer(R"("VersionNumber": 2, "VersionString": "1.8.0", "ReleaseNotes": "v")", R"("Url": "http://127.0.0.1/p")",
                  R"("ReleaseNotes": "root")")
        << "ReleaseNotes" << "v";
    QTest::newRow("notes only at the root") << Answer(R"("VersionNumber": 2, "VersionString": "1.8.0")",
                                                      R"("Url": "http://127.0.0.1/p")", R"("ReleaseNotes": "root")")
                                            << "ReleaseNotes" << "root";
    QTest::newRow("null notes fall back to the root")
        << Answer(R"("VersionNumber": 2, "VersionString": "1.8.0", "ReleaseNotes": "NULL")",
                  R"("Url": "http://127.0.0.1/p")", R"("ReleaseNotes": "root")")
        << "ReleaseNotes" << "root";
    QTest::newRow("multi-line notes") << Answer(R"("VersionNumber": 2, "VersionString": "1.8", "ReleaseNotes": "a\nb")")
                                      << "ReleaseNotes" << "a\nb";
    QTest::newRow("url") << Answer() << "DownloadUrl" << "http://127.0.0.1:1/p.zip";
    // CheckSum is trimmed but keeps its letter case.
    QTest::newRow("checksum as written") << Answer(R"("VersionNumber": 2, "VersionString": "1.8")",
                                                   R"("Url": "http://127.0.0.1/p", "CheckSum": " ABCDEF ")")
                                         << "CheckSum" << "ABCDEF";
    QTest::newRow("signature") << Answer(R"("VersionNumber": 2, "VersionString": "1.8")",
                                         R"("Url": "http://127.0.0.1/p", "Signature": "c2ln")")
                               << "Signature" << "c2ln";
    // A missing CheckSum or Signature does not fail the check; it leaves the field empty.
    // Installing then refuses, as refusedPackages shows.
    QTest::newRow("no checksum") << Answer(R"("VersionNumber": 2, "VersionString": "1.8")", R"("Url": "http://127.0.0.1/p")")
                                 << "CheckSum" << "";
}

void TestUpgradeManager::checkReadsMembers()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, field);
    QFETCH(QString, value);
    FServer->Route(CheckPath, TLocalHttpReply::Ok(body));
    const auto outcome = RunCheck();
    QVERIFY(outcome->Result != ugrFailed);
    const TUpgradeInfo &info = outcome->Info;
    // Members are turned into text by name, so one row can check any of them.
    const QHash<QString, QString> fields{{"VersionNumber", QString::number(info.VersionNumber)},
                                         {"VersionString", info.VersionString},
                                         {"DownloadUrl", info.DownloadUrl},
                                         {"CheckSum", info.CheckSum},
                                         {"ReleaseNotes", info.ReleaseNotes},
                                         {"Signature", info.Signature}};
    QCOMPARE(fields.value(field), value);
}

void TestUpgradeManager::checkRedirects_data()
{
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<int>("result");
    // Redirects to the same local server are followed, whether relative or absolute, and
    // /answer.json gives the full answer.
    QTest::newRow("relative on the same server") << QByteArray("/answer.json") << int(ugrUpgradeAvailable);
    QTest::newRow("absolute on the same server") << QByteArray("<base>/answer.json") << int(ugrUpgradeAvailable);
    QTest::newRow("plain http elsewhere refused") << QByteArray("http://updates.example.invalid/answer.json")
                                                  << int(ugrFailed);
    // The check path redirecting to itself would loop forever. A limit on redirects must end the
    // check with a failure.
    QTest::newRow("endless redirects end") << QByteArray("/url-router.php") << int(ugrFailed);
}

void TestUpgradeManager::checkRedirects()
{
    QFETCH(QByteArray, location);
    QFETCH(int, result);
    // Rows hold the placeholder <base>, and the real base URL comes from FServer here.
    location.replace("<base>", FServer->BaseUrl());
    FServer->Route(CheckPath, TLocalHttpReply::Redirect(location));
    FServer->Route("/answer.json", TLocalHttpReply::Ok(Answer()));
    QCOMPARE(int(RunCheck()->Result), result);
}

void TestUpgradeManager::insecureEndpointIsNotAsked()
{
    // Plain http to a remote host breaks the address rules, so the check fails without a request.
    // The .invalid domain never resolves anyway.
    FConfig->SetUpgradeEndpoint(QStringLiteral("http://updates.example.invalid"));
    QCOMPARE(RunCheck()->Result, ugrFailed);
}

void TestUpgradeManager::serverInForce_data()
{
    QTest::addColumn<QString>("configured");  // in Config.ini; <server>: the local one
    QTest::addColumn<QString>("builtIn");
    QTest::addColumn<bool>("asked");           // the local server hears the check
    const QString server = QStringLiteral("<server>");
    QTest::newRow("set in Config.ini") << server << "" << true;
    QTest::newRow("built into the program") << "" << server << true;
    QTest::newRow("Config.ini before the built-in one") << server << "https://elsewhere.invalid" << true;
    QTest::newRow("none") << "" << "" << false;
    QTest::newRow("only blanks") << " \t" << " " << false;
}

// The server in force is Config.ini's, else the built-in one; a copy with
// neither asks nobody, neither on request nor on its own, and does not
// even start the schedule.
void TestUpgradeManager::serverInForce()
{
    QFETCH(QString, configured);
    QFETCH(QString, builtIn);
    QFETCH(bool, asked);
    const QString base = QString::fromLatin1(FServer->BaseUrl());
    // Blank strings, even ones with tabs, count as no server at all.
    FConfig->SetUpgradeEndpoint(configured.replace(QLatin1String("<server>"), base));
    // Only the built-in address matters for checking, so the built-in key is left empty.
    FManager->SetBuiltInServer({builtIn.replace(QLatin1String("<server>"), base), QString()});
    FServer->Route(CheckPath, TLocalHttpReply::Ok(Answer()));
    QCOMPARE(FManager->HasServer(), asked);

    if (!asked) {
        TCheckOutcome outcome;
        FManager->CheckForUpgrade([&outcome](TUpgradeCheckResult result, const TUpgradeInfo &) {
            outcome.Done = true;
            outcome.Result = result;
        });
        // With no server, the callback has already run when CheckForUpgrade returns, and the
        // manager is not left busy.
        QVERIFY(outcome.Done);
        QCOMPARE(outcome.Result, ugrFailed);
        QVERIFY(!FManager->Busy());
    } else {
        QCOMPARE(RunCheck()->Result, ugrUpgradeAvailable);
    }
    QCOMPARE(FServer->RequestCount(), asked ? 1 : 0);

    // The schedule: a first run and a check long due.
    const int today = TUpgradeManager::DayNumber(FClock.Now().date());
    // Two runs: day 0 is a first run, which only records the date, and a date 400 days back is
    // overdue. Only the overdue run checks, so with a server the count ends at 2, one from
    // RunCheck and one from here.
    for (const int last : {0, today - 400}) {
        FConfig->SetLastUpgradeCheckDate(last);
        FManager->StartAutoCheck({});
        // Busy right after StartAutoCheck shows whether a check started, with nothing more to wait
        // for.
        QCOMPARE(FManager->Busy(), asked && last != 0);
        QTRY_VERIFY_WITH_TIMEOUT(!FManager->Busy(), 15000);
        // Without a server not even the date is written, so the stored day stays as set.
        if (!asked)
            QCOMPARE(FConfig->LastUpgradeCheckDate(), last);
    }
    QCOMPARE(FServer->RequestCount(), asked ? 2 : 0);
}

void TestUpgradeManager::overHttps_data()
{
    QTest::addColumn<bool>("trusted");      // the server's certificate is known to the client
    QTest::addColumn<QByteArray>("location");  // where the check address redirects to, if anywhere
    QTest::addColumn<int>("result");
    QTest::newRow("answer over HTTPS") << true << QByteArray() << int(ugrUpgradeAvailable);
    QTest::newRow("untrusted certificate") << false << QByteArray() << int(ugrFailed);
    QTest::newRow("redirect to HTTPS") << true << QByteArray("<https>/answer.json") << int(ugrUpgradeAvailable);
    QTest::newRow("redirect down to plain HTTP") << true << QByteArray("<http>/answer.json") << int(ugrFailed);
}

void TestUpgradeManager::overHttps()
{
    QFETCH(bool, trusted);
    QFETCH(QByteArray, location);
    QFETCH(int, result);
    QByteArray certificate;
    QByteArray key;
    MakeLocalhostCertificate(certificate, key);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(certificate));
    tls.setPrivateKey(QSslKey(key, QSsl::Ec));
    // VerifyNone stops the server from asking the client for a certificate.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    TLocalHttpServer https(&tls);

    const QSslConfiguration usual = QSslConfiguration::defaultConfiguration();
    QSslConfiguration client = usual;
    // Client trust is changed through the process-wide default configuration. The scope guard
    // restores it on every exit, including an early return from a failed QCOMPARE, so later tests
    // keep the usual trust.
    if (trusted)
        client.addCaCertificate(QSslCertificate(certificate));
    QSslConfiguration::setDefaultConfiguration(client);
    auto restore = qScopeGuard([usual] { QSslConfiguration::setDefaultConfiguration(usual); });

    // The placeholders become the two servers' base URLs. The plain server also routes
    // /answer.json, so a downgrade that was followed would be answered and counted.
    location.replace("<https>", https.BaseUrl()).replace("<http>", FServer->BaseUrl());
    https.Route(CheckPath, location.isEmpty() ? TLocalHttpReply::Ok(Answer()) : TLocalHttpReply::Redirect(location));
    https.Route("/answer.json", TLocalHttpReply::Ok(Answer()));
    FServer->Route("/answer.json", TLocalHttpReply::Ok(Answer()));
    FConfig->SetUpgradeEndpoint(QString::fromLatin1(https.BaseUrl()));

    QCOMPARE(int(RunCheck()->Result), result);
    // With an untrusted certificate the TLS handshake fails, and no request reaches the HTTPS
    // server.
    QCOMPARE(https.RequestCount() > 0, trusted);
    // A step down from HTTPS never reaches the plain server.
    QCOMPARE(FServer->RequestCount(), 0);
}

void TestUpgradeManager::checkDateRecordedOnAnswerOnly_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("recorded");
    QTest::newRow("no upgrade") << Answer(R"("VersionNumber": 1, "VersionString": "1.7.4")") << true;
    QTest::newRow("upgrade available") << Answer() << true;
    QTest::newRow("failed") << QByteArray("{}") << false;
}

void TestUpgradeManager::checkDateRecordedOnAnswerOnly()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, recorded);
    // 45000 is just an earlier day number. It must survive a failed check.
    FConfig->SetLastUpgradeCheckDate(45000);
    FServer->Route(CheckPath, TLocalHttpReply::Ok(body));
    RunCheck();
    const int today = TUpgradeManager::DayNumber(FClock.Now().date());
    QCOMPARE(FConfig->LastUpgradeCheckDate(), recorded ? today : 45000);
    // Saved at once, not only at exit.
    const TIniDocument saved(FConfig->GetConfigFileName());
    QCOMPARE(saved.ReadString("Config", "LastUpgradeCheckDate", "<none>"),
             recorded ? QString::number(today) : QString("<none>"));
}

void TestUpgradeManager::busyAnswersAtOnce()
{
    TLocalHttpReply slow = TLocalHttpReply::Ok(Answer());
    // The 300 ms delay keeps the first check running while the calls below arrive.
    slow.DelayMs = 300;
    FServer->Route(CheckPath, slow);
    TCheckOutcome first;
    FManager->CheckForUpgrade([&first](TUpgradeCheckResult result, const TUpgradeInfo &info) {
        first.Done = true;
        first.Result = result;
        first.Info = info;
    });
    QVERIFY(FManager->Busy());

    // The second check is answered before CheckForUpgrade returns.
    TCheckOutcome second;
    // While busy, a second check and an install are both refused before their calls return. The
    // install's message is compared word for word.
    FManager->CheckForUpgrade([&second](TUpgradeCheckResult result, const TUpgradeInfo &info) {
        second.Done = true;
        second.Result = result;
        second.Info = info;
    });
    QVERIFY(second.Done);
    QCOMPARE(second.Result, ugrFailed);
    QVERIFY(second.Info.VersionString.isEmpty());

    bool installAnswered = false;
    FManager->DownloadAndInstall(TUpgradeInfo(), {}, [&installAnswered](bool success, const QString &message) {
        installAnswered = true;
        QVERIFY(!success);
        QCOMPARE(message, QStringLiteral("升级程序正忙，请稍后再试。"));
    });
    QVERIFY(installAnswered);

    // The running check goes on undisturbed.
    QTRY_VERIFY_WITH_TIMEOUT(first.Done, 15000);
    QCOMPARE(first.Result, ugrUpgradeAvailable);
    QCOMPARE(first.Info.VersionString, QStringLiteral("1.8.0"));
    // A single request shows that neither refused call reached the server.
    QCOMPARE(FServer->RequestCount(), 1);
    QVERIFY(!FManager->Busy());
}

void TestUpgradeManager::silentServerTimesOut_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<int>("connectMs");
    // Row one sets a 60 s connect time-out and a 200 ms response time-out against a silent server,
    // so only the response time-out can end the check within RunCheck's 15 s.
    QTest::addColumn<int>("responseMs");
    // Each wait is far shorter than the other time-out and than the usual
    // ones: only the time-out of that phase can end the check in time.
    QTest::newRow("no answer after the request") << "http" << 60000 << 200;
    // https against the plain server connects over TCP, but the TLS handshake never completes. The
    // 200 ms connect time-out must cover the handshake to end it in time.
    QTest::newRow("no TLS handshake") << "https" << 200 << 60000;
}

void TestUpgradeManager::silentServerTimesOut()
{
    QFETCH(QString, scheme);
    QFETCH(int, connectMs);
    QFETCH(int, responseMs);
    TLocalHttpReply silent;
    silent.Silent = true;
    FServer->Route(CheckPath, silent);
    // A plain server never answers the client's TLS greeting.
    FConfig->SetUpgradeEndpoint(QString::fromLatin1(FServer->BaseUrl()).replace("http", scheme));
    // Replacing "http" turns the endpoint into https for the second row and leaves it as it is for
    // the first.
    FManager->SetTimeouts(connectMs, responseMs);
    QCOMPARE(RunCheck()->Result, ugrFailed);
}

void TestUpgradeManager::cancelStopsCheck()
{
    TLocalHttpReply silent;
    silent.Silent = true;
    FServer->Route(CheckPath, silent);
    TCheckOutcome outcome;
    FManager->CheckForUpgrade([&outcome](TUpgradeCheckResult result, const TUpgradeInfo &) {
        outcome.Done = true;
        outcome.Result = result;
    });
    // Waiting for the request makes Cancel interrupt a check already in flight, not one not yet
    // sent.
    QTRY_COMPARE_WITH_TIMEOUT(FServer->RequestCount(), 1, 10000);
    FManager->Cancel();
    // Cancel still calls the callback, and the result is ugrFailed.
    QTRY_VERIFY_WITH_TIMEOUT(outcome.Done, 10000);
    QCOMPARE(outcome.Result, ugrFailed);
}

void TestUpgradeManager::schedule_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("daysAgo");  // of the last check; no value = never checked
    QTest::addColumn<bool>("checks");
    // A check is due once the days since the last one reach the interval: 1 daily, 7 weekly, 30
    // monthly. Never does not check even after 400 days, and a last date in the future never
    // counts as due.
    QTest::newRow("never") << int(cuiNever) << 400 << false;
    QTest::newRow("weekly, six days") << int(cuiEveryWeek) << 6 << false;
    QTest::newRow("weekly, seven days") << int(cuiEveryWeek) << 7 << true;
    QTest::newRow("daily, same day") << int(cuiEveryDay) << 0 << false;
    QTest::newRow("daily, one day") << int(cuiEveryDay) << 1 << true;
    QTest::newRow("monthly, 29 days") << int(cuiEveryMonth) << 29 << false;
    QTest::newRow("monthly, 30 days") << int(cuiEveryMonth) << 30 << true;
    QTest::newRow("clock set back") << int(cuiEveryDay) << -1 << false;
    QTest::newRow("clock set far back") << int(cuiEveryWeek) << -30 << false;
}

void TestUpgradeManager::schedule()
{
    QFETCH(int, interval);
    QFETCH(int, daysAgo);
    QFETCH(bool, checks);
    FServer->Route(CheckPath, TLocalHttpReply::Ok(Answer()));
    const int today = TUpgradeManager::DayNumber(FClock.Now().date());
    FConfig->SetCheckUpgradeInterval(TCheckUpgradeInterval(interval));
    // daysAgo may be negative: the stored date then lies after today, as after the clock is set
    // back.
    FConfig->SetLastUpgradeCheckDate(today - daysAgo);
    TCheckOutcome outcome;
    FManager->StartAutoCheck([&outcome](TUpgradeCheckResult result, const TUpgradeInfo &) {
        outcome.Done = true;
        outcome.Result = result;
    });
    QCOMPARE(FManager->Busy(), checks);
    if (checks) {
        QTRY_VERIFY_WITH_TIMEOUT(outcome.Done, 15000);
        QCOMPARE(outcome.Result, ugrUpgradeAvailable);
        QCOMPARE(FConfig->LastUpgradeCheckDate(), today);
    } else {
        // When nothing is due, the stored date is left exactly as set.
        QCOMPARE(FConfig->LastUpgradeCheckDate(), today - daysAgo);
    }
    QCOMPARE(FServer->RequestCount(), checks ? 1 : 0);

    // While busy nothing more starts.
    if (checks) {
        FConfig->SetLastUpgradeCheckDate(today - 400);
        TLocalHttpReply slow = TLocalHttpReply::Ok(Answer());
        slow.DelayMs = 200;
        FServer->Route(CheckPath, slow);
        // An empty callback is allowed. The slow check keeps the manager busy, so StartAutoCheck
        // with an overdue date starts nothing, and the total stays at 2, not 3.
        FManager->CheckForUpgrade({});
        FManager->StartAutoCheck({});
        QTRY_VERIFY_WITH_TIMEOUT(!FManager->Busy(), 15000);
        QCOMPARE(FServer->RequestCount(), 2);
    }
}

void TestUpgradeManager::firstRunOnlyRecordsDate()
{
    FServer->Route(CheckPath, TLocalHttpReply::Ok(Answer()));
    FConfig->SetLastUpgradeCheckDate(0);
    // Day 0 means the first run. QFAIL in the callback fails the test if a check ever starts.
    FManager->StartAutoCheck([](TUpgradeCheckResult, const TUpgradeInfo &) { QFAIL("no check on the first run"); });
    QVERIFY(!FManager->Busy());
    const int today = TUpgradeManager::DayNumber(FClock.Now().date());
    QCOMPARE(FConfig->LastUpgradeCheckDate(), today);
    QCOMPARE(TIniDocument(FConfig->GetConfigFileName()).ReadString("Config", "LastUpgradeCheckDate", ""),
             QString::number(today));

    // The first automatic check comes one interval later.
    FClock.SetNow(FClock.Now().addDays(7));
    // The manual clock moved seven days on, so the check is now due under the interval in force
    // and starts at once.
    FManager->StartAutoCheck({});
    QVERIFY(FManager->Busy());
    QTRY_VERIFY_WITH_TIMEOUT(!FManager->Busy(), 15000);
    QCOMPARE(FServer->RequestCount(), 1);
}

// ---- Installing --------------------------------------------------------------

void TestUpgradeManager::installs_data()
{
    // The checksum's hex is compared without regard to letter case.
    QTest::addColumn<QString>("checksumCase");  // "lower" / "upper"
    QTest::addColumn<QString>("key");  // where the signer's key is: built in, or in Config.ini as "raw" / "der"
    QTest::newRow("checksum in lower case, built-in key") << "lower" << "built in";
    QTest::newRow("checksum in upper case, built-in key") << "upper" << "built in";
    QTest::newRow("raw key in Config.ini") << "lower" << "raw";
    QTest::newRow("DER key in Config.ini") << "upper" << "der";
}

void TestUpgradeManager::installs()
{
    QFETCH(QString, checksumCase);
    QFETCH(QString, key);
    TUpgradeInfo info = Offer(FDefaultPackage);
    if (checksumCase == QLatin1String("upper"))
        info.CheckSum = info.CheckSum.toUpper();
    if (key != QLatin1String("built in")) {
        // The key in Config.ini is the one in force, whatever is built in.
        TSigningKey builtIn;
        // A different key is built in, so only the key from Config.ini can verify FSigner's
        // signature. Both the raw 32 bytes and the DER SubjectPublicKeyInfo, each in Base64, are
        // accepted.
        FManager->SetBuiltInServer({QString(), builtIn.RawPublicKey()});
        FConfig->SetUpgradePublicKey(key == QLatin1String("raw") ? FSigner.RawPublicKey() : FSigner.DerPublicKey());
    }

    const auto outcome = RunInstall(info);
    QVERIFY2(outcome->Success, qPrintable(outcome->Message));
    QCOMPARE(outcome->Message, QString());

    const QString dir = ProgramDir();
    QCOMPARE(ReadBytes(dir + MainFile), QByteArray("new program"));
    // The old executable is kept as MainFile.old, and HasPendingUpgrade reports it until the
    // clean-up at the next start. Masking with 0x7777 keeps every QFile permission flag.
    QCOMPARE(ReadBytes(dir + MainFile + ".old"), QByteArray("old program"));
    // The new executable has the old one's permissions, not the archive's.
    QCOMPARE(QFile::permissions(dir + MainFile) & 0x7777, Mode0750() & 0x7777);
    QCOMPARE(ReadBytes(dir + "Readme.txt"), QByteArray("new readme"));
    QCOMPARE(ReadBytes(dir + "lib/libnote.so"), QByteArray("library"));
    QCOMPARE(ReadBytes(dir + "docs/guide/intro.txt"), QByteArray("intro"));
    QCOMPARE(ReadBytes(dir + "Data/page.txt"), QByteArray("user text"));
    // After success neither the Upgrade working directory nor the temporary copy of a file
    // remains.
    QVERIFY(!QFileInfo::exists(dir + "Upgrade"));
    QVERIFY(!QFileInfo::exists(dir + "Readme.txt.tmp"));
    QVERIFY(FManager->HasPendingUpgrade());

    // The window's bar ends full.
    QVERIFY(!outcome->Progress.isEmpty());
    // With the length sent, the last report has received equal to total, both the package size.
    QCOMPARE(outcome->Progress.last(), qMakePair(qint64(FDefaultPackage.size()), qint64(FDefaultPackage.size())));
}

void TestUpgradeManager::cleanUpAtNextStart()
{
    QVERIFY(RunInstall(Offer(FDefaultPackage))->Success);
    // A working directory left behind by a run that ended midway.
    QVERIFY(WriteBytes(ProgramDir() + "Upgrade/files/left.txt", "x"));

    // The next start: a new manager over the same directory.
    FManager = std::make_unique<TUpgradeManager>(*FConfig, ProgramDir(), MainFile, FClock);
    // A new manager over the same directory stands for the next start. It sees the pending upgrade
    // from MainFile.old on disk.
    QVERIFY(FManager->HasPendingUpgrade());
    // Clean-up removes MainFile.old and any leftover Upgrade directory and keeps the new
    // executable. A second call with nothing to do must not fail.
    FManager->CleanUpAfterUpgrade();
    QVERIFY(!FManager->HasPendingUpgrade());
    QVERIFY(!QFileInfo::exists(ProgramDir() + MainFile + ".old"));
    QVERIFY(!QFileInfo::exists(ProgramDir() + "Upgrade"));
    QCOMPARE(ReadBytes(ProgramDir() + MainFile), QByteArray("new program"));
    // Nothing to do is no error.
    FManager->CleanUpAfterUpgrade();
}

void TestUpgradeManager::linksInWorkingDirectory_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("install");  // else the clean-up at the next start
    for (const bool install : {false, true}) {
        const char *when = install ? "before an installation" : "at the next start";
        // Three layouts at two moments, with the row name formatted by addRow.
        QTest::addRow("Upgrade links to a directory, %s", when) << "link" << install;
        QTest::addRow("links inside a real Upgrade, %s", when) << "inside" << install;
        QTest::addRow("Upgrade links nowhere, %s", when) << "dangling" << install;
    }
}

void TestUpgradeManager::linksInWorkingDirectory()
{
    QFETCH(QString, layout);
    QFETCH(bool, install);
    // Someone else's files, which the working directory points at.
    const QString outside = FDir->filePath(QStringLiteral("outside"));
    QVERIFY(WriteBytes(outside + "/a.txt", "a"));
    QVERIFY(WriteBytes(outside + "/sub/b.txt", "b"));
    const auto before = Snapshot(outside);
    const QString work = ProgramDir() + "Upgrade";
    if (layout == QLatin1String("link")) {
        // Upgrade itself is a link to the outside directory.
        QVERIFY(QFile::link(outside, work));
    } else if (layout == QLatin1String("inside")) {
        QVERIFY(WriteBytes(work + "/files/left.txt", "x"));
        // A real Upgrade directory holding a link to the outside directory and a link to one of
        // its files.
        QVERIFY(QFile::link(outside, work + "/files/lib"));
        QVERIFY(QFile::link(outside + "/a.txt", work + "/temp.zip"));
    } else {
        // A link to a path that does not exist: removing it must still work.
        QVERIFY(QFile::link(FDir->filePath(QStringLiteral("gone")), work));
    }

    if (install) {
        const auto outcome = RunInstall(Offer(FDefaultPackage));
        QVERIFY2(outcome->Success, qPrintable(outcome->Message));
        QCOMPARE(ReadBytes(ProgramDir() + MainFile), QByteArray("new program"));
    } else {
        // An .old file makes the manager see a pending upgrade, so the clean-up has work to do.
        QVERIFY(WriteBytes(ProgramDir() + MainFile + ".old", "old program"));
        FManager->CleanUpAfterUpgrade();
        QVERIFY(!FManager->HasPendingUpgrade());
    }
    // The links went as links; what they led to is untouched.
    QVERIFY(!QFileInfo(work).isSymLink());
    // The links must be removed as links: nothing under outside may change, which the snapshot
    // taken before compares.
    QVERIFY(!QFileInfo::exists(work));
    QCOMPARE(Snapshot(outside), before);
}

void TestUpgradeManager::refusedPackages_data()
{
    QTest::addColumn<QByteArray>("package");
    QTest::addColumn<QString>("change");  // what differs from a good offer
    QTest::addColumn<QString>("message");
    // The messages are compared exactly, one for each stage that can refuse: verifying,
    // extracting, downloading.
    const QString verify = QStringLiteral("升级包校验失败。");
    const QString extract = QStringLiteral("无法解压升级包。");
    const QString download = QStringLiteral("下载升级包失败。");
    // good passes every check until a row breaks one thing: the executable at the top and one more
    // file.
    const QByteArray good = MakeZip({ZipFile(MainFile, "new program", 0100755), ZipFile("Readme.txt", "new")});
    QTest::newRow("checksum mismatch") << good << "wrong checksum" << verify;
    QTest::newRow("empty checksum") << good << "no checksum" << verify;
    QTest::newRow("checksum without the salt") << good << "unsalted checksum" << verify;
    QTest::newRow("unsigned") << good << "unsigned" << verify;
    QTest::newRow("signature of other bytes") << good << "bad signature" << verify;
    QTest::newRow("signed by another key") << good << "other signer" << verify;
    QTest::newRow("signature not Base64") << good << "garbled signature" << verify;
    QTest::newRow("Config.ini's key takes the built-in one's place") << good << "other key in Config.ini" << verify;
    QTest::newRow("Config.ini's key is no key") << good << "garbage key in Config.ini" << verify;
    // The settings as they come, in a build without a key: a package the
    // server vouches for with its checksum alone is not even downloaded.
    QTest::newRow("no key anywhere, unsigned") << good << "no key, unsigned"
                                               << QStringLiteral("此副本没有设置升级包的签名公钥，不能安装升级。");
    // With no key in Config.ini or built in, both signed and unsigned packages are refused before
    // any download, which the end of refusedPackages checks.
    QTest::newRow("no key anywhere, signed") << good << "no key"
                                             << QStringLiteral("此副本没有设置升级包的签名公钥，不能安装升级。");
    // Entries whose path leaves the target are refused: through .., through backslashes, by an
    // absolute path or by a drive letter.
    QTest::newRow("entry climbing out") << MakeZip({ZipFile(MainFile, "p"), ZipFile("../x", "out")}) << "" << extract;
    QTest::newRow("entry climbing out of the program directory")
        << MakeZip({ZipFile(MainFile, "p"), ZipDir("lib/"), ZipFile("lib/../../../../escape.txt", "out")}) << ""
        << extract;
    QTest::newRow("entry with backslashes climbing out")
        << MakeZip({ZipFile(MainFile, "p"), ZipFile("..\\..\\..\\escape.txt", "out")}) << "" << extract;
    // "<abs>" is replaced in refusedPackages by an absolute path inside the temporary directory,
    // so a file written there would show.
    QTest::newRow("absolute entry") << MakeZip({ZipFile(MainFile, "p"), ZipFile("<abs>", "out")}) << "" << extract;
    QTest::newRow("entry with a drive") << MakeZip({ZipFile(MainFile, "p"), ZipFile("C:/x.txt", "out")}) << "" << extract;
    // A symbolic link entry is refused whatever it points at.
    QTest::newRow("symbolic link") << MakeZip({ZipFile(MainFile, "p"), ZipSymlink("lib", "/etc")}) << "" << extract;
    QTest::newRow("control character in a name")
        << MakeZip({ZipFile(MainFile, "p"), ZipFile("lib/a\nb.so", "x")}) << "" << extract;
    // The user's pages, recycle bin and settings beside the program.
    QTest::newRow("a page") << MakeZip({ZipFile(MainFile, "p"), ZipFile("Data/page.txt", "bad")}) << "" << extract;
    // The user's top-level Data, Data.recycle and Config.ini are refused in any letter case and
    // after "./", doubled slashes or backslashes are resolved. extractLimits shows the same names
    // allowed deeper down.
    QTest::newRow("the pages directory alone") << MakeZip({ZipFile(MainFile, "p"), ZipDir("Data/")}) << "" << extract;
    QTest::newRow("a file named Data") << MakeZip({ZipFile(MainFile, "p"), ZipFile("Data", "bad")}) << "" << extract;
    QTest::newRow("the recycle bin")
        << MakeZip({ZipFile(MainFile, "p"), ZipFile("Data.recycle/index.ini", "bad")}) << "" << extract;
    QTest::newRow("the settings") << MakeZip({ZipFile(MainFile, "p"), ZipFile("Config.ini", "bad")}) << "" << extract;
    QTest::newRow("pages in another letter case")
        << MakeZip({ZipFile(MainFile, "p"), ZipFile("DATA/page.txt", "bad")}) << "" << extract;
    QTest::newRow("settings in another letter case")
        << MakeZip({ZipFile(MainFile, "p"), ZipFile("config.INI", "bad")}) << "" << extract;
    QTest::newRow("pages through ./") << MakeZip({ZipFile(MainFile, "p"), ZipFile("./Data/page.txt", "bad")}) << ""
                                      << extract;
    QTest::newRow("settings through ./ and a double slash")
        << MakeZip({ZipFile(MainFile, "p"), ZipFile(".//Config.ini", "bad")}) << "" << extract;
    QTest::newRow("pages with backslashes")
        << MakeZip({ZipFile(MainFile, "p"), ZipFile(".\\Data\\page.txt", "bad")}) << "" << extract;
    // The bytes begin with "PK" but are no archive.
    QTest::newRow("not a zip") << QByteArray("PK but not really a zip archive") << "" << extract;
    QTest::newRow("damaged entry") << good << "damaged" << extract;
    // The executable must be a file at the archive's top. In a subdirectory, or as a directory, it
    // is not found.
    QTest::newRow("no main program") << MakeZip({ZipFile("Readme.txt", "new")}) << ""
                                     << QStringLiteral("升级包中没有找到主程序。");
    QTest::newRow("main program only in a subdirectory")
        << MakeZip({ZipFile("bin/" + MainFile, "p")}) << "" << QStringLiteral("升级包中没有找到主程序。");
    QTest::newRow("main program is a directory") << MakeZip({ZipDir(MainFile + "/"), ZipFile("a.txt", "a")}) << ""
                                                 << QStringLiteral("升级包中没有找到主程序。");
    QTest::newRow("status 404") << good << "missing" << download;
    QTest::newRow("plain http elsewhere") << good << "insecure address" << download;
    // 600 MiB is announced, and StallAfter 0 sends no body at all. The length alone must cause the
    // refusal, since no data ever arrives.
    QTest::newRow("announced length over the limit") << good << "huge" << download;
}

void TestUpgradeManager::refusedPackages()
{
    QFETCH(QByteArray, package);
    QFETCH(QString, change);
    QFETCH(QString, message);
    const QString outside = FDir->filePath(QStringLiteral("escape.txt"));
    const QString absolute = FDir->filePath(QStringLiteral("abs.txt"));
    // This row's absolute path depends on the temporary directory, so its package is built here.
    if (QTest::currentDataTag() == QByteArray("absolute entry"))
        package = MakeZip({ZipFile(MainFile, "p"), ZipFile(absolute, "out")});

    TSigningKey other;
    TLocalHttpReply reply;
    // A zip local header is 30 fixed bytes followed by the entry name. XOR with 0x5A at 3 bytes
    // past the name alters the entry's data and leaves the central directory intact.
    if (change == QLatin1String("damaged")) {
        // A byte of the first entry's compressed data, past its local header.
        const int at = 30 + MainFile.size() + 3;
        package[at] = char(package[at] ^ 0x5A);
    } else if (change == QLatin1String("missing")) {
        reply = TLocalHttpReply::WithStatus(404, "gone");
    } else if (change == QLatin1String("huge")) {
        reply.AnnouncedLength = 600LL * 1024 * 1024;
        reply.StallAfter = 0;
        reply.Body = package;
    }
    // Offer comes after the damage, so the checksum and signature match the changed bytes and only
    // extraction can reject them.
    TUpgradeInfo info = Offer(package, reply);
    // Each change breaks exactly one thing after Offer: checksum of other bytes, an empty or
    // unsalted checksum, a remote plain http address, or a signature that is missing, of other
    // bytes, by another key or not Base64. The Config.ini rows set a key that is not FSigner's, or
    // Base64 text that is no key.
    if (change == QLatin1String("wrong checksum"))
        info.CheckSum = CheckSumOf(package + "x", FConfig->UpgradeCheckSumSalt());
    else if (change == QLatin1String("no checksum"))
        info.CheckSum.clear();
    else if (change == QLatin1String("unsalted checksum"))
        info.CheckSum = QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Sha1).toHex());
    else if (change == QLatin1String("insecure address"))
        info.DownloadUrl = QStringLiteral("http://updates.example.invalid/p.zip");
    else if (change == QLatin1String("unsigned") || change == QLatin1String("no key, unsigned"))
        info.Signature.clear();
    else if (change == QLatin1String("bad signature"))
        info.Signature = FSigner.Sign(package + "x");
    else if (change == QLatin1String("other signer"))
        info.Signature = other.Sign(package);
    else if (change == QLatin1String("garbled signature"))
        info.Signature = QStringLiteral("not*base64!");
    else if (change == QLatin1String("other key in Config.ini"))
        FConfig->SetUpgradePublicKey(other.RawPublicKey());
    else if (change == QLatin1String("garbage key in Config.ini"))
        FConfig->SetUpgradePublicKey(QStringLiteral("bm90IGEga2V5"));
    // Config.ini has no key unless a row sets one.
    if (change.startsWith(QLatin1String("no key")))
        FManager->SetBuiltInServer({});

    // For the "no key" rows, SetBuiltInServer({}) above removed the built-in key, and Config.ini
    // holds none. The whole directory, Data included, is snapshotted to show nothing changed.
    const auto before = Snapshot(ProgramDir());
    const auto outcome = RunInstall(info);
    QVERIFY(!outcome->Success);
    QCOMPARE(outcome->Message, message);
    // No program file changed, the working directory is gone, and nothing
    // was written beside the program directory.
    QVERIFY(!QFileInfo::exists(ProgramDir() + "Upgrade"));
    QCOMPARE(Snapshot(ProgramDir()), before);
    QVERIFY(!QFileInfo::exists(outside));
    QVERIFY(!QFileInfo::exists(absolute));
    QVERIFY(!FManager->HasPendingUpgrade());
    // The missing-key refusal comes before any download, so the server saw no request.
    if (message == QStringLiteral("此副本没有设置升级包的签名公钥，不能安装升级。"))
        QCOMPARE(FServer->RequestCount(), 0);
}

void TestUpgradeManager::cancelDuringDownload()
{
    // Half of a large package, then silence with the connection open.
    QByteArray big(2 * 1024 * 1024, 'z');
    // A 2 MiB body of which only the first 256 KiB is sent, with the connection then held open.
    TLocalHttpReply reply;
    reply.Body = big;
    reply.StallAfter = 256 * 1024;
    TUpgradeInfo info = Offer(big, reply);

    TInstallOutcome outcome;
    FManager->DownloadAndInstall(
        info, [&outcome](qint64 received, qint64 total) { outcome.Progress.append({received, total}); },
        [&outcome](bool success, const QString &message) {
            outcome.Done = true;
            outcome.Success = success;
            outcome.Message = message;
        });
    QTRY_VERIFY_WITH_TIMEOUT(!outcome.Progress.isEmpty(), 10000);
    // The package grows on disk as it arrives.
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(ProgramDir() + "Upgrade/temp.zip").size(), qint64(reply.StallAfter), 10000);
    // The total reported is the full announced size, 2 MiB, while the file on disk already held
    // exactly the 256 KiB sent.
    QCOMPARE(outcome.Progress.last().second, qint64(big.size()));
    const auto before = Snapshot(ProgramDir() + "Data");

    // Cancel gets its own message. The working directory goes, and the executable and Data stay as
    // they were.
    FManager->Cancel();
    QTRY_VERIFY_WITH_TIMEOUT(outcome.Done, 10000);
    QVERIFY(!outcome.Success);
    QCOMPARE(outcome.Message, QStringLiteral("升级已取消。"));
    QVERIFY(!QFileInfo::exists(ProgramDir() + "Upgrade"));
    QCOMPARE(ReadBytes(ProgramDir() + MainFile), QByteArray("old program"));
    QCOMPARE(Snapshot(ProgramDir() + "Data"), before);
    QVERIFY(!FManager->Busy());
}

void TestUpgradeManager::downloadWithoutLength()
{
    TLocalHttpReply reply;
    // Without a length the total is unknown. Every report's total is 0 or less, and the last
    // received count is the whole package.
    reply.SendLength = false;
    // Large enough to arrive in several blocks.
    const QByteArray package =
        MakeZip({ZipFile(MainFile, "new program"), ZipFile("big.bin", QByteArray(3 * 1024 * 1024, 'q'))});
    const auto outcome = RunInstall(Offer(package, reply));
    QVERIFY2(outcome->Success, qPrintable(outcome->Message));
    QVERIFY(!outcome->Progress.isEmpty());
    for (const auto &report : outcome->Progress)
        QVERIFY(report.second <= 0);
    QCOMPARE(outcome->Progress.last().first, qint64(package.size()));
    QCOMPARE(ReadBytes(ProgramDir() + "big.bin").size(), 3 * 1024 * 1024);
}

void TestUpgradeManager::slowDiskGetsBoundedBlocks()
{
    QByteArray body(16 * 1024 * 1024, Qt::Uninitialized);
    // The pattern i * 7 + i / 4093 does not repeat at block sizes, so a lost, doubled or reordered
    // block changes the digest.
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = char(i * 7 + i / 4093);
    FServer->Route("/big", TLocalHttpReply::Ok(body));
    const QUrl url(QString::fromLatin1(FServer->Url("/big")));
    TSlowDisk disk;
    QVERIFY(disk.open(QIODevice::WriteOnly));
    std::atomic<bool> cancel{false};
    THttpResult result;
    // UpgradeHttpGet blocks until done, so it runs on its own thread while this one's event loop
    // keeps the server answering.
    std::unique_ptr<QThread> worker(QThread::create([&] { result = UpgradeHttpGet(url, disk, THttpOptions(), cancel); }));
    worker->start();
    // On every exit the guard raises cancel and joins the thread, so the lambda's references to
    // locals never outlive them.
    const auto stop = qScopeGuard([&] {
        cancel = true;
        worker->wait();
    });
    // The body is 16 MiB, and the largest write checked below must stay at or under 1 MiB.
    QVERIFY(QTest::qWaitFor([&] { return worker->isFinished(); }, 60000));
    QVERIFY(result.Ok);
    QCOMPARE(disk.Total, body.size());
    QCOMPARE(disk.Digest.result(), QCryptographicHash::hash(body, QCryptographicHash::Sha1));
    // What arrived while the disk was stalled waited in the network, not in
    // one big block in memory.
    QVERIFY2(disk.LargestBlock <= 1024 * 1024, qPrintable(QString::number(disk.LargestBlock)));
}

void TestUpgradeManager::downloadTimeLimit()
{
    // A byte at a time, each well within the response time-out: the
    // download would go on for hours.
    TLocalHttpReply reply;
    reply.Body = QByteArray(64 * 1024, 'z');
    // One byte every 20 ms keeps each gap far below the response time-out. The 2 s limit on the
    // whole download is what must stop it.
    reply.DripMs = 20;
    const TUpgradeInfo info = Offer(reply.Body, reply);
    FManager->SetDownloadTimeLimit(2000);
    const auto before = Snapshot(ProgramDir());
    const auto outcome = RunInstall(info);
    QVERIFY(!outcome->Success);
    QCOMPARE(outcome->Message, QStringLiteral("下载升级包失败。"));
    // Some data arrived before the limit ended the download, yet the directory is left exactly as
    // before.
    QVERIFY(!outcome->Progress.isEmpty());
    QVERIFY(!QFileInfo::exists(ProgramDir() + "Upgrade"));
    QCOMPARE(Snapshot(ProgramDir()), before);
}

void TestUpgradeManager::failedCopyKeepsExecutable()
{
    // A directory where the copy's temporary file must go stops even root.
    QVERIFY(QDir().mkpath(ProgramDir() + "Readme.txt.tmp"));
    // The copy fails before the executable is replaced, so the executable, the readme and the
    // pending state all stay as they were.
    const auto outcome = RunInstall(Offer(FDefaultPackage));
    QVERIFY(!outcome->Success);
    QCOMPARE(outcome->Message, QStringLiteral("复制升级文件失败，请检查程序目录的写入权限。"));
    QCOMPARE(ReadBytes(ProgramDir() + MainFile), QByteArray("old program"));
    QCOMPARE(ReadBytes(ProgramDir() + "Readme.txt"), QByteArray("old readme"));
    QVERIFY(!FManager->HasPendingUpgrade());
    QVERIFY(!QFileInfo::exists(ProgramDir() + "Upgrade"));
}

void TestUpgradeManager::failedReplacementRestoresExecutable()
{
    // A directory named MainFile.tmp makes replacing the executable fail. The old file must be
    // back, with its 0750 mode, and the message must carry the system's text naming that path.
    QVERIFY(QDir().mkpath(ProgramDir() + MainFile + ".tmp"));
    const auto outcome = RunInstall(Offer(FDefaultPackage));
    QVERIFY(!outcome->Success);
    // The system's own words about the file that could not be written.
    QVERIFY2(outcome->Message.contains(MainFile + ".tmp"), qPrintable(outcome->Message));
    QCOMPARE(ReadBytes(ProgramDir() + MainFile), QByteArray("old program"));
    QCOMPARE(QFile::permissions(ProgramDir() + MainFile) & 0x7777, Mode0750() & 0x7777);
    QVERIFY(!FManager->HasPendingUpgrade());
    QVERIFY(!QFileInfo::exists(ProgramDir() + "Upgrade"));
}

void TestUpgradeManager::extractLimits()
{
    const QString zipPath = FDir->filePath(QStringLiteral("p.zip"));
    const QString out = FDir->filePath(QStringLiteral("out"));
    // Two 600-byte entries make 1200 bytes of contents.
    QVERIFY(WriteBytes(zipPath, MakeZip({ZipFile("a.bin", QByteArray(600, 'a')), ZipFile("b.bin", QByteArray(600, 'b'))})));
    // Over the limit: refused before anything is written.
    QVERIFY(!ExtractPackage(zipPath, out, 1000));
    // The limit is checked before anything is written: even the output directory was not created.
    QVERIFY(!QFileInfo::exists(out));
    // A limit equal to the total, 1200, is allowed.
    QVERIFY(ExtractPackage(zipPath, out, 1200));
    QCOMPARE(ReadBytes(out + "/b.bin"), QByteArray(600, 'b'));

    // Subdirectories are kept, and executable entries stay executable.
    // The user's places are refused at the top only: the same names deeper
    // down, or longer ones, are program files like any other.
    QVERIFY(WriteBytes(zipPath, MakeZip({ZipFile("bin/tool", "#!", 0100755), ZipFile("./doc/a.txt", "a"), ZipDir("empty/"),
                                         ZipFile("doc/Config.ini", "c"), ZipFile("lib/Data/d.txt", "d"),
                                         ZipFile("Database/e.txt", "e"), ZipFile("Config.ini.sample", "f")})));
    const QString tree = FDir->filePath(QStringLiteral("tree"));
    // "./" is dropped from names and empty directories are created. Mode 0100755 makes a file
    // executable, while the default 0100644 does not.
    QVERIFY(ExtractPackage(zipPath, tree, 1000));
    QVERIFY(QFileInfo(tree + "/bin/tool").isExecutable());
    QVERIFY(!QFileInfo(tree + "/doc/a.txt").isExecutable());
    QCOMPARE(ReadBytes(tree + "/doc/a.txt"), QByteArray("a"));
    QVERIFY(QFileInfo(tree + "/empty").isDir());
    QCOMPARE(ReadBytes(tree + "/doc/Config.ini"), QByteArray("c"));
    QCOMPARE(ReadBytes(tree + "/lib/Data/d.txt"), QByteArray("d"));
    QCOMPARE(ReadBytes(tree + "/Database/e.txt"), QByteArray("e"));
    QCOMPARE(ReadBytes(tree + "/Config.ini.sample"), QByteArray("f"));
}

QTEST_GUILESS_MAIN(TestUpgradeManager)
#include "tst_UpgradeManager.moc"
