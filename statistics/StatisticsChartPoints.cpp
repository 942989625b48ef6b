#include "statistics/StatisticsChartPoints.h"

#include "statistics/StatisticsOverview.h"

#include <QHash>
#include <QMap>
#include <algorithm>
#include <optional>

namespace qm::stats {

namespace {

constexpr qint64 longestDailyRange = 92;
constexpr qint64 longestWeeklyRange = 731;
constexpr qint64 msecsPerDay = 86'400'000;
constexpr qint64 epochJulianDay = 2'440'588; // 1970-01-01

// The chart's x values, as chartTime gives them, for many rows: the local clock's offset
// from UTC is looked up once per day and reused when it holds all day, so three years of
// 40 programs cost a thousand look-ups of the time zone rather than one per row. A day
// the clocks change on is reckoned reading by reading.
class TChartClock
{
public:
    qreal at(const QDate& day, const QTime& time)
    {
        auto offset = m_offsets.constFind(day);
        if (offset == m_offsets.cend())
            offset = m_offsets.insert(day, steadyOffset(day));
        if (!offset->has_value())
            return chartTime(QDateTime(day, time));
        const qint64 utc = (day.toJulianDay() - epochJulianDay) * msecsPerDay + time.msecsSinceStartOfDay();
        return qreal(utc - qint64(**offset) * 1000);
    }

private:
    static std::optional<int> steadyOffset(const QDate& day)
    {
        const int first = QDateTime(day, QTime(0, 0), Qt::LocalTime).offsetFromUtc();
        const int last = QDateTime(day, QTime(23, 59, 59, 999), Qt::LocalTime).offsetFromUtc();
        return first == last ? std::optional(first) : std::nullopt;
    }

    QHash<QDate, std::optional<int>> m_offsets;
};

// The programs of the rows, by code point, each with its rows' points.
template <class Points> QList<TChartLine> linesByProgram(const QHash<QString, Points>& points, TPeriod period)
{
    QStringList programs = points.keys();
    std::sort(programs.begin(), programs.end(), codePointLess);
    QList<TChartLine> lines;
    for (const QString& program : programs)
        lines.append({program, {}, period});
    return lines;
}

// Each program's highest daily peak per period, by the period's first day.
QList<TChartLine> periodLines(const QList<TDailyPeak>& rows, TPeriod period)
{
    QHash<QString, QMap<QDate, int>> peaks;
    for (const TDailyPeak& row : rows) {
        int& peak = peaks[row.program][periodOf(period, row.stamp.date()).firstDay];
        peak = std::max(peak, row.peak);
    }
    TChartClock clock;
    QList<TChartLine> lines = linesByProgram(peaks, period);
    for (TChartLine& line : lines) {
        const QMap<QDate, int>& programPeaks = peaks[line.program];
        for (auto peak = programPeaks.cbegin(); peak != programPeaks.cend(); ++peak)
            line.points.append({clock.at(peak.key(), QTime(0, 0)), qreal(peak.value())});
    }
    return lines;
}

QList<TChartLine> dailyLines(const QList<TDailyPeak>& rows)
{
    QHash<QString, QList<QPointF>> points;
    TChartClock clock;
    for (const TDailyPeak& row : rows)
        points[row.program].append({clock.at(row.stamp.date(), row.stamp.time()), qreal(row.peak)});
    QList<TChartLine> lines = linesByProgram(points, TPeriod::Day);
    for (TChartLine& line : lines) {
        line.points = points.take(line.program);
        std::stable_sort(line.points.begin(), line.points.end(),
                         [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    }
    return lines;
}

} // namespace

qreal chartTime(const QDateTime& datum)
{
    return qreal(QDateTime(datum.date(), datum.time(), Qt::LocalTime).toMSecsSinceEpoch());
}

TPeriod defaultChartPeriod(const QList<TDailyPeak>& rows)
{
    if (rows.isEmpty())
        return TPeriod::Day;
    const auto [first, last] =
        std::minmax_element(rows.cbegin(), rows.cend(),
                            [](const TDailyPeak& a, const TDailyPeak& b) { return a.stamp < b.stamp; });
    const qint64 days = first->stamp.date().daysTo(last->stamp.date()) + 1;
    if (days <= longestDailyRange)
        return TPeriod::Day;
    return days <= longestWeeklyRange ? TPeriod::Week : TPeriod::Month;
}

QList<TChartLine> statisticsChartLines(const QList<TDailyPeak>& rows, TPeriod period)
{
    return period == TPeriod::Day ? dailyLines(rows) : periodLines(rows, period);
}

QString chartPointText(const TChartLine& line, qreal x)
{
    const auto nearest =
        std::min_element(line.points.begin(), line.points.end(), [x](const QPointF& a, const QPointF& b) {
            return std::abs(a.x() - x) < std::abs(b.x() - x);
        });
    if (nearest == line.points.end())
        return {};
    const QDate day = QDateTime::fromMSecsSinceEpoch(qint64(nearest->x()), Qt::LocalTime).date();
    return QStringLiteral("%1\n%2\nToppvärde: %3")
        .arg(line.program, periodText(line.period, day))
        .arg(int(nearest->y()));
}

} // namespace qm::stats
