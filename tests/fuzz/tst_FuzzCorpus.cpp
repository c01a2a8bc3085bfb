/*
 * Feeds each fuzz corpus file to its target as ordinary test rows. The first pair of tests checks
 * that every entry of FuzzTargets has a corpus folder holding at least one file. The second pair
 * then makes one row per file in each target's folder. Each row passes the file's bytes to that
 * target's Run, which returns failure text; an empty string means the input passed.
 */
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
    void everyTargetHasCorpus_data();
    void everyTargetHasCorpus();
    void replay_data();
    void replay();
};

namespace {
QString CorpusDir(const TFuzzTarget &target)
{
    // The folder is the build's corpus root joined with the target's name, so each target's inputs
    // live in their own subfolder.
    return QStringLiteral(JOTTERLY_FUZZ_CORPUS "/") + QString::fromLatin1(target.Name);
}
} // namespace

// A target without inputs would replay nothing and pass.
void TestFuzzCorpus::everyTargetHasCorpus_data()
{
    QTest::addColumn<QString>("dir");
    for (const TFuzzTarget &target : FuzzTargets)
        QTest::newRow(target.Name) << CorpusDir(target);
}

void TestFuzzCorpus::everyTargetHasCorpus()
{
    QFETCH(QString, dir);
    QVERIFY2(QDir(dir).exists(), qPrintable(QStringLiteral("no corpus folder ") + dir));
    QVERIFY2(!QDir(dir).entryList(QDir::Files).isEmpty(), qPrintable(QStringLiteral("an empty corpus folder ") + dir));
}

void TestFuzzCorpus::replay_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("file");
    // Rows carry the target's index rather than the target itself; replay looks it up again in
    // FuzzTargets.
    for (int t = 0; t < int(std::size(FuzzTargets)); ++t) {
        QDirIterator it(CorpusDir(FuzzTargets[t]), QDir::Files);
        while (it.hasNext()) {
            it.next();
            // Prefixing the target name keeps row names distinct when two targets' folders hold
            // files of the same name.
            QTest::addRow("%s/%s", FuzzTargets[t].Name, qPrintable(it.fileName())) << t << it.filePath();
        }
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
