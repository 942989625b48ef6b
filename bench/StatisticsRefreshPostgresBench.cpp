// The refresh over 10 million samples on a real PostgreSQL server, in one run: the
// tool's refresh as it runs (the server groups), the same refresh with the tool grouping
// every sample, and the anchor, a bare libpq program that runs the grouping statement
// and reads its rows. Peak memory is read after each, the tool's refresh first.
//
//     sh tests/fixtures/postgres.sh start /tmp/qm-bench-pg.env
//     build/bin/bench_statisticsrefresh_postgres /tmp/qm-bench-pg.env
//     sh tests/fixtures/postgres.sh stop /tmp/qm-bench-pg.env
//
// The samples are generated on the server (generate_series) on the first run and kept.
#include "Timing.h"
#include "platform/DatabaseDriver.h"
#include "platform/OleDbConnectionString.h"
#include "statistics/QMVirtualTable.h"
#include "statistics/RefreshStatement.h"
#include "statistics/StatisticsQueries.h"
#include "statistics/StatisticsSession.h"
#include "statistics/StatisticsTable.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <algorithm>
#include <cstdio>
#include <libpq-fe.h>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int rounds = 3;
constexpr long long sampleCount = 40LL * 250'000;

// 40 programs sampled every 5 minutes for 868 days.
const char* const loadStatements[] = {
    "DROP TABLE IF EXISTS LICENSELOGG",
    "CREATE TABLE LICENSELOGG (SITEIDTYP VARCHAR(20) NOT NULL, DATUM TIMESTAMP NOT NULL, "
    "USERSJUSTNU INTEGER NOT NULL)",
    "INSERT INTO LICENSELOGG SELECT 'QMPROGRAM' || lpad(p::text, 2, '0'), "
    "TIMESTAMP '2023-01-01' + s * INTERVAL '5 minutes', (p * 7 + s * 13 + (s / 12) % 17) % 40 - 2 "
    "FROM generate_series(1, 40) AS p, generate_series(0, 249999) AS s",
    "CREATE INDEX LICENSELOGG_SITEIDTYP_DATUM ON LICENSELOGG (SITEIDTYP, DATUM)",
    "VACUUM ANALYZE LICENSELOGG",
};

// The span from 2023-01-01 to 2025-12-31 covers every generated stamp: 250,000 samples five
// minutes apart run for 1,250,000 minutes, about 868 days from 2023-01-01.
const qm::stats::TStatisticsSelection wholeRange{{}, QDate(2023, 1, 1), QDate(2025, 12, 31), 1};

// Each line is split at its first '=', so later '=' characters stay in the value. Lines without
// '=' or with an empty key are skipped, and a repeated key keeps its last value. An unreadable
// file ends the program.
QMap<QString, QString> readEnvFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(fileName));
    QMap<QString, QString> values;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            values.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    return values;
}

PGconn* connectLibpq(const QMap<QString, QString>& server)
{
    // Keys missing from the file come out as empty strings. The values go into the libpq
    // connection string as they are.
    const QByteArray info = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5")
                                .arg(server["QM_PG_HOST"], server["QM_PG_PORT"], server["QM_PG_DATABASE"],
                                     server["QM_PG_USER"], server["QM_PG_PASSWORD"])
                                .toUtf8();
    PGconn* connection = PQconnectdb(info.constData());
    // PQconnectdb returns a connection object even when connecting fails, so the status is what
    // tells success.
    if (PQstatus(connection) != CONNECTION_OK)
        qFatal("libpq: %s", PQerrorMessage(connection));
    return connection;
}

// Returns -1 when the statement fails or does not give exactly one row. On a first run LICENSELOGG
// does not exist, the count fails, and -1 never equals sampleCount, so loading goes ahead.
long long scalar(PGconn* connection, const char* statement)
{
    PGresult* result = PQexec(connection, statement);
    const long long value = PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1
                                ? std::atoll(PQgetvalue(result, 0, 0))
                                : -1;
    PQclear(result);
    return value;
}

void loadSamples(PGconn* connection)
{
    // A table holding exactly sampleCount rows is taken as already loaded. sampleCount must
    // therefore stay equal to 40 times the 250,000 generated samples, or every run reloads.
    if (scalar(connection, "SELECT COUNT(*) FROM LICENSELOGG") == sampleCount)
        return;
    std::printf("loading %lld samples ...\n", sampleCount);
    std::fflush(stdout);
    for (const char* statement : loadStatements) {
        PGresult* result = PQexec(connection, statement);
        // Any statement that is not a completed command ends the program. The leading DROP IF
        // EXISTS lets a partly loaded table be replaced on the next run.
        if (PQresultStatus(result) != PGRES_COMMAND_OK)
            qFatal("%s: %s", statement, PQerrorMessage(connection));
        PQclear(result);
    }
}

// The grouping statement with libpq's numbered placeholders and its bindings as text.
struct LibpqStatement
{
    std::string text;
    std::vector<std::string> values;
};

// Each '?' becomes the next numbered placeholder, in order, so "a = ? AND b = ?" becomes "a = $1
// AND b = $2". The bindings are turned to text to match the Text date-time parameters the
// statement was built for.
LibpqStatement anchorStatement()
{
    const qm::stats::TRefreshStatement statement = qm::stats::buildGroupingStatement(
        wholeRange, {qm::platform::SqlDialect::PostgreSql, qm::platform::DateTimeParameters::Text});
    LibpqStatement anchor;
    int number = 0;
    for (const QChar c : statement.text) {
        if (c == u'?')
            anchor.text += '$' + std::to_string(++number);
        else
            anchor.text += QString(c).toStdString();
    }
    for (const QVariant& value : statement.bindings)
        anchor.values.push_back(value.toString().toStdString());
    return anchor;
}

// The anchor: the statement's rows, read as a client reads them.
size_t anchorRefresh(PGconn* connection, const LibpqStatement& statement)
{
    std::vector<const char*> values;
    for (const std::string& value : statement.values)
        values.push_back(value.c_str());
    // With no types, lengths or formats given, the parameters are sent as text and the server
    // infers their types. The final 0 asks for text results.
    PGresult* result = PQexecParams(connection, statement.text.c_str(), int(values.size()), nullptr,
                                    values.data(), nullptr, nullptr, 0);
    if (PQresultStatus(result) != PGRES_TUPLES_OK)
        qFatal("anchor: %s", PQerrorMessage(connection));
    // Each row's first three columns are copied into one string, so the anchor pays a per-row copy
    // the way a client reading rows does. Only the count of rows is returned.
    std::vector<std::string> rows;
    for (int row = 0; row < PQntuples(result); ++row)
        rows.push_back(std::string(PQgetvalue(result, row, 0)) + PQgetvalue(result, row, 1) +
                       PQgetvalue(result, row, 2));
    PQclear(result);
    return rows.size();
}

long peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes. It is a high-water
    // mark that never falls, so each later reading also includes the peaks of the runs before it.
    return usage.ru_maxrss / 1024;
}

// best starts at 1e300 so the first round's time always replaces it. rows keeps the count from the
// last round.
struct Measure
{
    const char* name;
    double best = 1e300;
    size_t rows = 0;
    long peakAfter = 0;
};

template <typename Run> void measure(Measure& m, Run run)
{
    for (int round = 0; round < rounds; ++round) {
        size_t rows = 0;
        const double ms = timed([&] { rows = run(); });
        std::printf("  %-34s round %d: %9.1f ms, %zu rows\n", m.name, round + 1, ms, rows);
        std::fflush(stdout);
        m.best = std::min(m.best, ms);
        m.rows = rows;
    }
    // Peak memory is read once, after all rounds of this measure have run.
    m.peakAfter = peakMegabytes();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s POSTGRES_ENV_FILE (written by tests/fixtures/postgres.sh start)\n",
                     argv[0]);
        // Exit code 2 marks a usage error, unlike the qFatal aborts elsewhere.
        return 2;
    }
    const QMap<QString, QString> server = readEnvFile(QString::fromLocal8Bit(argv[1]));
    PGconn* anchorConnection = connectLibpq(server);
    loadSamples(anchorConnection);

    // The tool's session reaches the same server as libpq, built from the same file values, with
    // host and port joined as "host:port" in Data Source.
    qm::platform::OleDbConnectionString dataLink;
    dataLink.setValue(QStringLiteral("Provider"), QStringLiteral("PostgreSQL"));
    dataLink.setValue(QStringLiteral("Data Source"), server["QM_PG_HOST"] + u':' + server["QM_PG_PORT"]);
    dataLink.setValue(QStringLiteral("Initial Catalog"), server["QM_PG_DATABASE"]);
    dataLink.setValue(QStringLiteral("User ID"), server["QM_PG_USER"]);
    dataLink.setValue(QStringLiteral("Password"), server["QM_PG_PASSWORD"]);
    qm::stats::TStatisticsSession session(QStringLiteral("bench"));
    session.Connect(dataLink.toString(), {});
    // One table is defined once and refilled in every round of both tool measures; RecordCount
    // gives each round's row count.
    TQMVirtualTable table;
    qm::stats::defineStatisticsTable(table);

    std::printf("refresh over %lld samples on PostgreSQL %s (peak memory before: %ld MB)\n", sampleCount,
                PQparameterStatus(anchorConnection, "server_version"), peakMegabytes());
    Measure tool{"refresh (database groups)"};
    Measure anchor{"anchor (libpq, grouping statement)"};
    Measure client{"refresh with the tool grouping"};
    measure(tool, [&] {
        qm::stats::showStatisticsRows(table,
                                      qm::stats::statisticsResult(session.Refresh(wholeRange), {}).rows);
        return size_t(table.RecordCount());
    });
    // The anchor statement is built outside the timed lambda, so only executing it and reading its
    // rows is timed.
    const LibpqStatement statement = anchorStatement();
    measure(anchor, [&] { return anchorRefresh(anchorConnection, statement); });
    // The plan uses the same statement form as the session's database but TGrouping::Tool, so
    // readDailyPeaks groups every sample on the client instead of on the server.
    const qm::stats::TRefreshPlan toolGrouping{qm::platform::statementForm(session.Database()),
                                               qm::stats::TGrouping::Tool};
    measure(client, [&] {
        qm::stats::showStatisticsRows(
            table, qm::stats::statisticsResult(
                       qm::stats::readDailyPeaks(session.Database(), wholeRange, toolGrouping), {})
                       .rows);
        return size_t(table.RecordCount());
    });
    std::printf("best: refresh %.1f ms, anchor %.1f ms, tool grouping %.1f ms\n", tool.best, anchor.best,
                client.best);
    // For example, refresh at 1200 ms against an anchor at 1000 ms gives 1.20, within the 1.30
    // goal; tool grouping at 6000 ms over that refresh gives 5.0, above the goal of 4.
    std::printf("refresh / anchor %.2f (goal at most 1.30); tool grouping / refresh %.1f (goal at least 4)\n",
                tool.best / anchor.best, client.best / tool.best);
    std::printf("peak memory after: refresh %ld MB, anchor %ld MB, tool grouping %ld MB\n", tool.peakAfter,
                anchor.peakAfter, client.peakAfter);
    PQfinish(anchorConnection);
    return 0;
}
