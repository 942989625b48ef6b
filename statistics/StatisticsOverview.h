// The licence overview, computed from the daily rows alone, so it reads the
// same after a refresh and on a customer's data file: each program's peak per day, week,
// month, quarter or year, and the sizing figures that say how many licences would have
// covered nearly every day.
//
// Programs are ordered by the Unicode code points of their identifiers (not by UTF-16
// units, which put letters beyond U+FFFF before U+E000..U+FFFF), periods ascending.
#pragma once

#include "statistics/CalendarPeriod.h"
#include "statistics/StatisticsResult.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <map>
#include <optional>

namespace qm::stats {

// Orders identifiers by Unicode code point.
bool codePointLess(const QString& a, const QString& b);

// One program's peaks by calendar day (rows on the same day count as one day with the
// higher peak), days ascending.
struct TProgramDays
{
    QString program;
    std::map<QDate, int> days;
};

// The rows grouped per program and day once, programs by code point: every table of the
// overview is computed from this, so a change of period or licences does not group the
// rows again.
using TOverviewDays = QList<TProgramDays>;
TOverviewDays overviewDays(const QList<TDailyPeak>& rows);

// The programs that have rows, by code point.
QStringList overviewPrograms(const QList<TDailyPeak>& rows);
QStringList overviewPrograms(const TOverviewDays& days);

// A program's highest peak in one period and the number of days it has a row in it.
struct TPeriodPeak
{
    QString program;
    QString period;
    int peak = 0;
    int days = 0;
};

// Program by program, periods ascending.
QList<TPeriodPeak> periodPeaks(const QList<TDailyPeak>& rows, TPeriod period);
QList<TPeriodPeak> periodPeaks(const TOverviewDays& days, TPeriod period);

// Licences owned, per program identifier; a program without an entry has no known number.
using TCapacities = QHash<QString, int>;

// One program's sizing figures over its daily peaks (rows on the same calendar day count
// as one day with the higher peak). The last three are known only with a capacity.
struct TProgramSizing
{
    QString program;
    int days = 0;
    int highest = 0;
    int p95 = 0;
    int p90 = 0;
    int median = 0;
    std::optional<int> capacity;
    std::optional<int> daysAtCapacity; // days whose peak reaches the capacity
    std::optional<qint64> peakPercent; // highest × 100 / capacity, rounded half up
};

QList<TProgramSizing> programSizing(const QList<TDailyPeak>& rows, const TCapacities& capacities);
QList<TProgramSizing> programSizing(const TOverviewDays& days, const TCapacities& capacities);
// One program's figures with a licence number or none (a number below 1 counts as none).
TProgramSizing programSizing(const TProgramDays& program, std::optional<int> capacity);

// value × 100 / whole rounded half up, for a whole of at least 1; in 64 bits, as the
// highest int against a whole of 1 is a hundred times beyond an int.
qint64 percentRoundedHalfUp(int value, int whole);

// One program's sizing figures over its daily peaks, one per day in any order (at least one).
TProgramSizing dailyPeaksSizing(const QString& program, QList<int> peaks, std::optional<int> capacity);

// The nearest-rank percentile of values sorted ascending: the value at the 1-based
// position ceil(percent / 100 × n). The values must not be empty.
int nearestRankPercentile(const QList<int>& ascending, int percent);

} // namespace qm::stats
