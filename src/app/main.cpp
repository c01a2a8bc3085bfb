#include "Application.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication qtApp(argc, argv);
    int status;
    {
        TApplication app;
        status = app.Run(QApplication::arguments());
    }
    return status;
}
