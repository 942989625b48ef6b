// The PostgreSQL server of the "postgres" test fixture (tests/fixtures/postgres.sh):
// its connection details, and OLE DB connection strings that reach it.
#pragma once

#include <QString>
#include <optional>

struct PostgresServer
{
    QString host;
    int port = 0;
    QString database;
    QString user;
    QString password;

    // Read from the file the fixture writes into the build folder; empty when the
    // fixture is not running.
    static std::optional<PostgresServer> fromFixture();

    // "Provider=PostgreSQL;Data Source=host:port;Initial Catalog=...;User ID=...;Password=..."
    QString oledb() const;
    QString oledb(const QString& user, const QString& password) const;

    // The ODBC connection properties of the server's database through psqlODBC, the
    // driver that usePsqlOdbc registered.
    QString odbcProperties() const;
    // "Provider=MSDASQL.1;User ID=...;Password=...;Extended Properties=\"...\"".
    QString odbcOledb() const;
};

// Points unixODBC at an odbcinst.ini in `folder` that registers psqlODBC as "QM PostgreSQL"
// (the system's one has psqlODBC write a log file into /tmp for every connection) and an
// odbc.ini with the data source "qmtest" for `server`. False when psqlODBC is not installed.
bool usePsqlOdbc(const QString& folder, const PostgresServer& server);
