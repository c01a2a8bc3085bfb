#pragma once

// Runs the real jotterly program from a temporary program directory (a copy
// of the executable, so "Data" and "Config.ini" land there) on the X server
// the test command provides, and looks at its windows with xdotool.

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

class TProgramRunner {
public:
    TProgramRunner()
    {
        FExe = FDir.filePath("jotterly");
        QFile::copy(QStringLiteral(JOTTERLY_EXE), FExe);
        QFile::setPermissions(FExe, QFile::permissions(FExe) | QFile::ExeOwner);
        QDir().mkpath(FDir.filePath("tmp"));
        // A socket directory of its own, so parallel tests never meet.
        FEnv = QProcessEnvironment::systemEnvironment();
        FEnv.insert(QStringLiteral("TMPDIR"), FDir.filePath("tmp"));
        FEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    ~TProgramRunner()
    {
        for (QProcess *p : FProcesses) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
            delete p;
        }
    }

    static bool HaveDisplay() { return !qEnvironmentVariableIsEmpty("DISPLAY"); }
    // The program runs on another X server than the test's (its socket is
    // named after that display too).
    void SetDisplay(const QString &display) { FEnv.insert(QStringLiteral("DISPLAY"), display); }
    // What the program starts with: its own socket directory and display.
    QProcessEnvironment Environment() const { return FEnv; }
    QString Dir() const { return FDir.path(); }
    QString FilePath(const QString &name) const { return FDir.filePath(name); }

    QProcess *Start(const QStringList &args = {}, const QMap<QString, QString> &extraEnv = {})
    {
        auto *p = new QProcess;
        QProcessEnvironment env = FEnv;
        for (auto it = extraEnv.cbegin(); it != extraEnv.cend(); ++it)
            env.insert(it.key(), it.value());
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(FExe, args);
        p->waitForStarted();
        FProcesses.append(p);
        return p;
    }
    // The running copy accepts second starts (it listens on its socket).
    bool IsListening() const
    {
        QLocalSocket socket;
        socket.connectToServer(FDir.filePath(QStringLiteral("tmp/Jotterly-%1-%2")
                                                 .arg(::getuid())
                                                 .arg(FEnv.value(QStringLiteral("DISPLAY")))));
        return socket.waitForConnected(1000);
    }

    // Visible top-level windows of a process whose title is "Jotterly".
    static int VisibleWindows(qint64 pid) { return VisibleWindowIds(pid).size(); }
    static QStringList VisibleWindowIds(qint64 pid) { return WindowIds(pid, QStringLiteral("^Jotterly$")); }
    // Visible top-level windows of a process whose title matches a pattern
    // (a message box is titled by its kind: "错误", "提示", …).
    static int VisibleWindows(qint64 pid, const QString &namePattern) { return WindowIds(pid, namePattern).size(); }
    static QStringList WindowIds(qint64 pid, const QString &namePattern)
    {
        // xdotool gives up with an X error when some other client's window
        // goes away during its search; such a search says nothing, so it
        // is repeated.
        for (int attempt = 0;; ++attempt) {
            QProcess x;
            x.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--all"),
                                                QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                                QString::number(pid), QStringLiteral("--name"), namePattern});
            x.waitForFinished(5000);
            if (x.readAllStandardError().isEmpty() || attempt == 20)
                return QString::fromLatin1(x.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        }
    }
    // Sends a key to the first such window (as an event to that window, so
    // that other tests' windows on the same display cannot take it).
    static bool PressKey(qint64 pid, const QString &namePattern, const QString &key)
    {
        const QStringList ids = WindowIds(pid, namePattern);
        if (ids.isEmpty())
            return false;
        QProcess x;
        x.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--window"), ids.first(), key});
        const bool sent = x.waitForFinished(5000);
        // A box that closes on the key press takes its window away before
        // the release; xdotool then stops half-way and the key would stay
        // down (and repeat) for the whole display.
        x.start(QStringLiteral("xdotool"), {QStringLiteral("keyup"), key});
        x.waitForFinished(5000);
        return sent;
    }

    // Types text into the first such window, as keys sent to it.
    static bool TypeText(qint64 pid, const QString &namePattern, const QString &text)
    {
        const QStringList ids = WindowIds(pid, namePattern);
        if (ids.isEmpty())
            return false;
        QProcess x;
        x.start(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--window"), ids.first(),
                                            QStringLiteral("--delay"), QStringLiteral("20"), text});
        return x.waitForFinished(30000) && x.exitCode() == 0;
    }

    // The first visible "Jotterly" window of a process, 0 when none.
    static qulonglong WindowId(qint64 pid) { return VisibleWindowIds(pid).value(0).toULongLong(); }
    // The window the window manager has in front.
    static qulonglong ActiveWindow()
    {
        QProcess x;
        x.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
        x.waitForFinished(5000);
        return QString::fromLatin1(x.readAllStandardOutput()).trimmed().toULongLong();
    }
    // Whether the window is in front; when it is not, asks the window manager
    // to bring it there, for a later look (openbox now and then leaves the
    // focus nowhere after a dialog closes).
    static bool InFrontAfterAsking(qulonglong window)
    {
        if (ActiveWindow() == window)
            return true;
        QProcess x;
        x.start(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::number(window)});
        x.waitForFinished(5000);
        return false;
    }
    // A window with the frame the window manager draws around it.
    static QRect FrameGeometry(qulonglong window)
    {
        QProcess x;
        x.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
        x.waitForFinished(5000);
        const QString info = QString::fromLatin1(x.readAllStandardOutput());
        QProcess e;
        e.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_FRAME_EXTENTS")});
        e.waitForFinished(5000);
        const QString extents = QString::fromLatin1(e.readAllStandardOutput()).section(QLatin1Char('='), 1);
        const QStringList parts = extents.split(QLatin1Char(','), Qt::SkipEmptyParts);
        const auto field = [&info](const char *name) {
            const int at = info.indexOf(QLatin1String(name));
            return at < 0 ? 0 : info.mid(at + int(qstrlen(name))).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
        };
        const auto extent = [&parts](int i) { return parts.size() == 4 ? parts[i].trimmed().toInt() : 0; };
        return QRect(field("Absolute upper-left X:") - extent(0), field("Absolute upper-left Y:") - extent(2),
                     field("Width:") + extent(0) + extent(1), field("Height:") + extent(2) + extent(3));
    }

private:
    QTemporaryDir FDir;
    QString FExe;
    QProcessEnvironment FEnv;
    QList<QProcess *> FProcesses;
};
