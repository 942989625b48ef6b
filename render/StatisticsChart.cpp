#include "render/StatisticsChart.h"

#include "platform/RegionalSettings.h"
#include "statistics/VirtualTable.h"

#include <QChart>
#include <QCursor>
#include <QDateTimeAxis>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 msecsPerDay = 86'400'000;
// Few enough labels to stay legible in the window's default size.
constexpr int mostUserSteps = 4;
constexpr int capacityPenWidth = 2;
const char programProperty[] = "program";
const char capacityProperty[] = "capacity";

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

QString programOf(const QObject* line)
{
    return line->property(programProperty).toString();
}

bool isCapacityLine(const QObject* line)
{
    return line->property(capacityProperty).isValid();
}

} // namespace

TStatisticsChart::TStatisticsChart(QObject* parent) : QObject(parent), m_chart(new QChart)
{
    m_chart->legend()->hide();
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    m_series1 = new QLineSeries(m_chart);
    m_series1->setObjectName(QStringLiteral("Series1"));
    m_series1->setPointsVisible(false);
    m_series1->setPointLabelsVisible(false);
    m_chart->addSeries(m_series1);

    m_xAxis = new QDateTimeAxis(m_chart);
    m_xAxis->setObjectName(QStringLiteral("BottomAxis"));
    m_xAxis->setFormat(qm::platform::RegionalSettings().shortDateFormat());
    m_yAxis = new QValueAxis(m_chart);
    m_yAxis->setObjectName(QStringLiteral("LeftAxis"));
    m_yAxis->setLabelFormat(QStringLiteral("%i"));
    m_chart->addAxis(m_xAxis, Qt::AlignBottom);
    m_chart->addAxis(m_yAxis, Qt::AlignLeft);
    m_series1->attachAxis(m_xAxis);
    m_series1->attachAxis(m_yAxis);
    connect(m_series1, &QLineSeries::hovered, this, &TStatisticsChart::showPointText);
    m_emptyDays = {m_xAxis->min(), m_xAxis->max()};
    Rebuild();
}

void TStatisticsChart::SetRows(const QList<qm::stats::TDailyPeak>& rows)
{
    m_rows = rows;
    Rebuild();
}

QColor TStatisticsChart::ProgramColour(int index)
{
    // Distinct on screen and on paper, dark enough for thin lines on white.
    static const QColor colours[] = {
        QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28), QColor(0x2c, 0xa0, 0x2c),
        QColor(0xff, 0x7f, 0x0e), QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b),
        QColor(0xe3, 0x77, 0xc2), QColor(0x7f, 0x7f, 0x7f), QColor(0xbc, 0xbd, 0x22),
        QColor(0x17, 0xbe, 0xcf),
    };
    return colours[index % std::size(colours)];
}

void TStatisticsChart::SetCapacities(const QHash<QString, int>& capacities)
{
    if (capacities == m_capacities)
        return;
    m_capacities = capacities;
    Rebuild();
}

void TStatisticsChart::Rebuild()
{
    if (!m_chart)
        return;
    m_lines = qm::stats::statisticsChartLines(m_rows);
    removeExtraLines();
    m_chart->legend()->setVisible(m_lines.size() > 1);
    if (m_lines.isEmpty()) {
        // An empty table shows the axes it starts with; after a new connection nothing
        // of the rows shown before stays on the axes.
        m_series1->clear();
        m_xAxis->setRange(m_emptyDays.first, m_emptyDays.second);
        fitUserAxis(*m_yAxis, 0);
        return;
    }
    for (int index = 0; index < m_lines.size(); ++index) {
        showProgramLine(index, m_lines[index]);
        const auto capacity = m_capacities.constFind(m_lines[index].program);
        if (capacity != m_capacities.cend())
            addCapacityLine(index, *capacity);
    }
    applyHiddenPrograms();
    fitAxes();
}

void TStatisticsChart::showProgramLine(int index, const qm::stats::TChartLine& line)
{
    QLineSeries* series = m_series1;
    if (index > 0) {
        series = new QLineSeries(m_chart);
        series->setObjectName(QStringLiteral("Series%1").arg(index + 1));
        series->setPointsVisible(false);
        m_chart->addSeries(series);
        series->attachAxis(m_xAxis);
        series->attachAxis(m_yAxis);
        connect(series, &QLineSeries::hovered, this, &TStatisticsChart::showPointText);
        m_extraLines.append(series);
    }
    series->setName(line.program);
    series->setProperty(programProperty, line.program);
    series->setColor(ProgramColour(index));
    series->setVisible(true);
    series->replace(line.points);
    for (QLegendMarker* marker : m_chart->legend()->markers(series)) {
        marker->setLabelBrush(m_chart->legend()->labelColor());
        connect(marker, &QLegendMarker::clicked, this, &TStatisticsChart::toggleProgram,
                Qt::UniqueConnection);
    }
}

void TStatisticsChart::addCapacityLine(int index, int capacity)
{
    auto* series = new QLineSeries(m_chart);
    series->setObjectName(QStringLiteral("Capacity%1").arg(index + 1));
    series->setProperty(programProperty, m_lines[index].program);
    series->setProperty(capacityProperty, capacity);
    series->setName(m_lines[index].program);
    series->setPen(QPen(ProgramColour(index), capacityPenWidth, Qt::DashLine));
    m_chart->addSeries(series);
    series->attachAxis(m_xAxis);
    series->attachAxis(m_yAxis);
    m_extraLines.append(series);
    for (QLegendMarker* marker : m_chart->legend()->markers(series))
        marker->setVisible(false);
}

void TStatisticsChart::removeExtraLines()
{
    for (QLineSeries* series : std::as_const(m_extraLines)) {
        m_chart->removeSeries(series);
        delete series;
    }
    m_extraLines.clear();
}

void TStatisticsChart::fitAxes()
{
    qreal first = m_lines.first().points.first().x();
    qreal last = first;
    qreal highest = 0;
    for (const auto& line : std::as_const(m_lines)) {
        first = std::min(first, line.points.first().x());
        last = std::max(last, line.points.last().x());
        for (const QPointF& point : line.points)
            highest = std::max(highest, point.y());
        highest = std::max<qreal>(highest, m_capacities.value(line.program, 0));
    }
    // Half a day of room on either side, so the first and last days are not on the frame.
    const qreal from = first - msecsPerDay / 2;
    const qreal to = last + msecsPerDay / 2;
    m_xAxis->setRange(QDateTime::fromMSecsSinceEpoch(qint64(from)),
                      QDateTime::fromMSecsSinceEpoch(qint64(to)));
    fitUserAxis(*m_yAxis, highest);
    for (QLineSeries* series : std::as_const(m_extraLines)) {
        // A capacity line spans the whole date axis.
        if (isCapacityLine(series)) {
            const qreal capacity = series->property(capacityProperty).toInt();
            series->replace({QPointF(from, capacity), QPointF(to, capacity)});
        }
    }
}

QList<QLegendMarker*> TStatisticsChart::markersOf(const QString& program) const
{
    QList<QLegendMarker*> markers;
    for (QLegendMarker* marker : m_chart->legend()->markers()) {
        if (programOf(marker->series()) == program)
            markers.append(marker);
    }
    return markers;
}

void TStatisticsChart::SetHiddenPrograms(const QSet<QString>& programs)
{
    m_hidden = programs;
    applyHiddenPrograms();
}

// Each program shown or hidden as the user left it. A single program has no legend to
// show it again by, so it is always shown.
void TStatisticsChart::applyHiddenPrograms()
{
    if (!m_chart->legend()->isVisible())
        return;
    for (const auto& line : std::as_const(m_lines))
        showProgram(line.program, !m_hidden.contains(line.program));
}

void TStatisticsChart::toggleProgram()
{
    auto* clicked = qobject_cast<QLegendMarker*>(sender());
    if (!clicked)
        return;
    const QString program = programOf(clicked->series());
    const bool show = m_hidden.remove(program);
    if (!show)
        m_hidden.insert(program);
    showProgram(program, show);
}

void TStatisticsChart::showProgram(const QString& program, bool show)
{
    for (QLegendMarker* marker : markersOf(program)) {
        auto* series = qobject_cast<QLineSeries*>(marker->series());
        series->setVisible(show);
        // A hidden program keeps its legend entry, greyed, so it can be shown again.
        marker->setVisible(!isCapacityLine(series));
        marker->setLabelBrush(show ? m_chart->legend()->labelColor() : QColor(Qt::gray));
    }
}

void TStatisticsChart::showPointText(const QPointF& point, bool entered)
{
    const auto* series = qobject_cast<QLineSeries*>(sender());
    if (!entered || !series) {
        QToolTip::hideText();
        return;
    }
    const QString program = programOf(series);
    for (const auto& line : std::as_const(m_lines)) {
        if (line.program == program)
            QToolTip::showText(QCursor::pos(), qm::stats::chartPointText(line, point.x()));
    }
}
