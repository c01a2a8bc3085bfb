#pragma once

#include <QString>
#include <QStringList>

// The language of the program's texts. The Chinese texts in the code are
// the source texts; other languages come from translation files built into
// the program.

// The language to show for the "Language" setting ("" follows the
// system's UI languages, "zh_CN", "en"): "zh_CN" or "en". Following the
// system, a Chinese locale and the C/POSIX locale (scripts, tests) keep the
// source texts; any other locale gets English, the one translation there is.
QString ChooseLanguage(const QString &setting, const QStringList &uiLanguages);

// ChooseLanguage for the running process: its UI languages come from
// LANGUAGE, LC_ALL, LC_MESSAGES and LANG.
QString ChooseLanguage(const QString &setting);

// Puts the texts of a language (as ChooseLanguage gives it) in place: the
// program's own translation and Qt's for its standard dialogs and buttons.
// A later call replaces what an earlier one installed. Needs the
// application object.
void InstallTranslations(const QString &language);

// The language InstallTranslations last put in place; "zh_CN" before.
QString InstalledLanguage();

// A help file's name in the installed language: "Readme.txt" stays as it is
// for Chinese and becomes "Readme.en.txt" for English.
QString LocalizedFileName(const QString &fileName);
