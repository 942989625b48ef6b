// The line chart's data, apart from any widget: one point per table row, x the row's
// DATUM as the chart's date-time axis counts it, y its USERSJUSTNU, ordered by x. All
// rows form one line, whatever their program.
#pragma once

#include "statistics/VirtualTable.h"

#include <QList>
#include <QPointF>

namespace qm::stats {

// The x value of a DATUM: milliseconds since the epoch of the same wall-clock reading in
// local time, which is how a date-time axis labels its values. (A reading in the hour
// the clocks skip shows an hour later; its place among the points stays right.)
qreal chartTime(const QDateTime& datum);

// The points in ascending x; rows with equal DATUM keep their table order. Empty when
// the table lacks DATUM or USERSJUSTNU.
QList<QPointF> statisticsChartPoints(const TVirtualTable& table);

} // namespace qm::stats
