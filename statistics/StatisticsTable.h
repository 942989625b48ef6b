// The design's statistics table, the grid's data: its stored definition, the one place
// that spells its three fields, and its rows, filled from a statistics result. Views
// follow the table through its notifications; while it is filled they are held back and
// reset once at the end, so 100,000 rows cost one view update.
#pragma once

#include "statistics/QMVirtualTable.h"
#include "statistics/StatisticsResult.h"

namespace qm::stats {

// Gives a table the stored definition: SITEIDTYP (text, as long as a program identifier),
// DATUM (date and time), USERSJUSTNU (integer) and its statement; opens it.
void defineStatisticsTable(TQMVirtualTable& table);

// Closes the table, removes all its rows and opens it again.
void emptyStatisticsTable(TVirtualTable& table);

// Replaces the table's rows with these, in their order.
void showStatisticsRows(TVirtualTable& table, const QList<TDailyPeak>& rows);

} // namespace qm::stats
