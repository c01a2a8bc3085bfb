#include <QtTest>
class Testtst_DataManager : public QObject { Q_OBJECT private slots: void placeholder() {} };
QTEST_GUILESS_MAIN(Testtst_DataManager)
#include "tst_DataManager.moc"
