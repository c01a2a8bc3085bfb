#include <QtTest>
class Testtst_IniDocument : public QObject { Q_OBJECT private slots: void placeholder() {} };
QTEST_GUILESS_MAIN(Testtst_IniDocument)
#include "tst_IniDocument.moc"
