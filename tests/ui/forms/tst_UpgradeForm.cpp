/*
 * Drives the upgrade window against a fake manager that stores each callback the window hands it,
 * so a test can decide exactly when a check answers, progress arrives or an install finishes.
 * Every test builds a fresh config and manager in init over the same temporary directory and a
 * visible owner widget; cleanup clears the global manager pointer and frees the objects, the owner
 * first. The tests follow the window through checking, the offer, downloading, installed and
 * failed states, looking at texts, colours, button states and the progress display. They also
 * check the question asked on closing, and that answers arriving after the window is closed or
 * freed leave it unchanged. AnswerBox answers the confirmation box that closing may open, and an
 * empty recorded text shows that no box appeared.
 */
#include "AppTheme.h"
#include "config/AppConfigMgr.h"
#include "config/SysUtils.h"
#include "forms/MessageForm.h"
#include "forms/UpgradeForm.h"
#include "upgrade/UpgradeManager.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Holds on to what the window asks and answers when the test says so.
class TFakeUpgradeManager : public TUpgradeManager {
public:
    // A copy with an update server and a key to verify packages with.
    TFakeUpgradeManager(TAppConfigMgr &config, const QString &dir) : TUpgradeManager(config, dir, "jotterly")
    {
        // The server has both an address and a verification key, which is what lets the window
        // offer to install.
        SetBuiltInServer({QStringLiteral("https://updates.example"), QStringLiteral("q83vASNFZ4mrze8BI0VniavN7wEjRWeJq83vASNFZ4k=")});
    }

    // Stores the callback instead of calling it; a test calls CheckCallback itself to deliver the
    // answer at a chosen moment.
    void CheckForUpgrade(TUpgradeCheckCallback callback) override
    {
        ++Checks;
        CheckCallback = std::move(callback);
    }
    // Keeps the offered info and both callbacks, so a test can report progress and the result when
    // it wants.
    void DownloadAndInstall(const TUpgradeInfo &info, TUpgradeProgressCallback progress,
                            TUpgradeInstallCallback callback) override
    {
        ++Installs;
        InstalledInfo = info;
        Progress = std::move(progress);
        InstallCallback = std::move(callback);
    }
    // Only counts; tests compare the count to see whether closing or destroying the window
    // cancelled the download.
    void Cancel() override { ++Cancels; }

    int Checks = 0;
    int Installs = 0;
    int Cancels = 0;
    TUpgradeInfo InstalledInfo;
    // Empty until the window asks, so a test must show the window before calling it.
    TUpgradeCheckCallback CheckCallback;
    TUpgradeProgressCallback Progress;
    TUpgradeInstallCallback InstallCallback;
};

// Returns the release the tests offer, shown to the user as 1.8.0; the notes default to none.
TUpgradeInfo Offered(const QString &notes = QString())
{
    TUpgradeInfo info;
    info.VersionNumber = 2;
    info.VersionString = QStringLiteral("1.8.0");
    info.DownloadUrl = QStringLiteral("https://updates.example/p.zip");
    info.CheckSum = QStringLiteral("ab");
    info.ReleaseNotes = notes;
    return info;
}

// Reads the Active colour group, the one the window's state colours are compared against.
QColor TextColor(QWidget *w, QPalette::ColorRole role) { return w->palette().color(QPalette::Active, role); }

// Answers the next message box with the button of that caption, recording
// its text; a box that never comes leaves the text empty.
std::shared_ptr<QString> AnswerBox(const QString &caption)
{
    // The text is filled in later by the timer, so it is shared between the caller and the lambda.
    auto text = std::make_shared<QString>();
    // A zero timeout runs once control is back in an event loop, which here means inside the box's
    // modal loop started by the following close or reject.
    QTimer::singleShot(0, [text, caption] {
        auto *box = qobject_cast<TMessageForm *>(QApplication::activeModalWidget());
        // If no message box is modal, the text stays empty, which tests read as "no question was
        // asked".
        if (!box)
            return;
        *text = box->MsgLabel->text();
        for (QPushButton *b : box->Buttons())
            if (b->text() == caption)
                return b->click();
        // If no button has the caption, the box is rejected so the test does not hang.
        box->reject();
    });
    return text;
}

} // namespace

// The upgrade window over a manager that answers on command: every state
// with its texts and colours, the progress, closing while downloading, and
// answers that arrive after the window has gone.
class TestUpgradeForm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsChecking();
    void withoutServerNothingIsChecked();
    void scrollBarOnlyForLongNotes_data();
    void scrollBarOnlyForLongNotes();
    void checkOutcomes_data();
    void checkOutcomes();
    void downloading();
    void progress_data();
    void progress();
    void installed();
    void failedInstallCanBeRetried_data();
    void failedInstallCanBeRetried();
    void closeWhileDownloading_data();
    void closeWhileDownloading();
    void closeDuringCheckIgnoresLateAnswer();
    void destroyedWhileDownloadingCancels();
    void oneWindowAtATime();

private:
    std::unique_ptr<TUpgradeForm> ShowForm();

    // Created once for the whole test object, so every test reuses the same Config.ini path.
    QTemporaryDir FDir;
    std::unique_ptr<TAppConfigMgr> FConfig;
    std::unique_ptr<TFakeUpgradeManager> FManager;
    std::unique_ptr<QWidget> FOwner;
};

void TestUpgradeForm::initTestCase()
{
    ApplyAppTheme(atLight);
}

void TestUpgradeForm::init()
{
    // Each test gets new config and manager objects, so counters and stored callbacks start empty.
    FConfig = std::make_unique<TAppConfigMgr>(FDir.filePath("Config.ini"));
    FManager = std::make_unique<TFakeUpgradeManager>(*FConfig, FDir.path());
    FOwner = std::make_unique<QWidget>();
    // A shown owner gives the upgrade window a parent to be placed over and to be found as a child
    // of.
    FOwner->setGeometry(100, 100, 700, 500);
    FOwner->show();
}

void TestUpgradeForm::cleanup()
{
    UpgradeManager = nullptr;
    // The owner goes first, so any upgrade window still parented to it is destroyed while the
    // manager it was built over still exists.
    FOwner.reset();
    FManager.reset();
    FConfig.reset();
}

std::unique_ptr<TUpgradeForm> TestUpgradeForm::ShowForm()
{
    auto form = std::make_unique<TUpgradeForm>(*FManager, FOwner.get());
    form->show();
    // A window that is not exposed only produces a warning; the test goes on and its own checks
    // decide.
    if (!QTest::qWaitForWindowExposed(form.get()))
        qWarning("upgrade window not exposed");
    return form;
}

void TestUpgradeForm::startsChecking()
{
    auto form = ShowForm();
    // Showing the window starts exactly one check.
    QCOMPARE(FManager->Checks, 1);
    QCOMPARE(form->windowTitle(), QStringLiteral("软件升级"));
    QCOMPARE(form->TitleLabel->text(), QStringLiteral("软件升级"));
    QVERIFY(form->TitleLabel->font().bold());
    QCOMPARE(form->TitleLabel->font().pointSize(), 12);
    QCOMPARE(form->VersionLabel->text(), QStringLiteral("当前版本 1.7.4"));
    QCOMPARE(TextColor(form->VersionLabel, QPalette::WindowText), StyleColor(clGrayText));
    QCOMPARE(form->StatusLabel->text(), QStringLiteral("正在检查新版本，请稍候..."));
    QCOMPARE(form->StatusLabel->font().pointSize(), 10);
    QCOMPARE(form->NotesMemo->toPlainText(), QStringLiteral("正在获取版本信息，请稍候..."));
    QCOMPARE(TextColor(form->NotesMemo, QPalette::Text), StyleColor(clGrayText));
    QVERIFY(form->NotesMemo->isReadOnly());
    // The memo size and the window size below are 420×74 and 460×263 scaled to the screen.
    QCOMPARE(form->NotesMemo->size(), QSize(TBaseForm::Scaled(form.get(), 420), TBaseForm::Scaled(form.get(), 74)));
    QVERIFY(!form->InstallButton->isVisible());
    // The install button is already the default button while still hidden, so Enter triggers it
    // once it appears.
    QVERIFY(form->InstallButton->isDefault());
    QVERIFY(!form->ProgressBar->isVisible());
    QVERIFY(!form->ProgressLabel->isVisible());
    QCOMPARE(form->CloseButton->text(), QStringLiteral("关闭"));
    QCOMPARE(form->size(), QSize(TBaseForm::Scaled(form.get(), 460), TBaseForm::Scaled(form.get(), 263)));
    // Showing again does not check again.
    form->hide();
    // Hiding and showing the window again must not start another check.
    form->show();
    QCOMPARE(FManager->Checks, 1);
}

// A copy built without an update server, none set in Config.ini, from
// every place that opens the window.
void TestUpgradeForm::withoutServerNothingIsChecked()
{
    // An empty server address with the key kept: the window must not ask the manager to check at
    // all.
    FManager->SetBuiltInServer({QString(), QStringLiteral("q83vASNFZ4mrze8BI0VniavN7wEjRWeJq83vASNFZ4k=")});
    auto form = ShowForm();
    QCOMPARE(FManager->Checks, 0);
    QCOMPARE(form->StatusLabel->text(), QStringLiteral("没有升级服务器"));
    QCOMPARE(TextColor(form->StatusLabel, QPalette::WindowText), StyleColor(clWindowText));
    QCOMPARE(form->NotesMemo->toPlainText(), QStringLiteral("此副本没有设置升级服务器，不会检查新版本。"));
    QCOMPARE(TextColor(form->NotesMemo, QPalette::Text), StyleColor(clGrayText));
    QVERIFY(!form->InstallButton->isVisible());
    QVERIFY(form->CloseButton->isEnabled());
    // The box handler is set up before closing; its empty text afterwards shows that closing asked
    // nothing.
    const auto text = AnswerBox(QStringLiteral("否(&N)"));
    form->close();
    QVERIFY(!form->isVisible());
    QVERIFY(text->isEmpty());
}

void TestUpgradeForm::scrollBarOnlyForLongNotes_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<bool>("scrollBar");
    QTest::newRow("one line") << "修复若干问题" << false;
    QTest::newRow("two lines") << "修复若干问题\n更快的启动" << false;
    QTest::newRow("twelve lines") << QStringLiteral("第一行\n").repeated(12) << true;
}

// The notes scroll, but a bar shows only for notes longer than the memo.
void TestUpgradeForm::scrollBarOnlyForLongNotes()
{
    QFETCH(QString, notes);
    QFETCH(bool, scrollBar);
    auto form = ShowForm();
    // Calling the stored callback directly plays the part of the server's answer.
    FManager->CheckCallback(ugrUpgradeAvailable, Offered(notes));
    QCOMPARE(form->NotesMemo->toPlainText(), notes);
    // QTRY_COMPARE waits because scroll bar visibility is only updated once layout events have
    // been processed.
    QTRY_COMPARE(form->NotesMemo->verticalScrollBar()->isVisible(), scrollBar);
    QVERIFY(!form->NotesMemo->horizontalScrollBar()->isVisible());
}

void TestUpgradeForm::checkOutcomes_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("notes");  // of the offered release
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("statusColour");  // red, text, highlight
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("memoColour");  // grey, text
    QTest::addColumn<bool>("installShown");
    QTest::addColumn<bool>("key");  // the copy has a key to verify packages with
    // Failed and up to date have no offer, so their notes are empty and the install button stays
    // hidden.
    QTest::newRow("failed") << int(ugrFailed) << "" << "检查新版本失败" << "red" << "请检查网络连接后重试，或稍后再试。"
                            << "grey" << false << true;
    QTest::newRow("up to date") << int(ugrNoUpgrade) << "" << "当前已是最新版本" << "text"
                                << "你使用的已经是最新版本，无需升级。" << "grey" << false << true;
    QTest::newRow("available with notes") << int(ugrUpgradeAvailable) << "修复若干问题\n更快的启动" << "发现新版本 1.8.0"
                                          << "highlight" << "修复若干问题\n更快的启动" << "text" << true << true;
    QTest::newRow("available without notes") << int(ugrUpgradeAvailable) << "" << "发现新版本 1.8.0" << "highlight"
                                             << "新版本已准备好，点击“下载并安装”开始升级。" << "text" << true << true;
    // Without a key the window only says where the new version is.
    const QString where = QStringLiteral("此副本不能自行安装升级，新版本可从以下地址获取：\nhttps://updates.example/p.zip");
    QTest::newRow("available, no key, with notes")
        << int(ugrUpgradeAvailable) << "修复若干问题" << "发现新版本 1.8.0" << "highlight"
        << "修复若干问题\n\n" + where << "text" << false << false;
    QTest::newRow("available, no key, without notes") << int(ugrUpgradeAvailable) << "" << "发现新版本 1.8.0"
                                                      << "highlight" << where << "text" << false << false;
}

void TestUpgradeForm::checkOutcomes()
{
    QFETCH(int, result);
    QFETCH(QString, notes);
    QFETCH(QString, status);
    QFETCH(QString, statusColour);
    QFETCH(QString, memo);
    QFETCH(QString, memoColour);
    QFETCH(bool, installShown);
    QFETCH(bool, key);
    // Keeps the server address but clears the key, so the window can't install.
    if (!key)
        FManager->SetBuiltInServer({QStringLiteral("https://updates.example"), QString()});
    const QHash<QString, QColor> colours{{"red", QColor(Qt::red)},
                                         {"text", StyleColor(clWindowText)},
                                         {"highlight", StyleColor(clHighlight)},
                                         {"grey", StyleColor(clGrayText)}};
    auto form = ShowForm();
    FManager->CheckCallback(TUpgradeCheckResult(result),
                            result == ugrUpgradeAvailable ? Offered(notes) : TUpgradeInfo());
    QCOMPARE(form->StatusLabel->text(), status);
    QCOMPARE(TextColor(form->StatusLabel, QPalette::WindowText), colours.value(statusColour));
    QCOMPARE(form->NotesMemo->toPlainText(), memo);
    QCOMPARE(TextColor(form->NotesMemo, QPalette::Text), colours.value(memoColour));
    QCOMPARE(form->InstallButton->isVisible(), installShown);
    if (installShown) {
        QVERIFY(form->InstallButton->isEnabled());
        QCOMPARE(form->InstallButton->text(), QStringLiteral("下载并安装"));
        // The window keeps the offered release for the install step.
        QCOMPARE(form->Info().VersionString, QStringLiteral("1.8.0"));
    }
    // Default button or not, nothing starts an installation without a key.
    if (!key) {
        // Clicking the hidden button from code must still not start an installation.
        form->InstallButton->click();
        QCOMPARE(FManager->Installs, 0);
    }
}

void TestUpgradeForm::downloading()
{
    auto form = ShowForm();
    FManager->CheckCallback(ugrUpgradeAvailable, Offered());
    form->InstallButton->click();
    QCOMPARE(FManager->Installs, 1);
    QCOMPARE(FManager->InstalledInfo.DownloadUrl, Offered().DownloadUrl);
    QVERIFY(form->Downloading());
    QCOMPARE(form->StatusLabel->text(), QStringLiteral("正在下载新版本..."));
    QCOMPARE(TextColor(form->StatusLabel, QPalette::WindowText), StyleColor(clWindowText));
    // The memo keeps the offer text it already showed; only the status changes while downloading.
    QCOMPARE(form->NotesMemo->toPlainText(), QStringLiteral("新版本已准备好，点击“下载并安装”开始升级。"));
    QVERIFY(!form->InstallButton->isEnabled());
    QVERIFY(!form->CloseButton->isEnabled());
    QVERIFY(form->ProgressBar->isVisible());
    QCOMPARE(form->ProgressBar->maximum(), 100);
    QCOMPARE(form->ProgressBar->value(), 0);
    QVERIFY(form->ProgressLabel->isVisible());
    QVERIFY(form->ProgressLabel->text().isEmpty());
    // A second press while downloading starts nothing.
    form->InstallButton->setEnabled(true);
    form->InstallButton->click();
    QCOMPARE(FManager->Installs, 1);
}

void TestUpgradeForm::progress_data()
{
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("label");
    QTest::newRow("with a length") << qint64(1536000) << qint64(3072000) << 3072000 << 1536000
                                   << FormatSizeKB(" KB", 1536000) + " / " + FormatSizeKB(" KB", 3072000);
    // Sizes are shown in whole KB rounded up: 1 byte is shown as 1 KB and 1025 bytes as 2 KB. The
    // bar's maximum is the total length and its value is the bytes received.
    QTest::newRow("one byte of one") << qint64(1) << qint64(1025) << 1025 << 1 << "1 KB / 2 KB";
    // An unknown length (-1) gives a full bar, 1 of 1, and the label shows only what has arrived:
    // 5000 bytes is shown as 5 KB.
    QTest::newRow("no length: full bar") << qint64(5000) << qint64(-1) << 1 << 1 << "5 KB";
    // A length of 0 is treated like an unknown one and also shows a full bar.
    QTest::newRow("length 0: full bar") << qint64(0) << qint64(0) << 1 << 1 << "0 KB";
}

void TestUpgradeForm::progress()
{
    QFETCH(qint64, received);
    QFETCH(qint64, total);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(QString, label);
    auto form = ShowForm();
    FManager->CheckCallback(ugrUpgradeAvailable, Offered());
    form->InstallButton->click();
    // The bar can only be updated once the install button has been clicked and the manager holds
    // the progress callback.
    FManager->Progress(received, total);
    QCOMPARE(form->ProgressBar->maximum(), maximum);
    QCOMPARE(form->ProgressBar->value(), value);
    QCOMPARE(form->ProgressLabel->text(), label);
}

void TestUpgradeForm::installed()
{
    auto form = ShowForm();
    FManager->CheckCallback(ugrUpgradeAvailable, Offered());
    form->InstallButton->click();
    FManager->Progress(10, 20);
    FManager->InstallCallback(true, QString());
    QVERIFY(form->Installed());
    QVERIFY(!form->Downloading());
    QCOMPARE(form->StatusLabel->text(), QStringLiteral("软件已成功升级"));
    QCOMPARE(TextColor(form->StatusLabel, QPalette::WindowText), StyleColor(clHighlight));
    QCOMPARE(form->NotesMemo->toPlainText(), QStringLiteral("退出程序后重新打开即可使用新版本。"));
    QCOMPARE(TextColor(form->NotesMemo, QPalette::Text), StyleColor(clWindowText));
    QVERIFY(!form->InstallButton->isVisible());
    QVERIFY(form->CloseButton->isEnabled());
    // Focus can only be checked when the window is active; otherwise this passes.
    QVERIFY(form->CloseButton->hasFocus() || !form->isActiveWindow());
    QVERIFY(!form->ProgressBar->isVisible());
    QVERIFY(!form->ProgressLabel->isVisible());
    // Installed stays installed: the button never starts another round.
    FManager->CheckCallback(ugrUpgradeAvailable, Offered());
    QVERIFY(!form->InstallButton->isEnabled());
    form->InstallButton->click();
    QCOMPARE(FManager->Installs, 1);
    // Closing needs no question now.
    const auto text = AnswerBox(QStringLiteral("否(&N)"));
    form->close();
    QVERIFY(!form->isVisible());
    QVERIFY(text->isEmpty());
}

void TestUpgradeForm::failedInstallCanBeRetried_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("with a reason") << "升级包校验失败。" << "升级包校验失败。";
    // An empty reason is replaced by a general retry hint.
    QTest::newRow("without a reason") << "" << "请稍后重试。";
}

void TestUpgradeForm::failedInstallCanBeRetried()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    auto form = ShowForm();
    FManager->CheckCallback(ugrUpgradeAvailable, Offered());
    form->InstallButton->click();
    FManager->InstallCallback(false, message);
    QVERIFY(!form->Downloading());
    QCOMPARE(form->StatusLabel->text(), QStringLiteral("升级失败"));
    QCOMPARE(TextColor(form->StatusLabel, QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(form->NotesMemo->toPlainText(), shown);
    QCOMPARE(TextColor(form->NotesMemo, QPalette::Text), StyleColor(clWindowText));
    QVERIFY(form->InstallButton->isVisible() && form->InstallButton->isEnabled());
    QVERIFY(form->CloseButton->isEnabled());
    QVERIFY(!form->ProgressBar->isVisible());
    // After a failure the same button starts a second install of the same offer.
    form->InstallButton->click();
    QCOMPARE(FManager->Installs, 2);
    QVERIFY(form->Downloading());
}

void TestUpgradeForm::closeWhileDownloading_data()
{
    QTest::addColumn<QString>("how");     // close box or Esc
    QTest::addColumn<QString>("answer");  // button pressed in the question
    QTest::addColumn<bool>("closes");
    QTest::newRow("close box, no") << "close" << "否(&N)" << false;
    QTest::newRow("close box, yes") << "close" << "是(&Y)" << true;
    QTest::newRow("Esc, no") << "esc" << "否(&N)" << false;
    QTest::newRow("Esc, yes") << "esc" << "是(&Y)" << true;
}

void TestUpgradeForm::closeWhileDownloading()
{
    QFETCH(QString, how);
    QFETCH(QString, answer);
    QFETCH(bool, closes);
    auto form = ShowForm();
    FManager->CheckCallback(ugrUpgradeAvailable, Offered());
    form->InstallButton->click();
    const auto text = AnswerBox(answer);
    // The close box and Esc (reject) have to lead to the same question.
    if (how == QLatin1String("close"))
        form->close();
    else
        form->reject();
    QCOMPARE(*text, QStringLiteral("正在下载升级包，确定要取消吗？"));
    QCOMPARE(form->isVisible(), !closes);
    // Cancel is called only when the user confirms; saying no keeps the download running.
    QCOMPARE(FManager->Cancels, closes ? 1 : 0);
    QCOMPARE(form->Downloading(), !closes);
    // A closed window takes no more answers.
    if (closes) {
        // Once closed, the window no longer counts as the current upgrade window.
        QVERIFY(!TUpgradeForm::Current());
        // A result arriving after closing must leave the status as it was.
        FManager->InstallCallback(false, QStringLiteral("升级已取消。"));
        QCOMPARE(form->StatusLabel->text(), QStringLiteral("正在下载新版本..."));
    }
}

void TestUpgradeForm::closeDuringCheckIgnoresLateAnswer()
{
    auto form = ShowForm();
    const auto text = AnswerBox(QStringLiteral("否(&N)"));
    form->close();
    QVERIFY(!form->isVisible());
    // While only checking, closing asks nothing; the box handler stays unused.
    QVERIFY(text->isEmpty());  // no question while only checking
    // The answer to a check made before the window closed must not update it.
    FManager->CheckCallback(ugrUpgradeAvailable, Offered());
    QCOMPARE(form->StatusLabel->text(), QStringLiteral("正在检查新版本，请稍候..."));
    // Also after the window was freed.
    form.reset();
    // The window no longer exists; the test passes if this late callback returns without touching
    // it.
    FManager->CheckCallback(ugrUpgradeAvailable, Offered());
}

void TestUpgradeForm::destroyedWhileDownloadingCancels()
{
    auto form = ShowForm();
    FManager->CheckCallback(ugrUpgradeAvailable, Offered());
    form->InstallButton->click();
    // Destroying the window during a download cancels the download without asking anything.
    form.reset();
    QCOMPARE(FManager->Cancels, 1);
    // Progress and the result arrive after the window has been freed; the test passes if neither
    // touches it.
    FManager->Progress(1, 2);
    FManager->InstallCallback(true, QString());
}

void TestUpgradeForm::oneWindowAtATime()
{
    // ShowUpgradeWindow builds its window over this global manager.
    UpgradeManager = FManager.get();
    int forms = -1;
    bool sameWindow = false;
    // Runs inside the modal loop of the first window, since the ShowUpgradeWindow call below only
    // returns after that window closes; that is why capturing locals by reference works here.
    QTimer::singleShot(0, [&] {
        TUpgradeForm *first = TUpgradeForm::Current();
        QVERIFY(first);
        // Asked again while open: the open window comes forward, no second one.
        ShowUpgradeWindow(FOwner.get());
        // Counts the upgrade windows under the owner while the second request is still being
        // handled.
        forms = FOwner->findChildren<TUpgradeForm *>().size();
        sameWindow = TUpgradeForm::Current() == first;
        // Closing ends the first window's modal loop, so the outer ShowUpgradeWindow call returns.
        first->close();
    });
    ShowUpgradeWindow(FOwner.get());
    QCOMPARE(forms, 1);
    QVERIFY(sameWindow);
    // The second request started no second check.
    QCOMPARE(FManager->Checks, 1);
    // Closed and freed; the record is clear and late answers go nowhere.
    QVERIFY(!TUpgradeForm::Current());
    QVERIFY(FOwner->findChildren<TUpgradeForm *>().isEmpty());
    // A check answer arriving after the window has been freed must go nowhere.
    FManager->CheckCallback(ugrNoUpgrade, TUpgradeInfo());
}

QTEST_MAIN(TestUpgradeForm)
#include "tst_UpgradeForm.moc"
