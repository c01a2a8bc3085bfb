#include "Application.h"

#include "Exception.h"
#include "forms/MessageForm.h"

#include <QApplication>
#include <QtDebug>

int main(int argc, char *argv[])
{
    QApplication qtApp(argc, argv);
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
