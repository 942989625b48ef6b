#include "statistics/StatisticsSession.h"

#include "platform/DatabaseDriver.h"
#include "platform/Error.h"
#include "statistics/StatisticsQueries.h"

#include <QFileInfo>

namespace qm::stats {

namespace {

const QString twoCarriageReturns = QStringLiteral("\r\r");

// Runs a step on the database and gives its failure the step's message, the
// database's own text named as the data provider's answer.
template <typename Step>
auto reported(const QString& dataProvider, Step step, QString (*message)(const QString&))
{
    try {
        return step();
    } catch (const qm::Error& error) {
        throw qm::Error(message(databaseAnswer(dataProvider, error.message())));
    }
}

} // namespace

TStatisticsSession::TStatisticsSession(QString connectionName, QObject* owner)
    : QObject(owner), m_connectionName(std::move(connectionName))
{}

TStatisticsSession::~TStatisticsSession()
{
    Disconnect();
}

void TStatisticsSession::Connect(const QString& connectionString, const TDBConnection& connection)
{
    qm::platform::ConnectDeadline deadline;
    Connect(connectionString, connection, deadline);
}

void TStatisticsSession::Connect(const QString& connectionString, const TDBConnection& connection,
                                 qm::platform::ConnectDeadline& deadline)
{
    Disconnect();
    m_dataProvider = QFileInfo(DataProviderFile).fileName();
    try {
        qm::platform::openDatabase(m_connectionName, connectionString, deadline);
    } catch (const qm::Error& error) {
        throw qm::Error(connectFailureMessage(connection, error.message()));
    }
}

void TStatisticsSession::Disconnect()
{
    qm::platform::closeDatabase(m_connectionName);
}

bool TStatisticsSession::Connected() const
{
    return QSqlDatabase::contains(m_connectionName) && Database().isOpen();
}

QSqlDatabase TStatisticsSession::Database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

// After a failed connect the window still offers "Uppdatera"; the driver would only say
// that no driver is loaded, so the reason is given in the user's terms.
QSqlDatabase TStatisticsSession::ConnectedDatabase(QString (*message)(const QString&)) const
{
    if (!Connected())
        throw qm::Error(message(QStringLiteral("Ingen anslutning till databasen.")));
    return Database();
}

TSampleRange TStatisticsSession::DateRange() const
{
    const QSqlDatabase database = ConnectedDatabase(selectionFailureMessage);
    return reported(
        m_dataProvider, [&] { return readDateRange(database); }, selectionFailureMessage);
}

QStringList TStatisticsSession::Programs() const
{
    const QSqlDatabase database = ConnectedDatabase(selectionFailureMessage);
    return reported(
        m_dataProvider, [&] { return readPrograms(database); }, selectionFailureMessage);
}

QList<TDailyPeak> TStatisticsSession::Refresh(const TStatisticsSelection& selection) const
{
    const QSqlDatabase database = ConnectedDatabase(refreshFailureMessage);
    return reported(
        m_dataProvider, [&] { return readDailyPeaks(database, selection); }, refreshFailureMessage);
}

QString connectFailureMessage(const TDBConnection& connection, const QString& error)
{
    // The second detail after the server is the database: together they say which
    // database was meant, which the server alone does not when it holds several.
    return QStringLiteral("Det gick inte att ansluta till databasen ") + connection.ServerName +
           QStringLiteral(": ") + connection.Databasename + QStringLiteral(" med användarnamnet ") +
           connection.Username + twoCarriageReturns + error;
}

QString selectionFailureMessage(const QString& error)
{
    return QStringLiteral("Det gick inte att ansluta ta fram lista över använda program!") +
           twoCarriageReturns + error;
}

QString refreshFailureMessage(const QString& error)
{
    return QStringLiteral("Det gick inte att uppdatera statistiken!") + twoCarriageReturns + error;
}

QString databaseAnswer(const QString& dataProvider, const QString& error)
{
    if (dataProvider.isEmpty())
        return QStringLiteral("Databasen svarade: ") + error;
    return QStringLiteral("Databasen bakom dataleverantören \"%1\" svarade: %2").arg(dataProvider, error);
}

} // namespace qm::stats
