// The "Kunder" tab: the vendor's desk over many customers' files, one row per customer
// and program. The rows and what they mean come from the ledger (statistics/
// CustomerLedger.h); the tab only shows, sorts, filters and takes the vendor's numbers.
#pragma once

#include "statistics/CustomerLedger.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableView;

enum TCustomerColumn
{
    ccCustomer,
    ccProgram,
    ccFirst,
    ccLast,
    ccDays,
    ccHighest,
    ccP95,
    ccCapacity,
    ccPeakPercent,
    ccDaysAtCapacity,
    ccTrendPercent,
    customerColumnCount
};

// The ledger's rows. Licenser is editable: a typed number is handed on through
// capacityTyped, an emptied cell hands on nothing.
class TCustomersModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetRows(QList<qm::stats::TCustomerProgramRow> rows);
    const qm::stats::TCustomerProgramRow& Row(int row) const { return m_rows[row]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void capacityTyped(const QString& customer, const QString& program, std::optional<int> licences);

private:
    QList<qm::stats::TCustomerProgramRow> m_rows;
};

// The rows whose customer or program holds the filter text (in any letter case), and
// only those over their licences when asked. Sorts by each column's value.
class TCustomersFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    TCustomersFilter(TCustomersModel& rows, QObject* parent);

    void SetText(const QString& text);
    void SetOverCapacityOnly(bool only);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    TCustomersModel& m_rows;
    QString m_text;
    bool m_overCapacityOnly = false;
};

class TCustomersTab : public QWidget
{
    Q_OBJECT

public:
    explicit TCustomersTab(QWidget* parent = nullptr);

    // Shows the ledger's rows with the vendor's stored numbers winning; the report counts
    // the files read into it.
    void SetLedger(qm::stats::TCustomerLedger ledger, int fileCount);
    const qm::stats::TCustomerLedger& Ledger() const { return m_ledger; }
    // The rows as the table shows them: filtered and in its order.
    QList<qm::stats::TCustomerProgramRow> ShownRows() const;
    // The vendor typed a customer's number elsewhere (on "Översikt"): the rows are made
    // again when the tab is next shown.
    void StoredCapacitiesChanged();

signals:
    void customerChosen(const QString& customer);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showRows();
    void storeCapacity(const QString& customer, const QString& program, std::optional<int> licences);
    void exportCsv();
    void printReport();

    qm::stats::TCustomerLedger m_ledger;
    bool m_capacitiesChanged = false;
    int m_fileCount = 0;
    TCustomersModel* m_model = nullptr;
    TCustomersFilter* m_filter = nullptr;
    QLineEdit* CustomerFilter = nullptr;
    QCheckBox* OverCapacityOnly = nullptr;
    QTableView* CustomerTable = nullptr;
    QPushButton* ExportCsv = nullptr;
    QPushButton* PrintReport = nullptr;
};
