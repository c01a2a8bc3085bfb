#include "config/SysUtils.h"

#include <QtTest>

class TestSysUtils : public QObject {
    Q_OBJECT
private slots:
    void isInteger_data();
    void isInteger();
    void formatSizeKB_data();
    void formatSizeKB();
    void appSubDir();
};

void TestSysUtils::isInteger_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "123" << true << 123;
    QTest::newRow("leading blanks") << "   7" << true << 7;
    QTest::newRow("trailing blank") << "7 " << false << 0;
    QTest::newRow("sign") << "-42" << true << -42;
    QTest::newRow("plus sign") << "+42" << true << 42;
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    QTest::newRow("smallest") << "-2147483648" << true << int(-2147483647 - 1);
    QTest::newRow("one past largest") << "2147483648" << false << 0;
    QTest::newRow("dollar hex") << "$FF" << true << 255;
    QTest::newRow("x hex") << "xff" << true << 255;
    QTest::newRow("0x hex") << "0x10" << true << 16;
    QTest::newRow("hex all bits") << "$FFFFFFFF" << true << -1;
    QTest::newRow("hex too long") << "$100000000" << false << 0;
    QTest::newRow("bare prefix") << "0x" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("fraction") << "1.5" << false << 0;
    QTest::newRow("hex digit in decimal") << "12a" << false << 0;
    QTest::newRow("full-width digits") << QString::fromUtf8("１２") << false << 0;
}

void TestSysUtils::isInteger()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    QCOMPARE(IsInteger(text), valid);
    int v = -99;
    QCOMPARE(TryStrToInt(text, v), valid);
    if (valid)
        QCOMPARE(v, value);
}

void TestSysUtils::formatSizeKB_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("zero") << qint64(0) << "0 KB";
    QTest::newRow("negative") << qint64(-5) << "0 KB";
    QTest::newRow("one byte rounds up") << qint64(1) << "1 KB";
    QTest::newRow("exactly one KB") << qint64(1024) << "1 KB";
    QTest::newRow("one more byte") << qint64(1025) << "2 KB";
    QTest::newRow("thousands separator") << qint64(1536000) << "1,500 KB";
}

void TestSysUtils::formatSizeKB()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, shown);
    // The separator is the user's locale's; the rows are written with ",".
    const QString group = QLocale::system().groupSeparator();
    QString expected = shown;
    expected.replace(QLatin1Char(','), group);
    QCOMPARE(FormatSizeKB(" KB", bytes), expected);
}

void TestSysUtils::appSubDir()
{
    QVERIFY(AppDir().endsWith('/'));
    QCOMPARE(AppSubDir("  Data "), AppDir() + "Data/");
}

QTEST_GUILESS_MAIN(TestSysUtils)
#include "tst_SysUtils.moc"
