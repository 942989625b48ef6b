// The main window: it owns every control and the statistics table, and its handlers drive
// the tool's workflows. It keeps the component and handler names of its window
// definition; the work behind the handlers lives in the libraries below it.
#pragma once

#include "statistics/StatisticsResult.h"

#include <QWidget>
#include <optional>

class QChartView;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTextBrowser;
class TAFQuickMail;
class TCustomersTab;
class TQMVirtualTable;
class TOutdatedResultMark;
class TProgramListTools;
class TRadioGroup;
class TOverviewTab;
class TResultGrid;
class TStatisticsChart;
class TVirtualTableModel;
namespace qm::stats {
class TStatisticsSession;
}

class TfrmQMConcurrentUsersMain : public QWidget
{
    Q_OBJECT

public:
    // Runs FormCreate; a failure there is shown and the window opens all the same.
    explicit TfrmQMConcurrentUsersMain(QWidget* parent = nullptr);

    // Opens a customer's file as "Välj fil från kund..." opens the one chosen in its
    // dialog, switching to "Fil från kund" first.
    void OpenCustomerFile(const QString& path);
    // Opens customers' files and folders (every ".qmz" below a folder) as the dialog
    // opens the files chosen in it: one file shows its statistics, several the "Kunder"
    // tab. The road of files named on the command line or dropped onto the window.
    void OpenCustomerFiles(const QStringList& paths);
    // Shows a result in the table, the chart and the overview, as "Uppdatera" and a
    // customer's file do.
    void ShowResult(qm::stats::TStatisticsResult result);

private slots:
    void RadioGroup1Click();
    void BitBtn3Click();
    void BitBtn2Click();
    void Button7Click();
    void BitBtn4Click();
    void BitBtn1Click();
    void BitBtn6Click();
    void BitBtn5Click();

private:
    void FormCreate();
    void buildTable();
    void buildMail();
    QWidget* buildSettingsPage();
    QGroupBox* buildDatabaseSettings();
    QGroupBox* buildCustomerSettings();
    QWidget* buildStatisticsPage();
    QFrame* buildSelectionStrip();
    QTabWidget* buildResultPages();
    QWidget* buildChart();
    QWidget* buildHelpPage();
    QFrame* buildButtonStrip();
    void readCustomerFiles(const QStringList& paths);
    void readCustomerFile(const QString& path);
    // The rows shown, if any, stay as those of the last operation that succeeded, marked
    // with the reason they are outdated.
    void markShownResultOutdated(const QString& reason);
    void DateFormBoxChange();
    void CustomerNameChange();
    // Shows a customer's rows, whole, and offers their programs and days to select from.
    void showCustomerRows(qm::stats::TStatisticsResult rows);
    void showCustomers(const QStringList& files);
    void showCustomer(const QString& customer);
    void nameShownCustomer();
    void showSelectedResult(qm::stats::TStatisticsResult result,
                            const qm::stats::TStatisticsSelection& selection);
    void showDataProvider();
    void connectHandlers();
    void setTabOrders();
    void runHandler(void (TfrmQMConcurrentUsersMain::*handler)());
    void placeOnScreen();

    TQMVirtualTable* QMVirtualTable1 = nullptr;
    TVirtualTableModel* DataSource1 = nullptr;
    qm::stats::TStatisticsSession* Database1 = nullptr;
    TAFQuickMail* AFQuickMail1 = nullptr;

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    TRadioGroup* RadioGroup1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QFrame* Panel5 = nullptr;
    QLabel* lblDataProvider = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* UserName = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Password = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QPushButton* BitBtn6 = nullptr;
    // The form a customer file's dates are read in: found from the dates, or the user's choice.
    QComboBox* DateFormBox = nullptr;
    // The customer's name, as the data file and the mail to Quellmar give it.
    QGroupBox* GroupBoxCustomer = nullptr;
    QLabel* lblCustomerName = nullptr;
    QLineEdit* CustomerName = nullptr;

    QWidget* TabSheet2 = nullptr;
    QFrame* Panel2 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label5 = nullptr;
    QListWidget* CheckListBox1 = nullptr;
    TProgramListTools* ProgramListTools = nullptr;
    QLabel* Label3 = nullptr;
    QDateEdit* DateTimePicker1 = nullptr;
    QLabel* Label4 = nullptr;
    QDateEdit* DateTimePicker2 = nullptr;
    QLabel* Label6 = nullptr;
    QSpinBox* SpinEdit1 = nullptr;
    QFrame* Panel3 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    TOutdatedResultMark* OutdatedResultMark = nullptr;
    QTabWidget* PageControl2 = nullptr;
    QWidget* TabSheet3 = nullptr;
    TResultGrid* wwDBGrid1 = nullptr;
    QWidget* TabSheet4 = nullptr;
    QChartView* DBChart1 = nullptr;
    TStatisticsChart* StatisticsChart1 = nullptr;
    TOverviewTab* TabSheet6 = nullptr;
    // The statistics shown: the table, the chart and the overview are filled from it.
    qm::stats::TStatisticsResult ShownResult;
    // A customer's rows as read, whole, while they are shown: "Uppdatera" selects from
    // them instead of asking a database.
    std::optional<qm::stats::TStatisticsResult> CustomerRows;

    // The vendor's desk: many customers' files side by side.
    TCustomersTab* TabSheet7 = nullptr;

    QWidget* TabSheet5 = nullptr;
    QTextBrowser* wwDBRichEdit1 = nullptr;

    QFrame* Panel1 = nullptr;
    QPushButton* BitBtn5 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* Button7 = nullptr;
};
