/*
 * Wraps one named Qt SQL connection, which Connect closes before opening it again and the
 * destructor closes. The free functions build the Swedish failure texts, each of which ends with
 * two carriage returns and the driver's error text.
 */
#include "app/StatisticsConnection.h"

#include "platform/DatabaseDriver.h"

namespace qm::stats {

namespace {

// Puts the sentence and the error text in separate paragraphs of the message.
const QString twoCarriageReturns = QStringLiteral("\r\r");

} // namespace

TStatisticsConnection::TStatisticsConnection(QString connectionName)
    : m_connectionName(std::move(connectionName))
{}

TStatisticsConnection::~TStatisticsConnection()
{
    Disconnect();
}

void TStatisticsConnection::Connect(const QString& connectionString)
{
    Disconnect();
    qm::platform::openDatabase(m_connectionName, connectionString);
}

void TStatisticsConnection::Disconnect()
{
    qm::platform::closeDatabase(m_connectionName);
}

bool TStatisticsConnection::Connected() const
{
    // contains() is asked first, so a name that was never added gives false without asking for a
    // connection under that name.
    return QSqlDatabase::contains(m_connectionName) && Database().isOpen();
}

QSqlDatabase TStatisticsConnection::Database() const
{
    // The false argument hands back the connection as it is and never tries to open it.
    return QSqlDatabase::database(m_connectionName, false);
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

} // namespace qm::stats
