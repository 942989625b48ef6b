#include "statistics/StatisticsResult.h"

#include "statistics/DateTimeValue.h"

#include <algorithm>

namespace qm::stats {

TStatisticsResult statisticsResult(QList<TDailyPeak> madeRows, TStatisticsOrigin origin)
{
    std::reverse(madeRows.begin(), madeRows.end());
    for (TDailyPeak& row : madeRows) {
        row.program.truncate(programIdentifierLength);
        row.stamp = qm::datetime::naive(row.stamp);
    }
    return {std::move(madeRows), std::move(origin)};
}

QStringList programsOfRows(const QList<TDailyPeak>& rows)
{
    QStringList programs;
    for (const TDailyPeak& row : rows) {
        if (!row.program.isEmpty() && !programs.contains(row.program))
            programs << row.program;
    }
    return programs;
}

} // namespace qm::stats
