// The periods a scheduled mail names relative to today. Each is made of whole calendar
// days before today, so a run at any hour of a day, or a day late, selects the same
// days, and today's samples, still growing, are never sent.
#pragma once

#include "statistics/CalendarPeriod.h"

namespace qm::stats {

// The calendar month before today's.
TDayRange lastMonth(QDate today);
// The ISO week (Monday to Sunday) before today's.
TDayRange lastWeek(QDate today);
// The `days` days before today (days >= 1).
TDayRange lastDays(QDate today, int days);

// The days' name in a file name, the same however the days were chosen: "2026-11" for
// a whole calendar month, "2026-W48" for a whole ISO week (its ISO year, which at a year
// boundary can differ from the calendar year), "2026-11-06" for one day, else
// "2026-11-06_2026-12-12".
QString periodLabel(const TDayRange& days);

} // namespace qm::stats
