#pragma once

// What the main window's benchmarks share: page files written straight into
// a program directory, the window made over it as the program makes it,
// timings summarised, memory read from /proc, and each case run in a
// process of its own.

#include "MainForm.h"
#include "mainwindow/PageViews.h"
#include "ProcessMemory.h"
#include "config/AppConfigMgr.h"
#include "controls/PadMemo.h"
#include "storage/DataManager.h"
#include "storage/FileIO.h"
#include "storage/RecycleManager.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QUuid>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

// Writes a page file as the page store does, without its fsync per file.
inline void WritePageFile(const QString &fileName, int order, const QString &title, const QString &text)
{
    const QString crlf = QStringLiteral("\r\n");
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly)
        || f.write(EncodeUtf16LEWithBom(QString::number(order) + crlf + title + crlf + QStringLiteral("0") + crlf
                                        + crlf + text))
               < 0)
        qFatal("cannot write %s", qPrintable(fileName));
}

// A page file under a new name, as the page store names new pages.
inline void WritePage(const QString &dataDir, int order, const QString &title, const QString &text)
{
    QDir().mkpath(dataDir);
    WritePageFile(QDir(dataDir).filePath(QUuid::createUuid().toString(QUuid::WithBraces).toUpper()
                                         + QStringLiteral(".txt")),
                  order, title, text);
}

// count pages "第1页", "第2页"… with the same text.
inline void WritePages(const QString &dataDir, int count, const QString &text)
{
    for (int i = 0; i < count; ++i)
        WritePage(dataDir, i, QStringLiteral("第%1页").arg(i + 1), text);
}

inline double Ms(qint64 ns)
{
    return ns / 1e6;
}

struct TStats {
    double Median = 0, P95 = 0, Max = 0;
};

inline TStats Summarise(std::vector<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    if (ns.empty())
        return {};
    return {Ms(ns[ns.size() / 2]), Ms(ns[ns.size() * 95 / 100]), Ms(ns.back())};
}

inline void Print(const char *what, const std::vector<qint64> &ns)
{
    const TStats s = Summarise(ns);
    std::printf("%s: median %.2f ms, 95%% %.2f ms, max %.2f ms (%zu)\n", what, s.Median, s.P95, s.Max, ns.size());
}

// One key typed into an editor, as the keyboard sends it.
inline void TypeOneKey(TPadMemo *memo)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(memo, &press);
}

// Notes when a widget is first painted.
class TFirstPaint : public QObject {
public:
    TFirstPaint(const QElapsedTimer &since, qint64 &ns) : FSince(since), FNs(ns) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && FNs < 0)
            FNs = FSince.nsecsElapsed();
        return false;
    }

private:
    const QElapsedTimer &FSince;
    qint64 &FNs;
};

// The program's objects over one directory.
struct TBenchProgram {
    std::unique_ptr<TAppConfigMgr> Config;
    std::unique_ptr<TRecycleManager> Recycle;
    std::unique_ptr<TDataManager> Data;
    std::unique_ptr<TMainForm> Form;

    ~TBenchProgram() { Stop(); }

    // Creates stores and window as the program does and waits for the first
    // paint; returns the nanoseconds that took. FirstPaintNs: until the
    // window's first paint, however little it showed then.
    qint64 Start(const QString &dir)
    {
        Config = std::make_unique<TAppConfigMgr>(QDir(dir).filePath(QStringLiteral("Config.ini")));
        AppConfig = Config.get();
        QElapsedTimer t;
        t.start();
        Recycle = std::make_unique<TRecycleManager>(dir);
        Data = std::make_unique<TDataManager>(Recycle.get(), QDir(dir).filePath(QStringLiteral("Data")),
                                              TDataManager::WholePages);
        Form = std::make_unique<TMainForm>(*Data);
        TFirstPaint firstPaint(t, FirstPaintNs);
        Form->installEventFilter(&firstPaint);
        Form->ShowMainForm();
        while (!Form->windowHandle() || !Form->windowHandle()->isExposed())
            QApplication::processEvents();
        Form->repaint();
        QApplication::processEvents();
        Form->removeEventFilter(&firstPaint);
        return t.nsecsElapsed();
    }
    qint64 FirstPaintNs = -1;
    void Stop()
    {
        Form.reset();
        Data.reset();
        Recycle.reset();
        AppConfig = nullptr;
        Config.reset();
    }
};

// The benchmark's main: runs the case named on the command line, or else
// every case in a fresh process of its own, so that memory figures do not
// add up. Offscreen unless DISPLAY is set.
inline int RunBenchCases(int argc, char **argv, const QStringList &cases,
                         const std::function<void(const QString &)> &runCase)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = QApplication::arguments();
    if (args.size() > 1) {
        runCase(args.at(1));
        return 0;
    }
    for (const QString &name : cases) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QApplication::applicationFilePath(), {name});
        child.waitForFinished(-1);
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            return 1;
    }
    return 0;
}
