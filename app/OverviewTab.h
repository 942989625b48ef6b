// The "Översikt" tab beside the grid and the chart: each program's peaks per chosen
// period, the sizing table with the licences owned (which the user enters there, kept per
// program in the settings), and the exports: CSV files, the chart as a picture and the
// printable report. It is computed from the statistics result alone, so it reads the same
// after "Uppdatera" and on a customer's data file.
#pragma once

#include "statistics/StatisticsOverview.h"
#include "statistics/StatisticsResult.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class TStatisticsChart;
struct TFileDialogRequest;

class TOverviewTab : public QWidget
{
    Q_OBJECT

public:
    explicit TOverviewTab(TStatisticsChart& chart, QWidget* parent = nullptr);

    // Shows the result: its rows in both tables, its origin in the report.
    void SetResult(const qm::stats::TStatisticsResult& result);
    // Reads the stored licences again and fills both tables and the chart's capacities.
    void Refresh();

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void showPeriodTable();
    void capacityEdited(QTableWidgetItem* item);
    void saveDailyCsv();
    void savePeriodCsv();
    void saveSizingCsv();
    void saveChart();
    void printReport();

private:
    QWidget* buildExportStrip();
    qm::stats::TPeriod period() const;
    void showSizingTable();
    void fitSizingHeight();
    void saveFile(const TFileDialogRequest& request, const QString& failure,
                  const std::function<void(const QString&)>& write);
    void saveCsv(const QString& fileName, const std::function<void(const QString&)>& write);

    TStatisticsChart& m_chart;
    qm::stats::TStatisticsResult m_result;
    qm::stats::TCapacities m_capacities;

    QComboBox* cbPeriod = nullptr;
    QTableWidget* PeriodGrid = nullptr;
    QTableWidget* SizingGrid = nullptr;
    QPushButton* btnSaveCsv = nullptr;
    QPushButton* btnSaveChart = nullptr;
    QPushButton* btnPrintReport = nullptr;
};
