// What the user selects on the "Statistik" tab and what the database offers to select
// from, as plain values: the window's controls and qmtool's options both map onto them.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QStringList>

namespace qm::stats {

// The minimum peak a selection may ask for, as the window's spin box allows it.
inline constexpr int lowestMinimumUsers = 1;
inline constexpr int highestMinimumUsers = 1000;

// The refresh's choices: programs (empty: all), first and last day, minimum peak.
struct TStatisticsSelection
{
    QStringList programs;
    QDate firstDay;
    QDate lastDay;
    int minimum = 1;

    bool operator==(const TStatisticsSelection&) const = default;
};

// The moments of the first and the last sample (day 0 of the date scale when there are
// none).
struct TSampleRange
{
    QDateTime firstSample;
    QDateTime lastSample;
};

// What the rows offer to select from: the range of their samples and their programs.
struct TSelectionChoices
{
    TSampleRange range;
    QStringList programs;
};

} // namespace qm::stats
