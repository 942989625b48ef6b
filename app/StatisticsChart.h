// Binds the line series of the statistics chart to the table, as a data-bound chart
// follows its data set: whenever the table changes, the series is rebuilt as a whole
// (one replace, not one signal per point) and the axes are fitted to the points. The
// table reports its changes at most once per turn of the event loop, so a refresh of
// 100,000 rows costs one rebuild.
#pragma once

#include <QObject>

class QDateTimeAxis;
class QLineSeries;
class QValueAxis;
class TVirtualTable;

class TStatisticsChart : public QObject
{
    Q_OBJECT

public:
    TStatisticsChart(TVirtualTable& table, QLineSeries* series, QDateTimeAxis* xAxis, QValueAxis* yAxis,
                     QObject* parent = nullptr);

    void Rebuild();

private:
    TVirtualTable& m_table;
    QLineSeries* m_series;
    QDateTimeAxis* m_xAxis;
    QValueAxis* m_yAxis;
};
