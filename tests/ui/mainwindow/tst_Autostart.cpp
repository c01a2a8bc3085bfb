/*
 * Tests when the program writes, removes or leaves the user's autostart entry, and what the
 * RunOnStartup setting reads back from it. XDG_CONFIG_HOME points into a temporary directory, and
 * the config directory and settings file are removed before each row. atStart runs combinations of
 * first or later start, stored setting and existing entry through ApplyAutostartAtStart.
 * settingsWindowChange runs the settings window's before-and-after values through
 * ApplyAutostartChange.
 */
#include "mainwindow/Autostart.h"

#include "common/TestFiles.h"
#include "config/AppConfigMgr.h"
#include "platform/SystemHelpers.h"

#include <QtTest>

// The autostart entry is the user's: when the program may write or remove
// it, and what the setting reads from it.
class TestAutostart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void atStart_data();
    void atStart();
    void settingsWindowChange_data();
    void settingsWindowChange();

private:
    QTemporaryDir FDir;
    // The entry's path under the temporary config home, used both to write entries and to read
    // them back.
    QString entryPath() const { return AutostartEntryPath(true, "Jotterly"); }
    // An entry as SetRunOnStartup writes it, with lines of the user's added.
    QByteArray thisProgramsEntry(const QByteArray &extra = {}) const;
};

void TestAutostart::initTestCase()
{
    QVERIFY(FDir.isValid());
    // Following the XDG base directory rule, the autostart directory then lies inside the
    // temporary directory.
    qputenv("XDG_CONFIG_HOME", FDir.filePath("config").toUtf8());
}

void TestAutostart::init()
{
    QDir(FDir.filePath("config")).removeRecursively();
    QFile::remove(FDir.filePath("Config.ini"));
}

QByteArray TestAutostart::thisProgramsEntry(const QByteArray &extra) const
{
    // Has SetRunOnStartup write a real entry, then reads it back with extra appended; returns
    // empty if writing fails.
    if (!SetRunOnStartup(true, true, "Jotterly", "/min"))
        return {};
    return ReadBytes(entryPath()) + extra;
}

void TestAutostart::atStart_data()
{
    QTest::addColumn<bool>("firstStart");
    QTest::addColumn<bool>("runOnStartup");  // the setting as read from the file (or its default)
    QTest::addColumn<QByteArray>("entry");   // empty: none
    QTest::addColumn<bool>("written");       // the entry now starts this program
    QTest::addColumn<bool>("setting");       // RunOnStartup afterwards
    // other starts a different program, so it counts as another copy's entry; gone names a program
    // path that does not exist.
    const QByteArray other = "[Desktop Entry]\nType=Application\nName=Jotterly\nExec=\"/bin/sh\" /min\n";
    const QByteArray gone = "[Desktop Entry]\nType=Application\nName=Jotterly\nExec=\"/nonexistent/jotterly\" /min\n";
    // Only the bytes are kept; the file it writes is removed before each row.
    const QByteArray mine = thisProgramsEntry();
    QTest::newRow("first start: the default creates it") << true << true << QByteArray() << true << true;
    QTest::newRow("first start: another copy's entry stays") << true << true << other << false << false;
    QTest::newRow("first start: an entry whose program is gone is replaced") << true << true << gone << true << true;
    QTest::newRow("first start: hidden entry stays")
        << true << true << mine + "Hidden=true\n" << false << false;
    QTest::newRow("first start: entry disabled in GNOME stays, program gone or not")
        << true << true << gone + "X-GNOME-Autostart-enabled=false\n" << false << false;
    QTest::newRow("later start: a deleted entry stays deleted") << false << true << QByteArray() << false << false;
    QTest::newRow("later start: a program gone is not replaced") << false << true << gone << false << false;
    QTest::newRow("later start: hidden entry reads as off")
        << false << true << mine + "Hidden=true\n" << false << false;
    QTest::newRow("later start: the entry reads as on although the file says off")
        << false << false << mine << true << true;
}

void TestAutostart::atStart()
{
    QFETCH(bool, firstStart);
    QFETCH(bool, runOnStartup);
    QFETCH(QByteArray, entry);
    QFETCH(bool, written);
    QFETCH(bool, setting);
    QVERIFY(QDir(FDir.filePath("config")).removeRecursively());
    QFile::remove(FDir.filePath("Config.ini"));
    if (!entry.isEmpty())
        QVERIFY(WriteBytes(entryPath(), entry));

    // A later start finds the settings file of the one before.
    if (!firstStart)
        QVERIFY(WriteBytes(FDir.filePath("Config.ini"), "[Config]\r\n"));
    TAppConfigMgr config(FDir.filePath("Config.ini"));
    QCOMPARE(config.IsFirstStart(), firstStart);
    // Set after loading, as if the setting had been read from the file.
    config.SetRunOnStartup(runOnStartup);
    ApplyAutostartAtStart(config, config.IsFirstStart());
    QCOMPARE(config.RunOnStartup(), setting);
    const TAutostartEntry now = ReadAutostartEntry(true, "Jotterly");
    // Written means present, enabled and starting this program; anything less counts as not
    // written.
    QCOMPARE(now.Present && now.Enabled && now.RunsThisProgram(), written);
    // What was not written is left byte for byte.
    if (!written)
        QCOMPARE(ReadBytes(entryPath()), entry);
}

void TestAutostart::settingsWindowChange_data()
{
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("after");
    QTest::addColumn<bool>("present");  // the entry afterwards; none at first when "before" is off
    QTest::newRow("switched on: written") << false << true << true;
    QTest::newRow("switched off: removed") << true << false << false;
    QTest::newRow("left on: untouched") << true << true << true;
    QTest::newRow("left off: another copy's entry stays") << false << false << true;
}

void TestAutostart::settingsWindowChange()
{
    QFETCH(bool, before);
    QFETCH(bool, after);
    QFETCH(bool, present);
    const QByteArray other = "[Desktop Entry]\nType=Application\nName=Jotterly\nExec=\"/bin/sh\" /min\n";
    // The added line of the user's shows that an entry left alone keeps its lines.
    const QByteArray mine = thisProgramsEntry("Comment=the user's own line\n");
    // With before on, the entry is this program's; with before off, it belongs to another copy.
    QVERIFY(WriteBytes(entryPath(), before ? mine : other));
    QVERIFY(ApplyAutostartChange(before, after));
    QCOMPARE(QFileInfo::exists(entryPath()), present);
    // When the setting did not change, the file must stay byte for byte as it was.
    if (before == after)
        QCOMPARE(ReadBytes(entryPath()), before ? mine : other);
    else if (after)
        QVERIFY(AutostartEntryActive());
}

QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_Autostart.moc"
