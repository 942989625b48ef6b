// The statistics' three statements on an open connection: the date range and the
// programs that fill the selection, and the refresh that streams its rows through the
// grouping. Failures throw qm::Error carrying the driver's own text.
#pragma once

#include "platform/DatabaseDriver.h"
#include "statistics/RefreshRows.h"
#include "statistics/StatisticsResult.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <memory>

namespace qm::stats {

TSampleRange readDateRange(const QSqlDatabase& database);
// The programs that have samples, in the database's order of their identifiers.
QStringList readPrograms(const QSqlDatabase& database);

// Who groups the samples per program and day.
enum class TGrouping
{
    Database,
    Tool,
};

// How the refresh runs on a connection: the statements' form and who groups.
struct TRefreshPlan
{
    qm::platform::StatementForm form;
    TGrouping grouping = TGrouping::Tool;
};

// The plan for an open connection: the database groups wherever the driver layer knows
// its dialect, except on SQLite, where the samples do not cross a connection and the
// tool's grouping, which matches its C anchor, stays (bench_statisticsrefresh measures
// SQLite's GROUP BY beside it).
TRefreshPlan refreshPlan(const QSqlDatabase& database);

// Executes the refresh for the selection as planned. A grouping statement the database
// does not understand gives way to the sample statement and the tool's grouping, without
// a word; any other failure, and every failure of the sample statement, throws. On an
// SQLite connection the rows are read through the driver's own handle, sparing the
// per-value conversions of the generic interface; every other driver goes through
// QSqlQuery.
std::unique_ptr<TRefreshRows> openRefreshRows(const QSqlDatabase& database,
                                              const TStatisticsSelection& selection,
                                              const TRefreshPlan& plan);

// The refresh: the selection's peaks per program and day that reach its minimum, programs
// ascending and oldest day first, read as planned (by default, the connection's own
// plan). Throws qm::Error with the driver's text.
QList<TDailyPeak> readDailyPeaks(const QSqlDatabase& database, const TStatisticsSelection& selection);
QList<TDailyPeak> readDailyPeaks(const QSqlDatabase& database, const TStatisticsSelection& selection,
                                 const TRefreshPlan& plan);

} // namespace qm::stats
