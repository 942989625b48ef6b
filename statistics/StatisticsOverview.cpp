/*
 * Groups daily rows once into per-program maps of day to highest peak, ordered by code point, and
 * derives every overview table from that grouping. periodPeaks walks each program's ascending days
 * and opens a new entry whenever the period's first day changes. programSizing gathers a program's
 * day peaks for dailyPeaksSizing, which sorts them, reads nearest-rank percentiles and, given a
 * positive capacity, counts days at capacity and rounds the peak percent. The overloads taking
 * rows group them first, so a caller holding a TOverviewDays avoids grouping again.
 */
#include "statistics/StatisticsOverview.h"

#include <algorithm>
#include <map>

namespace qm::stats {

namespace {

using DailyPeaks = std::map<QDate, int>;

// UTF-16 units ranked so that comparing them compares code points: surrogates (which
// encode U+10000 and above) move after every other unit.
char16_t codePointRank(char16_t unit)
{
    // Units U+E000..U+FFFF move down by 0x800 to 0xD800..0xF7FF and surrogates 0xD800..0xDFFF move
    // up by 0x2000 to 0xF800..0xFFFF, so every surrogate ranks above every other unit while each
    // group keeps its own order; e.g. U+E000 ranks 0xD800, below a lead surrogate 0xD800 ranked
    // 0xF800.
    if (unit >= 0xE000)
        return char16_t(unit - 0x800);
    if (unit >= 0xD800)
        return char16_t(unit + 0x2000);
    return unit;
}

} // namespace

TOverviewDays overviewDays(const QList<TDailyPeak>& rows)
{
    QHash<QString, DailyPeaks> byProgram;
    for (const TDailyPeak& row : rows) {
        DailyPeaks& days = byProgram[row.program];
        // A new day stores the row's peak; a second row on the same day keeps the higher of the
        // two.
        const auto [day, inserted] = days.try_emplace(row.stamp.date(), row.peak);
        if (!inserted)
            day->second = std::max(day->second, row.peak);
    }
    TOverviewDays grouped;
    grouped.reserve(byProgram.size());
    for (auto it = byProgram.cbegin(); it != byProgram.cend(); ++it)
        grouped.append({it.key(), it.value()});
    // QHash iterates in no fixed order, so this sort alone fixes the programs' order.
    std::sort(grouped.begin(), grouped.end(), [](const TProgramDays& a, const TProgramDays& b) {
        return codePointLess(a.program, b.program);
    });
    return grouped;
}

TProgramSizing programSizing(const TProgramDays& program, std::optional<int> capacity)
{
    QList<int> peaks;
    peaks.reserve(qsizetype(program.days.size()));
    // The map yields days ascending, but dailyPeaksSizing sorts the peaks itself, so only the
    // values matter here.
    for (const auto& [day, peak] : program.days)
        peaks.append(peak);
    return dailyPeaksSizing(program.program, std::move(peaks), capacity);
}

bool codePointLess(const QString& a, const QString& b)
{
    // mismatch stops at the first differing unit; if b is used up there, a equals b or extends it
    // and is not less, and if only a is used up it is a proper prefix and is less.
    const auto [inA, inB] = std::mismatch(a.cbegin(), a.cend(), b.cbegin(), b.cend());
    if (inB == b.cend())
        return false;
    if (inA == a.cend())
        return true;
    return codePointRank(inA->unicode()) < codePointRank(inB->unicode());
}

QStringList overviewPrograms(const QList<TDailyPeak>& rows)
{
    return overviewPrograms(overviewDays(rows));
}

QStringList overviewPrograms(const TOverviewDays& days)
{
    QStringList programs;
    programs.reserve(days.size());
    for (const TProgramDays& program : days)
        programs.append(program.program);
    return programs;
}

QList<TPeriodPeak> periodPeaks(const QList<TDailyPeak>& rows, TPeriod period)
{
    return periodPeaks(overviewDays(rows), period);
}

QList<TPeriodPeak> periodPeaks(const TOverviewDays& days, TPeriod period)
{
    QList<TPeriodPeak> peaks;
    for (const TProgramDays& program : days) {
        // The days are in ascending order, so each period's days follow one another.
        std::optional<QDate> current;
        // current starts empty so the first day always opens an entry; a new entry starts with 0
        // days and the increment below counts that day. Example: by month, days 2024-03-30 and
        // 2024-04-02 give two entries of one day each.
        for (const auto& [day, peak] : program.days) {
            const QDate start = periodOf(period, day).firstDay;
            if (start != current) {
                current = start;
                peaks.append({program.program, periodText(period, day), peak, 0});
            }
            TPeriodPeak& last = peaks.last();
            last.peak = std::max(last.peak, peak);
            ++last.days;
        }
    }
    return peaks;
}

QList<TProgramSizing> programSizing(const QList<TDailyPeak>& rows, const TCapacities& capacities)
{
    return programSizing(overviewDays(rows), capacities);
}

QList<TProgramSizing> programSizing(const TOverviewDays& days, const TCapacities& capacities)
{
    QList<TProgramSizing> sizing;
    sizing.reserve(days.size());
    for (const TProgramDays& program : days) {
        // A program missing from capacities gets nullopt; a present number below 1 is dropped by
        // dailyPeaksSizing.
        const auto capacity = capacities.constFind(program.program);
        sizing.append(programSizing(program, capacity == capacities.cend() ? std::nullopt
                                                                           : std::optional<int>(*capacity)));
    }
    return sizing;
}

qint64 percentRoundedHalfUp(int value, int capacity)
{
    // The result is floor((200·value + capacity) / (2·capacity)), that is floor(100·value/capacity
    // + 1/2). Example: value 1, capacity 8 gives 208 / 16 = 13, as 12.5 rounds up; value −1 gives
    // −192 / 16 = −12.
    const qint64 numerator = 200 * qint64(value) + capacity;
    const qint64 denominator = 2 * qint64(capacity);
    const qint64 quotient = numerator / denominator;
    // Division truncates toward zero; half up needs the floor.
    return numerator % denominator < 0 ? quotient - 1 : quotient;
}

TProgramSizing dailyPeaksSizing(const QString& program, QList<int> peaks, std::optional<int> capacity)
{
    // peaks must not be empty: last() and the percentiles index the sorted list, whose last
    // element is the highest peak.
    std::sort(peaks.begin(), peaks.end());
    TProgramSizing sizing;
    sizing.program = program;
    sizing.days = int(peaks.size());
    sizing.highest = peaks.last();
    sizing.p95 = nearestRankPercentile(peaks, 95);
    sizing.p90 = nearestRankPercentile(peaks, 90);
    sizing.median = nearestRankPercentile(peaks, 50);
    // A capacity of 0 or below leaves the three capacity figures empty; a peak equal to the
    // capacity counts as reaching it.
    if (capacity && *capacity > 0) {
        sizing.capacity = *capacity;
        sizing.daysAtCapacity =
            int(std::count_if(peaks.cbegin(), peaks.cend(), [&](int peak) { return peak >= *capacity; }));
        sizing.peakPercent = percentRoundedHalfUp(sizing.highest, *capacity);
    }
    return sizing;
}

int nearestRankPercentile(const QList<int>& ascending, int percent)
{
    // Integer division gives ceil(percent·n/100): for n = 10, 95 gives (950 + 99) / 100 = 10, the
    // highest value, and 50 gives 5. The clamp maps percent 0 to the first value and anything
    // beyond 100 to the last.
    const qsizetype rank = (percent * ascending.size() + 99) / 100;
    return ascending[std::clamp<qsizetype>(rank, 1, ascending.size()) - 1];
}

} // namespace qm::stats
