#include "statistics/StatisticsChartPoints.h"

#include "statistics/StatisticsOverview.h"

#include <QHash>
#include <QMap>
#include <algorithm>

namespace qm::stats {

namespace {

constexpr qint64 longestDailyRange = 92;
constexpr qint64 longestWeeklyRange = 731;

// Each program's highest daily peak per period, by the period's first day.
QList<TChartLine> periodLines(const QList<TDailyPeak>& rows, TPeriod period)
{
    QHash<QString, QMap<QDate, int>> peaks;
    for (const TDailyPeak& row : rows) {
        int& peak = peaks[row.program][periodOf(period, row.stamp.date()).firstDay];
        peak = std::max(peak, row.peak);
    }
    QList<TChartLine> lines;
    for (const QString& program : overviewPrograms(rows)) {
        TChartLine line{program, {}, period};
        const QMap<QDate, int>& programPeaks = peaks[program];
        for (auto peak = programPeaks.cbegin(); peak != programPeaks.cend(); ++peak)
            line.points.append({chartTime(QDateTime(peak.key(), QTime(0, 0))), qreal(peak.value())});
        lines.append(line);
    }
    return lines;
}

QList<TChartLine> dailyLines(const QList<TDailyPeak>& rows)
{
    QList<TChartLine> lines;
    QHash<QString, qsizetype> lineOf;
    for (const QString& program : overviewPrograms(rows)) {
        lineOf.insert(program, lines.size());
        lines.append({program, {}, TPeriod::Day});
    }
    for (const TDailyPeak& row : rows)
        lines[lineOf.value(row.program)].points.append({chartTime(row.stamp), qreal(row.peak)});
    for (TChartLine& line : lines)
        std::stable_sort(line.points.begin(), line.points.end(),
                         [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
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
