/*
 * Picks the interface language and swaps Qt translators to match. ChooseLanguage resolves the
 * setting, InstallTranslations removes the translators it installed last and loads new ones, and
 * the stored language then drives LocalizedFileName. The language and the translator list are
 * function-local statics shared by these calls.
 */
#include "Translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace {

const QString Chinese = QStringLiteral("zh_CN");
const QString English = QStringLiteral("en");

QString &installedLanguage()
{
    static QString language = Chinese;
    return language;
}

// The translators installed last, removed before others take their place.
QList<QPointer<QTranslator>> &installedTranslators()
{
    static QList<QPointer<QTranslator>> translators;
    return translators;
}

void install(const QString &file, const QString &dir)
{
    // The translator is a child of the application object; one that fails to load is deleted and
    // nothing is installed, with no error reported.
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(file, dir)) {
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
    installedTranslators().append(translator);
}

} // namespace

QString ChooseLanguage(const QString &setting, const QStringList &uiLanguages)
{
    if (setting == Chinese || setting == English)
        return setting;
    // The first name that decides wins, in list order: ["fr", "zh-CN"] gives "zh_CN" and ["de-DE",
    // "en-US"] gives "en"; other names are skipped.
    for (const QString &name : uiLanguages) {
        if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX")
            || name.startsWith(QLatin1String("zh"), Qt::CaseInsensitive))
            return Chinese;
        if (name.startsWith(QLatin1String("en"), Qt::CaseInsensitive))
            return English;
    }
    // When no name decides, a non-empty list such as ["de-DE"] gets English and an empty list
    // keeps Chinese.
    return uiLanguages.isEmpty() ? Chinese : English;
}

QString ChooseLanguage(const QString &setting)
{
    return ChooseLanguage(setting, QLocale::system().uiLanguages());
}

void InstallTranslations(const QString &language)
{
    // Without an application object nothing changes, the stored language included.
    if (!QCoreApplication::instance())
        return;
    // QPointer makes a translator already deleted elsewhere read as null, so it is skipped instead
    // of being deleted twice.
    for (const QPointer<QTranslator> &translator : installedTranslators()) {
        if (translator) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
    installedTranslators().clear();
    // Anything but "en" counts as Chinese.
    installedLanguage() = language == English ? English : Chinese;
    const QString qtDir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (installedLanguage() == English) {
        // Qt's own texts are English already.
        install(QStringLiteral("jotterly_en"), QStringLiteral(":/i18n"));
    } else {
        install(QStringLiteral("qtbase_zh_CN"), qtDir);
    }
}

QString InstalledLanguage()
{
    return installedLanguage();
}

QString LocalizedFileName(const QString &fileName)
{
    if (installedLanguage() == Chinese)
        return fileName;
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a directory: "dir.v2/README" becomes
    // "dir.v2/README.en", while "docs/Readme.txt" becomes "docs/Readme.en.txt".
    const qsizetype at = dot > slash ? dot : fileName.size();
    return fileName.left(at) + QLatin1Char('.') + installedLanguage() + fileName.mid(at);
}
