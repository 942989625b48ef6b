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
#include <memory>
#include <optional>
#include <span>
#include <vector>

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
    // ascending and oldest day first, each at the moment its file gives it.
    QList<TDailyPeak> customerRows(const QString& customer) const;

    // The licences owned that the customer's newest file with a number gives.
    TCapacities fileCapacities(const QString& customer) const;

private:
    // One daily peak, as small as it can be: the day, its row's moment and the peak.
    struct DayPeak
    {
        int day;  // Julian day
        int time; // milliseconds since the day's start
        int peak;
    };
    // The days of one program as one file holds them: ascending, one per day.
    struct FileDays
    {
        std::span<const DayPeak> days;
        int file;
    };
    // Keeps the days of every file in large blocks that never move. Each file is read into
    // short-lived buffers of the size of its text; the days kept among them would split
    // the space those buffers leave, so the next file's buffers would need new memory and
    // the process would grow with the files' text instead of their days.
    class DayStore
    {
    public:
        std::span<const DayPeak> keep(std::span<const DayPeak> days);

    private:
        struct Block
        {
            std::unique_ptr<DayPeak[]> days;
            std::size_t size;
            std::size_t used;
        };
        std::vector<Block> m_blocks;
    };
    struct Customer
    {
        QHash<QString, QList<FileDays>> programs;
        // Each file's licences owned, by file.
        QList<std::pair<int, TCapacities>> capacities;
    };

    static QList<std::pair<QString, std::vector<DayPeak>>> daysByProgram(const QList<TDailyPeak>& rows);
    bool newer(int file, int than) const;
    std::vector<DayPeak> mergedDays(QList<FileDays> files) const;
    TCustomerProgramRow programRow(const QString& customer, const QString& program,
                                   std::span<const DayPeak> days, const TCapacities& capacities) const;

    QHash<QString, Customer> m_customers;
    QList<qint64> m_fileTimes; // per file: when it was written, ms since the epoch
    DayStore m_days;
};

} // namespace qm::stats
