/*
 * Installs translations for the installed language once, only after the application object exists.
 */
#include "QtTranslation.h"

#include "Translation.h"

#include <QCoreApplication>

void InstallQtTranslation()
{
    static bool installed = false;
    if (installed || !QCoreApplication::instance())
        return;
    InstallTranslations(InstalledLanguage());
    installed = true;
}
