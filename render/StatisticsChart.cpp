#include "render/StatisticsChart.h"

#include "platform/RegionalSettings.h"
#include "render/ProgramColours.h"

#include <QChart>
#include <QCursor>
#include <QDateTimeAxis>
#include <QEvent>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLegend>
#include <QLineSeries>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace {

using qm::stats::TPeriod;

constexpr qint64 msecsPerDay = 86'400'000;
// Few enough labels to stay legible in the window's default size.
constexpr int mostUserSteps = 4;
constexpr int capacityPenWidth = 2;
const char programProperty[] = "program";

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

// Room on either side of the first and last points, so they are not on the frame: half
// a period, as a point stands for a whole one.
qreal axisMargin(TPeriod period)
{
    switch (period) {
    case TPeriod::Day:
        break;
    case TPeriod::Week:
        return 3.5 * msecsPerDay;
    case TPeriod::Month:
        return 15.0 * msecsPerDay;
    case TPeriod::Quarter:
        return 45.0 * msecsPerDay;
    case TPeriod::Year:
        return 182.0 * msecsPerDay;
    }
    return msecsPerDay / 2.0;
}

QString dateAxisFormat(TPeriod period)
{
    switch (period) {
    case TPeriod::Day:
    case TPeriod::Week:
        break;
    case TPeriod::Month:
    case TPeriod::Quarter:
        return QStringLiteral("yyyy-MM");
    case TPeriod::Year:
        return QStringLiteral("yyyy");
    }
    return qm::platform::RegionalSettings().shortDateFormat();
}

QString perPeriodTitle(TPeriod period)
{
    switch (period) {
    case TPeriod::Day:
        break;
    case TPeriod::Week:
        return QStringLiteral("Högsta antal användare per vecka");
    case TPeriod::Month:
        return QStringLiteral("Högsta antal användare per månad");
    case TPeriod::Quarter:
        return QStringLiteral("Högsta antal användare per kvartal");
    case TPeriod::Year:
        return QStringLiteral("Högsta antal användare per år");
    }
    return QStringLiteral("Högsta antal användare per dag");
}

QString programOf(const QObject* line)
{
    return line->property(programProperty).toString();
}

std::optional<int> capacityOf(const QHash<QString, int>& capacities, const QString& program)
{
    const auto capacity = capacities.constFind(program);
    return capacity == capacities.cend() ? std::nullopt : std::optional(*capacity);
}

} // namespace

TStatisticsChart::TStatisticsChart(QObject* parent) : QObject(parent), m_chart(new QChart)
{
    m_chart->legend()->hide();
    m_series1 = new QLineSeries(m_chart);
    m_series1->setObjectName(QStringLiteral("Series1"));
    m_series1->setPointsVisible(false);
    m_series1->setPointLabelsVisible(false);
    m_chart->addSeries(m_series1);

    m_xAxis = new QDateTimeAxis(m_chart);
    m_xAxis->setObjectName(QStringLiteral("BottomAxis"));
    m_xAxis->setFormat(dateAxisFormat(TPeriod::Day));
    m_yAxis = new QValueAxis(m_chart);
    m_yAxis->setObjectName(QStringLiteral("LeftAxis"));
    m_yAxis->setLabelFormat(QStringLiteral("%i"));
    m_chart->addAxis(m_xAxis, Qt::AlignBottom);
    m_chart->addAxis(m_yAxis, Qt::AlignLeft);
    m_series1->attachAxis(m_xAxis);
    m_series1->attachAxis(m_yAxis);
    connect(m_series1, &QLineSeries::hovered, this, &TStatisticsChart::showPointText);
    m_emptyDays = {m_xAxis->min(), m_xAxis->max()};
    rebuild();
}

void TStatisticsChart::SetRows(const QList<qm::stats::TDailyPeak>& rows)
{
    m_rows = rows;
    rebuild();
}

// Only the licence lines whose number changed are redrawn; the user axis follows them.
void TStatisticsChart::SetCapacities(const QHash<QString, int>& capacities)
{
    if (capacities == m_capacities)
        return;
    const QHash<QString, int> before = std::exchange(m_capacities, capacities);
    if (!m_chart || m_lines.isEmpty())
        return;
    for (int index = 0; index < m_lines.size(); ++index) {
        const QString& program = m_lines[index].program;
        if (capacityOf(before, program) != capacityOf(m_capacities, program))
            showCapacityLine(index);
    }
    fitUserAxisToDrawn();
}

void TStatisticsChart::SetChoices(const TChartChoices& choices)
{
    m_choices = choices;
    rebuild();
}

void TStatisticsChart::SetKnownPrograms(const QStringList& programs)
{
    m_choices.knownPrograms = programs;
    rebuild();
}

void TStatisticsChart::SetHiddenPrograms(const QSet<QString>& programs)
{
    m_choices.hidden = programs;
    showDrawnPrograms();
}

void TStatisticsChart::SetProgramShown(const QString& program, bool shown)
{
    if (shown)
        m_choices.hidden.remove(program);
    else
        m_choices.hidden.insert(program);
    showDrawnPrograms();
}

void TStatisticsChart::SetForwardProgram(const QString& program)
{
    m_choices.forward = program;
    showDrawnPrograms();
}

// Out of sight the chart says its new period at once, and draws the lines when a view shows it.
void TStatisticsChart::SetPeriod(std::optional<qm::stats::TPeriod> period)
{
    m_choices.period = period;
    if (!outOfSight()) {
        rebuild();
        return;
    }
    m_linesOutdated = true;
    m_period = chosenPeriod();
    showPeriod();
    for (QGraphicsView* view : m_chart->scene()->views())
        view->installEventFilter(this);
}

QStringList TStatisticsChart::Programs() const
{
    QStringList programs;
    for (const auto& line : m_lines)
        programs.append(line.program);
    return programs;
}

// A lone program is always drawn: there is nothing beside it to hide it for. A program
// brought forward is drawn alone, while it has a line.
bool TStatisticsChart::IsDrawn(const QString& program) const
{
    if (m_lines.size() == 1)
        return true;
    if (!m_choices.forward.isEmpty() && Programs().contains(m_choices.forward))
        return program == m_choices.forward;
    return !m_choices.hidden.contains(program);
}

QColor TStatisticsChart::ProgramColour(const QString& program) const
{
    return m_colours.value(program, qm::render::programPalette().first());
}

bool TStatisticsChart::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && m_linesOutdated)
        rebuild();
    return QObject::eventFilter(watched, event);
}

// In views that are all hidden. A chart in no view is being drawn as a picture: always now.
bool TStatisticsChart::outOfSight() const
{
    if (!m_chart || !m_chart->scene())
        return false;
    const QList<QGraphicsView*> views = m_chart->scene()->views();
    return !views.isEmpty() && std::none_of(views.cbegin(), views.cend(),
                                            [](const QGraphicsView* view) { return view->isVisible(); });
}

qm::stats::TPeriod TStatisticsChart::chosenPeriod() const
{
    return m_choices.period.value_or(qm::stats::defaultChartPeriod(m_rows));
}

void TStatisticsChart::rebuild()
{
    if (!m_chart)
        return;
    m_linesOutdated = false;
    m_period = chosenPeriod();
    m_lines = qm::stats::statisticsChartLines(m_rows, m_period);
    m_colours = qm::render::programColours(m_choices.knownPrograms + Programs());
    removeExtraLines();
    if (m_lines.isEmpty()) {
        // An empty table shows the axes it starts with; after a new connection nothing
        // of the rows shown before stays on the axes.
        m_series1->clear();
        m_xAxis->setRange(m_emptyDays.first, m_emptyDays.second);
        fitUserAxis(*m_yAxis, 0);
    } else {
        for (int index = 0; index < m_lines.size(); ++index)
            showProgramLine(index, m_lines[index]);
        fitDateAxis();
        // Above every program's line, as one made later by a new licence number is.
        for (int index = 0; index < m_lines.size(); ++index)
            showCapacityLine(index);
    }
    // Without rows the date axis has no days to name: its starting range is no data.
    m_xAxis->setLabelsVisible(!m_lines.isEmpty());
    showDrawnPrograms();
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
        m_programLines.append(series);
    }
    series->setName(line.program);
    series->setProperty(programProperty, line.program);
    series->setColor(ProgramColour(line.program));
    series->replace(line.points);
}

// The program's dashed line at its licences owned, across the whole date axis; none
// while they are unknown.
void TStatisticsChart::showCapacityLine(int index)
{
    const QString& program = m_lines[index].program;
    const std::optional<int> capacity = capacityOf(m_capacities, program);
    QLineSeries* series = m_capacityLines.value(program);
    if (!capacity) {
        if (series)
            removeLine(m_capacityLines.take(program));
        return;
    }
    if (!series) {
        series = m_capacityLines[program] = addCapacityLine(index);
        series->setVisible(IsDrawn(program));
    }
    const qreal from = qreal(m_xAxis->min().toMSecsSinceEpoch());
    const qreal to = qreal(m_xAxis->max().toMSecsSinceEpoch());
    series->replace({QPointF(from, *capacity), QPointF(to, *capacity)});
}

QLineSeries* TStatisticsChart::addCapacityLine(int index)
{
    const QString& program = m_lines[index].program;
    auto* series = new QLineSeries(m_chart);
    series->setObjectName(QStringLiteral("Capacity%1").arg(index + 1));
    series->setProperty(programProperty, program);
    series->setName(program);
    series->setPen(QPen(ProgramColour(program), capacityPenWidth, Qt::DashLine));
    m_chart->addSeries(series);
    series->attachAxis(m_xAxis);
    series->attachAxis(m_yAxis);
    return series;
}

void TStatisticsChart::removeLine(QLineSeries* series)
{
    m_chart->removeSeries(series);
    delete series;
}

void TStatisticsChart::removeExtraLines()
{
    for (QLineSeries* series : std::as_const(m_programLines))
        removeLine(series);
    for (QLineSeries* series : std::as_const(m_capacityLines))
        removeLine(series);
    m_programLines.clear();
    m_capacityLines.clear();
}

// Each program's lines drawn or not as the choices say, the user axis fitted to what is
// drawn, and the title saying the period and the program brought forward.
void TStatisticsChart::showDrawnPrograms()
{
    if (!m_chart)
        return;
    for (QAbstractSeries* series : m_chart->series())
        series->setVisible(m_lines.isEmpty() || IsDrawn(programOf(series)));
    if (!m_lines.isEmpty())
        fitUserAxisToDrawn();
    showPeriod();
    emit Changed();
}

// The whole range of every program, drawn or not, so hiding one keeps the days in place.
void TStatisticsChart::fitDateAxis()
{
    qreal first = m_lines.first().points.first().x();
    qreal last = first;
    for (const auto& line : std::as_const(m_lines)) {
        first = std::min(first, line.points.first().x());
        last = std::max(last, line.points.last().x());
    }
    const qreal from = first - axisMargin(m_period);
    const qreal to = last + axisMargin(m_period);
    m_xAxis->setFormat(dateAxisFormat(m_period));
    m_xAxis->setRange(QDateTime::fromMSecsSinceEpoch(qint64(from)),
                      QDateTime::fromMSecsSinceEpoch(qint64(to)));
}

// Up to the highest peak or licence line drawn, so a small program shown alone fills the
// chart; with nothing drawn, as for all.
void TStatisticsChart::fitUserAxisToDrawn()
{
    const QStringList programs = Programs();
    const bool anyDrawn = std::any_of(programs.cbegin(), programs.cend(),
                                      [this](const QString& program) { return IsDrawn(program); });
    qreal highest = 0;
    for (const auto& line : std::as_const(m_lines)) {
        if (anyDrawn && !IsDrawn(line.program))
            continue;
        for (const QPointF& point : line.points)
            highest = std::max(highest, point.y());
        highest = std::max<qreal>(highest, m_capacities.value(line.program, 0));
    }
    fitUserAxis(*m_yAxis, highest);
}

// The designed chart of one program by the day has no title; any other says its period,
// and the program brought forward.
void TStatisticsChart::showPeriod()
{
    QString title;
    if (m_lines.size() > 1 || m_period != TPeriod::Day)
        title = perPeriodTitle(m_period);
    if (m_lines.size() > 1 && IsDrawn(m_choices.forward) && Programs().contains(m_choices.forward))
        title = m_choices.forward + QStringLiteral(": ") + title.at(0).toLower() + title.mid(1);
    m_chart->setTitle(title);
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
