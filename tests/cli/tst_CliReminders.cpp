/*
 * Runs the reminders command of jotterly-cli over directories of page files and checks its
 * tab-separated lines: due time, page key, page name, line within the page text, and the
 * reminder's text. One test lists a directory of mixed encodings and reminder spellings and checks
 * that no file is rewritten. Another checks that --pending keeps only times after now. The last
 * checks exit statuses for bad arguments and a missing directory.
 */
#include "cli/CliRun.h"
#include "common/TestFiles.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QtTest>

class TestCliReminders : public QObject {
    Q_OBJECT
private slots:
    void listsRemindersOfMixedDirectoryWithoutWriting();
    void pendingKeepsOnlyWhatIsAhead();
    void badArguments();
};

void TestCliReminders::listsRemindersOfMixedDirectoryWithoutWriting()
{
    QTemporaryDir dir;
    const QString d = dir.path() + "/";
    // Page order: c (order number 0), b (UTF-8 with BOM: its number is not
    // read, its key is its position 1), a (2); d is unreadable.
    WriteBytes(d + "a.txt", Utf16LE("2\r\nA\r\n0\r\n\r\nx\r\n@remind 2024-05-01 09:30 Call Bob\r\n"
                                    "  @提醒 2024/5/2 7:05:09 喝水\r\n@提醒 2024-05-01 09:30\r\n"));
    WriteBytes(d + "b.txt", QByteArray("\xEF\xBB\xBF") + QString("0\r\nB\r\n1\r\n\r\nnote @提醒 2024-05-01 9:30 x\n"
                                                                  "@REMIND 2030-01-01 00:00 far\r")
                                                              .toUtf8());
    WriteBytes(d + "c.txt", QByteArray("0\r\nC\r\n0\r\n\r\n@remind 2024-05-03 10:00 \xB9\xBA\xCE\xEF"));
    WriteBytes(d + "d.txt", QByteArray());
    const QStringList before = Entries(d);
    QMap<QString, QByteArray> bytes;
    for (const QString &name : before)
        bytes[name] = ReadBytes(d + name);

    const TCliRun run = RunCli({"reminders", d});
    QCOMPARE(run.Status, 0);
    const QString out = QString::fromUtf8(run.Out);
    // Lines are grouped by page key, then by line within the page, not by due time, so b's 2030
    // reminder comes before a's 2024 ones. b's first reminder is left out because its tag does not
    // start the line, and a's last one is dropped because it has a time but no text. Tags match in
    // any case and may be indented, and a lone CR or LF also ends a line.
    QCOMPARE(out, QString("2024-05-03 10:00:00\t0\tc\t0\t购物\n"
                          "2030-01-01 00:00:00\t1\tb\t1\tfar\n"
                          "2024-05-01 09:30:00\t2\ta\t1\tCall Bob\n"
                          "2024-05-02 07:05:09\t2\ta\t2\t喝水\n"));
    QCOMPARE(Entries(d), before);
    for (auto it = bytes.cbegin(); it != bytes.cend(); ++it)
        QCOMPARE(ReadBytes(d + it.key()), it.value());
}

void TestCliReminders::pendingKeepsOnlyWhatIsAhead()
{
    QTemporaryDir dir;
    const QDateTime now = QDateTime::currentDateTime();
    const QString soon = now.addSecs(3600).toString("yyyy-MM-dd HH:mm");
    const QString past = now.addSecs(-3600).toString("yyyy-MM-dd HH:mm");
    WriteBytes(dir.filePath("p.txt"),
               Utf16LE(QString("0\r\nP\r\n0\r\n\r\n@提醒 %1 past\r\n@提醒 %2 soon\r\n").arg(past, soon)));
    const QString all = QString::fromUtf8(RunCli({"reminders", dir.path()}).Out);
    // Both reminders are listed without the option, so the filter below is what removes the past
    // one.
    QCOMPARE(all.count('\n'), 2);
    const TCliRun run = RunCli({"reminders", "--pending", dir.path()});
    const QString pending = QString::fromUtf8(run.Out);
    QCOMPARE(run.Status, 0);
    // A time given in minutes is printed with :00 seconds added.
    QCOMPARE(pending, QString("%1:00\t0\tp\t1\tsoon\n").arg(soon));
}

void TestCliReminders::badArguments()
{
    const TCliRun two = RunCli({"reminders", "a", "b"});
    QCOMPARE(two.Out, QByteArray());
    QCOMPARE(two.Status, 2);
    // An unknown option is refused with the usage status, just as a second directory is.
    QCOMPARE(RunCli({"reminders", "--later"}).Status, 2);
    QTemporaryDir dir;
    const TCliRun none = RunCli({"reminders", dir.filePath("none")});
    QCOMPARE(none.Out, QByteArray());
    QCOMPARE(none.Status, 0);
}

QTEST_GUILESS_MAIN(TestCliReminders)
#include "tst_CliReminders.moc"
