// The overview's tables as the "Översikt" tab and the printed report show them: Swedish
// column titles and one row of cell texts per period peak or program.
#pragma once

#include "statistics/StatisticsOverview.h"

#include <QStringList>

namespace qm::render {

enum TSizingColumn
{
    scProgram,
    scDays,
    scHighest,
    scP95,
    scP90,
    scMedian,
    scCapacity,
    scDaysAtCapacity,
    scPeakPercent
};

QStringList periodPeakTitles();
QStringList periodPeakCells(const stats::TPeriodPeak& peak);

QStringList sizingTitles();
// Empty texts where no capacity is known.
QStringList sizingCells(const stats::TProgramSizing& sizing);

// The window's label of a period ("Vecka").
QString periodLabel(stats::TPeriod period);

} // namespace qm::render
