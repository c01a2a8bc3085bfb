#include <QtTest>
class Testtst_RecycleManager : public QObject { Q_OBJECT private slots: void placeholder() {} };
QTEST_GUILESS_MAIN(Testtst_RecycleManager)
#include "tst_RecycleManager.moc"
