// The statistics one "Uppdatera" or one customer's data file gives, as one typed value:
// each program's peak per calendar day and where the rows came from. It flows one way
// from here: the window and qmtool show, print, write and mail it, and the window fills
// its designed table from it for the grid.
#pragma once

#include "statistics/StatisticsSelection.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>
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

// Whose rows a customer's file or files hold: the customer as its files name it and the
// licences owned, per program, that its newest file gives.
struct TCustomerIdentity
{
    QString customer;
    QHash<QString, int> capacities = {};
};

// Rows from a customer's data file, with the warning of how its dates were read (empty
// when that is certain) and why its second entry could not be read whole (the rows count
// all the same). A selection, when made, has filtered the file's rows.
struct TCustomerFileOrigin
{
    QString path;
    QString dateWarning = {};
    TCustomerIdentity identity = {};
    QStringList infoProblems = {};
    std::optional<TStatisticsSelection> selection = {};
};

// Rows of one customer, its files merged (statistics/CustomerLedger.h), filtered by the
// selection when one is made.
struct TCustomerOrigin
{
    TCustomerIdentity identity;
    std::optional<TStatisticsSelection> selection = {};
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

// A customer's rows (of its file or its merged files) as a selection leaves them: the
// programs chosen (all when none is), the days from the first through the last, peaks
// of at least the minimum; the origin says the selection. Rows keep their order. A
// result from a database is returned as it is: its selection was the query's.
TStatisticsResult selectedRows(const TStatisticsResult& whole, const TStatisticsSelection& selection);

// What a customer's rows offer to select from: their programs, ascending, and the range
// of their days.
TSelectionChoices choicesOfRows(const QList<TDailyPeak>& rows);

} // namespace qm::stats
