// qmtool overview: the licence overview of the window's "Översikt" tab without a window,
// over the same statistics as qmtool stats: each program's peak per period, or the
// sizing figures with the licences owned, and the printed report.
#include "Commands.h"
#include "StatisticsInput.h"
#include "render/OverviewReport.h"
#include "services/QuellmarTools.h"
#include "statistics/LicenseCapacity.h"
#include "statistics/OverviewCsv.h"

#include <QTextStream>

namespace {

using qm::stats::TCapacities;
using qm::stats::TPeriod;

// The first part of the help. The shared input options and overviewUsage are joined after it in
// runOverview.
const char usage[] =
    "Usage: qmtool overview (--udl FILE [--user U] [--password-file F] [--from YYYY-MM-DD]\n"
    "                        [--to YYYY-MM-DD] [--program ID]... [--min N] | --read FILE.qmz)\n"
    "                       [--period day|week|month|quarter|year] [--capacity ID=N]... [--sizing]\n"
    "                       [--pdf OUT.pdf]\n"
    "Prints the licence overview of the statistics that qmtool stats prints, in UTF-8 with ';'\n"
    "between fields and a header line: each program's highest daily peak per period\n"
    "(program;period;peak;days), or with --sizing one line per program\n"
    "(program;days;highest;p95;p90;median;capacity;days_at_capacity;peak_percent).\n";

const char overviewUsage[] =
    "  --period P            day, week (ISO 8601: 2009-W13), month, quarter or year (default month)\n"
    "  --capacity ID=N       licences owned of program ID, for this run, repeatable (default: the\n"
    "                        numbers kept in the settings)\n"
    "  --sizing              print the sizing figures instead of the period table\n"
    "  --pdf OUT.pdf         also write the window's printed report (chart, sizing and period\n"
    "                        tables, every row, on numbered A4 pages), replacing any file there;\n"
    "                        its chart is drawn by the --period given, else by the range's own\n";

// The parsed command line. Period and chart share a given --period, but without one only period
// has its own default of Month.
struct OverviewArguments
{
    qmtool::StatisticsInput input;
    TPeriod period = TPeriod::Month;
    // The report's chart: by the period given, else by the range's own.
    TChartChoices chart;
    TCapacities capacityOverrides;
    bool sizing = false;
    QString pdfFile;
};

// Turns the --period text into a period. Unknown text throws a qm::Error naming the five accepted
// words.
TPeriod parsePeriod(const QString& text)
{
    const std::optional<TPeriod> period = qm::stats::periodFromOption(text);
    if (!period)
        throw qm::Error(
            QStringLiteral("--period expects day, week, month, quarter or year, not '%1'").arg(text));
    return *period;
}

// Throws qm::Error for a usage error.
OverviewArguments parseArguments(const QStringList& args)
{
    QCommandLineParser parser;
    const qmtool::StatisticsInputOptions inputOptions;
    inputOptions.addTo(parser);
    const QCommandLineOption period(QStringLiteral("period"), QString(), QStringLiteral("P"));
    const QCommandLineOption capacity(QStringLiteral("capacity"), QString(), QStringLiteral("ID=N"));
    const QCommandLineOption sizing(QStringLiteral("sizing"));
    const QCommandLineOption pdf(QStringLiteral("pdf"), QString(), QStringLiteral("OUT.pdf"));
    parser.addOptions({period, capacity, sizing, pdf});
    // Parses, or throws a qm::Error for a usage error, before any option is read below.
    qmtool::parseOptions(parser, "overview", args);
    OverviewArguments arguments;
    arguments.input = inputOptions.parse(parser);
    // A given period drives both the table and the report's chart. Without one, the chart keeps
    // its own choice.
    if (parser.isSet(period)) {
        arguments.period = parsePeriod(parser.value(period));
        arguments.chart.period = arguments.period;
    }
    // Every --capacity value, in order, goes to parseCapacities.
    arguments.capacityOverrides = qmtool::parseCapacities(parser.values(capacity));
    arguments.sizing = parser.isSet(sizing);
    arguments.pdfFile = parser.value(pdf);
    return arguments;
}

// The numbers kept in the settings of the current folder's branch for the result's
// programs, by whoever owns them (the data provider's site or the file's customer), with
// the command line's over them.
TCapacities runCapacities(const qm::stats::TStatisticsResult& result, const TCapacities& overrides)
{
    InitPaths();
    // The stored numbers are read for the programs in the result. The command line's overrides are
    // inserted after them, so the existing comment's "over them" holds.
    TCapacities capacities = qm::stats::storedCapacities(qm::stats::licenceOwnerOf(result.origin),
                                                         qm::stats::overviewPrograms(result.rows));
    capacities.insert(overrides);
    return capacities;
}

// The lines as CSV, with the identifiers' control characters shown as \xHH: this is
// printed, not saved.
QString overviewText(const QList<qm::stats::TDailyPeak>& rows, const TCapacities& capacities,
                     const OverviewArguments& arguments)
{
    // Capacities are used only by the sizing table. The period table depends only on the rows and
    // the period.
    const qm::stats::TCsvTable table =
        arguments.sizing ? qm::stats::sizingCsv(qm::stats::programSizing(rows, capacities))
                         : qm::stats::periodPeaksCsv(qm::stats::periodPeaks(rows, arguments.period));
    const auto printableRow = [&table](qsizetype index) {
        QStringList fields = table.row(index);
        for (QString& field : fields)
            field = qmtool::printable(field);
        return fields;
    };
    // Unlike the customers table, no firstNumberColumn is passed here.
    return qm::stats::csvLines({table.header, table.rowCount, printableRow}, QStringLiteral("\n"));
}

void writeReport(const qm::stats::TStatisticsResult& result, const TCapacities& capacities,
                 const OverviewArguments& arguments)
{
    try {
        // The report gets the same period, capacities and chart choice as the printed text, so the
        // two agree.
        qm::render::writeOverviewReport(arguments.pdfFile, result,
                                        {arguments.period, capacities, arguments.chart});
    } catch (const qm::Error& error) {
        // Adds the file name to the error, as writeNaming does for the customers command.
        throw qm::Error(QStringLiteral("cannot write %1: %2").arg(arguments.pdfFile, error.message()));
    }
}

} // namespace

int qmtool::runOverview(const QStringList& args)
{
    OverviewArguments arguments;
    const auto work = [&arguments](QTextStream& out) {
        // The statistics are loaded once and used for both the printed lines and the report.
        const qm::stats::TStatisticsResult result = loadStatistics(arguments.input, "overview");
        const TCapacities capacities = runCapacities(result, arguments.capacityOverrides);
        out << overviewText(result.rows, capacities, arguments);
        // The report is written only with --pdf, and after the lines are printed.
        if (!arguments.pdfFile.isEmpty())
            writeReport(result, capacities, arguments);
    };
    return runStatisticsCommand(
        "overview",
        QString::fromUtf8(usage) + QString::fromUtf8(StatisticsInputOptions::usage) +
            QString::fromUtf8(overviewUsage),
        args, {{}, [&arguments](const QStringList& given) { arguments = parseArguments(given); }, work});
}
