#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>

class TDesktopSearchHandler;

// GNOME Shell's search provider (org.gnome.Shell.SearchProvider2): the
// shell sends what the user typed into its search box as terms, which are
// searched as one text, joined by blanks as they were typed. Its public
// slots are the interface's methods.
class TGnomeSearchProvider : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Shell.SearchProvider2")
public:
    TGnomeSearchProvider(TDesktopSearchHandler &handler, const QString &iconName, QObject *parent = nullptr);

public slots:
    QStringList GetInitialResultSet(const QStringList &terms);
    // The shell narrows an earlier search; the results are found afresh, as
    // the earlier ones were cut at the most a search gives.
    QStringList GetSubsearchResultSet(const QStringList &previousResults, const QStringList &terms);
    // For each result still there: "id", "name", "description", "gicon".
    QList<QVariantMap> GetResultMetas(const QStringList &identifiers);
    void ActivateResult(const QString &identifier, const QStringList &terms, uint timestamp);
    void LaunchSearch(const QStringList &terms, uint timestamp);

private:
    TDesktopSearchHandler &FHandler;
    QString FIconName;
};
