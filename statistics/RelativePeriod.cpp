/*
 * Computes the day ranges relative to today, delegating month and week to the calendar-period
 * helpers, and names any range for a file name.
 */
#include "statistics/RelativePeriod.h"

namespace qm::stats {

TDayRange lastMonth(QDate today)
{
    return previousPeriod(TPeriod::Month, today);
}

TDayRange lastWeek(QDate today)
{
    return previousPeriod(TPeriod::Week, today);
}

TDayRange lastDays(QDate today, int days)
{
    // For example, today 2026-11-10 with days 3 gives 2026-11-07 to 2026-11-09, leaving today out.
    return {today.addDays(-days), today.addDays(-1)};
}

QString periodLabel(const TDayRange& days)
{
    const QString dayFormat = QStringLiteral("yyyy-MM-dd");
    if (days.firstDay == days.lastDay)
        return days.firstDay.toString(dayFormat);
    for (const TPeriod period : {TPeriod::Month, TPeriod::Week}) {
        if (periodOf(period, days.firstDay) == days)
            return periodText(period, days.firstDay);
    }
    return days.firstDay.toString(dayFormat) + u'_' + days.lastDay.toString(dayFormat);
}

} // namespace qm::stats
