/*
 * Tests the language choice and the effect of installing a translation. ChooseLanguage takes a
 * stored setting and the system's list of interface languages, and every row here yields either
 * zh_CN or en. The second slot installs English, checks that a translated string and localized
 * file names change, then installs zh_CN and checks that both go back to their source forms.
 */
#include "Translation.h"

#include <QtTest>

// Which language the program speaks, and that the English translation is
// built into the program.
class TestTranslation : public QObject {
    Q_OBJECT
private slots:
    void chosenLanguage_data();
    void chosenLanguage();
    void englishInstalledAndReplaced();
};

void TestTranslation::chosenLanguage_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("uiLanguages");
    QTest::addColumn<QString>("language");
    // An empty setting means no stored choice, so the system list alone decides. C, POSIX and an
    // empty list all give zh_CN, the language the source texts are written in.
    QTest::newRow("C locale keeps the source texts") << "" << QStringList{"C"} << "zh_CN";
    QTest::newRow("POSIX locale keeps the source texts") << "" << QStringList{"POSIX"} << "zh_CN";
    QTest::newRow("no languages at all") << "" << QStringList{} << "zh_CN";
    QTest::newRow("Chinese locale") << "" << QStringList{"zh-CN", "zh"} << "zh_CN";
    // Any Chinese locale, traditional included, maps to zh_CN. Any English or untranslated locale,
    // such as de-DE, maps to en.
    QTest::newRow("traditional Chinese locale") << "" << QStringList{"zh-TW"} << "zh_CN";
    QTest::newRow("English locale") << "" << QStringList{"en-GB", "en"} << "en";
    QTest::newRow("untranslated locale gets English") << "" << QStringList{"de-DE", "de"} << "en";
    // The list is read in order. The unknown fr-FR is passed over and zh-CN, the first known
    // entry, decides.
    QTest::newRow("first known language wins") << "" << QStringList{"fr-FR", "zh-CN"} << "zh_CN";
    // A known setting overrides the system list in either direction. The unknown setting "fr" is
    // ignored, so the system's en-US decides, not the setting.
    QTest::newRow("setting beats the system") << "en" << QStringList{"zh-CN"} << "en";
    QTest::newRow("Chinese setting beats an English system") << "zh_CN" << QStringList{"en-US"} << "zh_CN";
    QTest::newRow("unknown setting follows the system") << "fr" << QStringList{"en-US"} << "en";
}

void TestTranslation::chosenLanguage()
{
    QFETCH(QString, setting);
    QFETCH(QStringList, uiLanguages);
    QFETCH(QString, language);
    QCOMPARE(ChooseLanguage(setting, uiLanguages), language);
}

void TestTranslation::englishInstalledAndReplaced()
{
    // The source text is the key passed to translate. With no English translation installed, the
    // key comes back unchanged.
    const char *source = "文本处理失败：";
    InstallTranslations(QStringLiteral("en"));
    QCOMPARE(InstalledLanguage(), QStringLiteral("en"));
    QCOMPARE(QCoreApplication::translate("jotterly-cli", source), QStringLiteral("Text processing failed: "));
    // LocalizedFileName puts the language code before the last extension, and it does so for
    // resource paths beginning ":/" as well.
    QCOMPARE(LocalizedFileName(QStringLiteral("Readme.txt")), QStringLiteral("Readme.en.txt"));
    QCOMPARE(LocalizedFileName(QStringLiteral(":/jotterly/ExpressionGuide.txt")),
             QStringLiteral(":/jotterly/ExpressionGuide.en.txt"));

    // Installing zh_CN after en must remove the English translator. If it did not, the two checks
    // below would still see English text and the ".en" name.
    InstallTranslations(QStringLiteral("zh_CN"));
    QCOMPARE(QCoreApplication::translate("jotterly-cli", source), QString::fromUtf8(source));
    QCOMPARE(LocalizedFileName(QStringLiteral("Readme.txt")), QStringLiteral("Readme.txt"));
}

QTEST_GUILESS_MAIN(TestTranslation)
#include "tst_Translation.moc"
