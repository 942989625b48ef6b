// The statistics as semicolon-separated text for spreadsheets: the daily rows, the
// period table and the sizing table, each with a header line. A field holding ';', '"'
// or a line break is quoted, with its quotes doubled. Files are UTF-8 with a byte-order
// mark and CRLF line ends, which a spreadsheet set up for a Swedish locale opens as
// columns; the command line prints the same lines without the mark.
#pragma once

#include "statistics/StatisticsOverview.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace qm::stats {

struct TCsvTable
{
    QStringList header;
    QList<QStringList> rows;
};

// program;datum;users with datum as yyyy-MM-dd HH:mm:ss, rows in the given order.
TCsvTable dailyRowsCsv(const QList<TDailyPeak>& rows);
// program;period;peak;days
TCsvTable periodPeaksCsv(const QList<TPeriodPeak>& peaks);
// program;days;highest;p95;p90;median;capacity;days_at_capacity;peak_percent, the last
// three empty where no capacity is known.
TCsvTable sizingCsv(const QList<TProgramSizing>& sizing);

// The header and the rows, each line ended by lineEnd.
QString csvLines(const TCsvTable& table, const QString& lineEnd);

// The bytes of a CSV file: the byte-order mark and the lines with CRLF.
QByteArray csvFileBytes(const TCsvTable& table);

// Writes a CSV file whole or not at all, replacing any file there. Throws qm::Error with
// the system's reason alone; the caller names the file.
void writeCsvFile(const QString& path, const TCsvTable& table);

} // namespace qm::stats
