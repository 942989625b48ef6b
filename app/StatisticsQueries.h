// The statistics' three statements on an open connection: the date range and the
// programs that fill the selection, and the refresh that streams the selected samples
// through the grouping. Failures throw qm::Error carrying the driver's own text.
#pragma once

#include "app/SampleGrouper.h"
#include "app/StatisticsSelection.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace qm::stats {

TSampleRange readDateRange(const QSqlDatabase& database);
// The programs that have samples, in the database's order of their identifiers.
QStringList readPrograms(const QSqlDatabase& database);

// The refresh statement for the selection, executed: its rows are the selected samples,
// ordered by program, moment and user count, readable once, forward.
QSqlQuery openRefreshQuery(const QSqlDatabase& database, const TStatisticsSelection& selection);

// Streams the rows of an opened refresh query through the grouping and hands each
// group that reaches `minimum` to `sink`, in the order the groups end: programs
// ascending, days ascending within a program.
void groupRefreshRows(QSqlQuery& query, int minimum, const TSampleGrouper::Sink& sink);

} // namespace qm::stats
