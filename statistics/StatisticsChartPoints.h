// The line chart's data, apart from any widget: one line per program, each point a daily
// row with x the moment of the day's first sample as the chart's date-time axis counts it
// and y the day's peak.
#pragma once

#include "statistics/StatisticsResult.h"

#include <QList>
#include <QPointF>

namespace qm::stats {

struct TChartLine
{
    QString program;
    QList<QPointF> points; // ascending x
};

// The x value of a DATUM: milliseconds since the epoch of the same wall-clock reading in
// local time, which is how a date-time axis labels its values. (A reading in the hour
// the clocks skip shows an hour later; its place among the points stays right.)
qreal chartTime(const QDateTime& datum);

// One line per program, programs in the overview's order (by code point); rows with an
// equal moment keep their order.
QList<TChartLine> statisticsChartLines(const QList<TDailyPeak>& rows);

// What hovering the line near x tells: the program, the day and the peak of the point
// nearest to x. Empty for a line without points.
QString chartPointText(const TChartLine& line, qreal x);

} // namespace qm::stats
