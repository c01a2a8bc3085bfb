/*
 * Tests for the autostart entry, URL and mail opening, and file opening helpers, all run inside
 * one temporary directory. initTestCase points XDG_CONFIG_HOME and XDG_CONFIG_DIRS into that
 * directory. It also routes https, http, mailto and file URLs to Handle, which records them in
 * FOpened and opens nothing. init clears that list and the per-user config before each test. As a
 * result, AutostartEntryPath(true, ...) resolves under the temporary config and
 * AutostartEntryPath(false, ...) under etc-xdg.
 */
#include "platform/SystemHelpers.h"

#include "common/TestFiles.h"

#include <QtTest>
#include <QDesktopServices>

class TestSystemHelpers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void runOnStartupWritesEntry();
    void runOnStartupDisable();
    void runOnStartupFailure();
    void runOnStartupSystemWide();
    void readAutostartEntry_data();
    void readAutostartEntry();
    void openUrl_data();
    void openUrl();
    void openMail_data();
    void openMail();
    void shellOpenFile();
    void shellOpenFileStartsProgram();

public slots:
    // QDesktopServices calls this by its name, "Handle", so it must stay a slot with this
    // signature.
    void Handle(const QUrl &url) { FOpened << url.toString(); }

private:
    QTemporaryDir FDir;
    QStringList FOpened;
    QString configHome() const { return FDir.filePath("config"); }
};

void TestSystemHelpers::initTestCase()
{
    QVERIFY(FDir.isValid());
    // These are set before any helper runs, so no test touches the real user or system autostart
    // directories.
    qputenv("XDG_CONFIG_HOME", configHome().toUtf8());
    qputenv("XDG_CONFIG_DIRS", FDir.filePath("etc-xdg").toUtf8());
    for (const char *scheme : {"https", "http", "mailto", "file"})
        QDesktopServices::setUrlHandler(scheme, this, "Handle");
}

void TestSystemHelpers::cleanupTestCase()
{
    for (const char *scheme : {"https", "http", "mailto", "file"})
        QDesktopServices::unsetUrlHandler(scheme);
}

void TestSystemHelpers::init()
{
    FOpened.clear();
    // Removing the config tree means every test starts with no autostart directory and no entry.
    QDir(configHome()).removeRecursively();
}

void TestSystemHelpers::runOnStartupWritesEntry()
{
    // The second argument picks the per-user directory (true) or the system-wide one (false), as
    // runOnStartupSystemWide shows.
    QVERIFY(SetRunOnStartup(true, true, "Jotterly", "/min"));
    const QString path = configHome() + "/autostart/jotterly.desktop";
    QCOMPARE(AutostartEntryPath(true, "Jotterly"), path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(f.readAll());
    QVERIFY(entry.startsWith("[Desktop Entry]\n"));
    QVERIFY(entry.contains("\nType=Application\n"));
    QVERIFY(entry.contains("\nName=Jotterly\n"));
    QVERIFY(entry.contains("\nX-GNOME-Autostart-enabled=true\n"));
    // The program path is quoted and the argument follows after a space, so a path that contains
    // spaces stays one word.
    const QString exec = "\nExec=\"" + QCoreApplication::applicationFilePath() + "\" /min\n";
    QVERIFY2(entry.contains(exec), qPrintable(entry));
    // A successful write leaves no ".tmp" file beside the entry.
    QVERIFY(!QFileInfo::exists(path + ".tmp"));
    // Enabling again rewrites the same entry.
    QVERIFY(SetRunOnStartup(true, true, "Jotterly", "/min"));
    // With an empty argument, the Exec line ends right after the closing quote, with no trailing
    // space.
    QVERIFY(SetRunOnStartup(true, true, "Jotterly", ""));
    f.close();
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(f.readAll()).contains("\nExec=\"" + QCoreApplication::applicationFilePath() + "\"\n"));
}

void TestSystemHelpers::runOnStartupDisable()
{
    const QString path = AutostartEntryPath(true, "Jotterly");
    // Disabling when no entry exists counts as success.
    QVERIFY(SetRunOnStartup(false, true, "Jotterly", "/min"));  // nothing there: fine
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(SetRunOnStartup(true, true, "Jotterly", "/min"));
    QVERIFY(QFileInfo::exists(path));
    QVERIFY(SetRunOnStartup(false, true, "Jotterly", "/min"));
    QVERIFY(!QFileInfo::exists(path));
    // An empty name stands for the application's name; a path in the name
    // never leaves the autostart directory.
    QCOMPARE(QFileInfo(AutostartEntryPath(true, "")).fileName(),
             QCoreApplication::applicationName().toLower() + ".desktop");
    // The name is reduced to a file name, so a relative path in it cannot climb out of the
    // autostart directory.
    QCOMPARE(QFileInfo(AutostartEntryPath(true, "../../x")).dir().path(), configHome() + "/autostart");
}

void TestSystemHelpers::runOnStartupFailure()
{
    // A file standing where the autostart directory must be.
    QVERIFY(QDir().mkpath(configHome()));
    QFile blocker(configHome() + "/autostart");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A file where the directory must go means the directory cannot be created, so enabling
    // returns false.
    QVERIFY(!SetRunOnStartup(true, true, "Jotterly", "/min"));
    QVERIFY(SetRunOnStartup(false, true, "Jotterly", "/min"));  // no entry can be there
    // A directory standing where the entry must be cannot be removed as one.
    QVERIFY(blocker.remove());
    QVERIFY(QDir().mkpath(AutostartEntryPath(true, "Jotterly") + "/x"));
    // Disabling fails here because the entry path is a non-empty directory, which cannot be
    // removed as a file.
    QVERIFY(!SetRunOnStartup(false, true, "Jotterly", "/min"));
}

void TestSystemHelpers::runOnStartupSystemWide()
{
    const QString path = AutostartEntryPath(false, "Jotterly");
    QCOMPARE(path, FDir.filePath("etc-xdg") + "/autostart/jotterly.desktop");
    QVERIFY(SetRunOnStartup(true, false, "Jotterly", "/min"));
    QVERIFY(QFileInfo::exists(path));
    QVERIFY(SetRunOnStartup(false, false, "Jotterly", "/min"));
    QVERIFY(!QFileInfo::exists(path));
}

void TestSystemHelpers::readAutostartEntry_data()
{
    QTest::addColumn<QString>("entry");  // empty: none; "%1" stands for this program's quoted path
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("thisProgram");
    const QString head = "[Desktop Entry]\nType=Application\nName=Jotterly\n";
    QTest::newRow("none") << QString() << false << false << false << false;
    // Present means the file exists. Enabled turns false for Hidden=true or
    // X-GNOME-Autostart-enabled=false in the [Desktop Entry] group.
    QTest::newRow("this program") << head + "Exec=%1 /min\n" << true << true << true << true;
    QTest::newRow("hidden by the user") << head + "Exec=%1 /min\nHidden=true\n" << true << false << true << true;
    QTest::newRow("disabled in GNOME")
        << head + "Exec=%1 /min\nX-GNOME-Autostart-enabled=false\n" << true << false << true << true;
    QTest::newRow("Hidden of another group counts not")
        << head + "Exec=%1 /min\n[Desktop Action x]\nHidden=true\n" << true << true << true << true;
    // ProgramExists looks a bare name up on PATH. RunsThisProgram is true only when Exec names
    // this program's own path.
    QTest::newRow("another copy's program") << head + "Exec=\"/bin/sh\" /min\n" << true << true << true << false;
    QTest::newRow("a bare name is found on PATH") << head + "Exec=sh /min\n" << true << true << true << false;
    QTest::newRow("program gone") << head + "Exec=\"/nonexistent/jotterly\" /min\n" << true << true << false
                                  << false;
}

void TestSystemHelpers::readAutostartEntry()
{
    QFETCH(QString, entry);
    QFETCH(bool, present);
    QFETCH(bool, enabled);
    QFETCH(bool, exists);
    QFETCH(bool, thisProgram);
    const QString path = AutostartEntryPath(true, "Jotterly");
    if (!entry.isEmpty()) {
        QVERIFY(SetRunOnStartup(true, true, "Jotterly", "/min"));  // this program's path, quoted as written
        const QString written = QString::fromUtf8(ReadBytes(path));
        // The Exec value up to its first space is this program's path, quoted exactly as the
        // helper writes it. Putting it in for %1 lets the rows match how the helper would quote
        // it.
        const QString exec = written.section("\nExec=", 1).section(' ', 0, 0);
        QVERIFY(WriteBytes(path, entry.arg(exec).toUtf8()));
    }
    const TAutostartEntry e = ReadAutostartEntry(true, "Jotterly");
    QCOMPARE(e.Present, present);
    QCOMPARE(e.Enabled, enabled);
    QCOMPARE(e.ProgramExists(), exists);
    QCOMPARE(e.RunsThisProgram(), thisProgram);
}

void TestSystemHelpers::openUrl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("opened");
    QTest::newRow("trimmed") << "  https://example.com/a?b=c  " << "https://example.com/a?b=c";
    QTest::newRow("bare host gets a scheme") << "www.example.com" << "http://www.example.com";
    QTest::newRow("blank opens nothing") << "   " << "";
}

void TestSystemHelpers::openUrl()
{
    QFETCH(QString, text);
    QFETCH(QString, opened);
    QCOMPARE(OpenUrl(text), !opened.isEmpty());
    // At most one URL reaches Handle for each call.
    QCOMPARE(FOpened, opened.isEmpty() ? QStringList{} : QStringList{opened});
}

void TestSystemHelpers::openMail_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("opened");
    QTest::newRow("prefixed and trimmed") << "  someone@example.com " << "mailto:someone@example.com";
    // A "mailto:" prefix is added only when it is missing, so a prefix already present is not
    // doubled.
    QTest::newRow("prefix not doubled") << "mailto:someone@example.com" << "mailto:someone@example.com";
}

void TestSystemHelpers::openMail()
{
    QFETCH(QString, address);
    QFETCH(QString, opened);
    QVERIFY(OpenMail(address));
    QCOMPARE(FOpened, QStringList{opened});
}

void TestSystemHelpers::shellOpenFile()
{
    // A file that does not exist returns false before any URL is handed over.
    QVERIFY(!ShellOpenFile(FDir.filePath("missing.txt")));
    QVERIFY(FOpened.isEmpty());
    QFile f(FDir.filePath("Readme.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // A relative name is resolved against the directory in the third argument and opened as a file
    // URL.
    QVERIFY(ShellOpenFile("Readme.txt", QString(), FDir.path()));
    QCOMPARE(FOpened, QStringList{QUrl::fromLocalFile(FDir.filePath("Readme.txt")).toString()});
}

void TestSystemHelpers::shellOpenFileStartsProgram()
{
    const QString marker = FDir.filePath("started");
    // An executable is started with the arguments and the working directory, so "started" appears
    // in FDir. The program runs on its own, so the file is polled for rather than checked at once.
    QVERIFY(ShellOpenFile("/bin/sh", "-c \"echo ok > started\"", FDir.path()));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 5000);
    // A program that does not exist makes the call return false.
    QVERIFY(!ShellOpenFile(FDir.filePath("no-such-program"), "x", FDir.path()));
}

QTEST_MAIN(TestSystemHelpers)
#include "tst_SystemHelpers.moc"
