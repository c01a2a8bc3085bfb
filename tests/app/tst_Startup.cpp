#include <QtTest>
class Testtst_Startup : public QObject { Q_OBJECT private slots: void placeholder() {} };
QTEST_GUILESS_MAIN(Testtst_Startup)
#include "tst_Startup.moc"
