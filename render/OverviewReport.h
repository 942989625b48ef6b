// The printable licence overview and the chart as a picture, drawn from the statistics
// result, so the window and `qmtool overview --pdf` write the same files. The chart
// is a graphics widget: the caller needs a QApplication (the offscreen platform will do).
#pragma once

#include "statistics/StatisticsOverview.h"
#include "statistics/StatisticsResult.h"

#include <QSet>
#include <QStringList>

class QPainter;
class QRectF;

namespace qm::render {

struct TOverviewReportContent
{
    stats::TPeriod period = stats::TPeriod::Month;
    stats::TCapacities capacities;
};

// What the rows were chosen by, one line each: the data provider, the programs (none
// means all), the days and the minimum of a refresh, or the name of a customer's file.
QStringList selectionLines(const stats::TStatisticsOrigin& origin);

// A PDF of one or two A4 pages: the title, the selection lines, the chart, the sizing
// table and the period table. A period table too long for the pages is shown for the next coarser
// period that fits (the year, cut short, at the last). The file is replaced whole or
// not at all; throws qm::Error with the system's reason.
void writeOverviewReport(const QString& path, const stats::TStatisticsResult& result,
                         const TOverviewReportContent& content);

// The chart of the rows, with a dashed line for each known capacity, and the
// hidden programs greyed in the legend as on the screen.
void paintStatisticsChart(QPainter& painter, const QRectF& target, const QList<stats::TDailyPeak>& rows,
                          const stats::TCapacities& capacities, const QSet<QString>& hidden = {});

// The chart alone as a PNG picture or, for a name ending in ".pdf", an A4 landscape PDF.
void writeChartFile(const QString& path, const QList<stats::TDailyPeak>& rows,
                    const stats::TCapacities& capacities, const QSet<QString>& hidden);

} // namespace qm::render
