#pragma once

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariantMap>

class TDesktopSearchHandler;

// A result as KRunner takes it: id, text, icon name, kind of match,
// relevance and further properties ("subtext", "actions").
struct TKRunnerMatch {
    QString Id;
    QString Text;
    QString IconName;
    int Type = 0;
    double Relevance = 0;
    QVariantMap Properties;
};
using TKRunnerMatches = QList<TKRunnerMatch>;

// An action KRunner may offer beside a match: id, text, icon name.
struct TKRunnerAction {
    QString Id;
    QString Text;
    QString IconName;
};
using TKRunnerActions = QList<TKRunnerAction>;

QDBusArgument &operator<<(QDBusArgument &argument, const TKRunnerMatch &match);
const QDBusArgument &operator>>(const QDBusArgument &argument, TKRunnerMatch &match);
QDBusArgument &operator<<(QDBusArgument &argument, const TKRunnerAction &action);
const QDBusArgument &operator>>(const QDBusArgument &argument, TKRunnerAction &action);

Q_DECLARE_METATYPE(TKRunnerMatch)
Q_DECLARE_METATYPE(TKRunnerAction)

// A KRunner runner over D-Bus (org.kde.krunner1), for Plasma's search: the
// query is searched as it is typed. Its public slots are the interface's
// methods.
class TKRunnerRunner : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.krunner1")
public:
    // KRunner's kinds of match: one the query may mean, kept in the order
    // given by relevance.
    static constexpr int PossibleMatch = 30;

    TKRunnerRunner(TDesktopSearchHandler &handler, const QString &iconName, QObject *parent = nullptr);

    // The D-Bus types the interface needs, once before the object is
    // exported.
    static void RegisterTypes();

public slots:
    TKRunnerMatches Match(const QString &query);
    // None: choosing a match is the only action.
    TKRunnerActions Actions();
    void Run(const QString &matchId, const QString &actionId);
    // The search session ended; nothing is kept between sessions.
    void Teardown();

private:
    TDesktopSearchHandler &FHandler;
    QString FIconName;
};
