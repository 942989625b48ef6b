// The statistics' three statements on an open connection: the date range and the
// programs that fill the selection, and the refresh that streams the selected samples
// through the grouping. Failures throw qm::Error carrying the driver's own text.
#pragma once

#include "statistics/SampleGrouper.h"
#include "statistics/StatisticsSelection.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <memory>

namespace qm::stats {

TSampleRange readDateRange(const QSqlDatabase& database);
// The programs that have samples, in the database's order of their identifiers.
QStringList readPrograms(const QSqlDatabase& database);

// The rows of the executed refresh statement: the selected samples, ordered by program,
// moment and user count, readable once, forward.
class TRefreshRows
{
public:
    virtual ~TRefreshRows() = default;
    // Streams the rows through the grouping and hands each group that reaches `minimum`
    // to `sink`, in the order the groups end: programs ascending, days ascending within
    // a program.
    virtual void group(int minimum, const TSampleGrouper::Sink& sink) = 0;
};

// Executes the refresh statement for the selection. On an SQLite connection the rows
// are read through the driver's own handle, sparing the per-value conversions of the
// generic interface (most of the refresh's time over millions of samples); every other
// driver goes through QSqlQuery. The statement, its bindings and the grouping are the
// same either way.
std::unique_ptr<TRefreshRows> openRefreshRows(const QSqlDatabase& database,
                                              const TStatisticsSelection& selection);

} // namespace qm::stats
