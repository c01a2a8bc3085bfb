#include "expr/ExprException.h"
#include "expr/ExprParser.h"

#include <QProcess>
#include <QtTest>

// Powers and per cent against exact fractions computed elsewhere: a script
// writes random expressions with "^" (integer exponents from -20 to 60 on
// small rationals) and "%" (per cent and remainder), each with the result
// Python's fractions give for it, and the calculator must show the same.
class TestExprPowerPercent : public QObject {
    Q_OBJECT
private slots:
    void matchesExactFractions_data();
    void matchesExactFractions();
};

void TestExprPowerPercent::matchesExactFractions_data()
{
    QTest::addColumn<int>("seed");
    QTest::newRow("seed 1") << 1;
    QTest::newRow("seed 2") << 2;
    QTest::newRow("seed 3") << 3;
}

void TestExprPowerPercent::matchesExactFractions()
{
    QFETCH(int, seed);
    QProcess script;
    script.start(QStringLiteral(PYTHON3_EXECUTABLE),
                 {QStringLiteral(POWER_PERCENT_CASES), QStringLiteral("--seed"), QString::number(seed),
                  QStringLiteral("--count"), QStringLiteral("2000")});
    QVERIFY2(script.waitForFinished(120000), qPrintable(script.errorString()));
    QCOMPARE(script.exitStatus(), QProcess::NormalExit);
    QVERIFY2(script.exitCode() == 0, script.readAllStandardError().constData());
    const QStringList lines = QString::fromUtf8(script.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2000);

    TExprParser parser;
    QStringList mismatches;
    for (const QString &line : lines) {
        const QString expr = line.section(QLatin1Char('\t'), 0, 0);
        const QString expected = line.section(QLatin1Char('\t'), 1);
        QString shown;
        try {
            parser.Execute(expr);
            shown = parser.GetResultForDisplay();
        } catch (const EExprException &e) {
            shown = QStringLiteral("error %1").arg(e.ErrorCode());
        }
        if (shown != expected)
            mismatches << QStringLiteral("%1: %2, expected %3").arg(expr, shown, expected);
    }
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.mid(0, 20).join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestExprPowerPercent)
#include "tst_ExprPowerPercent.moc"
