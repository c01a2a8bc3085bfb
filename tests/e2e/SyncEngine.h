#pragma once

// One Syncthing instance of a test: its own home (keys, configuration,
// database, log) and one shared folder, on 127.0.0.1 only. Discovery,
// relays, NAT, usage and crash reporting and upgrades are off; the peer is
// known by its device ID and a static address. The test talks to it over
// its REST interface and waits on what it reports, never on the clock.

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <csignal>
#include <memory>
#include <sys/prctl.h>

class TSyncEngine {
public:
    // The folder ID both engines share the folder under.
    static QString FolderId() { return QStringLiteral("jotterly-notes"); }

    static bool Available() { return !QStandardPaths::findExecutable(QStringLiteral("syncthing")).isEmpty(); }

    // home: the engine's own directory; folder: the folder it keeps in step.
    TSyncEngine(const QString &name, const QString &home, const QString &folder)
        : FName(name), FHome(home), FFolder(folder), FApiKey(QUuid::createUuid().toString(QUuid::Id128))
    {
        FGuiPort = FreePort();
        FListenPort = FreePort();
    }
    ~TSyncEngine() { Kill(); }

    QString Name() const { return FName; }
    QString Folder() const { return FFolder; }
    QString DeviceId() const { return FDeviceId; }
    QString LogFile() const { return QDir(FHome).filePath(QStringLiteral("syncthing.log")); }

    // Makes the keys and learns the device ID. False with the reason.
    bool Generate(QString &error)
    {
        QDir().mkpath(FHome);
        QProcess p;
        p.setProcessEnvironment(Environment());
        p.start(QStringLiteral("syncthing"), {QStringLiteral("generate"), QStringLiteral("--home=") + FHome,
                                              QStringLiteral("--no-default-folder"),
                                              QStringLiteral("--skip-port-probing")});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            error = QStringLiteral("syncthing generate failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
            return false;
        }
        const QString said = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Device ID: ([A-Z2-7]{7}(?:-[A-Z2-7]{7}){7})")).match(said);
        if (!m.hasMatch()) {
            error = QStringLiteral("syncthing generate named no device ID: ") + said;
            return false;
        }
        FDeviceId = m.captured(1);
        return true;
    }

    // Writes the whole configuration: this device and the peer, the one
    // folder shared with it, and ignoreLines as the folder's ".stignore".
    bool Configure(const TSyncEngine &peer, const QStringList &ignoreLines)
    {
        QDir().mkpath(FFolder);
        // The marker Syncthing wants before it trusts a folder's path.
        QDir(FFolder).mkpath(QStringLiteral(".stfolder"));
        QFile ignore(QDir(FFolder).filePath(QStringLiteral(".stignore")));
        if (!ignore.open(QIODevice::WriteOnly) || ignore.write(ignoreLines.join(QLatin1Char('\n')).toUtf8() + '\n') < 0)
            return false;
        ignore.close();
        const auto device = [](const TSyncEngine &e) {
            return QStringLiteral("    <device id=\"%1\" name=\"%2\" compression=\"metadata\" introducer=\"false\">\n"
                                  "        <address>tcp://127.0.0.1:%3</address>\n"
                                  "        <autoAcceptFolders>false</autoAcceptFolders>\n"
                                  "    </device>\n")
                .arg(e.FDeviceId, e.FName)
                .arg(e.FListenPort);
        };
        const QString xml =
            QStringLiteral("<configuration version=\"36\">\n"
                           "    <folder id=\"%1\" label=\"notes\" path=\"%2\" type=\"sendreceive\" rescanIntervalS=\"10\""
                           " fsWatcherEnabled=\"true\" fsWatcherDelayS=\"1\" ignorePerms=\"false\" autoNormalize=\"true\">\n"
                           "        <filesystemType>basic</filesystemType>\n"
                           "        <device id=\"%3\"></device>\n"
                           "        <device id=\"%4\"></device>\n"
                           "        <minDiskFree unit=\"%\">0</minDiskFree>\n"
                           "        <maxConflicts>10</maxConflicts>\n"
                           "    </folder>\n")
                .arg(FolderId(), FFolder.toHtmlEscaped(), FDeviceId, peer.FDeviceId)
            + device(*this) + device(peer)
            + QStringLiteral("    <gui enabled=\"true\" tls=\"false\">\n"
                             "        <address>127.0.0.1:%1</address>\n"
                             "        <apikey>%2</apikey>\n"
                             "    </gui>\n"
                             "    <options>\n"
                             "        <listenAddress>tcp://127.0.0.1:%3</listenAddress>\n"
                             "        <globalAnnounceEnabled>false</globalAnnounceEnabled>\n"
                             "        <localAnnounceEnabled>false</localAnnounceEnabled>\n"
                             "        <relaysEnabled>false</relaysEnabled>\n"
                             "        <natEnabled>false</natEnabled>\n"
                             "        <reconnectionIntervalS>1</reconnectionIntervalS>\n"
                             "        <startBrowser>false</startBrowser>\n"
                             "        <urAccepted>-1</urAccepted>\n"
                             "        <urSeen>3</urSeen>\n"
                             "        <autoUpgradeIntervalH>0</autoUpgradeIntervalH>\n"
                             "        <crashReportingEnabled>false</crashReportingEnabled>\n"
                             "        <stunKeepaliveStartS>0</stunKeepaliveStartS>\n"
                             "        <setLowPriority>false</setLowPriority>\n"
                             "        <minHomeDiskFree unit=\"%\">0</minHomeDiskFree>\n"
                             "    </options>\n"
                             "</configuration>\n")
                  .arg(FGuiPort)
                  .arg(FApiKey)
                  .arg(FListenPort);
        QFile config(QDir(FHome).filePath(QStringLiteral("config.xml")));
        return config.open(QIODevice::WriteOnly | QIODevice::Truncate) && config.write(xml.toUtf8()) > 0;
    }

    // Starts the engine and waits until its REST interface answers.
    bool Start()
    {
        FProcess = std::make_unique<QProcess>();
        FProcess->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        FProcess->setProcessEnvironment(Environment());
        FProcess->setStandardOutputFile(LogFile(), QIODevice::Append);
        FProcess->setStandardErrorFile(LogFile(), QIODevice::Append);
        FProcess->start(QStringLiteral("syncthing"),
                        {QStringLiteral("serve"), QStringLiteral("--home=") + FHome, QStringLiteral("--no-browser"),
                         QStringLiteral("--no-restart"), QStringLiteral("--no-upgrade"),
                         QStringLiteral("--no-default-folder")});
        if (!FProcess->waitForStarted(10000))
            return false;
        return WaitFor([this] { return !Get(QStringLiteral("/rest/system/ping")).isEmpty(); }, 30000);
    }
    // Asks the engine to end and waits for it (killed when it does not).
    void Stop()
    {
        if (!FProcess || FProcess->state() == QProcess::NotRunning)
            return;
        Post(QStringLiteral("/rest/system/shutdown"));
        if (!FProcess->waitForFinished(15000))
            Kill();
        FProcess.reset();
    }
    void Kill()
    {
        if (!FProcess || FProcess->state() == QProcess::NotRunning)
            return;
        FProcess->kill();
        FProcess->waitForFinished(5000);
    }

    bool ConnectedTo(const TSyncEngine &peer)
    {
        return Get(QStringLiteral("/rest/system/connections"))
            .value(QStringLiteral("connections"))
            .toObject()
            .value(peer.FDeviceId)
            .toObject()
            .value(QStringLiteral("connected"))
            .toBool();
    }
    // The folder is scanned and has nothing left to fetch, and the peer has
    // everything this engine has.
    bool InStepWith(const TSyncEngine &peer)
    {
        if (!ConnectedTo(peer))
            return false;
        const QJsonObject status = Get(QStringLiteral("/rest/db/status?folder=") + FolderId());
        if (status.value(QStringLiteral("state")).toString() != QLatin1String("idle")
            || status.value(QStringLiteral("needTotalItems")).toInt(-1) != 0)
            return false;
        const QJsonObject completion =
            Get(QStringLiteral("/rest/db/completion?folder=%1&device=%2").arg(FolderId(), peer.FDeviceId));
        return completion.value(QStringLiteral("completion")).toDouble() >= 100.0
            && completion.value(QStringLiteral("needItems")).toInt(-1) == 0;
    }
    // Scans the folder now rather than when the watcher or the interval
    // comes round.
    void Scan() { Post(QStringLiteral("/rest/db/scan?folder=") + FolderId()); }
    // The engine's index has an entry for the file (path relative to the
    // folder): it was scanned and is synced, neither ignored nor unseen.
    bool Knows(const QString &relativePath)
    {
        int status = 0;
        Get(QStringLiteral("/rest/db/file?folder=%1&file=%2")
                .arg(FolderId(), QString::fromLatin1(QUrl::toPercentEncoding(relativePath))),
            &status);
        return status == 200;
    }

    // Polls a condition, letting events run, until it holds or the time is up.
    template <typename F>
    static bool WaitFor(F condition, int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        while (!condition()) {
            if (t.elapsed() > timeoutMs)
                return false;
            QEventLoop loop;
            QTimer::singleShot(200, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return true;
    }

    QJsonObject Get(const QString &path, int *httpStatus = nullptr) { return Call(path, false, httpStatus); }
    bool Post(const QString &path)
    {
        int status = 0;
        Call(path, true, &status);
        return status == 200;
    }

private:
    static quint16 FreePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No upgrade checks and no monitor process that restarts the engine
        // behind the test's back; the engine runs as root in CI without
        // complaint, these only keep it quiet and single.
        env.insert(QStringLiteral("STNOUPGRADE"), QStringLiteral("1"));
        env.insert(QStringLiteral("STNORESTART"), QStringLiteral("1"));
        env.insert(QStringLiteral("HOME"), FHome);
        return env;
    }

    QJsonObject Call(const QString &path, bool post, int *httpStatus)
    {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(FGuiPort).arg(path)));
        request.setRawHeader("X-API-Key", FApiKey.toLatin1());
        request.setTransferTimeout(10000);
        if (post)
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply *reply = post ? FNetwork.post(request, QByteArray()) : FNetwork.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        if (httpStatus)
            *httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return answer;
    }

    QString FName;
    QString FHome;
    QString FFolder;
    QString FApiKey;
    QString FDeviceId;
    quint16 FGuiPort = 0;
    quint16 FListenPort = 0;
    std::unique_ptr<QProcess> FProcess;
    QNetworkAccessManager FNetwork;
};
