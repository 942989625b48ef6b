#include "statistics/StatisticsChartPoints.h"

#include <algorithm>
#include <map>

namespace qm::stats {

qreal chartTime(const QDateTime& datum)
{
    return qreal(QDateTime(datum.date(), datum.time(), Qt::LocalTime).toMSecsSinceEpoch());
}

QList<TChartLine> statisticsChartLines(const TVirtualTable& table)
{
    const int program = table.FindField(QStringLiteral("SITEIDTYP"));
    const int datum = table.FindField(QStringLiteral("DATUM"));
    const int users = table.FindField(QStringLiteral("USERSJUSTNU"));
    if (program < 0 || datum < 0 || users < 0)
        return {};
    std::map<QString, QList<QPointF>> byProgram;
    for (int row = 0; row < table.RecordCount(); ++row)
        byProgram[table.Value(row, program).toString()].append(
            {chartTime(table.Value(row, datum).toDateTime()), qreal(table.Value(row, users).toInt())});
    QList<TChartLine> lines;
    for (auto& [name, points] : byProgram) {
        std::stable_sort(points.begin(), points.end(),
                         [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
        lines.append({name, std::move(points)});
    }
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
