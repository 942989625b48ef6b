// The chart's legend in the window: a list beside the chart that names every program in
// its colour and never cuts a name off (it scrolls instead). A program's box shows or
// hides its line; a click on its name brings it forward, its line and licence line alone
// with the user axis fitted to them; a click on it again, or "Visa alla", brings all
// back. With one program there is nothing to tell apart, and the list is not shown.
#pragma once

#include <QWidget>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class TStatisticsChart;

class TChartLegendList : public QWidget
{
    Q_OBJECT

public:
    explicit TChartLegendList(TStatisticsChart& chart, QWidget* parent = nullptr);

    // As a click on the program's name: brings it forward, or all back when it is forward.
    void ChooseProgram(const QString& program);

private slots:
    void showChart();
    void boxToggled(QListWidgetItem* item);
    void nameClicked(QListWidgetItem* item);

private:
    void fillNames(const QStringList& programs);
    QStringList shownNames() const;
    void showState(QListWidgetItem& item, const QString& program);

    TStatisticsChart& m_chart;
    QListWidget* lstPrograms = nullptr;
    QPushButton* btnShowAll = nullptr;
    // The click that toggled a box is not also a choice of its name.
    bool m_boxToggled = false;
};
