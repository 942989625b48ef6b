// The statistics chart of the daily rows it is given: whenever they change, the lines are
// rebuilt as a whole (one replace per line, not one signal per point) and the axes are
// fitted, so a refresh of 100,000 rows costs one rebuild.
//
// With one program the chart is the single line Series1. With more, each program has a
// line of its own colour and a legend entry; a click on the entry hides or shows the
// program. Hovering a line tells the program, day and peak of the nearest point. A
// program whose licences owned are known gets a dashed horizontal line at that number in
// its colour.
#pragma once

#include "statistics/StatisticsChartPoints.h"

#include <QChart>
#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <utility>

class QDateTimeAxis;
class QLegendMarker;
class QLineSeries;
class QValueAxis;

class TStatisticsChart : public QObject
{
    Q_OBJECT

public:
    // Builds the chart, without rows, with Series1 and its axes BottomAxis and LeftAxis.
    // The chart belongs to whoever shows it, a chart view or a graphics scene.
    explicit TStatisticsChart(QObject* parent = nullptr);

    QChart* chart() const { return m_chart; }
    void SetRows(const QList<qm::stats::TDailyPeak>& rows);
    // Licences owned per program identifier; programs missing have no capacity line.
    void SetCapacities(const QHash<QString, int>& capacities);
    // The programs hidden through the legend. They stay hidden while the rows change, so
    // a new refresh or licence number does not bring back what the user put away, and a
    // saved picture of the chart leaves them out as the screen does.
    QSet<QString> HiddenPrograms() const { return m_hidden; }
    void SetHiddenPrograms(const QSet<QString>& programs);
    void Rebuild();

    // The colour of the program at this place in program order, in chart, tables and report.
    static QColor ProgramColour(int index);

private slots:
    void toggleProgram();
    void showPointText(const QPointF& point, bool entered);

private:
    void showProgramLine(int index, const qm::stats::TChartLine& line);
    void showProgram(const QString& program, bool show);
    void applyHiddenPrograms();
    void addCapacityLine(int index, int capacity);
    void removeExtraLines();
    void fitAxes();
    QList<QLegendMarker*> markersOf(const QString& program) const;

    QList<qm::stats::TDailyPeak> m_rows;
    QPointer<QChart> m_chart;
    QLineSeries* m_series1 = nullptr;
    QDateTimeAxis* m_xAxis = nullptr;
    QValueAxis* m_yAxis = nullptr;
    // The date axis's range before any row was shown.
    std::pair<QDateTime, QDateTime> m_emptyDays;
    QHash<QString, int> m_capacities;
    QSet<QString> m_hidden;
    QList<qm::stats::TChartLine> m_lines;
    // Lines made for the current rows beyond Series1: further programs and capacities.
    QList<QLineSeries*> m_extraLines;
};
