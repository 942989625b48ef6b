/*
 * Builds the LICENSELOGG table that the statistics tests read, on SQLite or on PostgreSQL. The
 * constructor chooses between them from QM_STATS_BACKEND, opens one named Qt SQL connection,
 * records the connection string the tool will be given and recreates the table. Every later call
 * finds that connection by its name. On PostgreSQL a database of the process's own is created
 * through the server's own database, and the destructor drops it again over a second connection.
 * expectedRows lets the database group the samples itself, and statisticsRows prints a
 * TVirtualTable in the same "program|time|peak" form, so the two lists compare directly.
 */
#include "support/LicenseLogDatabase.h"

#include "statistics/RefreshStatement.h"
#include "statistics/VirtualTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {

// statisticsRows prints times in this format, the same form expectedRows returns.
const QString datumFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// QM_TEST_ROOT, when set and not empty, chooses where the SQLite file goes; otherwise the system's
// temporary folder is used.
QString testRoot()
{
    const QString root = qEnvironmentVariable("QM_TEST_ROOT");
    return root.isEmpty() ? QDir::tempPath() : root;
}

// qFatal ends the whole process, so no test ever runs against a half-made database.
[[noreturn]] void failWith(const QString& what, const QSqlError& error)
{
    qFatal("%s: %s", qPrintable(what), qPrintable(error.text()));
}

// A connection to the server's own database, from which test databases are made.
QSqlDatabase addPostgres(const QString& connectionName, const PostgresServer& server)
{
    // The database set here is the server's own database, not the test's. openPostgres switches
    // this connection to the test's database after creating it.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setHostName(server.host);
    db.setPort(server.port);
    db.setUserName(server.user);
    db.setPassword(server.password);
    db.setDatabaseName(server.database);
    return db;
}

} // namespace

// Both "postgres" and "postgres-odbc" start with "postgres", so m_postgres is true for both and
// m_odbc only for the second. Any other value, or none, selects SQLite.
LicenseLogDatabase::LicenseLogDatabase()
    : m_postgres(qEnvironmentVariable("QM_STATS_BACKEND").startsWith(QLatin1String("postgres"))),
      m_odbc(qEnvironmentVariable("QM_STATS_BACKEND") == QLatin1String("postgres-odbc")),
      m_connectionName(QStringLiteral("license-log-fixture"))
{
    if (m_postgres)
        openPostgres();
    else
        openSqlite();
    // recreateTable runs its statements over the connection just opened, so it has to come after
    // it.
    recreateTable();
}

LicenseLogDatabase::~LicenseLogDatabase()
{
    // The fixture's own connection is closed and removed first, so none of this process's sessions
    // is still in the database when it is dropped.
    QSqlDatabase::database(m_connectionName).close();
    QSqlDatabase::removeDatabase(m_connectionName);
    if (m_postgres) {
        dropPostgresDatabase();
        // The "-drop" connection is removed only after dropPostgresDatabase has returned, once its
        // local handle no longer exists.
        QSqlDatabase::removeDatabase(m_connectionName + QStringLiteral("-drop"));
    }
}

QSqlDatabase LicenseLogDatabase::database() const
{
    return QSqlDatabase::database(m_connectionName);
}

void LicenseLogDatabase::openSqlite()
{
    // The file name is fixed, and any file left from before is removed, so every fixture starts
    // from an empty database. The tool is pointed at the same file through m_connectionString.
    const QString file = testRoot() + QStringLiteral("/licenselogg.sqlite");
    QFile::remove(file);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(file);
    if (!db.open())
        failWith(QStringLiteral("open SQLite"), db.lastError());
    m_connectionString = QStringLiteral("Provider=SQLite;Data Source=") + file;
}

void LicenseLogDatabase::execute(const QString& statement) const
{
    // Any failing statement ends the run, with the statement text and the driver's error.
    QSqlQuery query(database());
    if (!query.exec(statement))
        failWith(statement, query.lastError());
}

void LicenseLogDatabase::recreateTable()
{
    // Dropping first means a call in the middle of a test also throws away every sample inserted
    // so far.
    dropTable();
    // DATUM as the databases of the suite keep it: text in SQLite, a timestamp
    // without time zone in PostgreSQL.
    execute(QStringLiteral("CREATE TABLE LICENSELOGG (SITEIDTYP VARCHAR(20), DATUM %1, USERSJUSTNU INTEGER)")
                .arg(m_postgres ? QStringLiteral("TIMESTAMP") : QStringLiteral("DATETIME")));
}

void LicenseLogDatabase::dropTable()
{
    execute(QStringLiteral("DROP TABLE IF EXISTS LICENSELOGG"));
}

// All samples go in within one transaction, committed after the last one. A failing row ends the
// process through failWith before the commit.
void LicenseLogDatabase::insert(const QList<LicenseSample>& samples)
{
    QSqlDatabase db = database();
    db.transaction();
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT INTO LICENSELOGG (SITEIDTYP, DATUM, USERSJUSTNU) VALUES (?, ?, ?)"));
    for (const LicenseSample& sample : samples) {
        query.addBindValue(sample.program);
        query.addBindValue(sample.datum);
        query.addBindValue(sample.users);
        if (!query.exec())
            failWith(QStringLiteral("insert"), query.lastError());
    }
    db.commit();
}

// Gives one row per program and day: the day's earliest sample time and its highest user count.
// For example, samples of 3 users at 08:00 and 7 at 14:00 on the same day give "program|…
// 08:00:00|7", and a minimum of 8 drops that day through HAVING. PostgreSQL groups on the date of
// the timestamp. SQLite groups on the first ten characters of the stored text, which is its
// "yyyy-MM-dd" part.
QStringList LicenseLogDatabase::expectedRows(const qm::stats::TStatisticsSelection& selection) const
{
    const QString day =
        m_postgres ? QStringLiteral("CAST(DATUM AS DATE)") : QStringLiteral("substr(DATUM, 1, 10)");
    // to_char makes PostgreSQL's timestamp print like the text that SQLite stores.
    const QString firstSample = m_postgres ? QStringLiteral("to_char(MIN(DATUM), 'YYYY-MM-DD HH24:MI:SS')")
                                           : QStringLiteral("MIN(DATUM)");
    QStringList placeholders;
    for (qsizetype i = 0; i < selection.programs.size(); ++i)
        placeholders << QStringLiteral("?");
    // With no programs selected there is no IN filter, and every program counts.
    const QString programFilter = selection.programs.isEmpty()
                                      ? QString()
                                      : QStringLiteral(" AND SITEIDTYP IN (%1)").arg(placeholders.join(u','));
    const QString statement =
        QStringLiteral("SELECT SITEIDTYP, %1, MAX(USERSJUSTNU) FROM LICENSELOGG"
                       " WHERE DATUM >= ? AND DATUM < ?%2 GROUP BY SITEIDTYP, %3"
                       " HAVING MAX(USERSJUSTNU) >= ? ORDER BY SITEIDTYP DESC, MIN(DATUM) DESC")
            .arg(firstSample, programFilter, day);
    QSqlQuery query(database());
    query.prepare(statement);
    // The bound values follow the order of the placeholders: the start, the end, the programs,
    // then the minimum. The range runs from midnight of firstDay to midnight of the day after
    // lastDay, end excluded, so samples late on lastDay still count.
    query.addBindValue(selection.firstDay.toString(Qt::ISODate) + QStringLiteral(" 00:00:00"));
    query.addBindValue(selection.lastDay.addDays(1).toString(Qt::ISODate) + QStringLiteral(" 00:00:00"));
    for (const QString& program : selection.programs)
        query.addBindValue(program);
    query.addBindValue(selection.minimum);
    if (!query.exec())
        failWith(statement, query.lastError());
    QStringList rows;
    while (query.next())
        rows << QStringLiteral("%1|%2|%3")
                    .arg(query.value(0).toString(), query.value(1).toString(), query.value(2).toString());
    return rows;
}

QStringList statisticsRows(const TVirtualTable& table)
{
    QStringList rows;
    for (int row = 0; row < table.RecordCount(); ++row) {
        // Column 0 is the program, column 1 the time and column 2 the peak, printed in the same
        // form as expectedRows.
        rows << QStringLiteral("%1|%2|%3")
                    .arg(table.Value(row, 0).toString(),
                         table.Value(row, 1).toDateTime().toString(datumFormat),
                         table.Value(row, 2).toString());
    }
    return rows;
}

// A database of this process's own on the fixture's server, so tests running side by
// side never see each other's LICENSELOGG.
void LicenseLogDatabase::openPostgres()
{
    // Without a running server fixture, no PostgreSQL test can run, so the process ends here.
    const std::optional<PostgresServer> server = PostgresServer::fromFixture();
    if (!server)
        qFatal("the PostgreSQL fixture is not running");
    // The process id in the name keeps databases of tests running side by side apart. A database
    // left behind under the same name is dropped first.
    m_postgresDatabase = QStringLiteral("licenselogg_%1").arg(QCoreApplication::applicationPid());
    QSqlDatabase db = addPostgres(m_connectionName, *server);
    if (!db.open())
        failWith(QStringLiteral("open PostgreSQL"), db.lastError());
    execute(QStringLiteral("DROP DATABASE IF EXISTS ") + m_postgresDatabase);
    execute(QStringLiteral("CREATE DATABASE ") + m_postgresDatabase);
    // The same named connection is reopened on the new database, so database() and execute now
    // reach the test's own database.
    db.close();
    db.setDatabaseName(m_postgresDatabase);
    if (!db.open())
        failWith(QStringLiteral("open PostgreSQL"), db.lastError());
    m_connectionString =
        QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;User ID=%4;Password=%5")
            .arg(server->host)
            .arg(server->port)
            .arg(m_postgresDatabase, server->user, server->password);
    // The destructor uses these details, which still name the server's own database, to connect
    // for the drop.
    m_administration = *server;
    if (m_odbc) {
        PostgresServer own = *server;
        own.database = m_postgresDatabase;
        // A copy of the server details naming the test's database is set up for psqlODBC inside
        // m_odbcFolder. Its OLE DB string then replaces the native one the tool would otherwise
        // get.
        if (!usePsqlOdbc(m_odbcFolder.path(), own))
            qFatal("psqlODBC is not installed");
        m_connectionString = own.odbcOledb();
    }
}

void LicenseLogDatabase::dropPostgresDatabase()
{
    // The drop runs over a separate connection to the server's own database, since PostgreSQL does
    // not drop the database a session is connected to. If that connection cannot be opened,
    // nothing is dropped and nothing is reported.
    QSqlDatabase db = addPostgres(m_connectionName + QStringLiteral("-drop"), m_administration);
    if (db.open())
        QSqlQuery(db).exec(QStringLiteral("DROP DATABASE IF EXISTS ") + m_postgresDatabase);
}
