#include <QtTest>
class Testtst_FileIO : public QObject { Q_OBJECT private slots: void placeholder() {} };
QTEST_GUILESS_MAIN(Testtst_FileIO)
#include "tst_FileIO.moc"
