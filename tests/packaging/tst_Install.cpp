#include "Version.h"
#include "common/ProgramRunner.h"
#include "common/TestFiles.h"
#include "common/TestSetup.h"

#include <QDirIterator>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

struct TRunResult {
    int Status = -1;
    QString Out;
    QString Err;
};

TRunResult Run(const QString &program, const QStringList &args,
               const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    TRunResult r;
    if (!p.waitForStarted(10000)) {
        r.Err = program + QStringLiteral(": ") + p.errorString();
        return r;
    }
    p.waitForFinished(300000);
    r.Status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Out = QString::fromUtf8(p.readAllStandardOutput());
    r.Err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString AppId()
{
    return QString::fromLatin1(JotterlyAppId);
}

const QList<int> IconSizes = {16, 22, 24, 32, 48, 64, 128, 256};

// Every file an installation holds, relative to its prefix.
QStringList ExpectedFiles()
{
    QStringList files = {
        QStringLiteral("bin/jotterly"),
        QStringLiteral("bin/jotterly-cli"),
        QStringLiteral("share/applications/%1.desktop").arg(AppId()),
        QStringLiteral("share/bash-completion/completions/jotterly-cli"),
        QStringLiteral("share/dbus-1/services/%1.service").arg(AppId()),
        QStringLiteral("share/gnome-shell/search-providers/%1.search-provider.ini").arg(AppId()),
        QStringLiteral("share/krunner/dbusplugins/%1.desktop").arg(AppId()),
        QStringLiteral("share/doc/jotterly/changelog.gz"),
        QStringLiteral("share/doc/jotterly/copyright"),
        QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(AppId()),
        QStringLiteral("share/jotterly/Readme.en.txt"),
        QStringLiteral("share/jotterly/Readme.txt"),
        QStringLiteral("share/man/man1/jotterly-cli.1.gz"),
        QStringLiteral("share/man/man1/jotterly.1.gz"),
        QStringLiteral("share/metainfo/%1.metainfo.xml").arg(AppId()),
    };
    for (int size : IconSizes)
        files << QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(AppId());
    files.sort();
    return files;
}

// The files (not directories) below dir, relative to it, sorted.
QStringList FilesUnder(const QString &dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(dir).relativeFilePath(it.next());
    files.sort();
    return files;
}

// Every entry below dir with its kind, size and modification time: equal
// snapshots mean nothing was added, removed or written.
QMap<QString, QString> Snapshot(const QString &dir)
{
    QMap<QString, QString> entries;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        entries.insert(QDir(dir).relativeFilePath(info.filePath()),
                       QStringLiteral("%1 %2 %3")
                           .arg(info.isDir() ? "d" : "f")
                           .arg(info.isDir() ? 0 : info.size())
                           .arg(info.lastModified().toMSecsSinceEpoch()));
    }
    return entries;
}

// Takes write permission away from everything below dir (give: back).
void SetWritable(const QString &dir, bool writable)
{
    const QFileDevice::Permissions write = QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup
                                           | QFileDevice::WriteOther;
    QStringList paths{dir};
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    for (const QString &path : paths) {
        const QFileDevice::Permissions p = QFile::permissions(path);
        QFile::setPermissions(path, writable ? p | QFileDevice::WriteOwner | QFileDevice::WriteUser : p & ~write);
    }
}

// The value of key in a group of a desktop entry's text, or a null string.
QString DesktopValue(const QString &entry, const QString &key, const QString &group = QStringLiteral("Desktop Entry"))
{
    QString current;
    for (const QString &line : entry.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            current = line.mid(1, line.size() - 2);
        else if (current == group && line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    }
    return QString();
}

QString ReadText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// An installation as `cmake --install` and the Debian package make it, and
// the installed program at work.
class TestInstall : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void treeHoldsEveryFile();
    void programsAnswer_data();
    void programsAnswer();
    void desktopEntry();
    void desktopSearchFiles();
    void metainfo();
    void icons_data();
    void icons();
    void manPages_data();
    void manPages();
    void debianPackage();
    void installedProgramKeepsDataWithUser();

private:
    QString Prefix() const { return FRoot.filePath(QStringLiteral("prefix")); }
    QString Installed(const QString &relative) const { return Prefix() + QLatin1Char('/') + relative; }

    QTemporaryDir FRoot;
    // Installing rewrites the build's list of installed files; the user's own
    // installation's list is put back afterwards.
    QString FManifest = QStringLiteral(JOTTERLY_BUILD_DIR "/install_manifest.txt");
    QByteArray FSavedManifest;
    bool FHadManifest = false;
};

void TestInstall::initTestCase()
{
    QVERIFY(FRoot.isValid());
    QFile manifest(FManifest);
    FHadManifest = manifest.open(QIODevice::ReadOnly);
    FSavedManifest = manifest.readAll();
    const TRunResult r = Run(QStringLiteral(JOTTERLY_CMAKE),
                             {"--install", QStringLiteral(JOTTERLY_BUILD_DIR), "--prefix", Prefix()});
    QVERIFY2(r.Status == 0, qPrintable(r.Out + r.Err));
}

void TestInstall::cleanupTestCase()
{
    // So that the temporary directory can go even when not run as root.
    if (QFileInfo::exists(Prefix()))
        SetWritable(Prefix(), true);
    if (FHadManifest) {
        QFile manifest(FManifest);
        QVERIFY(manifest.open(QIODevice::WriteOnly | QIODevice::Truncate));
        manifest.write(FSavedManifest);
    } else {
        QFile::remove(FManifest);
    }
}

void TestInstall::treeHoldsEveryFile()
{
    QCOMPARE(FilesUnder(Prefix()), ExpectedFiles());
    for (const QString &program : {QStringLiteral("bin/jotterly"), QStringLiteral("bin/jotterly-cli")})
        QVERIFY2(QFileInfo(Installed(program)).isExecutable(), qPrintable(program));
    QVERIFY(ReadText(Installed("share/jotterly/Readme.txt")).startsWith(QStringLiteral("Jotterly 软件说明")));
}

void TestInstall::programsAnswer_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("arg");
    QTest::addColumn<QString>("out");  // start of standard output
    const QString version = QString::fromLatin1(JotterlyVersion);
    QTest::newRow("jotterly --version") << "jotterly" << "--version" << "jotterly " + version + "\n";
    QTest::newRow("jotterly --help") << "jotterly" << "--help" << "usage: jotterly [/min | /toggle | /new]\n";
    QTest::newRow("jotterly-cli --version") << "jotterly-cli" << "--version" << "jotterly-cli " + version + "\n";
    QTest::newRow("jotterly-cli --help") << "jotterly-cli" << "--help" << "usage: jotterly-cli COMMAND";
}

// Without a display: they answer before any window system is involved.
void TestInstall::programsAnswer()
{
    QFETCH(QString, program);
    QFETCH(QString, arg);
    QFETCH(QString, out);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    const TRunResult r = Run(Installed("bin/" + program), {arg}, env);
    QCOMPARE(r.Status, 0);
    QVERIFY2(r.Out.startsWith(out), qPrintable(r.Out));
    QCOMPARE(r.Err, QString());
}

void TestInstall::desktopEntry()
{
    const QString path = Installed(QStringLiteral("share/applications/%1.desktop").arg(AppId()));
    const TRunResult r = Run(QStringLiteral("desktop-file-validate"), {path});
    QVERIFY2(r.Status == 0 && r.Out.isEmpty() && r.Err.isEmpty(), qPrintable(r.Out + r.Err));

    const QString entry = ReadText(path);
    QCOMPARE(DesktopValue(entry, "Name"), QStringLiteral("Jotterly"));
    QVERIFY(!DesktopValue(entry, "Name[zh_CN]").isEmpty());
    QVERIFY(!DesktopValue(entry, "Comment[zh_CN]").isEmpty());
    QVERIFY(!DesktopValue(entry, "Keywords").isEmpty());
    QCOMPARE(DesktopValue(entry, "Categories"), QStringLiteral("Utility;TextEditor;"));
    QCOMPARE(DesktopValue(entry, "Icon"), AppId());
    // Exec names the installed program, found on the search path.
    QVERIFY(QFileInfo(Installed("bin/" + DesktopValue(entry, "Exec"))).isExecutable());
    // Docks match windows to the entry by this class (checked against the
    // running program below).
    QCOMPARE(DesktopValue(entry, "StartupWMClass"), QStringLiteral("Jotterly"));
    // The launcher's menu: a fresh page, and the window shown or hidden;
    // each hands over to the running copy.
    QCOMPARE(DesktopValue(entry, "Actions"), QStringLiteral("new-page;show-hide;"));
    const QList<std::pair<QString, QStringList>> actions = {
        {"new-page", {"新建页", "jotterly /new"}}, {"show-hide", {"显示/隐藏", "jotterly /toggle"}}};
    for (const auto &[action, expected] : actions) {
        const QString group = "Desktop Action " + action;
        QCOMPARE(DesktopValue(entry, "Name[zh_CN]", group), expected.at(0));
        QVERIFY(!DesktopValue(entry, "Name", group).isEmpty());
        QCOMPARE(DesktopValue(entry, "Exec", group), expected.at(1));
    }
}

// What lets the desktop's search box find the pages: GNOME Shell's search
// provider, KRunner's runner, and the bus service that starts the program
// in the tray for them when it is not running.
void TestInstall::desktopSearchFiles()
{
    const QString provider =
        ReadText(Installed(QStringLiteral("share/gnome-shell/search-providers/%1.search-provider.ini").arg(AppId())));
    const QString group = QStringLiteral("Shell Search Provider");
    QCOMPARE(DesktopValue(provider, "BusName", group), AppId());
    QCOMPARE(DesktopValue(provider, "ObjectPath", group), QStringLiteral("/org/jotterly/Jotterly/SearchProvider"));
    QCOMPARE(DesktopValue(provider, "Version", group), QStringLiteral("2"));
    QVERIFY(QFileInfo::exists(Installed("share/applications/" + DesktopValue(provider, "DesktopId", group))));

    const QString runnerPath = Installed(QStringLiteral("share/krunner/dbusplugins/%1.desktop").arg(AppId()));
    const TRunResult r = Run(QStringLiteral("desktop-file-validate"), {runnerPath});
    QVERIFY2(r.Status == 0 && r.Out.isEmpty() && r.Err.isEmpty(), qPrintable(r.Out + r.Err));
    const QString runner = ReadText(runnerPath);
    QCOMPARE(DesktopValue(runner, "X-Plasma-API"), QStringLiteral("DBus"));
    QCOMPARE(DesktopValue(runner, "X-Plasma-DBusRunner-Service"), AppId());
    QCOMPARE(DesktopValue(runner, "X-Plasma-DBusRunner-Path"), QStringLiteral("/org/jotterly/Jotterly/KRunner"));

    // The installed program by its full path: the bus starts it with no
    // search path of the user's.
    const QString service = ReadText(Installed(QStringLiteral("share/dbus-1/services/%1.service").arg(AppId())));
    QCOMPARE(DesktopValue(service, "Name", "D-BUS Service"), AppId());
    QCOMPARE(DesktopValue(service, "Exec", "D-BUS Service"), Installed("bin/jotterly") + QStringLiteral(" /min"));
}

void TestInstall::metainfo()
{
    const QString path = Installed(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(AppId()));
    TRunResult r = Run(QStringLiteral("appstreamcli"), {"validate", "--no-net", path});
    QVERIFY2(r.Status == 0, qPrintable(r.Out + r.Err));
    // The whole tree: the entry the metadata launches must be there too.
    r = Run(QStringLiteral("appstreamcli"), {"validate-tree", "--no-net", Prefix()});
    QVERIFY2(r.Status == 0, qPrintable(r.Out + r.Err));

    const QString xml = ReadText(path);
    QVERIFY(xml.contains(QStringLiteral("<id>%1</id>").arg(AppId())));
    QVERIFY(xml.contains(QStringLiteral("<launchable type=\"desktop-id\">%1.desktop</launchable>").arg(AppId())));
    QVERIFY(xml.contains(QStringLiteral("<release version=\"%1\"").arg(JotterlyVersion)));
    QVERIFY(xml.contains(QStringLiteral("<project_license>GPL-3.0-or-later</project_license>")));
}

void TestInstall::icons_data()
{
    QTest::addColumn<int>("size");
    for (int size : IconSizes)
        QTest::addRow("%dx%d", size, size) << size;
}

void TestInstall::icons()
{
    QFETCH(int, size);
    QImageReader reader(Installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(AppId())));
    QCOMPARE(reader.format(), QByteArray("png"));
    QCOMPARE(reader.size(), QSize(size, size));
    if (size == 16) {
        const QString svg = ReadText(Installed(QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(AppId())));
        QVERIFY(svg.contains(QStringLiteral("viewBox=\"0 0 256 256\"")));
    }
}

void TestInstall::manPages_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("jotterly") << "jotterly";
    QTest::newRow("jotterly-cli") << "jotterly-cli";
}

void TestInstall::manPages()
{
    QFETCH(QString, page);
    if (QStandardPaths::findExecutable(QStringLiteral("man")).isEmpty())
        QSKIP("man is not installed");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C.UTF-8");
    env.insert("MANWIDTH", "80");
    env.insert("MAN_KEEP_STDERR", "1");
    const TRunResult r = Run(QStringLiteral("man"), {"--warnings", "-l", Installed("share/man/man1/" + page + ".1.gz")},
                             env);
    QVERIFY2(r.Status == 0 && r.Err.isEmpty(), qPrintable(r.Err));
    const QRegularExpression name(QStringLiteral("NAME\\s+") + QRegularExpression::escape(page) + "\\s+- ");
    QVERIFY2(r.Out.contains(name), qPrintable(r.Out.left(400)));
    QVERIFY(r.Out.contains(QString::fromLatin1(JotterlyVersion)));
}

// The package holds what the installation holds, under /usr, and names the
// libraries the programs link and what they load or want besides.
void TestInstall::debianPackage()
{
    for (const char *tool : {"dpkg-deb", "dpkg-shlibdeps"})
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                 "dpkg-dev is missing (scripts/setup.sh installs it)");
    const QString out = FRoot.filePath(QStringLiteral("deb"));
    TRunResult r = Run(QStringLiteral(JOTTERLY_CPACK),
                       {"--config", QStringLiteral(JOTTERLY_BUILD_DIR "/CPackConfig.cmake"), "-B", out});
    QVERIFY2(r.Status == 0, qPrintable(r.Out + r.Err));
    const QString arch = Run(QStringLiteral("dpkg"), {"--print-architecture"}).Out.trimmed();
    const QString deb = out + QStringLiteral("/jotterly_%1_%2.deb").arg(JotterlyVersion, arch);
    QVERIFY2(QFileInfo::exists(deb), qPrintable(QDir(out).entryList().join(' ')));

    r = Run(QStringLiteral("dpkg-deb"), {"-c", deb});
    QCOMPARE(r.Status, 0);
    QStringList files;
    for (const QString &line : r.Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString path = line.section(QLatin1Char(' '), -1);
        if (!path.endsWith(QLatin1Char('/')))
            files << path;
    }
    files.sort();
    QStringList expected;
    for (const QString &file : ExpectedFiles())
        expected << QStringLiteral("./usr/") + file;
    QCOMPARE(files, expected);
    // The bus service names the program where the package puts it.
    const QString unpacked = FRoot.filePath(QStringLiteral("unpacked"));
    QCOMPARE(Run(QStringLiteral("dpkg-deb"), {"-x", deb, unpacked}).Status, 0);
    const QString service =
        ReadText(unpacked + QStringLiteral("/usr/share/dbus-1/services/%1.service").arg(AppId()));
    QCOMPARE(DesktopValue(service, "Exec", "D-BUS Service"), QStringLiteral("/usr/bin/jotterly /min"));

    r = Run(QStringLiteral("dpkg-deb"), {"-I", deb});
    QCOMPARE(r.Status, 0);
    QVERIFY(r.Out.contains(QStringLiteral("\n Package: jotterly\n")));
    QVERIFY(r.Out.contains(QStringLiteral("\n Version: %1\n").arg(JotterlyVersion)));
    QVERIFY(r.Out.contains(QStringLiteral("\n Architecture: %1\n").arg(arch)));
    const auto field = [deb](const QString &name) {
        return Run(QStringLiteral("dpkg-deb"), {"-f", deb, name}).Out.trimmed();
    };
    const QString depends = field("Depends");
    // Read off the programs by dpkg-shlibdeps, with versions.
    for (const char *library : {"libc6 (>=", "libqt6core6 (>=", "libqt6widgets6 (>=", "libqt6network6 (>=",
                                 "libxfixes3 (>="})
        QVERIFY2(depends.contains(QString::fromLatin1(library)), qPrintable(depends));
    // Loaded at run time, so named by hand.
    for (const char *package : {"qt6-qpa-plugins", "libopencc1.1"})
        QVERIFY2(depends.contains(QString::fromLatin1(package)), qPrintable(depends));
    const QString recommends = field("Recommends");
    QVERIFY2(recommends.contains(QStringLiteral("fonts-wqy-microhei")), qPrintable(recommends));
    QVERIFY2(recommends.contains(QStringLiteral("qt6-translations-l10n")), qPrintable(recommends));

    // Debian's own checks at their default severities: no error, no warning.
    if (QStandardPaths::findExecutable(QStringLiteral("lintian")).isEmpty())
        QSKIP("lintian is missing (scripts/setup.sh installs it)");
    r = Run(QStringLiteral("lintian"), {deb});
    QVERIFY2(r.Status == 0 && !r.Out.contains(QStringLiteral("E: ")) && !r.Out.contains(QStringLiteral("W: ")),
             qPrintable(r.Out + r.Err));
}

// Installed and read-only: pages, recycle bin and settings go to the user's
// data directory; the prefix stays exactly as installed, even for root, who
// could write there.
void TestInstall::installedProgramKeepsDataWithUser()
{
    JOTTERLY_REQUIRE_X_SETUP(!qEnvironmentVariableIsEmpty("DISPLAY"), "an X server");
    const QString home = FRoot.filePath(QStringLiteral("home"));
    const QString data = FRoot.filePath(QStringLiteral("data"));
    const QString run = FRoot.filePath(QStringLiteral("run"));
    for (const QString &dir : {home, data, run, FRoot.filePath("config"), FRoot.filePath("tmp")})
        QVERIFY(QDir().mkpath(dir));
    QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", data);
    env.insert("XDG_CONFIG_HOME", FRoot.filePath("config"));
    env.insert("XDG_RUNTIME_DIR", run);
    env.insert("TMPDIR", FRoot.filePath("tmp"));
    env.insert("QT_QPA_PLATFORM", "xcb");

    // An older version kept the settings beside the pages: they move once.
    const QByteArray oldSettings = "[Config]\r\nRunOnStartup=False\r\nMyOwnKey=kept\r\n";
    QVERIFY(WriteBytes(data + QStringLiteral("/Jotterly/Config.ini"), oldSettings));

    SetWritable(Prefix(), false);
    const QMap<QString, QString> before = Snapshot(Prefix());

    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(Installed("bin/jotterly"), {});
    QVERIFY(program.waitForStarted(10000));
    // A first start gives the user one empty page to write in.
    const QString pages = data + QStringLiteral("/Jotterly/Data");
    QTRY_COMPARE_WITH_TIMEOUT(QDir(pages).entryList({"*.txt"}, QDir::Files).size(), 1, 30000);

    // The window carries the class the desktop entry names. (Time-outs are
    // generous: the machine may be busy building.)
    QTRY_COMPARE_WITH_TIMEOUT(TProgramRunner::VisibleWindows(program.processId()), 1, 30000);
    const QString window = TProgramRunner::VisibleWindowIds(program.processId()).value(0);
    const QString wmClass = Run(QStringLiteral("xprop"), {"-id", window, "WM_CLASS"}).Out;
    QVERIFY2(wmClass.trimmed().endsWith(QStringLiteral(", \"Jotterly\"")), qPrintable(wmClass));

    // The installed command line finds the same pages.
    const TRunResult listed = Run(Installed("bin/jotterly-cli"), {"pages"}, env);
    QCOMPARE(listed.Status, 0);
    QVERIFY2(listed.Out.startsWith(QStringLiteral("0\t{")) && listed.Out.endsWith(QStringLiteral("\t0\t默认页\n")),
             qPrintable(listed.Out));

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
    // The settings where the desktop keeps them, nothing of them lost.
    QVERIFY(!QFileInfo::exists(data + QStringLiteral("/Jotterly/Config.ini")));
    const QByteArray settings = ReadBytes(FRoot.filePath(QStringLiteral("config/Jotterly/Config.ini")));
    QVERIFY2(settings.contains("\r\nMyOwnKey=kept\r\n") && settings.contains("\r\nRunOnStartup=False\r\n"),
             settings.constData());
    QVERIFY(QFileInfo(data + QStringLiteral("/Jotterly/Data.recycle")).isDir());
    QCOMPARE(Snapshot(Prefix()), before);
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_Install.moc"
