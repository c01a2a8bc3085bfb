#pragma once

#include <QString>
#include <QStringList>

// What the program looks at in its directory when it starts.

// Removes the ".tmp" files that writes killed half-way left behind: page
// files in "Data" and "Data.recycle", the bin's "index.ini" and "Config.ini"
// beside them. A ".tmp" file is never the only copy of anything: the file it
// was to replace still holds its previous content. Returns the removed paths.
QStringList RemoveLeftOverFiles(const QString &appDir);

// When the program keeps its files in appDir because programDir cannot be
// written to, and programDir has pages of its own, the text telling the user
// where the pages live now and where the old ones still are. Empty otherwise.
QString MovedDataNotice(const QString &programDir, const QString &appDir);

// When the settings name a data folder that cannot be used now (a disk not
// mounted, a folder gone or read-only) and this run keeps its pages in
// dataRoot instead, the text saying so. Empty when the folder is in use.
QString UnusableDataFolderNotice(const QString &dataDirectory, const QString &dataRoot);
