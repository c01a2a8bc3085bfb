/*
 * Checks that PageOrder, which returns file indices sorted by their order numbers, breaks ties
 * exactly as a plain exchange sort does. ExchangeSorted is the reference; fixed rows pin down
 * small cases and random rows with many equal keys compare the two under twelve seeds per row.
 */
#include "storage/PageOrder.h"

#include <QRandomGenerator>
#include <QtTest>

#include <numeric>

namespace {

// The exchange sort itself, comparison by comparison: the order the store has
// always listed files with equal order numbers in.
QVector<int> ExchangeSorted(QVector<int> keys)
{
    // Position i takes the smallest remaining key by swapping with each later smaller one; a swap
    // can carry an earlier equal key behind its twin, so ties keep no fixed order. {1,1,0}: i=0
    // swaps with j=2, giving files {2,1,0}.
    QVector<int> files(keys.size());
    std::iota(files.begin(), files.end(), 0);
    // With no keys the bound is -1 and the loop does not run.
    for (int i = 0; i < keys.size() - 1; ++i)
        for (int j = i + 1; j < keys.size(); ++j)
            if (keys[j] < keys[i]) {
                std::swap(files[i], files[j]);
                std::swap(keys[i], keys[j]);
            }
    return files;
}

} // namespace

class TestPageOrder : public QObject {
    Q_OBJECT
private slots:
    void knownOrders_data();
    void knownOrders();
    void sameAsExchangeSort_data();
    void sameAsExchangeSort();
};

void TestPageOrder::knownOrders_data()
{
    QTest::addColumn<QVector<int>>("keys");
    QTest::addColumn<QVector<int>>("order");
    QTest::newRow("no files") << QVector<int>{} << QVector<int>{};
    QTest::newRow("numbers as written") << QVector<int>{0, 1, 2} << QVector<int>{0, 1, 2};
    QTest::newRow("numbers out of listing order") << QVector<int>{2, 0, 1} << QVector<int>{1, 2, 0};
    QTest::newRow("gaps") << QVector<int>{9, 5, 7} << QVector<int>{1, 2, 0};
    // The first of the 1s is carried past the second by the smaller key.
    QTest::newRow("tie before a smaller number") << QVector<int>{1, 1, 0} << QVector<int>{2, 1, 0};
    QTest::newRow("tie after a smaller number") << QVector<int>{0, 1, 1} << QVector<int>{0, 1, 2};
    QTest::newRow("all equal") << QVector<int>{4, 4, 4, 4} << QVector<int>{0, 1, 2, 3};
    // Traced: i=0 swaps with 1 then 3, i=1 swaps with 3, giving {3,1,2,0,4}.
    QTest::newRow("equal keys around smaller ones") << QVector<int>{3, 1, 3, 0, 3} << QVector<int>{3, 1, 2, 0, 4};
    QTest::newRow("negative numbers") << QVector<int>{0, -1, -1, -5} << QVector<int>{3, 2, 1, 0};
}

void TestPageOrder::knownOrders()
{
    QFETCH(QVector<int>, keys);
    QFETCH(QVector<int>, order);
    QCOMPARE(ExchangeSorted(keys), order);
    // Both are checked, so the table also confirms the reference sort.
    QCOMPARE(PageOrder(keys), order);
}

void TestPageOrder::sameAsExchangeSort_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("distinctKeys");  // keys drawn from 0 … distinctKeys − 1
    QTest::newRow("small, two keys") << 6 << 2;
    QTest::newRow("small, many ties") << 12 << 4;
    QTest::newRow("hundred, three keys") << 100 << 3;
    QTest::newRow("hundred, a tie per ten") << 100 << 10;
    QTest::newRow("hundred, few ties") << 100 << 300;
    QTest::newRow("thousand, twenty keys") << 1000 << 20;
    QTest::newRow("thousand, pairs") << 1000 << 500;
    QTest::newRow("two thousand, one key in five repeated") << 2000 << 1600;
}

// Random keys, mostly with many equal ones, and some files reading no number
// at all (their key is their listing index, as the store gives them).
void TestPageOrder::sameAsExchangeSort()
{
    QFETCH(int, count);
    QFETCH(int, distinctKeys);
    // Fixed seeds make a failure repeatable; the message names the seed.
    for (quint32 seed = 1; seed <= 12; ++seed) {
        QRandomGenerator random(seed);
        QVector<int> keys(count);
        for (int i = 0; i < count; ++i)
            keys[i] = random.bounded(8) == 0 ? i : random.bounded(distinctKeys);
        const QVector<int> expected = ExchangeSorted(keys);
        const QVector<int> got = PageOrder(keys);
        if (got != expected) {
            // Finds the first position where the orders differ, to report it.
            int at = 0;
            while (got.at(at) == expected.at(at))
                ++at;
            QFAIL(qPrintable(QStringLiteral("seed %1: first difference at %2 (file %3, expected file %4)")
                                 .arg(seed)
                                 .arg(at)
                                 .arg(got.at(at))
                                 .arg(expected.at(at))));
        }
    }
}

QTEST_GUILESS_MAIN(TestPageOrder)
#include "tst_PageOrder.moc"
