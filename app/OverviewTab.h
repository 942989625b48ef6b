// The "Översikt" tab beside the grid and the chart: each program's peaks per chosen
// period, the sizing table with the licences owned (which the user enters there, kept per
// program in the settings), and the exports: CSV files, the chart as a picture and the
// printable report. It is computed from the statistics table's rows alone, so it reads the
// same after "Uppdatera" and on a customer's data file.
#pragma once

#include "statistics/StatisticsOverview.h"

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
    // The selection describes, for the report, what the table's rows were chosen by.
    using TSelectionSource = std::function<QStringList()>;

    TOverviewTab(const TVirtualTable& table, TStatisticsChart& chart, TSelectionSource selection,
                 QWidget* parent = nullptr);

    // Reads the rows and the stored licences again and fills both tables and the chart's capacities.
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

    const TVirtualTable& m_table;
    TStatisticsChart& m_chart;
    TSelectionSource m_selection;
    QList<qm::stats::TStatisticsRow> m_rows;
    qm::stats::TCapacities m_capacities;

    QComboBox* cbPeriod = nullptr;
    QTableWidget* PeriodGrid = nullptr;
    QTableWidget* SizingGrid = nullptr;
    QPushButton* btnSaveCsv = nullptr;
    QPushButton* btnSaveChart = nullptr;
    QPushButton* btnPrintReport = nullptr;
};
