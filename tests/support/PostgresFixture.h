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
};
