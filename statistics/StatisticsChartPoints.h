// The line chart's data, apart from any widget: one line per program, each point a
// program's peak in one period with x the moment the chart's date-time axis places it at
// and y the peak. By the day, a point is a daily row at the moment of the day's first
// sample; by a longer period, the period's highest daily peak at the period's first
// midnight, so three years read as 36 monthly points rather than 1,095 daily ones.
#pragma once

#include "statistics/CalendarPeriod.h"
#include "statistics/StatisticsResult.h"

#include <QList>
#include <QPointF>

namespace qm::stats {

struct TChartLine
{
    QString program;
    QList<QPointF> points; // ascending x
    TPeriod period = TPeriod::Day;
};

// The x value of a DATUM: milliseconds since the epoch of the same wall-clock reading in
// local time, which is how a date-time axis labels its values. (A reading in the hour
// the clocks skip shows an hour later; its place among the points stays right.)
qreal chartTime(const QDateTime& datum);

// The period the chart draws by unless the user chooses one: days up to three months
// (92 days from the first row's day to the last's), ISO weeks up to two years, months
// beyond.
TPeriod defaultChartPeriod(const QList<TDailyPeak>& rows);

// One line per program, programs in the overview's order (by code point). By the day,
// rows with an equal moment keep their order.
QList<TChartLine> statisticsChartLines(const QList<TDailyPeak>& rows, TPeriod period = TPeriod::Day);

// What hovering the line near x tells: the program, the period ("2009-03-26",
// "2009-W13", ...) and the peak of the point nearest to x. Empty for a line without points.
QString chartPointText(const TChartLine& line, qreal x);

} // namespace qm::stats
