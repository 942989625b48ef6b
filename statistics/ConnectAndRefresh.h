// "Anslut till databasen" and "Uppdatera", the one way the window and qmtool both take to
// the statistics: the window only shows what these give and asks its questions, qmtool
// only parses its options and prints.
#pragma once

#include "statistics/StatisticsResult.h"
#include "statistics/StatisticsSession.h"

#include <QDate>
#include <QStringList>

namespace qm::stats {

// The connection set-up on the current data provider (its credentials, else the typed
// ones, QUELLMARUSER or the fallback) and the connect, within one deadline. False when
// the set-up gave up; it has said why. Throws qm::Error with the connect's message.
bool connectStatistics(TStatisticsSession& session, const QString& userName, const QString& password);

// What a connected session offers to select from.
TSelectionChoices selectionChoices(const TStatisticsSession& session);

// The selection's statistics, with the current data provider and the selection as their
// origin. Throws qm::Error with the refresh's message.
TStatisticsResult refreshStatistics(const TStatisticsSession& session, const TStatisticsSelection& selection);

// Both without a window, as qmtool asks for them.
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

// Connects through the request's data link in a session of its own and refreshes, the
// days the request leaves open being those of the first and the last sample. Throws
// qm::Error with the message the window would show; the message is empty when the
// connection set-up has already shown its own.
TStatisticsResult requestStatistics(const TStatisticsRequest& request);

} // namespace qm::stats
