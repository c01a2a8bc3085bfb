#pragma once

// An X server of the test's own (Xvfb on a free display number), for a
// program that must not share the display the test command provides: a
// second machine's window, or a series that kills programs on its screen.
// It ends with its owner, and with the test process however that ends.

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>

#include <csignal>
#include <memory>
#include <sys/prctl.h>

class TPrivateDisplay {
public:
    ~TPrivateDisplay() { Stop(); }

    // Starts the server; its messages go to logFile. False when Xvfb is
    // missing or gave no display number.
    bool Start(const QString &logFile)
    {
        FXvfb = std::make_unique<QProcess>();
        FXvfb->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        FXvfb->setStandardErrorFile(logFile);
        // The free display's number arrives on standard output.
        FXvfb->start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                              QStringLiteral("0"), QStringLiteral("1280x800x24"),
                                              QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!FXvfb->waitForStarted(10000))
            return false;
        QByteArray number;
        QElapsedTimer t;
        t.start();
        while (!number.contains('\n') && t.elapsed() < 20000 && FXvfb->state() == QProcess::Running) {
            FXvfb->waitForReadyRead(200);
            number += FXvfb->readAllStandardOutput();
        }
        if (!number.contains('\n'))
            return false;
        FDisplay = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        return true;
    }
    void Stop()
    {
        if (!FXvfb)
            return;
        FXvfb->terminate();
        if (!FXvfb->waitForFinished(5000))
            FXvfb->kill();
        FXvfb->waitForFinished(5000);
        FXvfb.reset();
    }
    // ":<n>", for DISPLAY; empty before a successful start.
    QString Display() const { return FDisplay; }

private:
    std::unique_ptr<QProcess> FXvfb;
    QString FDisplay;
};
