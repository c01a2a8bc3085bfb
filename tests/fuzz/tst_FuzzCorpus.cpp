#include "FuzzTargets.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtTest>

// Every file of the corpus, through its target: the inputs the fuzzers start
// from and those that once made one fail.
class TestFuzzCorpus : public QObject {
    Q_OBJECT
private slots:
    void replay_data();
    void replay();
};

void TestFuzzCorpus::replay_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("file");
    for (int t = 0; t < int(std::size(FuzzTargets)); ++t) {
        const QString dir = QStringLiteral(JOTTERLY_FUZZ_CORPUS "/") + QString::fromLatin1(FuzzTargets[t].Name);
        QDirIterator it(dir, QDir::Files);
        int count = 0;
        while (it.hasNext()) {
            it.next();
            QTest::addRow("%s/%s", FuzzTargets[t].Name, qPrintable(it.fileName())) << t << it.filePath();
            ++count;
        }
        if (count == 0)
            qWarning("no corpus for %s in %s", FuzzTargets[t].Name, qPrintable(dir));
    }
}

void TestFuzzCorpus::replay()
{
    QFETCH(int, target);
    QFETCH(QString, file);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const QString failure =
        FuzzTargets[target].Run(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

QTEST_GUILESS_MAIN(TestFuzzCorpus)
#include "tst_FuzzCorpus.moc"
