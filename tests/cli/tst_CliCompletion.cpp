#include "cli/CliRun.h"
#include "common/TestFiles.h"

#include <QTemporaryDir>
#include <QtTest>

// The bash completion of jotterly-cli, tried in a bash started without any
// start-up files: what it offers for the word being typed.
class TestCliCompletion : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void offers_data();
    void offers();

private:
    // What the completion offers for the last of words, one per entry,
    // sorted; empty plus a failure message when bash did not finish.
    QStringList Complete(const QStringList &words);

    QTemporaryDir FDir;
    QString FCli;
};

namespace {

// Sources the completion, finds the function it registered for
// jotterly-cli and calls it as bash does, the command line being "$@".
const char *const Trial = R"(
. "$COMPLETION" || exit 3
binding=$(complete -p jotterly-cli) || exit 4
fn=${binding#*-F }
fn=${fn%% *}
COMP_WORDS=("$@")
COMP_CWORD=$(($# - 1))
COMP_LINE="$*"
COMP_POINT=${#COMP_LINE}
COMPREPLY=()
"$fn" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
)";

} // namespace

// A copy of jotterly-cli with pages of its own beside it, titles with a space,
// a quote and Chinese among them.
void TestCliCompletion::initTestCase()
{
    QVERIFY(FDir.isValid());
    FCli = FDir.filePath("jotterly-cli");
    QVERIFY(QFile::copy(QStringLiteral(JOTTERLY_CLI), FCli));
    const QStringList titles = {"购物", "my page", "it's", "Notes"};
    for (int i = 0; i < titles.size(); ++i)
        WriteBytes(FDir.filePath(QStringLiteral("Data/%1.txt").arg(i)), PageFileBytes(i, titles.at(i), false, "x"));
}

QStringList TestCliCompletion::Complete(const QStringList &words)
{
    QProcess bash;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("COMPLETION", QStringLiteral(JOTTERLY_CLI_COMPLETION));
    env.insert("LC_ALL", "C.UTF-8");
    env.insert("TMPDIR", FDir.path());
    bash.setProcessEnvironment(env);
    bash.start("bash", QStringList{"--norc", "--noprofile", "-c", Trial, "bash", FCli} + words);
    bash.closeWriteChannel();
    if (!bash.waitForFinished(30000) || bash.exitStatus() != QProcess::NormalExit || bash.exitCode() != 0) {
        qWarning() << "bash ended with" << bash.exitCode() << bash.readAllStandardError();
        return {QStringLiteral("<bash failed>")};
    }
    QStringList offered = QString::fromUtf8(bash.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    offered.sort();
    return offered;
}

void TestCliCompletion::offers_data()
{
    QTest::addColumn<QStringList>("words");  // after the program, the last one being typed
    QTest::addColumn<QStringList>("offered");
    QTest::newRow("every command") << QStringList{""}
                                   << QStringList{"pages", "eval", "calc", "text", "reminders", "add", "new", "cat",
                                                  "search", "show", "hide", "toggle", "history", "--help", "--version"};
    QTest::newRow("commands by their start") << QStringList{"t"} << QStringList{"text", "toggle"};
    QTest::newRow("text commands by name") << QStringList{"text", "s"} << QStringList{"sort", "s2t", "sha1", "sha256"};
    QTest::newRow("text command after --locale")
        << QStringList{"text", "--locale", "C", "u"} << QStringList{"upper", "unnumber", "url-encode", "url-decode"};
    QTest::newRow("page titles after --page, quoted for the shell")
        << QStringList{"add", "--page", ""} << QStringList{"购物", "my\\ page", "it\\'s", "Notes"};
    QTest::newRow("a title with a space typed so far")
        << QStringList{"add", "--page", "my\\ "} << QStringList{"my\\ page"};
    QTest::newRow("cat takes a title") << QStringList{"cat", "购"} << QStringList{"购物"};
    QTest::newRow("history takes a title") << QStringList{"history", "购"} << QStringList{"购物"};
    QTest::newRow("add's option") << QStringList{"add", "--p"} << QStringList{"--page"};
    QTest::newRow("new's option") << QStringList{"new", "--"} << QStringList{"--title"};
    QTest::newRow("eval's option") << QStringList{"eval", "--l"} << QStringList{"--locale"};
    QTest::newRow("reminders' option") << QStringList{"reminders", "--p"} << QStringList{"--pending"};
    QTest::newRow("words after -- are text") << QStringList{"add", "--", "--p"} << QStringList{};
    QTest::newRow("search's text is the user's") << QStringList{"search", "my"} << QStringList{};
    QTest::newRow("a title is no command") << QStringList{"Not"} << QStringList{};
}

void TestCliCompletion::offers()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, offered);
    offered.sort();
    QCOMPARE(Complete(words), offered);
}

QTEST_GUILESS_MAIN(TestCliCompletion)
#include "tst_CliCompletion.moc"
