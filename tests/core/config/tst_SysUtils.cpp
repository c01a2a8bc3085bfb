/*
 * Checks the system helpers through Qt Test data tables: integer parsing in decimal and in the
 * "$", "x" and "0x" hex forms, kilobyte size text against the running locale, the program
 * directory helpers, and the search for a program file beside the binary or in an installed data
 * directory. Each *_data slot fills a table, and QtTest then runs the slot of the same name once
 * per row. Every row is therefore its own case.
 */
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
    void findProgramFile_data();
    void findProgramFile();
};

// The value column is compared only on valid rows; invalid rows carry 0, which is never checked.
// The rows pin the int edges: "2147483647" is accepted and one more is rejected. Hex "$FFFFFFFF"
// fills all 32 bits and reads back as -1, while nine hex digits are rejected. Leading blanks are
// allowed but a trailing blank is not.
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
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit in int, so negating
    // it would not give an int expression.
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
    // v starts at -99, so a valid row proves that TryStrToInt wrote the value rather than leaving
    // it alone.
    int v = -99;
    QCOMPARE(TryStrToInt(text, v), valid);
    if (valid)
        QCOMPARE(v, value);
}

// Sizes are shown in whole KB, rounded up: 1 byte gives 1, 1024 gives 1 and 1025 gives 2. Zero and
// negative sizes show 0. 1536000 / 1024 is exactly 1500, which needs a group separator.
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

// The name is trimmed of surrounding blanks and given a trailing "/", so "  Data " becomes
// AppDir() + "Data/".
void TestSysUtils::appSubDir()
{
    QVERIFY(AppDir().endsWith('/'));
    QCOMPARE(AppSubDir("  Data "), AppDir() + "Data/");
}

// The three flags build a directory layout. The found column names the copy FindProgramFile must
// return: "bin" for the one beside the program, "shared" for the installed one, or "" for none. A
// copy beside the program is preferred when both exist.
void TestSysUtils::findProgramFile_data()
{
    QTest::addColumn<bool>("beside");
    QTest::addColumn<bool>("installation");
    QTest::addColumn<bool>("shared");
    QTest::addColumn<QString>("found");
    QTest::newRow("beside the program (a build)") << true << false << false << "bin";
    QTest::newRow("installed copy") << false << true << true << "shared";
    QTest::newRow("beside wins over the installation") << true << true << true << "bin";
    QTest::newRow("installation without the file") << false << true << false << "";
    QTest::newRow("neither") << false << false << false << "";
}

// A prefix with the program in bin/ and, for an installation, the shared
// directory where the install rules put the guide.
void TestSysUtils::findProgramFile()
{
    QFETCH(bool, beside);
    QFETCH(bool, installation);
    QFETCH(bool, shared);
    QFETCH(QString, found);
    // QTemporaryDir removes the prefix when it goes out of scope, so each row starts from an empty
    // tree.
    QTemporaryDir prefix;
    const QString bin = prefix.filePath("bin");
    // The build-defined relative path is joined to bin by literal concatenation and cleaned, so
    // its ".." steps collapse; this is the directory InstalledDataDir should compute.
    const QString sharedDir = QDir::cleanPath(bin + "/" JOTTERLY_INSTALLED_DATA_DIR);
    QVERIFY(QDir().mkpath(bin));
    // Opening a file WriteOnly creates it empty, which is all the search looks for.
    const auto touch = [](const QString &path) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    };
    if (beside)
        touch(bin + "/Readme.txt");
    if (installation)
        QVERIFY(QDir().mkpath(sharedDir));
    if (shared)
        touch(sharedDir + "/Readme.txt");

    // The installed data directory is reported, with a trailing "/", whenever it exists, even
    // without the file in it; otherwise the result is an empty QString.
    QCOMPARE(InstalledDataDir(bin), installation ? sharedDir + "/" : QString());
    // Turns the found column into the full path expected, or "" when nothing should be found.
    const QString expected = found == "bin" ? bin + "/Readme.txt" : found == "shared" ? sharedDir + "/Readme.txt" : "";
    QCOMPARE(FindProgramFile("Readme.txt", bin), expected);
}

QTEST_GUILESS_MAIN(TestSysUtils)
#include "tst_SysUtils.moc"
