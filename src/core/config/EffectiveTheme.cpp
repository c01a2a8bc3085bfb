/*
 * Resolves a theme choice: light and dark pass through, and any other choice asks the installed
 * desktop query. Without a query, or on a false answer, the result is light.
 */
#include "EffectiveTheme.h"

namespace {

TSystemDarkQuery &systemDarkQuery()
{
    static TSystemDarkQuery query;
    return query;
}

} // namespace

void SetSystemDarkQuery(TSystemDarkQuery query)
{
    systemDarkQuery() = std::move(query);
}

TAppTheme GetEffectiveTheme(TAppTheme theme)
{
    if (theme == atLight || theme == atDark)
        return theme;
    const TSystemDarkQuery &query = systemDarkQuery();
    return query && query() ? atDark : atLight;
}
