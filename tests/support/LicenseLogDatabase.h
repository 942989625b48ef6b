// A LICENSELOGG of known samples in a real database, for the statistics tests: an
// SQLite file in the test's private folder, or, when QM_STATS_BACKEND is "postgres", a
// fresh database on the test suite's PostgreSQL server; with "postgres-odbc" the same
// database, which the tool then reaches through psqlODBC. The expected statistics are
// worked out by the database itself with GROUP BY, independently of the tool's grouping.
#pragma once

#include "statistics/StatisticsSelection.h"
#include "support/PostgresFixture.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

struct LicenseSample
{
    QString program;
    QString datum; // "yyyy-MM-dd HH:mm:ss"
    int users;
};

class LicenseLogDatabase
{
public:
    LicenseLogDatabase();
    ~LicenseLogDatabase();
    LicenseLogDatabase(const LicenseLogDatabase&) = delete;
    LicenseLogDatabase& operator=(const LicenseLogDatabase&) = delete;

    bool isPostgres() const { return m_postgres; }
    bool isOdbc() const { return m_odbc; }
    // The OLE DB initialisation string of a data link to this database.
    QString connectionString() const { return m_connectionString; }
    // A connection of the test's own, apart from the tool's.
    QSqlDatabase database() const;

    void recreateTable();
    void dropTable();
    void insert(const QList<LicenseSample>& samples);

    // The rows the statistics table must hold for the selection, in table order
    // (programs descending, newest day first), as "program|yyyy-MM-dd HH:mm:ss|peak".
    QStringList expectedRows(const qm::stats::TStatisticsSelection& selection) const;

private:
    void execute(const QString& statement) const;
    void openSqlite();
    void openPostgres();
    void dropPostgresDatabase();

    bool m_postgres = false;
    bool m_odbc = false;
    QTemporaryDir m_odbcFolder;
    QString m_connectionName;
    QString m_connectionString;
    QString m_postgresDatabase;
    PostgresServer m_administration;
};

// The table's rows in the same form as expectedRows.
class TVirtualTable;
QStringList statisticsRows(const TVirtualTable& table);
