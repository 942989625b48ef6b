#include "statistics/StatisticsChartPoints.h"

#include "statistics/StatisticsOverview.h"

#include <QHash>
#include <algorithm>

namespace qm::stats {

qreal chartTime(const QDateTime& datum)
{
    return qreal(QDateTime(datum.date(), datum.time(), Qt::LocalTime).toMSecsSinceEpoch());
}

QList<TChartLine> statisticsChartLines(const QList<TDailyPeak>& rows)
{
    QList<TChartLine> lines;
    QHash<QString, qsizetype> lineOf;
    for (const QString& program : overviewPrograms(rows)) {
        lineOf.insert(program, lines.size());
        lines.append({program, {}});
    }
    for (const TDailyPeak& row : rows)
        lines[lineOf.value(row.program)].points.append({chartTime(row.stamp), qreal(row.peak)});
    for (TChartLine& line : lines)
        std::stable_sort(line.points.begin(), line.points.end(),
                         [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    return lines;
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
        .arg(line.program, day.toString(QStringLiteral("yyyy-MM-dd")))
        .arg(int(nearest->y()));
}

} // namespace qm::stats
