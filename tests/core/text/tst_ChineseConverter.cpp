/*
 * Checks TChineseConverter in three ways. A missing configuration must throw ETextProcessError
 * naming the file. ToTraditional and ToSimplified must each keep one shared converter. Convert
 * must turn a 5000-line text in one call.
 */
#include <QtTest>

#include "text/ChineseConverter.h"
#include "text/TextProcessError.h"

class TestChineseConverter : public QObject {
    Q_OBJECT
private slots:
    void missingConfigurationIsAnErrorWithOpenCCsMessage();
    void converterOfACommandIsOpenedOnce();
    void largeTextConvertsInOneGo();
};

void TestChineseConverter::missingConfigurationIsAnErrorWithOpenCCsMessage()
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("missing.json"));
    // The constructor must throw; reaching QFAIL means it did not.
    try {
        TChineseConverter converter(config);
        QFAIL("opening a missing configuration succeeded");
    } catch (const ETextProcessError &e) {
        QVERIFY2(e.Message().contains(config), qPrintable(e.Message()));
    }
}

void TestChineseConverter::converterOfACommandIsOpenedOnce()
{
    const TChineseConverter *first = &TChineseConverter::ToTraditional();
    // Asking again returns the same object, so the converter is opened only once per direction.
    QCOMPARE(&TChineseConverter::ToTraditional(), first);
    QVERIFY(&TChineseConverter::ToSimplified() != first);
    QCOMPARE(first->Convert(QString::fromUtf8("电脑")), QString::fromUtf8("電腦"));
}

void TestChineseConverter::largeTextConvertsInOneGo()
{
    const QString line = QString::fromUtf8("这是简体中文的一行，with ASCII 123。\r\n");
    const QString expected = QString::fromUtf8("這是簡體中文的一行，with ASCII 123。\r\n");
    // ASCII, full-width punctuation and CR LF must pass through unchanged, and every line must
    // convert alike wherever it falls in the large text.
    const QString converted = TChineseConverter::ToTraditional().Convert(line.repeated(5000));
    QCOMPARE(converted, expected.repeated(5000));
}

QTEST_GUILESS_MAIN(TestChineseConverter)
#include "tst_ChineseConverter.moc"
