/*
 * Tests TUpgradeController, which the main form creates, against a TFakeUpgradeManager published
 * through the global UpgradeManager pointer. init builds a temporary program directory and a
 * program whose factory makes the fake, and cleanup tears these down in a fixed order. The tests
 * fire the controller's start-up handler or the Help command, then call the fake's stored
 * auto-check callback with a chosen result. They watch whether a question box, the upgrade window
 * or a tray balloon follows. AnswerQuestion reads and answers the modal box from a queued
 * zero-delay timer, because the box blocks the call that opens it.
 */
#include "common/NonRoot.h"
#include "forms/UpgradeForm.h"
#include "mainwindow/UpgradeController.h"
#include "ui/MainWindowProgram.h"
#include "upgrade/UpgradeManager.h"

#include <QSystemTrayIcon>

#include "common/TestSetup.h"
#include "common/TrayBalloon.h"

namespace {

// Records the automatic checks and answers them when the test says so; the
// clean-up works on the real files of a temporary program directory.
class TFakeUpgradeManager : public TUpgradeManager {
public:
    // A copy with an update server and a key to verify packages with.
    TFakeUpgradeManager(TAppConfigMgr &config, const QString &dir) : TUpgradeManager(config, dir, "jotterly")
    {
        // An update address and a verifying key; helpCommandOpensWindow clears this with an empty
        // pair to act as a build without a server.
        SetBuiltInServer({QStringLiteral("https://updates.example"), QStringLiteral("q83vASNFZ4mrze8BI0VniavN7wEjRWeJq83vASNFZ4k=")});
    }

    // Only counts and keeps the callback, so a test decides when the automatic check ends and with
    // which result.
    void StartAutoCheck(TUpgradeCheckCallback callback) override
    {
        ++AutoChecks;
        AutoCheckCallback = std::move(callback);
    }
    // Only counts; the callback is dropped, so the upgrade window never receives a result.
    void CheckForUpgrade(TUpgradeCheckCallback) override { ++Checks; }

    int AutoChecks = 0;
    int Checks = 0;
    TUpgradeCheckCallback AutoCheckCallback;
};

// Its "1.8.0" is the version string expected in the question and balloon texts.
TUpgradeInfo Offered()
{
    TUpgradeInfo info;
    info.VersionNumber = 2;
    info.VersionString = QStringLiteral("1.8.0");
    info.DownloadUrl = QStringLiteral("https://updates.example/p.zip");
    return info;
}

// Fields stay empty when no modal box appeared, so an empty Text means no question was asked.
struct TBoxRecord {
    QString Text;
    QString Caption;
    QString Focused;
    bool UpgradeWindowOpened = false;
};

// Answers the question box with the button of that caption; when the
// upgrade window opens after it, records that and closes it.
std::shared_ptr<TBoxRecord> AnswerQuestion(const QString &caption)
{
    // Shared so the record stays alive in the queued lambdas after this function returns and the
    // test reads it later.
    auto record = std::make_shared<TBoxRecord>();
    // A zero-delay timer runs inside the modal box's own event loop once the box is up; if no box
    // is modal by then, nothing is recorded.
    QTimer::singleShot(0, [record, caption] {
        auto *box = qobject_cast<TMessageForm *>(QApplication::activeModalWidget());
        if (!box)
            return;
        record->Text = box->MsgLabel->text();
        record->Caption = box->windowTitle();
        if (auto *focused = qobject_cast<QPushButton *>(box->focusWidget()))
            record->Focused = focused->text();
        // Queued before the click: a Yes opens the upgrade window modally, and this timer then
        // runs within that window's loop to note it and close it.
        QTimer::singleShot(0, [record] {
            if (TUpgradeForm *form = TUpgradeForm::Current()) {
                record->UpgradeWindowOpened = true;
                form->close();
            }
        });
        // The first button whose caption matches is clicked and the lambda ends; with no match the
        // box is rejected.
        for (QPushButton *b : box->Buttons())
            if (b->text() == caption)
                return b->click();
        box->reject();
    });
    return record;
}

} // namespace

// The main window's upgrade work: the Help command, the one-shot start-up
// clean-up and automatic check, and what a found upgrade leads to.
class TestUpgradeController : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startUpTimerFiresOnce();
    void cleanUpOnlyAfterUpgradeAndOncePerRun();
    void foundUpgradeAsks_data();
    void foundUpgradeAsks();
    void otherResultsStayQuiet_data();
    void otherResultsStayQuiet();
    void hiddenWindowGetsBalloon();
    void helpCommandOpensWindow_data();
    void helpCommandOpensWindow();
    void nothingWithoutManager();
    void readOnlyCopyLeavesUpgradesToPackageManager();
    void installedCopyNeverUpgradesItself();

private:
    // Ends in a slash so tests can append file names straight to it.
    QString ProgramDir() const { return FDir->filePath(QStringLiteral("prog")) + QLatin1Char('/'); }

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TFakeUpgradeManager> FManager;
    std::unique_ptr<TMainWindowProgram> FProgram;
    TUpgradeController *FController = nullptr;
};

void TestUpgradeController::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QDir().mkpath(ProgramDir());
    // The manager the window finds when it is made.
    FProgram = std::make_unique<TMainWindowProgram>([this](TAppConfigMgr &config) {
        FManager = std::make_unique<TFakeUpgradeManager>(config, ProgramDir());
        UpgradeManager = FManager.get();
    });
    FController = FProgram->Form->findChild<TUpgradeController *>();
    QVERIFY(FController);
}

void TestUpgradeController::cleanup()
{
    // The form goes first while the manager still exists, and the global is cleared before the
    // manager is destroyed so it never points at freed memory.
    FProgram->Form.reset();
    UpgradeManager = nullptr;
    FManager.reset();
    FProgram.reset();
    FDir.reset();
}

void TestUpgradeController::startUpTimerFiresOnce()
{
    QTimer *timer = FController->UpgradeTimer();
    QVERIFY(timer->isActive());
    QVERIFY(timer->isSingleShot());
    QCOMPARE(timer->interval(), 1500);
    // Emitting timeout by hand runs the handler at once instead of waiting 1500 ms.
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
    QVERIFY(!timer->isActive());
    QCOMPARE(FManager->AutoChecks, 1);
}

void TestUpgradeController::cleanUpOnlyAfterUpgradeAndOncePerRun()
{
    // No kept old executable: a working directory is left alone.
    QVERIFY(WriteBytes(ProgramDir() + "Upgrade/temp.zip", "partial"));
    // Only the Upgrade directory exists, with no jotterly.old: the directory is kept, yet the
    // automatic check still starts.
    FController->UpgradeTimerTimer();
    QVERIFY(QFileInfo::exists(ProgramDir() + "Upgrade/temp.zip"));
    QCOMPARE(FManager->AutoChecks, 1);

    // After an upgrade: both go, before the automatic check.
    QVERIFY(WriteBytes(ProgramDir() + "jotterly.old", "old program"));
    // With jotterly.old present, both it and the Upgrade directory are removed, and a second check
    // starts.
    FController->UpgradeTimerTimer();
    QVERIFY(!QFileInfo::exists(ProgramDir() + "jotterly.old"));
    QVERIFY(!QFileInfo::exists(ProgramDir() + "Upgrade"));
    QCOMPARE(FManager->AutoChecks, 2);

    // At most once per run.
    QVERIFY(WriteBytes(ProgramDir() + "jotterly.old", "old program"));
    FController->UpgradeTimerTimer();
    QVERIFY(QFileInfo::exists(ProgramDir() + "jotterly.old"));
}

void TestUpgradeController::foundUpgradeAsks_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("opens");
    QTest::newRow("yes opens the upgrade window") << "是(&Y)" << true;
    QTest::newRow("no leaves it") << "否(&N)" << false;
}

void TestUpgradeController::foundUpgradeAsks()
{
    QFETCH(QString, answer);
    QFETCH(bool, opens);
    // The handler must run first so the fake holds a callback to answer.
    FController->UpgradeTimerTimer();
    QVERIFY(FManager->AutoCheckCallback);
    // Queued before the callback, which opens the question box and blocks until it is answered.
    const auto record = AnswerQuestion(answer);
    FManager->AutoCheckCallback(ugrUpgradeAvailable, Offered());
    QCOMPARE(record->Text, QStringLiteral("发现新版本 1.8.0，是否立即升级？"));
    QCOMPARE(record->Caption, QStringLiteral("确认"));
    QCOMPARE(record->Focused, QStringLiteral("是(&Y)"));
    QCOMPARE(record->UpgradeWindowOpened, opens);
    // Yes opens the upgrade window, and the window starts one manual check; No starts none.
    QCOMPARE(FManager->Checks, opens ? 1 : 0);
    QVERIFY(!TUpgradeForm::Current());
}

void TestUpgradeController::otherResultsStayQuiet_data()
{
    QTest::addColumn<int>("result");
    QTest::newRow("no upgrade") << int(ugrNoUpgrade);
    QTest::newRow("failed") << int(ugrFailed);
}

void TestUpgradeController::otherResultsStayQuiet()
{
    QFETCH(int, result);
    FController->UpgradeTimerTimer();
    const auto record = AnswerQuestion(QStringLiteral("否(&N)"));
    // Calling processEvents lets the queued answerer run, so any box that had opened would have
    // been recorded.
    FManager->AutoCheckCallback(TUpgradeCheckResult(result), TUpgradeInfo());
    QCoreApplication::processEvents();
    QVERIFY(record->Text.isEmpty());
    QVERIFY(!BalloonTip());
}

void TestUpgradeController::hiddenWindowGetsBalloon()
{
    FController->UpgradeTimerTimer();
    // Hidden before the result arrives, so the controller must pick a balloon over a question box.
    FProgram->Form->HideMainForm();
    const auto record = AnswerQuestion(QStringLiteral("否(&N)"));
    FManager->AutoCheckCallback(ugrUpgradeAvailable, Offered());
    QCoreApplication::processEvents();
    QVERIFY(record->Text.isEmpty());  // no question while the window is away
    JOTTERLY_REQUIRE_X_SETUP(FProgram->Form->TrayIcon()->isVisible(), "a tray host");
    QWidget *balloon = BalloonTip();
    // With no balloon widget, the platform showed the message itself and there is nothing to read.
    if (!balloon)
        QSKIP("the desktop shows tray messages itself");
    const QStringList texts = BalloonTexts(balloon);
    QVERIFY2(texts.contains(QStringLiteral("软件升级")), qPrintable(texts.join('|')));
    QVERIFY2(texts.contains(QStringLiteral("发现新版本 1.8.0，可通过“帮助 → 检查新版本”升级。")),
             qPrintable(texts.join('|')));
    balloon->close();
}

void TestUpgradeController::helpCommandOpensWindow_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("status");
    QTest::newRow("the window checks") << true << "正在检查新版本，请稍候...";
    // A build without a server, none set in Config.ini.
    QTest::newRow("no update server") << false << "没有升级服务器";
}

void TestUpgradeController::helpCommandOpensWindow()
{
    QFETCH(bool, server);
    QFETCH(QString, status);
    if (!server)
        FManager->SetBuiltInServer({});
    QAction *command = nullptr;
    for (QAction *menu : FProgram->Form->menuBar()->actions())
        if (menu->text() == QStringLiteral("帮助(&H)"))
            for (QAction *item : menu->menu()->actions())
                if (item->text() == QStringLiteral("检查新版本(&U)..."))
                    command = item;
    QVERIFY(command);
    bool opened = false;
    QString shown;
    // The upgrade form is modal, so trigger blocks; this timer looks at the form from inside its
    // loop and closes it.
    QTimer::singleShot(0, [&opened, &shown, this] {
        if (TUpgradeForm *form = TUpgradeForm::Current()) {
            // Modal and owned by the main window.
            opened = form->isModal() && form->parentWidget() == FProgram->Form.get();
            shown = form->StatusLabel->text();
            form->close();
        }
    });
    command->trigger();
    QVERIFY(opened);
    QCOMPARE(shown, status);
    // With a server the window starts one manual check; without one it starts none and shows the
    // no-server status.
    QCOMPARE(FManager->Checks, server ? 1 : 0);
}

void TestUpgradeController::nothingWithoutManager()
{
    // With a null manager, neither the start-up handler nor the Help command acts: no clean-up and
    // no checks.
    UpgradeManager = nullptr;
    QVERIFY(WriteBytes(ProgramDir() + "jotterly.old", "old program"));
    FController->UpgradeTimerTimer();
    FController->CheckUpgradeActionExecute();
    QVERIFY(QFileInfo::exists(ProgramDir() + "jotterly.old"));
    QCOMPARE(FManager->AutoChecks, 0);
    QCOMPARE(FManager->Checks, 0);
}

// An installed copy in a directory its user cannot write: no automatic
// check, and the Help command says who updates it.
void TestUpgradeController::readOnlyCopyLeavesUpgradesToPackageManager()
{
    // Root could write /usr/bin, so the test runs as an unprivileged user there.
    JOTTERLY_RUN_AS_NOBODY_WHEN_ROOT("readOnlyCopyLeavesUpgradesToPackageManager");
    QVERIFY(TUpgradeController::SelfUpgradeAllowed(ProgramDir()));
    TFakeUpgradeManager installed(*FProgram->Config, "/usr/bin/");
    UpgradeManager = &installed;
    QVERIFY(!TUpgradeController::SelfUpgradeAllowed(installed.ProgramDir()));

    FController->UpgradeTimerTimer();
    QCOMPARE(installed.AutoChecks, 0);
    // An information box with "确定" is expected instead of the upgrade window.
    const std::shared_ptr<TBoxRecord> box = AnswerQuestion(QStringLiteral("确定"));
    FController->CheckUpgradeActionExecute();
    QCOMPARE(box->Text, QStringLiteral("此版本由系统的软件包管理器更新。"));
    QVERIFY(!box->UpgradeWindowOpened);
    QCOMPARE(installed.Checks, 0);
    // The local manager dies at return, so the global is pointed back at the fixture's before
    // then.
    UpgradeManager = FManager.get();
}

// Root can write an installed copy's directory, yet its files are the
// package manager's.
void TestUpgradeController::installedCopyNeverUpgradesItself()
{
    const QString bin = FDir->filePath("usr/bin/");
    QVERIFY(QDir().mkpath(bin));
    // A writable usr/bin allows self-upgrade until usr/share/jotterly exists beside it; after that
    // it is refused even though it is still writable.
    QVERIFY(TUpgradeController::SelfUpgradeAllowed(bin));
    QVERIFY(QDir().mkpath(FDir->filePath("usr/share/jotterly")));
    QVERIFY(!TUpgradeController::SelfUpgradeAllowed(bin));
    TFakeUpgradeManager installed(*FProgram->Config, bin);
    UpgradeManager = &installed;
    FController->UpgradeTimerTimer();
    QCOMPARE(installed.AutoChecks, 0);
    // Restored before the local manager goes out of scope.
    UpgradeManager = FManager.get();
}

QTEST_MAIN(TestUpgradeController)
#include "tst_UpgradeController.moc"
