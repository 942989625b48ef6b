#include "app/OverviewTab.h"

#include "app/FileDialogs.h"
#include "app/OverviewModels.h"
#include "app/ResultGrid.h"
#include "render/OverviewReport.h"
#include "render/OverviewTexts.h"
#include "render/StatisticsChart.h"
#include "services/gui/Named.h"
#include "statistics/LicenseCapacity.h"
#include "statistics/OverviewCsv.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTableView>

namespace {

constexpr auto defaultPeriod = qm::stats::TPeriod::Month;
constexpr int minimumGridHeight = 30;
// Column widths follow this many rows around the visible ones, not all of a period
// table's tens of thousands.
constexpr int rowsMeasuredForWidths = 200;
const QString csvFilter = QStringLiteral("CSV-filer (*.csv)");
// The period table's four columns take their width without a scroll bar; the sizing
// table's many scroll beside its programs' names.
constexpr int sizingStretch = 2;
constexpr int periodStretch = 3;

QTableView* overviewGrid(QAbstractItemModel* model, const char* name)
{
    auto* grid = named(new QTableView, name);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setWordWrap(false);
    QHeaderView* titles = grid->horizontalHeader();
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titles->setSectionResizeMode(QHeaderView::ResizeToContents);
    titles->setResizeContentsPrecision(rowsMeasuredForWidths);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->hide();
    grid->setMinimumHeight(minimumGridHeight);
    fitRowsToOneLine(*grid);
    return grid;
}

QPushButton* exportButton(const QString& text, const char* name)
{
    return named(new QPushButton(text), name);
}

// A table under its caption, for one pane of the splitter.
QWidget* captioned(const QString& caption, QWidget* table)
{
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(new QLabel(caption));
    layout->addWidget(table, 1);
    return pane;
}

} // namespace

TOverviewTab::TOverviewTab(TStatisticsChart& chart, QWidget* parent)
    : QWidget(parent), m_chart(chart), m_periodPeaks(new TPeriodPeakModel(this)),
      m_sizing(
          new TSizingModel([this](const QString& program) { return m_chart.ProgramColour(program); }, this)),
      m_sortedSizing(new QSortFilterProxyModel(this))
{
    cbPeriod = named(new QComboBox, "cbPeriod");
    for (const auto& name : qm::stats::periodNames())
        cbPeriod->addItem(name.label, int(name.period));
    cbPeriod->setCurrentIndex(cbPeriod->findData(int(defaultPeriod)));
    auto* periodLabel = new QLabel(QStringLiteral("Period:"));
    periodLabel->setBuddy(cbPeriod);

    // Compact, so the tab fits the window's designed size beside the selection.
    auto* controls = new QHBoxLayout;
    controls->addWidget(periodLabel);
    controls->addWidget(cbPeriod);
    controls->addStretch();
    controls->addWidget(buildExportStrip());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addLayout(controls);
    layout->addWidget(buildTables(), 1);

    connect(cbPeriod, &QComboBox::currentIndexChanged, this, &TOverviewTab::showPeriodTable);
    // The chart draws by the range's own period until the user chooses one here.
    connect(cbPeriod, &QComboBox::currentIndexChanged, this, [this] { m_chart.SetPeriod(period()); });
    connect(&m_chart, &TStatisticsChart::Changed, m_sizing, &TSizingModel::ColoursChanged);
    connect(m_sizing, &TSizingModel::CapacityEdited, this, &TOverviewTab::capacityEdited);
}

// The sizing table keeps each program's name in view as its row title, however far it
// scrolls sideways, and sorts by any column through a proxy (a third click on a title
// gives the programs' order back). The tables stand side by side, so both have the tab's
// height for their rows in the window's designed size; the user moves the split.
QSplitter* TOverviewTab::buildTables()
{
    m_sortedSizing->setSourceModel(m_sizing);
    m_sortedSizing->setSortRole(TSizingModel::SortRole);
    SizingGrid = overviewGrid(m_sortedSizing, "SizingGrid");
    SizingGrid->setColumnHidden(qm::render::scProgram, true);
    SizingGrid->verticalHeader()->show();
    SizingGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
    SizingGrid->horizontalHeader()->setSortIndicatorClearable(true);
    SizingGrid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    SizingGrid->setSortingEnabled(true);
    // A double-click on a program's title brings it forward in the chart, a second one
    // brings every program back.
    connect(SizingGrid->verticalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int row) {
        const QString program = m_sortedSizing->index(row, qm::render::scProgram).data().toString();
        m_chart.SetForwardProgram(m_chart.ForwardProgram() == program ? QString() : program);
    });
    PeriodGrid = overviewGrid(m_periodPeaks, "PeriodGrid");

    auto* tables = named(new QSplitter(Qt::Horizontal), "OverviewSplitter");
    tables->setChildrenCollapsible(false);
    tables->addWidget(captioned(QStringLiteral("Dimensionering"), SizingGrid));
    tables->addWidget(captioned(QStringLiteral("Högsta antal per period"), PeriodGrid));
    tables->setStretchFactor(0, sizingStretch);
    tables->setStretchFactor(1, periodStretch);
    return tables;
}

QWidget* TOverviewTab::buildExportStrip()
{
    btnSaveCsv = exportButton(QStringLiteral("Spara som CSV..."), "btnSaveCsv");
    auto* csvMenu = new QMenu(btnSaveCsv);
    const std::pair<const char*, void (TOverviewTab::*)()> csvChoices[] = {
        {"Dagliga toppar (datagrid)", &TOverviewTab::saveDailyCsv},
        {"Högsta antal per period", &TOverviewTab::savePeriodCsv},
        {"Dimensionering", &TOverviewTab::saveSizingCsv},
    };
    for (const auto& [text, save] : csvChoices)
        connect(csvMenu->addAction(QString::fromUtf8(text)), &QAction::triggered, this, save);
    btnSaveCsv->setMenu(csvMenu);
    btnSaveChart = exportButton(QStringLiteral("Spara diagram..."), "btnSaveChart");
    btnPrintReport = exportButton(QStringLiteral("Skriv ut rapport..."), "btnPrintReport");
    connect(btnSaveChart, &QPushButton::clicked, this, &TOverviewTab::saveChart);
    connect(btnPrintReport, &QPushButton::clicked, this, &TOverviewTab::printReport);

    auto* strip = new QWidget;
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(btnSaveCsv);
    layout->addWidget(btnSaveChart);
    layout->addWidget(btnPrintReport);
    layout->addStretch();
    return strip;
}

qm::stats::TPeriod TOverviewTab::period() const
{
    return qm::stats::TPeriod(cbPeriod->currentData().toInt());
}

void TOverviewTab::SetResult(const qm::stats::TStatisticsResult& result)
{
    m_result = result;
    m_days = qm::stats::overviewDays(m_result.rows);
    m_owner = qm::stats::licenceOwnerOf(m_result.origin);
    m_capacities = qm::stats::storedCapacities(m_owner, qm::stats::overviewPrograms(m_days));
    showPeriodTable();
    m_sizing->SetOverview(m_days, m_capacities);
    m_chart.SetCapacities(m_capacities);
}

void TOverviewTab::showPeriodTable()
{
    m_periodPeaks->SetPeaks(qm::stats::periodPeaks(m_days, period()));
}

void TOverviewTab::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        fitRowsToOneLine(*PeriodGrid);
        fitRowsToOneLine(*SizingGrid);
    }
}

// Only the edited program's figures and the chart's licence lines depend on the number.
// A customer's number that the vendor empties is the customer's file's again.
void TOverviewTab::capacityEdited(const QString& program, std::optional<int> licences)
{
    qm::stats::storeCapacity(m_owner, program, licences);
    const std::optional<int> owned = qm::stats::storedCapacity(m_owner, program);
    if (owned)
        m_capacities.insert(program, *owned);
    else
        m_capacities.remove(program);
    if (owned != licences)
        m_sizing->SetOverview(m_days, m_capacities);
    m_chart.SetCapacities(m_capacities);
    emit CapacityStored();
}

// Asks where to save and writes there; a failure names the file and the system's reason
// after `failure`.
void TOverviewTab::saveFile(const TFileDialogRequest& request, const QString& failure,
                            const std::function<void(const QString&)>& write)
{
    SaveThroughDialog(this, request, write, [&failure](const QString& path, const QString& reason) {
        return QStringLiteral("%1\r\r%2: %3").arg(failure, path, reason);
    });
}

void TOverviewTab::saveCsv(const QString& fileName, const std::function<void(const QString&)>& write)
{
    saveFile({csvFilter, QStringLiteral("csv"), fileName, {}},
             QStringLiteral("Det gick inte att spara CSV-filen!"), write);
}

void TOverviewTab::saveDailyCsv()
{
    saveCsv(QStringLiteral("dagliga_toppar.csv"), [this](const QString& path) {
        qm::stats::writeCsvFile(path, qm::stats::dailyRowsCsv(m_result.rows));
    });
}

void TOverviewTab::savePeriodCsv()
{
    saveCsv(QStringLiteral("toppar_per_period.csv"), [this](const QString& path) {
        qm::stats::writeCsvFile(path, qm::stats::periodPeaksCsv(qm::stats::periodPeaks(m_days, period())));
    });
}

void TOverviewTab::saveSizingCsv()
{
    saveCsv(QStringLiteral("dimensionering.csv"), [this](const QString& path) {
        qm::stats::writeCsvFile(path, qm::stats::sizingCsv(m_sizing->Sizing()));
    });
}

void TOverviewTab::saveChart()
{
    saveFile({QStringLiteral("PNG-bild (*.png);;PDF-dokument (*.pdf)"),
              QStringLiteral("png"),
              QStringLiteral("diagram.png"),
              {}},
             QStringLiteral("Det gick inte att spara diagrammet!"), [this](const QString& path) {
                 qm::render::writeChartFile(path, m_result.rows, m_capacities, m_chart.Choices());
             });
}

void TOverviewTab::printReport()
{
    saveFile({QStringLiteral("PDF-dokument (*.pdf)"),
              QStringLiteral("pdf"),
              QStringLiteral("licensoversikt.pdf"),
              {}},
             QStringLiteral("Det gick inte att skriva rapporten!"), [this](const QString& path) {
                 qm::render::writeOverviewReport(path, m_result, {period(), m_capacities, m_chart.Choices()});
             });
}
