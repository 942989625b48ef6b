// The statistics chart of the daily rows it is given: whenever they change, the lines are
// rebuilt as a whole (one replace per line, not one signal per point) and the axes are
// fitted, so a refresh of 100,000 rows costs one rebuild. A new licence number moves only
// that program's dashed line, and a chart out of sight draws a new period when it is shown.
//
// With one program over a short range the chart is the single line Series1, drawn by the
// day. With more, each program has a line in its own colour (ProgramColours.h). Over a
// long range it draws each period's peak (weeks, months) rather than every day, or by
// the period the user chose, and says so in its title. The programs can be hidden, or one
// brought forward: that program and its licence line alone, with the user axis fitted to
// it, so a program of three users reads beside one of four hundred. Hovering a line tells
// the program, period and peak of the nearest point. A program whose licences owned are
// known gets a dashed horizontal line at that number in its colour.
//
// The chart's own legend stays hidden: it cuts names off and cannot scroll. The window
// shows a legend list beside it, and the saved pictures draw one below it.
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
#include <optional>
#include <utility>

class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

// How the chart is shown apart from its rows and capacities, so a saved picture or the
// printed report draws what the window shows.
struct TChartChoices
{
    // The programs whose colours are fixed together: the connection's whole program list.
    // Programs of the rows that are missing here are added.
    QStringList knownPrograms;
    QSet<QString> hidden;
    // The program brought forward; empty for all.
    QString forward;
    // The period chosen; none lets the days' range choose.
    std::optional<qm::stats::TPeriod> period;
};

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

    TChartChoices Choices() const { return m_choices; }
    void SetChoices(const TChartChoices& choices);
    void SetKnownPrograms(const QStringList& programs);
    // The programs hidden by the user. They stay hidden while the rows change, so a new
    // refresh or licence number does not bring back what the user put away, and a saved
    // picture of the chart leaves them out as the screen does.
    QSet<QString> HiddenPrograms() const { return m_choices.hidden; }
    void SetHiddenPrograms(const QSet<QString>& programs);
    void SetProgramShown(const QString& program, bool shown);
    // Brings one program forward, or all back with an empty text. It stays forward over
    // new rows that hold it.
    QString ForwardProgram() const { return m_choices.forward; }
    void SetForwardProgram(const QString& program);
    // The period to draw by, Day to Year; none gives the range's own (days up to three
    // months, weeks up to two years, months beyond). In views that are all hidden, the
    // title and ShownPeriod follow at once and the lines when a view is shown.
    void SetPeriod(std::optional<qm::stats::TPeriod> period);
    qm::stats::TPeriod ShownPeriod() const { return m_period; }

    // The programs with a line, in their order, and whether each is drawn now.
    QStringList Programs() const;
    bool IsDrawn(const QString& program) const;
    QColor ProgramColour(const QString& program) const;

signals:
    // The programs, their colours or what is drawn changed: legends follow.
    void Changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void showPointText(const QPointF& point, bool entered);

private:
    bool outOfSight() const;
    qm::stats::TPeriod chosenPeriod() const;
    void rebuild();
    void showProgramLine(int index, const qm::stats::TChartLine& line);
    void showCapacityLine(int index);
    QLineSeries* addCapacityLine(int index);
    void removeLine(QLineSeries* series);
    void removeExtraLines();
    void showDrawnPrograms();
    void fitDateAxis();
    void fitUserAxisToDrawn();
    void showPeriod();

    QList<qm::stats::TDailyPeak> m_rows;
    QPointer<QChart> m_chart;
    QLineSeries* m_series1 = nullptr;
    QDateTimeAxis* m_xAxis = nullptr;
    QValueAxis* m_yAxis = nullptr;
    // The date axis's range before any row was shown.
    std::pair<QDateTime, QDateTime> m_emptyDays;
    QHash<QString, int> m_capacities;
    TChartChoices m_choices;
    qm::stats::TPeriod m_period = qm::stats::TPeriod::Day;
    QHash<QString, QColor> m_colours;
    QList<qm::stats::TChartLine> m_lines;
    // m_lines and their series are of an earlier period until a view shows the chart.
    bool m_linesOutdated = false;
    // Lines made for the current rows beyond Series1: further programs, and the licence
    // lines by program.
    QList<QLineSeries*> m_programLines;
    QHash<QString, QLineSeries*> m_capacityLines;
};
