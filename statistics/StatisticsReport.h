// "Anslut till databasen" followed by "Uppdatera", without a window: the statistics of a
// data link's database in a table, for qmtool and scripts. It runs the same connection
// set-up, session and refresh as the window.
#pragma once

#include "statistics/QMVirtualTable.h"
#include "statistics/StatisticsSelection.h"

#include <QDate>
#include <QStringList>

namespace qm::stats {

struct TStatisticsRequest
{
    QString dataLink; // path of the data link file
    QString userName; // typed credentials, used when the data link has none
    QString password;
    QDate firstDay;       // null: the day of the first sample
    QDate lastDay;        // null: the day of the last sample
    QStringList programs; // empty: all programs
    int minimum = 1;
};

// Gives a table the statistics table's stored definition: SITEIDTYP (text, 20),
// DATUM (date and time), USERSJUSTNU (integer) and its statement; opens it.
void defineStatisticsTable(TQMVirtualTable& table);

// Connects through the data link and fills the table with the requested statistics.
// Returns the selection it used, with the days of the samples where the request left
// them open. Throws qm::Error with the message the window would show; the message is
// empty when the connection set-up has already shown its own.
TStatisticsSelection produceStatistics(const TStatisticsRequest& request, TVirtualTable& table);

} // namespace qm::stats
