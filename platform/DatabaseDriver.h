// The one place that knows Qt SQL drivers: it turns an OLE DB connection string (as a
// data link file holds it, "Provider=...;...") into a Qt SQL connection.
//
//   SQLOLEDB, SQLOLEDB.1, SQLNCLI*, MSOLEDBSQL*  SQL Server through QODBC and FreeTDS
//   MSDASQL*                                     an ODBC data source through QODBC
//   SQLite                                       QSQLITE, "Data Source" is the file
//   PostgreSQL                                   QPSQL, "Data Source" is host or host:port
//
// Connecting gives up after "Connect Timeout" seconds (15 when the string names none),
// however many attempts it takes, and a statement after 30 seconds, so a server that
// never answers does not hang the tool. Passwords go to the driver only: no text this
// layer makes holds one.
#pragma once

#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <chrono>
#include <optional>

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

// The time that all attempts of one connect share (the credential fetch's and the
// connection's own). The first attempt starts the clock with the "Connect Timeout" of
// the data link's string; each later attempt may take only what is left, and once the
// time has run out no further attempt is made.
class ConnectDeadline
{
public:
    // Starts the clock with the string's "Connect Timeout", unless it runs already.
    void start(const QString& oledbConnectionString);
    bool expired() const;
    // The whole seconds the next attempt may take.
    int secondsLeft() const;
    int budgetSeconds() const { return m_budgetSeconds; }
    // A failed attempt that was given `seconds` and used them (nearly) all ran out of time.
    void attemptFailed(int seconds, std::chrono::milliseconds elapsed);

private:
    std::optional<QDeadlineTimer> m_timer;
    int m_budgetSeconds = defaultConnectTimeoutSeconds;
    bool m_timedOut = false;
};

// Throws qm::Error when the string cannot be read, names no provider or one without a
// driver here, or holds something the driver would misread.
DriverConnection translateConnection(const QString& oledbConnectionString);

// Adds (replacing one of the same name) and opens a Qt SQL connection within the
// deadline. Throws qm::Error with the driver's message when it cannot be opened, or
// without trying when the deadline has run out; the failed connection is removed.
QSqlDatabase openDatabase(const QString& connectionName, const QString& oledbConnectionString,
                          ConnectDeadline& deadline);
// The same with a deadline of its own: one attempt.
QSqlDatabase openDatabase(const QString& connectionName, const QString& oledbConnectionString);

// Closes and removes a connection made by openDatabase; nothing happens for an unknown
// name. Copies of the QSqlDatabase must be gone by then.
void closeDatabase(const QString& connectionName);

// The SQL beyond the common core that a database understands. An ODBC source says which
// database it is; one this layer does not know gets the portable ODBC forms (escape
// sequences such as {fn CONVERT(...)}), and a connection it cannot tell at all is Unknown.
enum class SqlDialect
{
    Unknown,
    PostgreSql,
    TransactSql,
    Sqlite,
    PortableOdbc,
};

// How a date-time parameter crosses to the database so that no server setting can read
// it differently: as "yyyy-MM-dd HH:mm:ss" text where the driver would move a typed value
// into another zone (QPSQL) or the database compares text (SQLite), as a typed ODBC
// timestamp through ODBC, where text would be read through the login's date order.
enum class DateTimeParameters
{
    Text,
    Typed,
};

struct StatementForm
{
    SqlDialect dialect = SqlDialect::Unknown;
    DateTimeParameters dateTimes = DateTimeParameters::Text;
};

StatementForm statementForm(const QSqlDatabase& database);

// The dialect of a database by the name its ODBC driver gives it (SQL_DBMS_NAME).
SqlDialect dialectOfDbmsName(const QString& dbmsName);

// A wall-clock date-time as a parameter value of the given form.
QVariant dateTimeParameter(const QDateTime& naive, DateTimeParameters form);

// Whether the failed statement of `query` was refused as not understood (its syntax, a
// function or a type the database lacks), as opposed to a failure that another statement
// would meet as well (lost connection, time-out, missing permission).
bool statementNotUnderstood(const QSqlQuery& query);

} // namespace qm::platform
