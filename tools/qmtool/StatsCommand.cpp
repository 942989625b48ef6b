// qmtool stats: "Anslut till databasen" and "Uppdatera" without a window, printing the
// statistics table's rows in table order.
#include "Commands.h"
#include "ScheduleOptions.h"
#include "StatisticsInput.h"
#include "statistics/OverviewCsv.h"
#include "statistics/StatisticsDataFile.h"

#include <QTextStream>

namespace {

// Printed first; runStats appends StatisticsInputOptions::usage, ScheduleOptions::usage and
// outputUsage after it.
const char usage[] =
    "Usage: qmtool stats --udl FILE [--user U] [--password-file F] [--from YYYY-MM-DD]\n"
    "                    [--to YYYY-MM-DD] [--program ID]... [--min N] [--write FILE.qmz\n"
    "                    [--customer NAME] [--capacity ID=N]...] [--csv OUT.csv]\n"
    "       qmtool stats --udl FILE [selection...] --mail [--to ADDRESS]... [--customer NAME]\n"
    "                    [--capacity ID=N]...\n"
    "       qmtool stats --read FILE.qmz [--csv OUT.csv]\n"
    "Connects through the data link FILE as \"Anslut till databasen\" does and prints the\n"
    "statistics of \"Uppdatera\": each program's peak per calendar day, one line\n"
    "SITEIDTYP\u00A4DATUM\u00A4USERSJUSTNU\u00A4 per row in table order (UTF-8, DATUM as\n"
    "yyyy-MM-dd HH:mm:ss, the time left out at midnight).\n";

const char outputUsage[] =
    "  --write FILE.qmz      write the rows as a statistics data file instead of printing\n"
    "                        them (replacing any file there; text in the system's locale)\n"
    "  --capacity ID=N       with --mail or --write: licences owned of program ID, for the\n"
    "                        data file's customer entry, repeatable (default: the numbers kept\n"
    "                        in the settings)\n"
    "  --csv OUT.csv         write the rows as CSV instead of printing them: program;datum;users,\n"
    "                        UTF-8 with a byte-order mark, a header line and CRLF line ends\n"
    "  --config FILE         further options from FILE, one a line: NAME = VALUE\n";

// Holds everything parseArguments takes from the command line until the work step uses it.
struct ParsedRequest
{
    qmtool::StatisticsInput input;
    QString writeFile;
    QString csvFile;
    qmtool::ScheduleOptions schedule;
    qm::stats::TCapacities capacities; // --capacity, for the data file's customer entry
};

// Throws qm::Error for a usage error.
ParsedRequest parseArguments(const QStringList& args)
{
    QCommandLineParser parser;
    const qmtool::StatisticsInputOptions inputOptions;
    inputOptions.addTo(parser);
    const QCommandLineOption write(QStringLiteral("write"), QString(), QStringLiteral("FILE.qmz"));
    const QCommandLineOption csv(QStringLiteral("csv"), QString(), QStringLiteral("OUT.csv"));
    const QCommandLineOption capacity(QStringLiteral("capacity"), QString(), QStringLiteral("ID=N"));
    parser.addOptions({write, csv, capacity});
    qmtool::ScheduleOptions schedule;
    schedule.addTo(parser);
    qmtool::parseOptions(parser, "stats", args);
    // A braced initializer evaluates its parts from left to right, so input errors are reported
    // before capacity errors; schedule is copied in before it has read anything.
    ParsedRequest parsed{inputOptions.parse(parser), parser.value(write), parser.value(csv), schedule,
                         qmtool::parseCapacities(parser.values(capacity))};
    if (!parsed.input.readFile.isEmpty() && parser.isSet(write))
        throw qm::Error(QStringLiteral("--read takes one FILE.qmz and no other option of a database"));
    if ((parser.isSet(write) && parsed.writeFile.isEmpty()) ||
        (parser.isSet(csv) && parsed.csvFile.isEmpty()))
        throw qm::Error(QStringLiteral("--write and --csv take a file name"));
    if (!parsed.input.readFile.isEmpty() && parsed.schedule.isUsed(parser))
        throw qm::Error(QStringLiteral("--read takes no period and no mail option"));
    // Runs after inputOptions.parse, which has already set the request's days from --from and --to
    // and split out the --to addresses that become recipients.
    parsed.schedule.read(parser, parsed.input.request, parsed.input.toAddresses);
    if (parsed.schedule.mail() && (parser.isSet(write) || parser.isSet(csv)))
        throw qm::Error(QStringLiteral("--mail excludes --write and --csv"));
    // --customer and --capacity only feed the customer info, and only the mail and the data file
    // use that info.
    if ((parsed.schedule.customerIsSet(parser) || parser.isSet(capacity)) && !parsed.schedule.mail() &&
        !parser.isSet(write))
        throw qm::Error(QStringLiteral("--customer and --capacity go with --mail or --write"));
    return parsed;
}

QString datumText(const QDateTime& datum)
{
    // A stamp at midnight prints as the day alone; any other stamp prints with its time.
    return datum.toString(datum.time() == QTime(0, 0) ? QStringLiteral("yyyy-MM-dd")
                                                      : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void printRows(const QList<qm::stats::TDailyPeak>& rows, QTextStream& out)
{
    // Every field, the last one included, is followed by this separator, so each row ends in it
    // just before the newline.
    const QChar separator(u'\u00A4');
    for (const qm::stats::TDailyPeak& row : rows)
        out << qmtool::printable(row.program) << separator << datumText(row.stamp) << separator << row.peak
            << separator << '\n';
}

void writeCsv(const QList<qm::stats::TDailyPeak>& rows, const QString& fileName)
{
    try {
        qm::stats::writeCsvFile(fileName, qm::stats::dailyRowsCsv(rows));
    } catch (const qm::Error& error) {
        throw qm::Error(QStringLiteral("cannot write %1: %2").arg(fileName, error.message()));
    }
}

} // namespace

int qmtool::runStats(const QStringList& args)
{
    ParsedRequest parsed;
    // parsed is captured by reference: the parse step fills it before runStatisticsCommand calls
    // this work step.
    const auto work = [&parsed](QTextStream& out) {
        const qm::stats::TStatisticsResult result = loadStatistics(parsed.input, "stats");
        // Kept as a lambda so the customer info is built only when a mail or a data file needs it.
        const auto info = [&] {
            return qm::stats::storedCustomerInfo(result, parsed.schedule.customer(), parsed.capacities);
        };
        // parseArguments makes --mail and --write exclude each other, but --csv may go with
        // --write, and then both files are written.
        if (parsed.schedule.mail())
            parsed.schedule.sendMail(result, info());
        else if (!parsed.writeFile.isEmpty())
            onDataFile("write", parsed.writeFile, [&](qm::archive::TZLBArchive& archive) {
                qm::stats::saveStatisticsRows(archive, result.rows, parsed.writeFile, info());
            });
        if (!parsed.csvFile.isEmpty())
            writeCsv(result.rows, parsed.csvFile);
        // Rows go to standard output only when no mail, data file or CSV file took them.
        if (!parsed.schedule.mail() && parsed.writeFile.isEmpty() && parsed.csvFile.isEmpty())
            printRows(result.rows, out);
    };
    // withConfigurationFiles is the expand step, so configuration files are spliced in before
    // parsing, and a file that cannot be read counts as a failure, not a usage error.
    return runStatisticsCommand(
        "stats",
        QString::fromUtf8(usage) + QString::fromUtf8(StatisticsInputOptions::usage) +
            QString::fromUtf8(ScheduleOptions::usage) + QString::fromUtf8(outputUsage),
        args,
        {withConfigurationFiles,
         [&parsed](const QStringList& expanded) { parsed = parseArguments(expanded); }, work});
}
