// The printable licence overview and the chart as a picture, drawn from the statistics
// result, so the window and `qmtool overview --pdf` write the same files. The chart
// is a graphics widget: the caller needs a QApplication (the offscreen platform will do).
#pragma once

#include "render/StatisticsChart.h"
#include "statistics/StatisticsOverview.h"
#include "statistics/StatisticsResult.h"

#include <QStringList>

class QPainter;
class QRectF;

namespace qm::render {

struct TOverviewReportContent
{
    stats::TPeriod period = stats::TPeriod::Month;
    stats::TCapacities capacities;
    // The chart as the window shows it.
    TChartChoices chart;
};

// What the rows were chosen by, one line each: the data provider, the programs (none
// means all), the days and the minimum of a refresh, or the name of a customer's file.
QStringList selectionLines(const stats::TStatisticsOrigin& origin);

// A PDF of as many A4 pages as it takes, each numbered "Sida 1 av N": the title, the
// selection lines, the chart with its legend, the sizing table and the period table of
// the chosen period, every row of both. The file is replaced whole or not at all; throws
// qm::Error with the system's reason.
void writeOverviewReport(const QString& path, const stats::TStatisticsResult& result,
                         const TOverviewReportContent& content);

// The chart alone, with its legend below it naming every program (greyed where its line
// is not drawn), as a PNG picture or, for a name ending in ".pdf", an A4 landscape PDF.
void writeChartFile(const QString& path, const QList<stats::TDailyPeak>& rows,
                    const stats::TCapacities& capacities, const TChartChoices& choices);

} // namespace qm::render
