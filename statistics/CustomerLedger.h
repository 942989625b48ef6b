// The vendor's desk: many customers' data files side by side, one row per customer and
// program, to answer which customers use more than they own, which grow and which pay
// for licences nobody uses.
//
// Successive files of one customer (the monthly mails) are one customer: their daily
// rows are merged, a newer file's row winning for a day both hold. A file is as new as
// the time its second entry says it was written, else its modification time. The ledger
// keeps each daily peak in a few bytes, so memory grows with the daily rows and not with
// the files' text.
#pragma once

#include "statistics/StatisticsDataFile.h"
#include "statistics/StatisticsOverview.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace qm::stats {

// Days in each of the two windows whose p95 the trend compares.
inline constexpr int trendWindowDays = 90;

// The data files that paths name: a file as it is, a folder as every ".qmz" below it,
// each list sorted. A path that names neither is kept, so reading it says why.
QStringList dataFilesOf(const QStringList& paths);

// The customer a file belongs to: its second entry's customer name, else the <kund> of a
// file named "qmconcurrentUsers-<kund>-<period>.qmz", else the file's name.
QString customerOfFile(const TCustomerFile& file);

struct TCustomerProgramRow
{
    QString customer;
    QDate first;
    QDate last;
    TProgramSizing sizing; // its capacity the vendor's number, else the customer's file's
    // The p95 of the last trendWindowDays days against the p95 of the days before them, in
    // percent up or down; unknown without rows in the earlier window or with its p95 at 0.
    std::optional<int> trendPercent;

    bool overCapacity() const { return sizing.peakPercent && *sizing.peakPercent > 100; }
};

// Licences owned as the vendor typed them, per customer.
using TCustomerCapacities = QHash<QString, TCapacities>;

class TCustomerLedger
{
public:
    // Takes the file's rows and info into its customer.
    void add(const TCustomerFile& file);

    // One row per customer and program, by customer then program by code point.
    QList<TCustomerProgramRow> rows(const TCustomerCapacities& vendorCapacities = {}) const;

    // The customer's daily peaks, its files merged as rows() merges them: programs
    // ascending and oldest day first, each stamped at the start of its day.
    QList<TDailyPeak> customerRows(const QString& customer) const;

    // The licences owned that the customer's newest file with a number gives.
    TCapacities fileCapacities(const QString& customer) const;

private:
    // One daily peak, as small as it can be: the day, the peak and the file it came from.
    struct DayPeak
    {
        int day; // Julian day
        int peak;
        int file;
    };
    struct Customer
    {
        QHash<QString, QList<DayPeak>> programs;
        // Each file's licences owned, by file.
        QList<std::pair<int, TCapacities>> capacities;
    };

    bool newer(int file, int than) const;
    QList<DayPeak> mergedDays(QList<DayPeak> days) const;
    TCustomerProgramRow programRow(const QString& customer, const QString& program,
                                   const QList<DayPeak>& days, const TCapacities& capacities) const;

    QHash<QString, Customer> m_customers;
    QList<qint64> m_fileTimes; // per file: when it was written, ms since the epoch
};

} // namespace qm::stats
