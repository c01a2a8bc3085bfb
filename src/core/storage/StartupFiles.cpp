/*
 * Startup helpers: removal of files left over by interrupted writes in the program's directories,
 * and two notices for the user, each empty when there is nothing to tell.
 */
#include "StartupFiles.h"

#include "FileIO.h"
#include "config/SysUtils.h"

#include <QCoreApplication>
#include <QDir>

QStringList RemoveLeftOverFiles(const QString &appDir)
{
    const QString dir = IncludeTrailingSeparator(appDir);
    QStringList removed;
    // RemoveLeftOverTempFiles returns bare names; they are prefixed with their directory so the
    // result holds full paths.
    const auto clean = [&](const QString &sub, const QStringList &owned) {
        for (const QString &name : RemoveLeftOverTempFiles(dir + sub, owned))
            removed.append(IncludeTrailingSeparator(dir + sub) + name);
    };
    clean(QStringLiteral("Data"), {QStringLiteral(".txt")});
    clean(QStringLiteral("Data.recycle"), {QStringLiteral(".txt"), QStringLiteral("index.ini")});
    // An empty subdirectory means appDir itself.
    clean(QString(), {QStringLiteral("Config.ini")});
    return removed;
}

QString MovedDataNotice(const QString &programDir, const QString &appDir)
{
    // Cleaned absolute paths make "dir/" and "dir/./" compare equal.
    const QString program = QDir::cleanPath(QDir(programDir).absolutePath());
    const QString app = QDir::cleanPath(QDir(appDir).absolutePath());
    // An empty programDir would resolve to the current directory, so it is rejected first.
    if (programDir.isEmpty() || program == app)
        return QString();
    const QString oldPages = QDir::toNativeSeparators(IncludeTrailingSeparator(program) + QStringLiteral("Data"));
    // Without text files in the old "Data" nothing was left behind, so no notice is given.
    if (ListTextFiles(oldPages).isEmpty())
        return QString();
    const QString newPages = QDir::toNativeSeparators(IncludeTrailingSeparator(app) + QStringLiteral("Data"));
    return QCoreApplication::translate("Pages", "程序所在的目录不能写入，页面现在保存在：\n%1\n\n"
                          "程序目录中原有的页面没有显示，也没有任何改动，仍在：\n%2")
        .arg(newPages, oldPages);
}

QString UnusableDataFolderNotice(const QString &dataDirectory, const QString &dataRoot)
{
    // An empty dataDirectory means no data folder is set.
    if (dataDirectory.isEmpty() || IsUsableDataDirectory(dataDirectory))
        return QString();
    return QCoreApplication::translate("Pages", "数据目录现在无法使用（没有连接，或不能写入）：\n%1\n\n"
                                                "这次运行的页面保存在：\n%2\n\n"
                                                "数据目录恢复可用后，重新启动 Jotterly 即可回到其中的页面。")
        .arg(QDir::toNativeSeparators(dataDirectory),
             QDir::toNativeSeparators(IncludeTrailingSeparator(dataRoot) + QStringLiteral("Data")));
}
