// The refresh over 10 million samples in an SQLite file, against an anchor that runs the
// same SELECT through the SQLite C API and groups the rows the same way (per program and
// calendar day, peak and first stamp), both on the same file in one run, and the refresh
// with the other way of grouping (SQLite's GROUP BY); then the grid
// and chart update for 100,000 result rows. The database is generated once into the
// build folder and reused.
#include "Timing.h"
#include "platform/RegionalSettings.h"
#include "render/StatisticsChart.h"
#include "statistics/DemoDatabase.h"
#include "statistics/QMVirtualTable.h"
#include "statistics/RefreshStatement.h"
#include "statistics/StatisticsQueries.h"
#include "statistics/StatisticsSession.h"
#include "statistics/StatisticsTable.h"
#include "statistics/VirtualTableModel.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QFileInfo>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

constexpr int rounds = 3;
constexpr int resultRows = 100'000;

// 29 programs over three years, a sample every two minutes of opening hours: about
// 10.2 million samples.
qm::stats::TDemoShape benchmarkShape()
{
    qm::stats::TDemoShape shape;
    shape.programCount = 29;
    shape.minutesBetweenSamples = 2;
    return shape;
}

const qm::stats::TStatisticsSelection wholeRange{{}, QDate(2022, 1, 1), QDate(2025, 12, 31), 1};
const qm::platform::StatementForm sqliteForm{qm::platform::SqlDialect::Sqlite,
                                             qm::platform::DateTimeParameters::Text};

struct AnchorGroup
{
    std::string program;
    std::string stamp;
    int peak;
};

// The anchor: the same statement and bindings, rows grouped on the raw UTF-8 text.
size_t anchorRefresh(const QString& file)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const qm::stats::TRefreshStatement statement = qm::stats::buildSampleStatement(wholeRange, sqliteForm);
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, statement.text.toUtf8().constData(), -1, &query, nullptr);
    for (int i = 0; i < int(statement.bindings.size()); ++i)
        sqlite3_bind_text(query, i + 1, statement.bindings[i].toString().toUtf8().constData(), -1,
                          SQLITE_TRANSIENT);
    std::vector<AnchorGroup> groups;
    AnchorGroup current{{}, {}, -1};
    const auto endGroup = [&] {
        if (current.peak >= wholeRange.minimum)
            groups.push_back(current);
    };
    while (sqlite3_step(query) == SQLITE_ROW) {
        const char* program = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
        const char* datum = reinterpret_cast<const char*>(sqlite3_column_text(query, 1));
        const int users = sqlite3_column_int(query, 2);
        if (current.peak < 0 || current.program != program ||
            std::strncmp(current.stamp.c_str(), datum, 10) != 0) {
            if (current.peak >= 0)
                endGroup();
            current = {program, datum, 0};
        }
        current.peak = std::max(current.peak, users);
    }
    if (current.peak >= 0)
        endGroup();
    sqlite3_finalize(query);
    sqlite3_close(db);
    return groups.size();
}

// The refresh as the window runs it, into its table, or with the other of the two ways
// of grouping.
int toolRefresh(const QString& dataLink, TQMVirtualTable& table, bool otherGrouping)
{
    qm::stats::TStatisticsSession session(QStringLiteral("bench"));
    session.Connect(dataLink, {});
    qm::stats::TRefreshPlan plan = qm::stats::refreshPlan(session.Database());
    if (otherGrouping)
        plan.grouping = plan.grouping == qm::stats::TGrouping::Tool ? qm::stats::TGrouping::Database
                                                                    : qm::stats::TGrouping::Tool;
    qm::stats::showStatisticsRows(
        table,
        qm::stats::statisticsResult(qm::stats::readDailyPeaks(session.Database(), wholeRange, plan), {})
            .rows);
    return table.RecordCount();
}

void benchmarkRefresh(const QString& file)
{
    std::printf("refresh over %s\n", qPrintable(file));
    const QString dataLink = QStringLiteral("Provider=SQLite;Data Source=") + file;
    TQMVirtualTable table;
    qm::stats::defineStatisticsTable(table);
    double bestAnchor = 1e300;
    double bestTool = 1e300;
    double bestOther = 1e300;
    for (int round = 0; round < rounds; ++round) {
        size_t anchorGroups = 0;
        int toolGroups = 0;
        int otherGroups = 0;
        const double anchor = timed([&] { anchorGroups = anchorRefresh(file); });
        const double tool = timed([&] { toolGroups = toolRefresh(dataLink, table, false); });
        const double other = timed([&] { otherGroups = toolRefresh(dataLink, table, true); });
        std::printf("  round %d: anchor (SQLite C API) %8.1f ms, %zu groups; refresh %8.1f ms, %d rows; "
                    "refresh grouping the other way %8.1f ms, %d rows\n",
                    round + 1, anchor, anchorGroups, tool, toolGroups, other, otherGroups);
        bestAnchor = std::min(bestAnchor, anchor);
        bestTool = std::min(bestTool, tool);
        bestOther = std::min(bestOther, other);
    }
    std::printf("  best: anchor %.1f ms, refresh %.1f ms, ratio %.2f (goal 1.30); the other way %.1f ms\n",
                bestAnchor, bestTool, bestTool / bestAnchor, bestOther);
}

// 100,000 result rows into a table that a grid follows and into the chart; the time runs
// until both have painted.
void benchmarkViews()
{
    TQMVirtualTable table;
    qm::stats::defineStatisticsTable(table);
    TVirtualTableModel model(table);
    QTableView grid;
    grid.setModel(&model);
    grid.resize(800, 600);
    grid.show();
    TStatisticsChart chart;
    QChartView view(chart.chart());
    view.resize(800, 600);
    view.show();
    QList<qm::stats::TDailyPeak> groups;
    for (int i = 0; i < resultRows; ++i)
        groups.append({QStringLiteral("QMPROGRAM%1").arg(i % 40),
                       qm::platform::naiveDateTime(QDate(2000, 1, 1).addDays(i / 40), QTime(6, 0)),
                       1 + i % 97});
    for (int round = 0; round < rounds; ++round) {
        const double fill = timed([&] {
            const qm::stats::TStatisticsResult result = qm::stats::statisticsResult(groups, {});
            qm::stats::showStatisticsRows(table, result.rows);
            chart.SetRows(result.rows);
        });
        const double views = timed([&] {
            QCoreApplication::processEvents();
            grid.repaint();
            view.repaint();
        });
        std::printf("views, %d rows, round %d: table and chart fill %.1f ms, grid and chart paint %.1f ms "
                    "(%lld lines)\n",
                    resultRows, round + 1, fill, views, qlonglong(chart.chart()->series().size()));
    }
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QString file =
        QCoreApplication::applicationDirPath() + QStringLiteral("/bench-licenselogg-10m.sqlite");
    if (!QFileInfo::exists(file)) {
        std::printf("generating %s ...\n", qPrintable(file));
        std::fflush(stdout);
        qm::stats::createDemoDatabase(file, benchmarkShape());
    }
    benchmarkRefresh(file);
    benchmarkViews();
    return 0;
}
