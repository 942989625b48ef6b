// The printable licence overview and the chart as a picture, drawn from the statistics
// table's rows, so the window and `qmtool overview --pdf` write the same files. The chart
// is a graphics widget: the caller needs a QApplication (the offscreen platform will do).
#pragma once

#include "statistics/StatisticsOverview.h"

#include <QDate>
#include <QSet>
#include <QStringList>

class QPainter;
class QRectF;

namespace qm::app {

struct TOverviewReportContent
{
    QStringList selection; // what the rows were chosen by, one line each
    stats::TPeriod period = stats::TPeriod::Month;
    stats::TCapacities capacities;
};

// The selection lines of a refresh from the database ("Lägsta antal användare som visas: 1").
// No programs means all; a null day, the whole range.
QStringList databaseSelection(const QString& dataProvider, const QStringList& programs, const QDate& firstDay,
                              const QDate& lastDay, int minimum);
// The selection line of a customer's data file.
QStringList customerFileSelection(const QString& path);

// A PDF of one or two A4 pages: the title, the selection, the chart, the sizing table and
// the period table. A period table too long for the pages is shown for the next coarser
// period that fits (the year, cut short, at the last). The file is replaced whole or
// not at all; throws qm::Error with the system's reason.
void writeOverviewReport(const QString& path, const TVirtualTable& table,
                         const TOverviewReportContent& content);

// The chart of the table's rows, with a dashed line for each known capacity, and the
// hidden programs greyed in the legend as on the screen.
void paintStatisticsChart(QPainter& painter, const QRectF& target, const TVirtualTable& table,
                          const stats::TCapacities& capacities, const QSet<QString>& hidden = {});

// The chart alone as a PNG picture or, for a name ending in ".pdf", an A4 landscape PDF.
void writeChartFile(const QString& path, const TVirtualTable& table, const stats::TCapacities& capacities,
                    const QSet<QString>& hidden);

} // namespace qm::app
