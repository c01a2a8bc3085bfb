/*
 * Runs the jotterly-cli binary directly through QProcess and checks what it prints about itself:
 * the version line, the usage text, and the errors for unknown commands, options and page-command
 * words, each with its exit status. It also checks that the help names the expression forms and
 * page commands. Finally it uses the dynamic loader's debug log to check which shared libraries a
 * command loads.
 */
#include "Version.h"

#include <QProcess>
#include <QtTest>

// What jotterly-cli says about itself, and how it refuses what it does not
// know.
class TestCliUsage : public QObject {
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
    void helpListsExpressionForms();
    void loadsOnlyWhatItUses_data();
    void loadsOnlyWhatItUses();
};

void TestCliUsage::answers_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");  // start of standard output
    QTest::addColumn<QString>("err");  // start of standard error
    // The version line is compared whole in answers, not just as a prefix.
    const QString version = QStringLiteral("jotterly-cli %1\n").arg(JotterlyVersion);
    QTest::newRow("--version") << QStringList{"--version"} << 0 << version << "";
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "usage: jotterly-cli COMMAND" << "";
    QTest::newRow("-h") << QStringList{"-h"} << 0 << "usage: jotterly-cli COMMAND" << "";
    // With no command, the usage goes to standard error with status 2, whereas --help prints it on
    // standard output with status 0.
    QTest::newRow("no command") << QStringList{} << 2 << "" << "usage: jotterly-cli COMMAND";
    // What was not understood is named first, then how to call the program.
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << 2 << ""
                                     << "未知的命令“frobnicate”。\nusage: jotterly-cli COMMAND";
    QTest::newRow("unknown short option") << QStringList{"-V"} << 2 << "" << "未知的选项“-V”。\nusage: jotterly-cli COMMAND";
    QTest::newRow("unknown long option")
        << QStringList{"--frobnicate", "x"} << 2 << "" << "未知的选项“--frobnicate”。\nusage: jotterly-cli COMMAND";
    QTest::newRow("command names are exact") << QStringList{"Eval", "1+1"} << 2 << ""
                                             << "未知的命令“Eval”。\nusage: jotterly-cli COMMAND";
    QTest::newRow("unknown text command named")
        << QStringList{"text", "capitalize"} << 2 << "" << "未知的文本命令“capitalize”。\nusage: jotterly-cli text";
    // After eval, --version is taken as the expression, which fails with status 1 rather than the
    // usage status 2.
    QTest::newRow("--version is no command argument") << QStringList{"eval", "--version"} << 1 << "" << "error: ";
    // Wrong page command words are refused before any page is looked at.
    const QString pageUsage = "usage: jotterly-cli add [--page TITLE]";
    // Every malformed page command, cat and hide included, is answered with the same usage text,
    // which starts with the add line.
    QTest::newRow("add with nothing after --") << QStringList{"add", "--page", "x", "--"} << 2 << "" << pageUsage;
    QTest::newRow("add with an unknown option") << QStringList{"add", "--title", "x", "y"} << 2 << "" << pageUsage;
    QTest::newRow("cat without title") << QStringList{"cat"} << 2 << "" << pageUsage;
    QTest::newRow("search for blanks") << QStringList{"search", " "} << 2 << "" << pageUsage;
    QTest::newRow("hide takes no words") << QStringList{"hide", "now"} << 2 << "" << pageUsage;
}

void TestCliUsage::answers()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcess p;
    p.start(JOTTERLY_CLI, args);
    // Closing standard input lets a command that reads it see end of input instead of waiting
    // until the timeout.
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), status);
    const QString stdOut = QString::fromUtf8(p.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(p.readAllStandardError());
    // An empty expected value means the stream must be empty; otherwise only its start is
    // compared.
    QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.startsWith(out), qPrintable(stdOut));
    QVERIFY2(err.isEmpty() ? stdErr.isEmpty() : stdErr.startsWith(err), qPrintable(stdErr));
    if (args == QStringList{"--version"})
        QCOMPARE(stdOut, out);
}

// The help names what expressions may hold beyond + - * / %.
void TestCliUsage::helpListsExpressionForms()
{
    QProcess p;
    p.start(JOTTERLY_CLI, {QStringLiteral("--help")});
    QVERIFY(p.waitForFinished(30000));
    const QString help = QString::fromUtf8(p.readAllStandardOutput());
    // Each form is looked up as UTF-8 text, and a failure message names the form the help lacks.
    for (const char *form : {"^ (power)", "100*15% is 15", "× ÷", "０-９ ＋ － ＊ ／ （ ） ． ％ ＝ ＜ ＞ ，", "ideographic space"})
        QVERIFY2(help.contains(QString::fromUtf8(form)), form);
    // The page commands, and which of several pages of one title they take.
    for (const char *form : {"add [--page TITLE] [TEXT... | -]", "new [--title TITLE] [TEXT... | -]", "cat TITLE",
                             "search TEXT", "show | hide | toggle", "history TITLE [N]",
                             "the first of them in page order"})
        QVERIFY2(help.contains(QString::fromUtf8(form)), form);
}

void TestCliUsage::loadsOnlyWhatItUses_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("loaded");
    // Each row lists which of the watched libraries must appear; every other watched library must
    // be absent.
    const QStringList none;
    QTest::newRow("eval") << QStringList{"eval", "1+2"} << QByteArray() << none;
    QTest::newRow("a text command of its own") << QStringList{"text", "upper"} << QByteArray("a") << none;
    QTest::newRow("a digest") << QStringList{"text", "sha1"} << QByteArray("a") << QStringList{"libcrypto"};
    QTest::newRow("a conversion") << QStringList{"text", "s2t"} << QByteArray("a") << QStringList{"libopencc"};
}

// A process of the command line loads the shared libraries its command
// needs and no others: no network, Kerberos or archive code at all, OpenCC
// and libcrypto only for the commands that use them.
void TestCliUsage::loadsOnlyWhatItUses()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(QStringList, loaded);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LD_DEBUG=files makes the dynamic loader write a file= line to standard error for each shared
    // object it loads, which is the log read below.
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    p.setProcessEnvironment(env);
    p.start(JOTTERLY_CLI, args);
    // The input is written before the channel is closed, so the text commands get their whole
    // input.
    p.write(input);
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    const QString log = QString::fromUtf8(p.readAllStandardError());
    for (const char *library : {"libQt6Network", "libkrb5", "libgssapi", "libquazip", "libcrypto", "libopencc"}) {
        const bool wanted = loaded.contains(QLatin1String(library));
        // The match is on the start of the file name, so any version suffix of the library still
        // counts.
        QVERIFY2(log.contains(QStringLiteral("file=%1").arg(QLatin1String(library))) == wanted, library);
    }
}

QTEST_GUILESS_MAIN(TestCliUsage)
#include "tst_CliUsage.moc"
