#include <QtTest>
class Testtst_CliPages : public QObject { Q_OBJECT private slots: void placeholder() {} };
QTEST_GUILESS_MAIN(Testtst_CliPages)
#include "tst_CliPages.moc"
