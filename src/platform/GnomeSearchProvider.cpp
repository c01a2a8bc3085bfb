/*
 * Answers the shell's search provider calls through the desktop search handler. The typed terms
 * become one query for Search, and each result's Id goes back as the identifier. The shell later
 * returns those identifiers or terms for metadata, activation or a full search, and they go to the
 * same handler.
 */
#include "GnomeSearchProvider.h"

#include "DesktopSearchHandler.h"
#include "text/PageHits.h"

TGnomeSearchProvider::TGnomeSearchProvider(TDesktopSearchHandler &handler, const QString &iconName, QObject *parent)
    : QObject(parent), FHandler(handler), FIconName(iconName)
{
}

QStringList TGnomeSearchProvider::GetInitialResultSet(const QStringList &terms)
{
    QStringList ids;
    for (const TDesktopSearchResult &result : FHandler.Search(PageHits::QueryOfTerms(terms)))
        ids << result.Id;
    return ids;
}

QStringList TGnomeSearchProvider::GetSubsearchResultSet(const QStringList &, const QStringList &terms)
{
    return GetInitialResultSet(terms);
}

QList<QVariantMap> TGnomeSearchProvider::GetResultMetas(const QStringList &identifiers)
{
    QList<QVariantMap> metas;
    for (const QString &id : identifiers) {
        // An identifier the handler no longer describes is skipped, so the shell may get fewer
        // metas than the identifiers it asked for.
        TDesktopSearchResult result;
        if (!FHandler.Describe(id, result))
            continue;
        metas.append({{QStringLiteral("id"), id},
                      {QStringLiteral("name"), result.Name},
                      {QStringLiteral("description"), result.Description},
                      {QStringLiteral("gicon"), FIconName}});
    }
    return metas;
}

void TGnomeSearchProvider::ActivateResult(const QString &identifier, const QStringList &, uint)
{
    FHandler.Activate(identifier);
}

void TGnomeSearchProvider::LaunchSearch(const QStringList &terms, uint)
{
    FHandler.ShowSearch(PageHits::QueryOfTerms(terms));
}
