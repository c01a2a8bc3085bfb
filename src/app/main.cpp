#include "AppIcon.h"
#include "Application.h"

#include "Exception.h"
#include "MemoryUse.h"
#include "Version.h"
#include "forms/MessageForm.h"

#include <QApplication>
#include <QtDebug>

#include <cstdio>
#include <cstring>

namespace {

const char *const Usage =
    "usage: jotterly [/min | /toggle | /new]\n"
    "  /min       start hidden in the tray (the window shows when there is no tray)\n"
    "  /toggle    show the running copy's window, or hide it when it is in front\n"
    "  /new       show the window on a new page, started now or running already\n"
    "  --help     show this help\n"
    "  --version  show the version\n"
    "A second start shows the window of the copy already running.\n";

// The options Qt itself takes from the command line (with one dash or two);
// they reach the application object untouched.
bool isQtOption(const char *arg)
{
    static const char *const options[] = {
        "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
        "qwindowtitle", "reverse", "session", "display", "geometry", "name", "title", "visual", "style",
        "stylesheet", "widgetcount", "nograb", "dograb", "sync", "qmljsdebugger", "testability"};
    const char *name = arg + 1;
    if (*name == '-')
        ++name;
    for (const char *option : options) {
        const std::size_t n = std::strlen(option);
        if (std::strncmp(name, option, n) == 0 && (name[n] == '\0' || name[n] == '='))
            return true;
    }
    return false;
}

// On a Wayland desktop that runs XWayland, the windows go through XWayland
// unless the user chose a platform (QT_QPA_PLATFORM, -platform): there the
// window keeps its remembered place, can stay on top and snap to the edges,
// and the reminder popup sits in its corner, none of which a Wayland
// compositor lets a native window do. The desktop's shortcuts portal serves
// the hotkey either way. True when the choice was made here.
bool PreferXWayland(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0
            || std::strncmp(argv[i], "-platform=", 10) == 0)
            return false;
    const QByteArray session = qgetenv("XDG_SESSION_TYPE");
    const bool wayland = session == "wayland" || (session != "x11" && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
    if (!wayland)
        return false;
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    ReturnLargeBlocksToSystem();
    // Answered before any window system or running copy is involved, so
    // they work anywhere, even without a display.
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("jotterly %s\n", JotterlyVersion);
        return 0;
    }

    // An option the program does not know is a mistake of the caller: say
    // how to call it, before a missing display could end the program
    // without a word. A first argument that is no option stays a plain start.
    if (argc > 1 && argv[1][0] == '-' && !isQtOption(argv[1])) {
        std::fprintf(stderr, "jotterly: unknown option %s\n", argv[1]);
        std::fputs(Usage, stderr);
        return 2;
    }

    const bool choseXWayland = PreferXWayland(argc, argv);
    QApplication qtApp(argc, argv);
    // Programs started from here (a link opened, the upgrade) choose their own.
    if (choseXWayland)
        qunsetenv("QT_QPA_PLATFORM");
    // Every window wears the program's icon, also those without a parent
    // (the reminder popup, a box shown before the main window exists).
    QApplication::setWindowIcon(AppIcon());
    try {
        TApplication app;
        return app.Run(QApplication::arguments());
    } catch (const EJotterlyException &e) {
        // For example a page file that cannot be renumbered at start: say so
        // instead of ending without a word.
        qWarning().noquote() << QStringLiteral("Jotterly start failed: ") + e.Message();
        ShowMsgBox(nullptr, e.Message(), mtError, {mbOK});
        return 1;
    }
}
