#include "platform/DatabaseDriver.h"

#include "platform/Error.h"
#include "platform/OleDbConnectionString.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlResult>
#include <algorithm>
#include <functional>
#include <sql.h>
#include <sqlext.h>

namespace qm::platform {

namespace {

using Translator = std::function<DriverConnection(const OleDbConnectionString&, int connectSeconds)>;

// Drivers count their time-out in whole seconds and may give up a little early.
constexpr std::chrono::milliseconds timeOutTolerance{500};

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

bool startsWithAny(const QString& provider, std::initializer_list<const char*> prefixes)
{
    for (const char* prefix : prefixes) {
        if (provider.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool usesIntegratedSecurity(const OleDbConnectionString& properties)
{
    const QString value = properties.value(u"Integrated Security");
    return value.compare(u"SSPI", Qt::CaseInsensitive) == 0 ||
           value.compare(u"true", Qt::CaseInsensitive) == 0 ||
           value.compare(u"yes", Qt::CaseInsensitive) == 0;
}

int connectTimeoutSeconds(const OleDbConnectionString& properties)
{
    bool ok = false;
    const int seconds = properties.value(u"Connect Timeout").toInt(&ok);
    return ok && seconds > 0 ? seconds : defaultConnectTimeoutSeconds;
}

QString odbcTimeouts(int connectSeconds)
{
    return QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%2")
        .arg(connectSeconds)
        .arg(commandTimeoutSeconds);
}

// A value that would otherwise end early or lose blanks goes in braces, with a "}"
// inside doubled. Plain values stay bare: psqlODBC takes braces around a user name
// literally.
QString odbcValue(const QString& value)
{
    static const QRegularExpression special(QStringLiteral("[;{}=]|^\\s|\\s$"));
    if (!value.contains(special))
        return value;
    return u'{' + QString(value).replace(u'}', QStringLiteral("}}")) + u'}';
}

QString odbcPair(const char* key, const QString& value)
{
    return QLatin1String(key) + u'=' + odbcValue(value);
}

int portNumber(const QString& port, const QString& dataSource)
{
    bool ok = false;
    const int number = port.trimmed().toInt(&ok);
    if (!ok || number < 1 || number > 65535)
        throw qm::Error(text("Ogiltigt portnummer i Data Source: %1").arg(dataSource));
    return number;
}

// Qt's ODBC driver picks the connection form from substrings of the database name: one
// holding ".dsn" becomes "FILEDSN=" + name, one holding "DRIVER=" or "SERVER=" is used
// as it is, anything else becomes "DSN=" + name. Returns the name that makes it hand
// exactly `odbc` to the driver manager, or throws when no name does.
QString odbcDatabaseName(const QString& odbc)
{
    const auto qtReading = [](const QString& name) {
        if (name.contains(u".dsn", Qt::CaseInsensitive))
            return QStringLiteral("FILEDSN=") + name;
        if (name.contains(u"DRIVER=", Qt::CaseInsensitive) || name.contains(u"SERVER=", Qt::CaseInsensitive))
            return name;
        return QStringLiteral("DSN=") + name;
    };
    for (const QString& candidate : {odbc, odbc.mid(4), odbc.mid(8)}) {
        if (qtReading(candidate).compare(odbc, Qt::CaseInsensitive) == 0)
            return candidate;
    }
    throw qm::Error(text("ODBC-anslutningen kan inte anges för Qt:s ODBC-drivrutin "
                         "(innehåller den \".dsn\", eller saknar den DSN och DRIVER?)."));
}

bool odbcHasKey(const QString& odbc, const char* key)
{
    const QRegularExpression pattern(QStringLiteral("(^|;)\\s*%1\\s*=").arg(QLatin1String(key)),
                                     QRegularExpression::CaseInsensitiveOption);
    return pattern.match(odbc).hasMatch();
}

QString withCredentials(QString odbc, const OleDbConnectionString& properties)
{
    if (usesIntegratedSecurity(properties))
        return odbc;
    const QString user = properties.value(u"User ID");
    const QString password = properties.value(u"Password");
    if (!user.isEmpty() && !odbcHasKey(odbc, "UID"))
        odbc += u';' + odbcPair("UID", user);
    if (!password.isEmpty() && !odbcHasKey(odbc, "PWD"))
        odbc += u';' + odbcPair("PWD", password);
    return odbc;
}

DriverConnection odbcConnection(const QString& odbc, const OleDbConnectionString& properties,
                                int connectSeconds)
{
    DriverConnection connection;
    connection.driver = QStringLiteral("QODBC");
    connection.databaseName = odbcDatabaseName(withCredentials(odbc, properties));
    connection.connectOptions = odbcTimeouts(connectSeconds);
    return connection;
}

// "(local)", "." and an empty name mean the local server, as they do on Windows.
QString serverHost(const QString& host)
{
    if (host.isEmpty() || host == u"." || host.compare(u"(local)", Qt::CaseInsensitive) == 0)
        return QStringLiteral("localhost");
    return host;
}

DriverConnection sqlServerConnection(const OleDbConnectionString& properties, int connectSeconds)
{
    // "host,port" names a port; "host\instance" is resolved by FreeTDS through the
    // server's browser service, so it goes on unchanged.
    QString dataSource = properties.value(u"Data Source").trimmed();
    if (dataSource.startsWith(u"tcp:", Qt::CaseInsensitive))
        dataSource = dataSource.mid(4);
    const qsizetype comma = dataSource.indexOf(u',');
    // A fixed protocol version (every SQL Server since 2012 speaks it, older ones answer
    // in theirs): FreeTDS's automatic choice retries the login without end against a
    // server that does not answer. "Timeout" bounds each wait for the server.
    QStringList pairs{odbcPair("DRIVER", QStringLiteral(QM_FREETDS_DRIVER)),
                      QStringLiteral("TDS_Version=7.4"),
                      QStringLiteral("Timeout=%1").arg(commandTimeoutSeconds)};
    if (comma >= 0) {
        pairs << odbcPair("SERVER", serverHost(dataSource.left(comma).trimmed()))
              << odbcPair("PORT", QString::number(portNumber(dataSource.mid(comma + 1), dataSource)));
    } else {
        pairs << odbcPair("SERVER", serverHost(dataSource));
    }
    const QString database = properties.value(u"Initial Catalog");
    if (!database.isEmpty())
        pairs << odbcPair("DATABASE", database);
    if (usesIntegratedSecurity(properties))
        pairs << QStringLiteral("Trusted_Connection=Yes");
    return odbcConnection(pairs.join(u';'), properties, connectSeconds);
}

DriverConnection odbcSourceConnection(const OleDbConnectionString& properties, int connectSeconds)
{
    QString odbc = properties.value(u"Extended Properties").trimmed();
    while (odbc.endsWith(u';'))
        odbc.chop(1);
    if (odbc.isEmpty()) {
        const QString dsn = properties.value(u"Data Source");
        if (dsn.isEmpty())
            throw qm::Error(text("Datalänken anger ingen ODBC-datakälla (Data Source)."));
        odbc = odbcPair("DSN", dsn);
    }
    return odbcConnection(odbc, properties, connectSeconds);
}

DriverConnection sqliteConnection(const OleDbConnectionString& properties, int)
{
    // Opening a missing file would create an empty database in its place.
    const QString file = properties.value(u"Data Source");
    if (file.isEmpty() || !QFileInfo(file).isFile())
        throw qm::Error(text("SQLite-databasfilen finns inte: \"%1\"").arg(file));
    DriverConnection connection;
    connection.driver = QStringLiteral("QSQLITE");
    connection.databaseName = file;
    connection.connectOptions = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(commandTimeoutSeconds * 1000);
    return connection;
}

DriverConnection postgresConnection(const OleDbConnectionString& properties, int connectSeconds)
{
    DriverConnection connection;
    connection.driver = QStringLiteral("QPSQL");
    const QString dataSource = properties.value(u"Data Source").trimmed();
    // "[::1]:5432" keeps the colons of an IPv6 address apart from the port's.
    const qsizetype bracket = dataSource.startsWith(u'[') ? dataSource.indexOf(u']') : -1;
    const qsizetype colon = dataSource.indexOf(u':', bracket < 0 ? 0 : bracket);
    const bool plainIpv6 = bracket < 0 && dataSource.count(u':') > 1;
    if (colon >= 0 && !plainIpv6) {
        connection.hostName = dataSource.left(colon);
        connection.port = portNumber(dataSource.mid(colon + 1), dataSource);
    } else {
        connection.hostName = dataSource;
    }
    if (bracket >= 0)
        connection.hostName = connection.hostName.mid(1, bracket - 1);
    connection.databaseName = properties.value(u"Initial Catalog");
    connection.userName = properties.value(u"User ID");
    if (!usesIntegratedSecurity(properties))
        connection.password = properties.value(u"Password");
    connection.connectOptions = QStringLiteral("connect_timeout=%1;options='-c statement_timeout=%2'")
                                    .arg(connectSeconds)
                                    .arg(commandTimeoutSeconds * 1000);
    return connection;
}

Translator translatorFor(const QString& provider)
{
    if (startsWithAny(provider, {"SQLOLEDB", "SQLNCLI", "MSOLEDBSQL"}))
        return sqlServerConnection;
    if (startsWithAny(provider, {"MSDASQL"}))
        return odbcSourceConnection;
    if (provider.compare(u"SQLite", Qt::CaseInsensitive) == 0)
        return sqliteConnection;
    if (provider.compare(u"PostgreSQL", Qt::CaseInsensitive) == 0)
        return postgresConnection;
    if (provider.isEmpty())
        throw qm::Error(text("Anslutningen anger ingen databasleverantör (Provider)."));
    throw qm::Error(text("Databasleverantören \"%1\" stöds inte.").arg(provider));
}

// The string's "Connect Timeout", or the default when it names none or cannot be read.
int connectTimeoutOf(const QString& oledbConnectionString)
{
    try {
        return connectTimeoutSeconds(OleDbConnectionString::parse(oledbConnectionString));
    } catch (const qm::Error&) {
        return defaultConnectTimeoutSeconds;
    }
}

DriverConnection translate(const QString& oledbConnectionString, std::optional<int> connectSeconds)
{
    const OleDbConnectionString properties = OleDbConnectionString::parse(oledbConnectionString);
    return translatorFor(properties.value(u"Provider").trimmed())(
        properties, connectSeconds.value_or(connectTimeoutSeconds(properties)));
}

} // namespace

void ConnectDeadline::start(const QString& oledbConnectionString)
{
    if (m_timer)
        return;
    m_budgetSeconds = connectTimeoutOf(oledbConnectionString);
    m_timer = QDeadlineTimer(std::chrono::seconds(m_budgetSeconds));
}

bool ConnectDeadline::expired() const
{
    return m_timedOut || (m_timer && m_timer->hasExpired());
}

void ConnectDeadline::attemptFailed(int seconds, std::chrono::milliseconds elapsed)
{
    if (elapsed + timeOutTolerance >= std::chrono::seconds(seconds))
        m_timedOut = true;
}

int ConnectDeadline::secondsLeft() const
{
    if (!m_timer)
        return m_budgetSeconds;
    const auto left = std::chrono::ceil<std::chrono::seconds>(m_timer->remainingTimeAsDuration());
    return std::max(1, int(left.count()));
}

DriverConnection translateConnection(const QString& oledbConnectionString)
{
    return translate(oledbConnectionString, std::nullopt);
}

QSqlDatabase openDatabase(const QString& connectionName, const QString& oledbConnectionString,
                          ConnectDeadline& deadline)
{
    deadline.start(oledbConnectionString);
    if (deadline.expired())
        throw qm::Error(text("Tidsgränsen för att ansluta (%1 s) har gått ut; inget nytt försök görs.")
                            .arg(deadline.budgetSeconds()));
    const int seconds = deadline.secondsLeft();
    const DriverConnection connection = translate(oledbConnectionString, seconds);
    closeDatabase(connectionName);
    QString failure;
    QElapsedTimer attempt;
    attempt.start();
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(connection.driver, connectionName);
        database.setDatabaseName(connection.databaseName);
        database.setHostName(connection.hostName);
        database.setPort(connection.port);
        database.setUserName(connection.userName);
        database.setPassword(connection.password);
        database.setConnectOptions(connection.connectOptions);
        if (database.open())
            return database;
        failure = database.isValid()
                      ? database.lastError().text()
                      : text("Databasdrivrutinen %1 finns inte installerad.").arg(connection.driver);
    }
    deadline.attemptFailed(seconds, std::chrono::milliseconds(attempt.elapsed()));
    QSqlDatabase::removeDatabase(connectionName);
    throw qm::Error(failure);
}

QSqlDatabase openDatabase(const QString& connectionName, const QString& oledbConnectionString)
{
    ConnectDeadline deadline;
    return openDatabase(connectionName, oledbConnectionString, deadline);
}

void closeDatabase(const QString& connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    QSqlDatabase::database(connectionName, false).close();
    QSqlDatabase::removeDatabase(connectionName);
}

namespace {

// The ODBC handle behind a Qt ODBC connection or statement (Qt hands out SQLHANDLE, a
// void*), or nullptr.
SQLHANDLE odbcHandle(const QVariant& handle)
{
    if (!handle.isValid() || handle.metaType() != QMetaType::fromType<SQLHANDLE>())
        return nullptr;
    return *static_cast<const SQLHANDLE*>(handle.constData());
}

QString odbcDbmsName(const QSqlDatabase& database)
{
    SQLHANDLE connection = odbcHandle(database.driver()->handle());
    SQLCHAR name[256] = {};
    SQLSMALLINT length = 0;
    if (!connection || !SQL_SUCCEEDED(SQLGetInfo(connection, SQL_DBMS_NAME, name, sizeof name, &length)))
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(name));
}

// The five-character SQLSTATE of the failure of `query`: ODBC keeps it in the statement's
// diagnostics, PostgreSQL's driver reports it as the native code.
QString sqlState(const QSqlQuery& query)
{
    if (SQLHANDLE statement = odbcHandle(query.result()->handle())) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_STMT, statement, 1, state, &native, nullptr, 0, &length)))
            return QString::fromLatin1(reinterpret_cast<const char*>(state));
        return {};
    }
    if (query.driver()->dbmsType() == QSqlDriver::PostgreSQL)
        return query.lastError().nativeErrorCode();
    return {};
}

} // namespace

SqlDialect dialectOfDbmsName(const QString& dbmsName)
{
    if (dbmsName.isEmpty())
        return SqlDialect::Unknown;
    if (dbmsName.contains(u"SQL Server", Qt::CaseInsensitive))
        return SqlDialect::TransactSql;
    if (dbmsName.contains(u"PostgreSQL", Qt::CaseInsensitive))
        return SqlDialect::PostgreSql;
    if (dbmsName.contains(u"SQLite", Qt::CaseInsensitive))
        return SqlDialect::Sqlite;
    return SqlDialect::PortableOdbc;
}

StatementForm statementForm(const QSqlDatabase& database)
{
    const QString driver = database.driverName();
    if (!database.isOpen())
        return {};
    if (driver == u"QPSQL")
        return {SqlDialect::PostgreSql, DateTimeParameters::Text};
    if (driver == u"QSQLITE")
        return {SqlDialect::Sqlite, DateTimeParameters::Text};
    if (driver == u"QODBC")
        return {dialectOfDbmsName(odbcDbmsName(database)), DateTimeParameters::Typed};
    return {};
}

QVariant dateTimeParameter(const QDateTime& naive, DateTimeParameters form)
{
    if (form == DateTimeParameters::Typed)
        return naive;
    return naive.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// SQLSTATE class 42 is "syntax error or access rule violation" (less PostgreSQL's
// 42501, a missing privilege), 0A "feature not supported", 37 ODBC 2's syntax error.
// SQL Server reports a missing permission as 42000 too; a caller that then tries another
// statement on the same table meets that refusal again and reports it.
bool statementNotUnderstood(const QSqlQuery& query)
{
    const QString state = sqlState(query);
    if (state == u"42501")
        return false;
    return state.startsWith(u"42") || state.startsWith(u"0A") || state.startsWith(u"37");
}

} // namespace qm::platform
