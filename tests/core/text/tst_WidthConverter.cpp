/*
 * Tests TWidthConverter: an unknown transliterator id must throw ETextProcessError, and converting
 * text to full width and back must restore it.
 */
#include <QtTest>

#include "text/TextProcessError.h"
#include "text/WidthConverter.h"

class TestWidthConverter : public QObject {
    Q_OBJECT
private slots:
    void unknownTransliteratorIsAnErrorWithIcusMessage();
    void roundTrip();
};

void TestWidthConverter::unknownTransliteratorIsAnErrorWithIcusMessage()
{
    try {
        TWidthConverter converter(QStringLiteral("No-Such-Transliterator"));
        QFAIL("building an unknown transliterator succeeded");
    } catch (const ETextProcessError &e) {
        // ICU error code names begin with "U_", so the message must carry ICU's error name.
        QVERIFY2(e.Message().startsWith(QLatin1String("U_")), qPrintable(e.Message()));
    }
}

void TestWidthConverter::roundTrip()
{
    const QString half = QStringLiteral("Hello, World! 123\r\n");
    const QString full = TWidthConverter::ToFullWidth().Convert(half);
    // Letters, digits and punctuation become full-width forms, spaces become U+3000, and CR LF is
    // kept.
    QCOMPARE(full, QString::fromUtf8("Ｈｅｌｌｏ，\u3000Ｗｏｒｌｄ！\u3000１２３\r\n"));
    // Converting back must give the exact original, with nothing lost on the way.
    QCOMPARE(TWidthConverter::ToHalfWidth().Convert(full), half);
}

QTEST_GUILESS_MAIN(TestWidthConverter)
#include "tst_WidthConverter.moc"
