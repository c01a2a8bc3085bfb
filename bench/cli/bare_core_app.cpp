// The anchor of the command line's start-up cost: a QtCore program that
// makes its application object and ends.
#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return 0;
}
