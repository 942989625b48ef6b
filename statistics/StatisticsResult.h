// The statistics one "Uppdatera" or one customer's data file gives, as one typed value:
// each program's peak per calendar day and where the rows came from. It flows one way
// from here: the window and qmtool show, print, write and mail it, and the window fills
// its designed table from it for the grid.
#pragma once

#include "statistics/StatisticsSelection.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <variant>

namespace qm::stats {

// A program identifier keeps at most this many characters, as the stored table defines it.
inline constexpr int programIdentifierLength = 20;

// One program's peak on one calendar day, stamped with the moment of that day's first sample.
struct TDailyPeak
{
    QString program;
    QDateTime stamp;
    int peak = 0;

    bool operator==(const TDailyPeak&) const = default;
};

// Rows from a database: the data provider's file name and the refresh's selection, its
// days resolved.
struct TDatabaseOrigin
{
    QString dataProvider;
    TStatisticsSelection selection;
};

// Rows from a customer's data file, with the warning of how its dates were read (empty
// when that is certain).
struct TCustomerFileOrigin
{
    QString path;
    QString dateWarning = {};
};

// Rows of one customer, its files merged (statistics/CustomerLedger.h).
struct TCustomerOrigin
{
    QString customer;
};

using TStatisticsOrigin = std::variant<std::monostate, TDatabaseOrigin, TCustomerFileOrigin, TCustomerOrigin>;

struct TStatisticsResult
{
    QList<TDailyPeak> rows; // in table order: programs descending, newest day first
    TStatisticsOrigin origin;
};

// The result of rows in the order they were made (as the refresh groups them, programs
// ascending and oldest day first, or as a data file lists them): reversed into table
// order, each identifier cut to its length and each moment a plain wall-clock reading,
// as the table keeps them.
TStatisticsResult statisticsResult(QList<TDailyPeak> madeRows, TStatisticsOrigin origin);

// The programs of the rows in the order of their first row, each once; a row without a
// program identifier names none.
QStringList programsOfRows(const QList<TDailyPeak>& rows);

} // namespace qm::stats
