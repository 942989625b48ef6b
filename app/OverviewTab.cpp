#include "app/OverviewTab.h"

#include "app/BusyCursor.h"
#include "app/FileDialogs.h"
#include "app/ResultGrid.h"
#include "platform/Error.h"
#include "render/OverviewReport.h"
#include "render/OverviewTexts.h"
#include "render/StatisticsChart.h"
#include "services/MessageDialogs.h"
#include "services/gui/Named.h"
#include "statistics/LicenseCapacity.h"
#include "statistics/OverviewCsv.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>
#include <algorithm>
#include <optional>

namespace {

using qm::render::TSizingColumn;

constexpr auto defaultPeriod = qm::stats::TPeriod::Month;
constexpr int minimumGridHeight = 30;
constexpr qsizetype longestOneLineTitle = 12;
// The sizing table shows this many programs before it scrolls; the period table takes
// the rest of the tab.
constexpr int sizingRowsShown = 6;
const QString csvFilter = QStringLiteral("CSV-filer (*.csv)");

// A long title on two lines, broken at the space nearest its middle, so the numbers'
// columns stay narrow and the sizing table fits the window.
QString twoLineTitle(const QString& title)
{
    if (title.size() <= longestOneLineTitle)
        return title;
    const qsizetype middle = title.size() / 2;
    const qsizetype before = title.lastIndexOf(u' ', middle);
    const qsizetype after = title.indexOf(u' ', middle);
    const qsizetype space = before < 0 || (after >= 0 && after - middle < middle - before) ? after : before;
    return space < 0 ? title : QString(title).replace(space, 1, u'\n');
}

QTableWidget* overviewGrid(const QStringList& titles, const char* name)
{
    auto* grid = named(new QTableWidget(0, int(titles.size())), name);
    QStringList shown;
    for (const QString& title : titles)
        shown << twoLineTitle(title);
    grid->setHorizontalHeaderLabels(shown);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setWordWrap(false);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid->verticalHeader()->hide();
    grid->setMinimumHeight(minimumGridHeight);
    fitRowsToOneLine(*grid);
    return grid;
}

// Texts in the first `textColumns` columns, right-aligned numbers after them.
void fillRow(QTableWidget& grid, int row, const QStringList& cells, int textColumns)
{
    for (int column = 0; column < cells.size(); ++column) {
        auto* item = new QTableWidgetItem(cells[column]);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (column >= textColumns)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid.setItem(row, column, item);
    }
}

QPushButton* exportButton(const QString& text, const char* name)
{
    return named(new QPushButton(text), name);
}

} // namespace

TOverviewTab::TOverviewTab(TStatisticsChart& chart, QWidget* parent) : QWidget(parent), m_chart(chart)
{
    cbPeriod = named(new QComboBox, "cbPeriod");
    for (const auto& name : qm::stats::periodNames())
        cbPeriod->addItem(name.label, int(name.period));
    cbPeriod->setCurrentIndex(cbPeriod->findData(int(defaultPeriod)));
    auto* periodLabel = new QLabel(QStringLiteral("Period:"));
    periodLabel->setBuddy(cbPeriod);

    PeriodGrid = overviewGrid(qm::render::periodPeakTitles(), "PeriodGrid");
    SizingGrid = overviewGrid(qm::render::sizingTitles(), "SizingGrid");
    SizingGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
    SizingGrid->horizontalHeaderItem(qm::render::scCapacity)
        ->setToolTip(QStringLiteral("Antal licenser som ägs; skriv in talet, töm rutan för inget"));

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
    layout->addWidget(new QLabel(QStringLiteral("Dimensionering")));
    layout->addWidget(SizingGrid);
    layout->addWidget(new QLabel(QStringLiteral("Högsta antal per period")));
    layout->addWidget(PeriodGrid, 1);

    connect(cbPeriod, &QComboBox::currentIndexChanged, this, &TOverviewTab::showPeriodTable);
    // The chart draws by the range's own period until the user chooses one here.
    connect(cbPeriod, &QComboBox::currentIndexChanged, this, [this] { m_chart.SetPeriod(period()); });
    connect(SizingGrid, &QTableWidget::itemChanged, this, &TOverviewTab::capacityEdited);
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
    Refresh();
}

void TOverviewTab::Refresh()
{
    m_capacities = qm::stats::storedCapacities(qm::stats::overviewPrograms(m_result.rows));
    showPeriodTable();
    showSizingTable();
    m_chart.SetCapacities(m_capacities);
}

void TOverviewTab::showPeriodTable()
{
    const QList<qm::stats::TPeriodPeak> peaks = qm::stats::periodPeaks(m_result.rows, period());
    PeriodGrid->setRowCount(int(peaks.size()));
    for (int row = 0; row < peaks.size(); ++row)
        fillRow(*PeriodGrid, row, qm::render::periodPeakCells(peaks[row]), 2);
}

void TOverviewTab::showSizingTable()
{
    const QSignalBlocker filling(SizingGrid);
    const QList<qm::stats::TProgramSizing> sizing = qm::stats::programSizing(m_result.rows, m_capacities);
    SizingGrid->setRowCount(int(sizing.size()));
    for (int row = 0; row < sizing.size(); ++row) {
        fillRow(*SizingGrid, row, qm::render::sizingCells(sizing[row]), 1);
        SizingGrid->item(row, qm::render::scProgram)
            ->setData(Qt::DecorationRole, m_chart.ProgramColour(sizing[row].program));
        QTableWidgetItem* capacity = SizingGrid->item(row, qm::render::scCapacity);
        capacity->setFlags(capacity->flags() | Qt::ItemIsEditable);
    }
    fitSizingHeight();
}

// As high as its rows (up to a few), with room for the scroll bar the columns may need.
void TOverviewTab::fitSizingHeight()
{
    const int rows = std::clamp(SizingGrid->rowCount(), 1, sizingRowsShown);
    SizingGrid->setFixedHeight(2 * SizingGrid->frameWidth() +
                               SizingGrid->horizontalHeader()->sizeHint().height() +
                               rows * SizingGrid->verticalHeader()->defaultSectionSize() +
                               SizingGrid->horizontalScrollBar()->sizeHint().height());
}

void TOverviewTab::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        fitRowsToOneLine(*PeriodGrid);
        fitRowsToOneLine(*SizingGrid);
        fitSizingHeight();
    }
}

// An emptied cell forgets the program's number; text that is no whole number of at
// least 1 is not taken, and the cell shows the stored number again.
void TOverviewTab::capacityEdited(QTableWidgetItem* item)
{
    if (item->column() != qm::render::scCapacity)
        return;
    const QString program = SizingGrid->item(item->row(), qm::render::scProgram)->text();
    const QString text = item->text();
    if (text.trimmed().isEmpty())
        qm::stats::storeCapacity(program, std::nullopt);
    else if (const std::optional<int> licences = qm::stats::licenceCount(text))
        qm::stats::storeCapacity(program, licences);
    Refresh();
}

// Asks where to save and writes there; a failure names the file and the system's reason
// after `failure`.
void TOverviewTab::saveFile(const TFileDialogRequest& request, const QString& failure,
                            const std::function<void(const QString&)>& write)
{
    const QString path = ExecuteSaveDialog(this, request);
    if (path.isEmpty())
        return;
    try {
        TBusyCursor busy;
        write(path);
    } catch (const qm::Error& error) {
        ShowError(QStringLiteral("%1\r\r%2: %3").arg(failure, path, error.message()));
    }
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
        qm::stats::writeCsvFile(path,
                                qm::stats::periodPeaksCsv(qm::stats::periodPeaks(m_result.rows, period())));
    });
}

void TOverviewTab::saveSizingCsv()
{
    saveCsv(QStringLiteral("dimensionering.csv"), [this](const QString& path) {
        qm::stats::writeCsvFile(path,
                                qm::stats::sizingCsv(qm::stats::programSizing(m_result.rows, m_capacities)));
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
