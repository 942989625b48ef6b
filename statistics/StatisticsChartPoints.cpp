#include "statistics/StatisticsChartPoints.h"

#include <algorithm>

namespace qm::stats {

qreal chartTime(const QDateTime& datum)
{
    return qreal(QDateTime(datum.date(), datum.time(), Qt::LocalTime).toMSecsSinceEpoch());
}

QList<QPointF> statisticsChartPoints(const TVirtualTable& table)
{
    const int datum = table.FindField(QStringLiteral("DATUM"));
    const int users = table.FindField(QStringLiteral("USERSJUSTNU"));
    if (datum < 0 || users < 0)
        return {};
    QList<QPointF> points;
    points.reserve(table.RecordCount());
    for (int row = 0; row < table.RecordCount(); ++row)
        points.append(
            {chartTime(table.Value(row, datum).toDateTime()), qreal(table.Value(row, users).toInt())});
    std::stable_sort(points.begin(), points.end(),
                     [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    return points;
}

} // namespace qm::stats
