// The statistics as semicolon-separated text for spreadsheets: the daily rows, the
// period table and the sizing table, each with a header line. A field that begins with
// '=', '+', '-', '@', a tab or a CR gets an apostrophe ahead, so that a spreadsheet shows
// it as text and never runs it as a formula. A field holding ';', '"' or a line break (a
// lone CR included) is quoted, with its quotes doubled. Files are UTF-8 with a byte-order
// mark and CRLF line ends, which a spreadsheet set up for a Swedish locale opens as
// columns; the command line prints the same lines without the mark.
//
// A table's rows are made one at a time as they are written, so a table of millions of
// rows is never held as text.
#pragma once

#include "statistics/CustomerLedger.h"
#include "statistics/StatisticsOverview.h"

#include <QIODevice>
#include <QList>
#include <QStringList>
#include <functional>
#include <limits>

namespace qm::stats {

struct TCsvTable
{
    QStringList header;
    qsizetype rowCount = 0;
    // The fields of the row at an index below rowCount.
    std::function<QStringList(qsizetype)> row;
    // The columns from this one on hold numbers the table made itself, written as they
    // are: a negative number stays a number in the spreadsheet.
    qsizetype firstNumberColumn = std::numeric_limits<qsizetype>::max();
};

// program;datum;users with datum as yyyy-MM-dd HH:mm:ss, rows in the given order.
TCsvTable dailyRowsCsv(const QList<TDailyPeak>& rows);
// program;period;peak;days
TCsvTable periodPeaksCsv(const QList<TPeriodPeak>& peaks);
// program;days;highest;p95;p90;median;capacity;days_at_capacity;peak_percent, the last
// three empty where no capacity is known.
TCsvTable sizingCsv(const QList<TProgramSizing>& sizing);

// customer;program;first;last;days;highest;p95;capacity;peak_percent;days_at_capacity;
// trend_percent, empty where unknown, days as yyyy-MM-dd; a falling trend is written as a
// negative number, without the apostrophe.
TCsvTable customerRowsCsv(const QList<TCustomerProgramRow>& rows);

// The header and the rows, each line ended by lineEnd.
QString csvLines(const TCsvTable& table, const QString& lineEnd);

// Writes the bytes of a CSV file to the device, line by line: the byte-order mark and
// the lines with CRLF. Stops at the first write the device refuses and throws qm::Error
// with the device's reason.
void writeCsv(QIODevice& device, const TCsvTable& table);

// Writes a CSV file whole or not at all, replacing any file there. Throws qm::Error with
// the system's reason alone; the caller names the file.
void writeCsvFile(const QString& path, const TCsvTable& table);

} // namespace qm::stats
