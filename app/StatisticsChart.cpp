#include "app/StatisticsChart.h"

#include "statistics/StatisticsChartPoints.h"
#include "statistics/VirtualTable.h"

#include <QDateTimeAxis>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 msecsPerDay = 86'400'000;
// Few enough labels to stay legible in the window's default size.
constexpr int mostUserSteps = 4;

// The step between the user count's ticks: a whole 1, 2 or 5 times a power of ten, so
// the labels are round numbers and never repeat a whole number.
qreal userTickStep(qreal highest)
{
    for (qreal power = 1;; power *= 10) {
        for (const qreal factor : {1, 2, 5}) {
            if (highest / (factor * power) <= mostUserSteps)
                return factor * power;
        }
    }
}

// From 0 to the first tick above the peak, so the line never runs along the frame.
void fitUserAxis(QValueAxis& axis, qreal highest)
{
    const qreal step = userTickStep(std::max<qreal>(1, highest));
    axis.setTickType(QValueAxis::TicksDynamic);
    axis.setTickAnchor(0);
    axis.setTickInterval(step);
    axis.setRange(0, (std::floor(highest / step) + 1) * step);
}

} // namespace

TStatisticsChart::TStatisticsChart(TVirtualTable& table, QLineSeries* series, QDateTimeAxis* xAxis,
                                   QValueAxis* yAxis, QObject* parent)
    : QObject(parent), m_table(table), m_series(series), m_xAxis(xAxis), m_yAxis(yAxis)
{
    connect(&m_table, &TVirtualTable::changed, this, &TStatisticsChart::Rebuild);
}

void TStatisticsChart::Rebuild()
{
    const QList<QPointF> points = qm::stats::statisticsChartPoints(m_table);
    m_series->replace(points);
    if (points.isEmpty())
        return;
    const qint64 first = qint64(points.first().x());
    const qint64 last = qint64(points.last().x());
    // Half a day of room on either side, so the first and last days are not on the frame.
    m_xAxis->setRange(QDateTime::fromMSecsSinceEpoch(first - msecsPerDay / 2),
                      QDateTime::fromMSecsSinceEpoch(last + msecsPerDay / 2));
    const auto highest = std::max_element(points.begin(), points.end(),
                                          [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
    fitUserAxis(*m_yAxis, highest->y());
}
