// The statistics rows in the window's table: emptying it and filling it from the
// refresh. Views follow the table through its notifications; while it is filled they
// are held back and reset once at the end, so 100,000 rows cost one view update.
#pragma once

#include "statistics/StatisticsQueries.h"
#include "statistics/StatisticsSelection.h"
#include "statistics/VirtualTable.h"

#include <QSqlDatabase>

namespace qm::stats {

// Closes the table, removes all its rows and opens it again.
void emptyStatisticsTable(TVirtualTable& table);

// Inserts one row in front of the current one (so a table filled group by group lists
// the groups in reverse: programs descending, newest day first).
void insertStatisticsRow(TVirtualTable& table, const TStatisticsGroup& group);

// The refresh: runs the statement, empties the table once the statement has opened, and
// inserts one row per group that reaches the minimum. On an error the table keeps what
// it held (the previous rows, or those inserted so far) and qm::Error is thrown.
void refreshStatisticsTable(const QSqlDatabase& database, const TStatisticsSelection& selection,
                            TVirtualTable& table);
// The same with a plan of the caller's choosing instead of the connection's own.
void refreshStatisticsTable(const QSqlDatabase& database, const TStatisticsSelection& selection,
                            TVirtualTable& table, const TRefreshPlan& plan);

} // namespace qm::stats
