/*
 * Reads the log table through Qt SQL: the first and last sample times, the distinct programs, and
 * a selection's daily peaks. refreshPlan decides whether the database groups samples by day (a
 * known dialect other than SQLite) or the tool does; openRefreshRows builds the matching statement
 * and falls back to the sample statement when the grouping one is rejected as not understood.
 * openRows prefers the SQLite reader and otherwise walks a forward-only QSqlQuery into a
 * TSampleGrouper. Failures raise qm::Error, or TStatementNotUnderstood when the statement itself
 * was rejected.
 */
#include "statistics/StatisticsQueries.h"

#include "platform/Error.h"
#include "statistics/LicenseLogDates.h"
#include "statistics/RefreshStatement.h"
#include "statistics/SqliteRefreshRows.h"

#include <QSqlError>
#include <QSqlQuery>

namespace qm::stats {

namespace {

// One statement each: SQLite answers MIN and MAX together by reading every row, while
// each alone is one step along an index on DATUM.
const QString firstSampleStatement = QStringLiteral("SELECT MIN(DATUM) AS MINDATUM FROM LICENSELOGG");
const QString lastSampleStatement = QStringLiteral("SELECT MAX(DATUM) AS MAXDATUM FROM LICENSELOGG");
// ORDER BY leaves the programs in the database's own collation order, not the overview's
// code-point order.
const QString programsStatement =
    QStringLiteral("SELECT DISTINCT(SITEIDTYP) FROM LICENSELOGG ORDER BY SITEIDTYP");

[[noreturn]] void fail(const QSqlQuery& query)
{
    throw qm::Error(query.lastError().text());
}

// When qm::platform::statementNotUnderstood judges the error a rejected statement,
// TStatementNotUnderstood lets openRefreshRows retry with the sample statement; any other error
// becomes qm::Error.
[[noreturn]] void failExecuted(const QSqlQuery& query)
{
    if (qm::platform::statementNotUnderstood(query))
        throw TStatementNotUnderstood(query.lastError().text());
    fail(query);
}

// Prepared or not, a statement that only walks its rows once runs forward-only, so the
// driver keeps no rows behind the cursor.
QSqlQuery forwardOnlyQuery(const QSqlDatabase& database)
{
    QSqlQuery query(database);
    query.setForwardOnly(true);
    return query;
}

void execute(QSqlQuery& query, const QString& statement)
{
    if (!query.exec(statement))
        fail(query);
}

void executePrepared(QSqlQuery& query, const QString& statement, const QVariantList& bindings)
{
    // Bindings are added positionally, in the order the statement's placeholders appear.
    if (!query.prepare(statement))
        failExecuted(query);
    for (const QVariant& value : bindings)
        query.addBindValue(value);
    if (!query.exec())
        failExecuted(query);
}

class QueryRefreshRows final : public TRefreshRows
{
public:
    // Executing in the constructor makes a rejected statement throw from openRows, inside
    // openRefreshRows' try.
    QueryRefreshRows(const QSqlDatabase& database, const TRefreshStatement& statement)
        : m_query(forwardOnlyQuery(database))
    {
        executePrepared(m_query, statement.text, statement.bindings);
    }

    void group(int minimum, const TSampleGrouper::Sink& sink) override
    {
        TSampleGrouper grouper(minimum, sink);
        // next() also returns false on a fetch error, so lastError is checked after the loop and a
        // failed read throws before finish is called.
        while (m_query.next()) {
            grouper.add(m_query.value(ProgramColumn).toString(), m_query.value(DatumColumn),
                        m_query.value(UsersColumn).toLongLong());
        }
        if (m_query.lastError().isValid())
            fail(m_query);
        grouper.finish();
    }

private:
    QSqlQuery m_query;
};

std::unique_ptr<TRefreshRows> openRows(const QSqlDatabase& database, const TRefreshStatement& statement)
{
    // nullptr means the connection is not an open SQLite one, so the generic query path runs
    // instead.
    if (std::unique_ptr<TRefreshRows> rows = openSqliteRefreshRows(database, statement))
        return rows;
    return std::make_unique<QueryRefreshRows>(database, statement);
}

// The one value of a one-row statement; day 0 when it has no row or the value is missing.
QDateTime readDatum(const QSqlDatabase& database, const QString& statement)
{
    QSqlQuery query = forwardOnlyQuery(database);
    execute(query, statement);
    // An empty table gives no row or a NULL value; both reach datumFromSql as a missing value.
    return datumFromSql(query.next() ? query.value(0) : QVariant());
}

} // namespace

TSampleRange readDateRange(const QSqlDatabase& database)
{
    return {readDatum(database, firstSampleStatement), readDatum(database, lastSampleStatement)};
}

QStringList readPrograms(const QSqlDatabase& database)
{
    QSqlQuery query = forwardOnlyQuery(database);
    execute(query, programsStatement);
    QStringList programs;
    while (query.next())
        programs << query.value(0).toString();
    if (query.lastError().isValid())
        fail(query);
    return programs;
}

TRefreshPlan refreshPlan(const QSqlDatabase& database)
{
    const qm::platform::StatementForm form = qm::platform::statementForm(database);
    // Unknown and SQLite dialects leave grouping to the tool; every other dialect gets a grouping
    // statement.
    const bool databaseGroups =
        form.dialect != qm::platform::SqlDialect::Unknown && form.dialect != qm::platform::SqlDialect::Sqlite;
    return {form, databaseGroups ? TGrouping::Database : TGrouping::Tool};
}

std::unique_ptr<TRefreshRows> openRefreshRows(const QSqlDatabase& database,
                                              const TStatisticsSelection& selection, const TRefreshPlan& plan)
{
    // Only TStatementNotUnderstood is caught; any other failure of the grouping statement
    // propagates.
    if (plan.grouping == TGrouping::Database) {
        try {
            return openRows(database, buildGroupingStatement(selection, plan.form));
        } catch (const TStatementNotUnderstood&) {
            // An old server or a database whose dialect is guessed: the samples then.
        }
    }
    // Reached for tool grouping or after the grouping statement was rejected.
    return openRows(database, buildSampleStatement(selection, plan.form));
}

QList<TDailyPeak> readDailyPeaks(const QSqlDatabase& database, const TStatisticsSelection& selection)
{
    return readDailyPeaks(database, selection, refreshPlan(database));
}

QList<TDailyPeak> readDailyPeaks(const QSqlDatabase& database, const TStatisticsSelection& selection,
                                 const TRefreshPlan& plan)
{
    QList<TDailyPeak> peaks;
    // The sink appends each daily peak in the order the grouper emits it; the row source is
    // destroyed at the end of this statement.
    openRefreshRows(database, selection, plan)->group(selection.minimum, [&peaks](const TDailyPeak& peak) {
        peaks.append(peak);
    });
    return peaks;
}

} // namespace qm::stats
