// The "Översikt" tab beside the grid and the chart: each program's peaks per chosen
// period, the sizing table with the licences owned (which the user enters there, kept in
// the settings for the site or the customer whose rows are shown), and the exports: CSV files, the chart as a
// picture and the printable report. It is computed from the statistics result alone, so it reads the same
// after "Uppdatera" and on a customer's data file.
#pragma once

#include "statistics/LicenseCapacity.h"
#include "statistics/StatisticsOverview.h"
#include "statistics/StatisticsResult.h"

#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QPushButton;
class QSortFilterProxyModel;
class QSplitter;
class QTableView;
class TPeriodPeakModel;
class TSizingModel;
class TStatisticsChart;
struct TFileDialogRequest;

class TOverviewTab : public QWidget
{
    Q_OBJECT

public:
    explicit TOverviewTab(TStatisticsChart& chart, QWidget* parent = nullptr);

    // Shows the result: its rows grouped once for both tables, the stored licences of its
    // programs read again, its origin in the report.
    void SetResult(const qm::stats::TStatisticsResult& result);

signals:
    // A licence number was typed and stored.
    void CapacityStored();

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void showPeriodTable();
    void capacityEdited(const QString& program, std::optional<int> licences);
    void saveDailyCsv();
    void savePeriodCsv();
    void saveSizingCsv();
    void saveChart();
    void printReport();

private:
    QWidget* buildExportStrip();
    QSplitter* buildTables();
    qm::stats::TPeriod period() const;
    void saveFile(const TFileDialogRequest& request, const QString& failure,
                  const std::function<void(const QString&)>& write);
    void saveCsv(const QString& fileName, const std::function<void(const QString&)>& write);

    TStatisticsChart& m_chart;
    qm::stats::TStatisticsResult m_result;
    qm::stats::TOverviewDays m_days;
    qm::stats::TLicenceOwner m_owner;
    qm::stats::TCapacities m_capacities;
    TPeriodPeakModel* m_periodPeaks;
    TSizingModel* m_sizing;
    QSortFilterProxyModel* m_sortedSizing;

    QComboBox* cbPeriod = nullptr;
    QTableView* PeriodGrid = nullptr;
    QTableView* SizingGrid = nullptr;
    QPushButton* btnSaveCsv = nullptr;
    QPushButton* btnSaveChart = nullptr;
    QPushButton* btnPrintReport = nullptr;
};
