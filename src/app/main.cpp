#include "AppIcon.h"
#include "Application.h"

#include "Exception.h"
#include "Version.h"
#include "forms/MessageForm.h"

#include <QApplication>
#include <QtDebug>

#include <cstdio>
#include <cstring>

namespace {

const char *const Usage =
    "usage: jotterly [/min | /toggle]\n"
    "  /min       start hidden in the tray (the window shows when there is no tray)\n"
    "  /toggle    show the running copy's window, or hide it when it is in front\n"
    "  --help     show this help\n"
    "  --version  show the version\n"
    "A second start shows the window of the copy already running.\n";

} // namespace

int main(int argc, char *argv[])
{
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

    QApplication qtApp(argc, argv);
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
