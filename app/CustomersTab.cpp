/*
 * Shows the customer ledger's rows in a sortable, filterable table. TCustomersModel holds the rows
 * and gives each cell both as text for display and as a typed value under Qt::UserRole.
 * TCustomersFilter sorts by that value and filters on text and on being over capacity. A licence
 * count typed in the capacity column is not written into the model: it goes out through
 * capacityTyped to the tab, which stores it and later rebuilds every row from the ledger and the
 * stored numbers. Export and report both take the rows as filtered and sorted on screen.
 */
#include "app/CustomersTab.h"

#include "app/FileDialogs.h"
#include "platform/RegionalSettings.h"
#include "render/CustomerReport.h"
#include "services/gui/Named.h"
#include "statistics/CustomerFiles.h"
#include "statistics/LicenseCapacity.h"
#include "statistics/OverviewCsv.h"

#include <QCheckBox>
#include <QColor>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <limits>

using qm::stats::TCustomerProgramRow;

namespace {

const QColor overCapacityBackground(255, 205, 205);

// Unknown figures sort before every known one.
QVariant sortValue(std::optional<int> figure)
{
    return figure ? qint64(*figure) : std::numeric_limits<qint64>::min();
}

// The user's short date form, read from the locale once rather than for every cell drawn.
const QString& shortDayFormat()
{
    static const QString format = qm::platform::RegionalSettings().shortDateFormat();
    return format;
}

QString figureText(std::optional<int> figure)
{
    return figure ? QString::number(*figure) : QString();
}

// Each column's value as it sorts: text, day or number.
QVariant columnValue(const TCustomerProgramRow& row, int column)
{
    // Dates return QDate and names QString, so each sorts by its own kind. The default case serves
    // ccTrendPercent, the last column.
    switch (column) {
    case ccCustomer:
        return row.customer;
    case ccProgram:
        return row.sizing.program;
    case ccFirst:
        return row.first;
    case ccLast:
        return row.last;
    case ccDays:
        return sortValue(row.sizing.days);
    case ccHighest:
        return sortValue(row.sizing.highest);
    case ccP95:
        return sortValue(row.sizing.p95);
    case ccCapacity:
        return sortValue(row.sizing.capacity);
    case ccPeakPercent:
        return sortValue(row.sizing.peakPercent);
    case ccDaysAtCapacity:
        return sortValue(row.sizing.daysAtCapacity);
    default:
        return sortValue(row.trendPercent);
    }
}

QString columnText(const TCustomerProgramRow& row, int column)
{
    switch (column) {
    case ccCustomer:
        return row.customer;
    case ccProgram:
        return row.sizing.program;
    case ccFirst:
    case ccLast: {
        const QDate day = column == ccFirst ? row.first : row.last;
        return day.toString(shortDayFormat());
    }
    case ccCapacity:
        return figureText(row.sizing.capacity);
    case ccPeakPercent:
        return figureText(row.sizing.peakPercent);
    case ccDaysAtCapacity:
        return figureText(row.sizing.daysAtCapacity);
    case ccTrendPercent:
        return figureText(row.trendPercent);
    // ccDays, ccHighest and ccP95 land here and show the same number they sort by.
    default:
        return QString::number(columnValue(row, column).toLongLong());
    }
}

} // namespace

void TCustomersModel::SetRows(QList<TCustomerProgramRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int TCustomersModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: only the invisible root has rows, so any row has zero children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TCustomersModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : customerColumnCount;
}

QVariant TCustomersModel::data(const QModelIndex& index, int role) const
{
    const TCustomerProgramRow& row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return columnText(row, index.column());
    case Qt::UserRole:
        return columnValue(row, index.column());
    case Qt::TextAlignmentRole:
        // Cells from ccDays onward are right-aligned; given the enum's order, those are the
        // columns that hold numbers.
        return index.column() >= ccDays ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case Qt::BackgroundRole:
        // A row over its licences is shown pale red and bold in every column.
        return row.overCapacity() ? QVariant(overCapacityBackground) : QVariant();
    case Qt::FontRole: {
        if (!row.overCapacity())
            return {};
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    default:
        return {};
    }
}

QVariant TCustomersModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < customerColumnCount)
        return qm::render::customerTitles().value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TCustomersModel::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Only the Licenser column can be edited.
    return index.column() == ccCapacity ? flags | Qt::ItemIsEditable : flags;
}

bool TCustomersModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || index.column() != ccCapacity)
        return false;
    const QString text = value.toString();
    const std::optional<int> licences = qm::stats::licenceCount(text);
    // A blank cell gives no count and is accepted, handing on no number. Any other text that
    // licenceCount cannot read is refused, and the edit is dropped.
    if (!licences && !text.trimmed().isEmpty())
        return false;
    // The row itself is left unchanged; the tab stores the number and rebuilds the rows.
    const TCustomerProgramRow& row = m_rows[index.row()];
    emit capacityTyped(row.customer, row.sizing.program, licences);
    return true;
}

TCustomersFilter::TCustomersFilter(TCustomersModel& rows, QObject* parent)
    : QSortFilterProxyModel(parent), m_rows(rows)
{
    setSourceModel(&rows);
    // Sorting uses the typed UserRole values, so numbers and dates sort by value rather than as
    // text; 9 sorts before 10.
    setSortRole(Qt::UserRole);
}

void TCustomersFilter::SetText(const QString& text)
{
    m_text = text.trimmed();
    invalidateFilter();
}

void TCustomersFilter::SetOverCapacityOnly(bool only)
{
    m_overCapacityOnly = only;
    invalidateFilter();
}

bool TCustomersFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    // The row is read straight from the model by its source row, not through data().
    const TCustomerProgramRow& row = m_rows.Row(sourceRow);
    if (m_overCapacityOnly && !row.overCapacity())
        return false;
    // An empty filter text is contained in every string, so with no text every row passes this
    // test.
    return row.customer.contains(m_text, Qt::CaseInsensitive) ||
           row.sizing.program.contains(m_text, Qt::CaseInsensitive);
}

TCustomersTab::TCustomersTab(QWidget* parent) : QWidget(parent)
{
    m_model = new TCustomersModel(this);
    m_filter = new TCustomersFilter(*m_model, this);
    CustomerFilter = named(new QLineEdit(this), "CustomerFilter");
    CustomerFilter->setPlaceholderText(QStringLiteral("Sök kund eller program"));
    CustomerFilter->setClearButtonEnabled(true);
    OverCapacityOnly = named(new QCheckBox(QStringLiteral("Bara över licenserna"), this), "OverCapacityOnly");
    ExportCsv = named(new QPushButton(QStringLiteral("Exportera CSV..."), this), "ExportCustomersCsv");
    PrintReport = named(new QPushButton(QStringLiteral("Skriv ut rapport..."), this), "PrintCustomersReport");
    CustomerTable = named(new QTableView(this), "CustomerTable");
    CustomerTable->setModel(m_filter);
    CustomerTable->setSortingEnabled(true);
    CustomerTable->sortByColumn(-1, Qt::AscendingOrder); // the ledger's order until a click
    CustomerTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Editing starts only with the edit key or a click on an already selected cell. That keeps a
    // double-click free for choosing the customer.
    CustomerTable->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    CustomerTable->verticalHeader()->hide();

    connect(CustomerFilter, &QLineEdit::textChanged, m_filter, &TCustomersFilter::SetText);
    connect(OverCapacityOnly, &QCheckBox::toggled, m_filter, &TCustomersFilter::SetOverCapacityOnly);
    connect(m_model, &TCustomersModel::capacityTyped, this, &TCustomersTab::storeCapacity);
    connect(CustomerTable, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // The clicked index belongs to the sorted filter, so it is mapped back to the model's row
        // before the row is read. A double-click on Licenser chooses nothing.
        if (index.column() != ccCapacity)
            emit customerChosen(m_model->Row(m_filter->mapToSource(index).row()).customer);
    });
    connect(ExportCsv, &QPushButton::clicked, this, &TCustomersTab::exportCsv);
    connect(PrintReport, &QPushButton::clicked, this, &TCustomersTab::printReport);

    auto* tools = new QHBoxLayout;
    tools->addWidget(CustomerFilter, 1);
    tools->addWidget(OverCapacityOnly);
    tools->addWidget(ExportCsv);
    tools->addWidget(PrintReport);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(tools);
    layout->addWidget(CustomerTable, 1);
}

void TCustomersTab::SetLedger(qm::stats::TCustomerLedger ledger, int fileCount)
{
    m_ledger = std::move(ledger);
    m_fileCount = fileCount;
    showRows();
    // Columns are fitted once per new ledger, not on every rebuild after a stored number changes.
    CustomerTable->resizeColumnsToContents();
}

void TCustomersTab::StoredCapacitiesChanged()
{
    m_capacitiesChanged = true;
}

void TCustomersTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Rebuilds are put off while the tab is hidden and done the next time it is shown.
    if (m_capacitiesChanged)
        showRows();
}

void TCustomersTab::showRows()
{
    m_capacitiesChanged = false;
    // The ledger's plain rows tell which stored capacities to look up; the rows are then made
    // again with those numbers.
    m_model->SetRows(m_ledger.rows(qm::stats::storedCustomerCapacities(m_ledger.rows())));
}

QList<TCustomerProgramRow> TCustomersTab::ShownRows() const
{
    QList<TCustomerProgramRow> rows;
    for (int row = 0; row < m_filter->rowCount(); ++row)
        rows.append(m_model->Row(m_filter->mapToSource(m_filter->index(row, 0)).row()));
    return rows;
}

void TCustomersTab::storeCapacity(const QString& customer, const QString& program,
                                  std::optional<int> licences)
{
    qm::stats::storeCapacity(qm::stats::TCustomerIdentity{customer}, program, licences);
    // The rows are made again once the editor has let go of the model.
    QMetaObject::invokeMethod(this, &TCustomersTab::showRows, Qt::QueuedConnection);
}

namespace {

QString writeFailureText(const QString& path, const QString& reason)
{
    // Each \r breaks a line in the message, leaving a blank line between the path and the reason.
    return QStringLiteral("Det gick inte att skriva filen %1!\r\r%2").arg(path, reason);
}

} // namespace

void TCustomersTab::exportCsv()
{
    SaveThroughDialog(
        this, {QStringLiteral("CSV-filer (*.csv)"), QStringLiteral("csv"), QStringLiteral("kunder.csv"), {}},
        [this](const QString& path) {
            // Writes only what the table shows: the filtered rows, in the table's sort order.
            qm::stats::writeCsvFile(path, qm::stats::customerRowsCsv(ShownRows()));
        },
        writeFailureText);
}

void TCustomersTab::printReport()
{
    SaveThroughDialog(
        this,
        {QStringLiteral("PDF-dokument (*.pdf)"), QStringLiteral("pdf"), QStringLiteral("kunder.pdf"), {}},
        [this](const QString& path) { qm::render::writeCustomerReport(path, ShownRows(), m_fileCount); },
        writeFailureText);
}
