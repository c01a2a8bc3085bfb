// Starts the real program in a program directory of its own with a
// hand-written "Config.ini" and ends it the way a desktop session does.
#include "config/IniDocument.h"
#include "config/PropertyList.h"

#include <QtTest>
#include <QLocalSocket>

#include <unistd.h>

class TestProgramConfigFile : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void oddFileRewrittenOnSigterm();
    void missingFileWrittenWithDefaults();
    void secondStartWritesNothing();

private:
    QProcessEnvironment environment(const QString &instance) const;
    QString serverName(const QString &instance) const;
    bool startProgram(QProcess &process, const QString &dir, const QString &instance,
                      const QStringList &args = {});
    QString prepareDir(QTemporaryDir &dir);

    QTemporaryDir FHome;
};

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

void TestProgramConfigFile::initTestCase()
{
    QVERIFY(QFileInfo(QStringLiteral(JOTTERLY_EXE)).isExecutable());
    QVERIFY(FHome.isValid());
}

QProcessEnvironment TestProgramConfigFile::environment(const QString &instance) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A real X server when the test command provides one; otherwise the
    // program runs headless.
    if (!env.contains("DISPLAY") || env.value("QT_QPA_PLATFORM") != "xcb")
        env.insert("QT_QPA_PLATFORM", "offscreen");
    // The instance name follows the display name; a name of its own keeps
    // this copy apart from any other program started by other tests.
    env.insert("WAYLAND_DISPLAY", instance);
    env.insert("HOME", FHome.filePath("home"));
    env.insert("XDG_CONFIG_HOME", FHome.filePath("config"));
    env.insert("XDG_DATA_HOME", FHome.filePath("data"));
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + FHome.filePath("no-bus"));
    env.remove("SESSION_MANAGER");
    return env;
}

QString TestProgramConfigFile::serverName(const QString &instance) const
{
    return QStringLiteral("Jotterly-%1-%2").arg(::getuid()).arg(instance);
}

QString TestProgramConfigFile::prepareDir(QTemporaryDir &dir)
{
    const QString exe = dir.filePath("jotterly");
    if (!QFile::copy(QStringLiteral(JOTTERLY_EXE), exe))
        return QString();
    QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ExeOwner);
    return exe;
}

bool TestProgramConfigFile::startProgram(QProcess &process, const QString &dir, const QString &instance,
                                         const QStringList &args)
{
    process.setProcessEnvironment(environment(instance));
    process.setWorkingDirectory(dir);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(dir + "/jotterly", args);
    if (!process.waitForStarted(10000))
        return false;
    // The program listens for a second start once it can also be ended
    // cleanly; a connection that asks for nothing tells that it is up.
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && process.state() == QProcess::Running) {
        QLocalSocket socket;
        socket.connectToServer(serverName(instance));
        if (socket.waitForConnected(200)) {
            socket.disconnectFromServer();
            return true;
        }
        process.waitForFinished(50);
    }
    return false;
}

void TestProgramConfigFile::oddFileRewrittenOnSigterm()
{
    QTemporaryDir dir;
    QVERIFY(!prepareDir(dir).isEmpty());
    const QString config = dir.filePath("Config.ini");
    // No byte-order mark, LF line ends, keys in odd case, values out of
    // range or of the wrong type, a stray line and a section of the user's.
    writeAll(config, "; written by hand\n"
                     "junk line before any section\n"
                     "[config]\n"
                     "windowopacity = 5\n"
                     "THEME=7\n"
                     "ClipStackMaxItems=1000\n"
                     "VertTabBarWidth=50\n"
                     "QuickCopyMode=5\n"
                     "CheckUpgradeInterval=-1\n"
                     "TabBarDisplayMode=257\n"
                     "WordWrap=yes\n"
                     "StayOnTop=1\n"
                     "FontSize=huge\n"
                     "PageIndex=99999999999999\n"
                     "ClipStackPageTitle=   \n"
                     "InsertCustomList=U8:ABC\n"
                     "MyOwnKey=kept\n"
                     "\x01\xFF\xFE=binary\n"
                     "[Notes]\n"
                     "a=b\n");
    QProcess program;
    const QString instance = QStringLiteral("cfg-test-%1-a").arg(QCoreApplication::applicationPid());
    QVERIFY(startProgram(program, dir.path(), instance));
    program.terminate();  // SIGTERM
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    const QByteArray bytes = readAll(config);
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(!QByteArray(bytes).replace("\r\n", "").contains('\n'));
    QVERIFY(!QByteArray(bytes).replace("\r\n", "").contains('\r'));
    QVERIFY(bytes.endsWith("\r\n\r\n"));
    QVERIFY(!QFileInfo::exists(config + ".tmp"));

    const TIniDocument doc(config);
    QCOMPARE(doc.SectionNames(), (QStringList{"config", "Notes"}));
    const QStringList keys = doc.KeyNames("Config");
    QStringList sorted = keys;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return TPropertyList::CompareNames(a, b) < 0; });
    QCOMPARE(keys, sorted);
    QCOMPARE(keys.size(), 64 + 2);  // every setting, and the two keys of the user's
    const QList<QPair<const char *, const char *>> expected{
        {"WindowOpacity", "20"}, {"Theme", "2"}, {"ClipStackMaxItems", "200"}, {"VertTabBarWidth", "120"},
        {"QuickCopyMode", "0"}, {"CheckUpgradeInterval", "2"}, {"TabBarDisplayMode", "1"}, {"WordWrap", "True"},
        {"StayOnTop", "True"}, {"FontSize", "12"}, {"PageIndex", "0"}, {"ClipStackPageTitle", "剪贴板"},
        {"InsertCustomList", "U8:"}, {"MyOwnKey", "kept"}, {"HotKeyBase", "59"},
        // An existing file is no first start, so no autostart entry was made, and the setting tells so.
        {"RunOnStartup", "False"}, {"FontName", "微软雅黑"}};
    for (const auto &pair : expected)
        QCOMPARE(doc.ReadString("Config", QString::fromUtf8(pair.first), "<missing>"), QString::fromUtf8(pair.second));
    QVERIFY(keys.contains("windowopacity"));  // the user's spelling stays
    QCOMPARE(doc.ReadString("Notes", "a", ""), QString("b"));
}

void TestProgramConfigFile::missingFileWrittenWithDefaults()
{
    QTemporaryDir dir;
    QVERIFY(!prepareDir(dir).isEmpty());
    QProcess program;
    const QString instance = QStringLiteral("cfg-test-%1-b").arg(QCoreApplication::applicationPid());
    QVERIFY(startProgram(program, dir.path(), instance, {"/min"}));
    program.terminate();
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitCode(), 0);
    const TIniDocument doc(dir.filePath("Config.ini"));
    QCOMPARE(doc.KeyNames("Config").size(), 64);
    QCOMPARE(doc.ReadString("Config", "WindowOpacity", ""), QString("60"));
}

void TestProgramConfigFile::secondStartWritesNothing()
{
    QTemporaryDir dir;
    QVERIFY(!prepareDir(dir).isEmpty());
    const QString config = dir.filePath("Config.ini");
    const QByteArray original("[Config]\nWindowOpacity=5\n");
    writeAll(config, original);
    QProcess first;
    const QString instance = QStringLiteral("cfg-test-%1-c").arg(QCoreApplication::applicationPid());
    QVERIFY(startProgram(first, dir.path(), instance, {"/min"}));

    QProcess second;
    second.setProcessEnvironment(environment(instance));
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(dir.filePath("jotterly"), {"/min"});
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(readAll(config), original);

    first.terminate();
    QVERIFY(first.waitForFinished(20000));
    QCOMPARE(TIniDocument(config).ReadString("Config", "WindowOpacity", ""), QString("20"));
}

QTEST_GUILESS_MAIN(TestProgramConfigFile)
#include "tst_ProgramConfigFile.moc"
