#pragma once

#include <QString>
#include <QStringList>

// The one-line form of a list of strings used in "Config.ini": items
// separated by commas, an item in double quotes (inner quotes doubled) when
// it holds a quote, a comma, a space or a control character.
QString ListToCommaText(const QStringList &items);
QStringList CommaTextToList(const QString &text);
