#include <QtTest>
class Testtst_SysUtils : public QObject { Q_OBJECT private slots: void placeholder() {} };
QTEST_GUILESS_MAIN(Testtst_SysUtils)
#include "tst_SysUtils.moc"
