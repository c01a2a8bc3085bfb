/*
 * Serves Plasma's KRunner queries from the desktop search handler. Match turns each result into a
 * match ranked by its position, and Run hands the chosen id back to the handler. The streaming
 * operators let the match and action structures cross D-Bus once RegisterTypes has registered
 * them.
 */
#include "KRunnerRunner.h"

#include "DesktopSearchHandler.h"

#include <QDBusMetaType>

// The fields go out in the same order the operator below reads them in; changing one order without
// the other makes the two sides disagree on the structure.
QDBusArgument &operator<<(QDBusArgument &argument, const TKRunnerMatch &match)
{
    argument.beginStructure();
    argument << match.Id << match.Text << match.IconName << match.Type << match.Relevance << match.Properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, TKRunnerMatch &match)
{
    argument.beginStructure();
    argument >> match.Id >> match.Text >> match.IconName >> match.Type >> match.Relevance >> match.Properties;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const TKRunnerAction &action)
{
    argument.beginStructure();
    argument << action.Id << action.Text << action.IconName;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, TKRunnerAction &action)
{
    argument.beginStructure();
    argument >> action.Id >> action.Text >> action.IconName;
    argument.endStructure();
    return argument;
}

TKRunnerRunner::TKRunnerRunner(TDesktopSearchHandler &handler, const QString &iconName, QObject *parent)
    : QObject(parent), FHandler(handler), FIconName(iconName)
{
}

void TKRunnerRunner::RegisterTypes()
{
    qDBusRegisterMetaType<TKRunnerMatch>();
    qDBusRegisterMetaType<TKRunnerMatches>();
    qDBusRegisterMetaType<TKRunnerAction>();
    qDBusRegisterMetaType<TKRunnerActions>();
}

TKRunnerMatches TKRunnerRunner::Match(const QString &query)
{
    const QList<TDesktopSearchResult> results = FHandler.Search(query);
    TKRunnerMatches matches;
    // Worked relevance: result 0 gets 1 - 1/1000 = 0.999 and result 9 gets 0.990, so each later
    // result ranks just below the one before it.
    for (int i = 0; i < results.size(); ++i) {
        TKRunnerMatch match;
        match.Id = results.at(i).Id;
        match.Text = results.at(i).Name;
        match.IconName = FIconName;
        match.Type = PossibleMatch;
        // KRunner orders by relevance: falling, so that the order found is
        // the order shown.
        match.Relevance = 1.0 - (i + 1) / 1000.0;
        // An empty list of actions: none is offered beside the match.
        match.Properties = {{QStringLiteral("subtext"), results.at(i).Description},
                            {QStringLiteral("actions"), QStringList()}};
        matches.append(match);
    }
    return matches;
}

TKRunnerActions TKRunnerRunner::Actions()
{
    return {};
}

// The action id is ignored, as Actions offers none; the match id is the handler's own result Id,
// as Match gave it.
void TKRunnerRunner::Run(const QString &matchId, const QString &)
{
    FHandler.Activate(matchId);
}

void TKRunnerRunner::Teardown() {}
