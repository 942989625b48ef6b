// The one place that knows Qt SQL drivers: it turns an OLE DB connection string (as a
// data link file holds it, "Provider=...;...") into a Qt SQL connection.
//
//   SQLOLEDB, SQLOLEDB.1, SQLNCLI*, MSOLEDBSQL*  SQL Server through QODBC and FreeTDS
//   MSDASQL*                                     an ODBC data source through QODBC
//   SQLite                                       QSQLITE, "Data Source" is the file
//   PostgreSQL                                   QPSQL, "Data Source" is host or host:port
//
// A connection attempt gives up after "Connect Timeout" seconds (15 when the string
// names none) and a statement after 30 seconds, so a server that never answers does not
// hang the tool. Passwords go to the driver only: no text this layer makes holds one.
#pragma once

#include <QSqlDatabase>
#include <QString>

namespace qm::platform {

inline constexpr int defaultConnectTimeoutSeconds = 15;
inline constexpr int commandTimeoutSeconds = 30;

// What a Qt SQL connection needs, worked out from an OLE DB connection string.
struct DriverConnection
{
    QString driver;
    QString databaseName;
    QString hostName;
    int port = -1;
    QString userName;
    QString password;
    QString connectOptions;
};

// Throws qm::Error when the string cannot be read, names no provider or one without a
// driver here, or holds something the driver would misread.
DriverConnection translateConnection(const QString& oledbConnectionString);

// Adds (replacing one of the same name) and opens a Qt SQL connection. Throws qm::Error
// with the driver's message when it cannot be opened; the failed connection is removed.
QSqlDatabase openDatabase(const QString& connectionName, const QString& oledbConnectionString);

// Closes and removes a connection made by openDatabase; nothing happens for an unknown
// name. Copies of the QSqlDatabase must be gone by then.
void closeDatabase(const QString& connectionName);

} // namespace qm::platform
