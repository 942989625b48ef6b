// qmtool customers: the vendor's desk without a window. Many customers' data files side
// by side, one line per customer and program, their successive files merged.
#include "Commands.h"
#include "StatisticsInput.h"
#include "render/CustomerReport.h"
#include "statistics/CustomerLedger.h"
#include "statistics/OverviewCsv.h"

#include <QTextStream>

namespace {

// The full help text, handed to runStatisticsCommand.
const char usage[] =
    "Usage: qmtool customers FILE.qmz|FOLDER... [--over-capacity] [--csv OUT.csv] [--pdf OUT.pdf]\n"
    "Reads customers' statistics data files (a folder: every .qmz below it) and prints one line\n"
    "per customer and program, in UTF-8 with ';' between fields and a header line:\n"
    "customer;program;first;last;days;highest;p95;capacity;peak_percent;days_at_capacity;\n"
    "trend_percent (empty where unknown), sorted by customer, then program.\n"
    "A customer is named by the file's customer entry, else by the <kund> of a file named\n"
    "qmconcurrentUsers-<kund>-<period>.qmz, else by the file's name. A customer's files are\n"
    "merged, a newer file's row winning for a day both hold. trend_percent compares the p95 of\n"
    "the last 90 days with the 90 days before. A file that cannot be read is named on standard\n"
    "error with its reason and skipped; the exit status is then 1.\n"
    "  --over-capacity       only the lines whose highest peak is over the licences owned\n"
    "  --csv OUT.csv         also write the lines as a spreadsheet file (UTF-8 with BOM, CRLF),\n"
    "                        replacing any file there\n"
    "  --pdf OUT.pdf         also write the lines as a report of numbered A4 pages, replacing\n"
    "                        any file there\n";

// The values that parseArguments returns. An empty csvFile or pdfFile means that file is not
// written.
struct CustomersArguments
{
    QStringList paths;
    bool overCapacityOnly = false;
    QString csvFile;
    QString pdfFile;
};

// Throws qm::Error for a usage error.
CustomersArguments parseArguments(const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption overCapacity(QStringLiteral("over-capacity"));
    const QCommandLineOption csv(QStringLiteral("csv"), QString(), QStringLiteral("OUT.csv"));
    const QCommandLineOption pdf(QStringLiteral("pdf"), QString(), QStringLiteral("OUT.pdf"));
    parser.addOptions({overCapacity, csv, pdf});
    // QCommandLineParser treats the first element as the program name, so one is put before the
    // real arguments.
    if (!parser.parse(QStringList{QStringLiteral("qmtool customers")} + args))
        throw qm::Error(parser.errorText());
    if (parser.positionalArguments().isEmpty())
        throw qm::Error(QStringLiteral("name at least one FILE.qmz or FOLDER"));
    // value() is empty for an unset option, and writeNaming takes empty as "no file". Positionals
    // keep their given order.
    return {parser.positionalArguments(), parser.isSet(overCapacity), parser.value(csv), parser.value(pdf)};
}

// Every file into the ledger; what could not be read, or read only in part, is said on
// standard error. False when a file was skipped.
bool readFiles(const QStringList& files, qm::stats::TCustomerLedger& ledger, QTextStream& err)
{
    // Only a thrown qm::Error makes allRead false. Problems from a file read in part are printed,
    // but the file still goes into the ledger.
    bool allRead = true;
    for (const QString& path : files) {
        try {
            // A new archive object for each file, so no state is carried from one file to the
            // next.
            qm::archive::TZLBArchive archive;
            const qm::stats::TCustomerFile file = qm::stats::readCustomerFile(archive, path);
            for (const QString& problem : file.problems())
                err << "qmtool customers: " << qmtool::printable(path) << ": "
                    << qmtool::printableMessage(problem) << '\n';
            ledger.add(file);
        } catch (const qm::Error& error) {
            err << "qmtool customers: cannot read " << qmtool::printable(path) << ": "
                << qmtool::printableMessage(error.message()) << '\n';
            allRead = false;
        }
    }
    return allRead;
}

QList<qm::stats::TCustomerProgramRow> shownRows(const qm::stats::TCustomerLedger& ledger,
                                                bool overCapacityOnly)
{
    QList<qm::stats::TCustomerProgramRow> rows = ledger.rows();
    if (overCapacityOnly)
        rows.removeIf([](const qm::stats::TCustomerProgramRow& row) { return !row.overCapacity(); });
    return rows;
}

// The lines as printed: the identifiers' control characters shown as \xHH.
QString printedLines(const qm::stats::TCsvTable& table)
{
    // Applies printable to every field of one row, on demand, when csvLines asks for that index.
    const auto printableRow = [&table](qsizetype index) {
        QStringList fields = table.row(index);
        for (QString& field : fields)
            field = qmtool::printable(field);
        return fields;
    };
    // Rows are joined with "\n" for the terminal. firstNumberColumn is passed through unchanged
    // from the table.
    return qm::stats::csvLines({table.header, table.rowCount, printableRow, table.firstNumberColumn},
                               QStringLiteral("\n"));
}

// Writes the file when one is named, its name in the error.
void writeNaming(const QString& path, const std::function<void()>& write)
{
    // Does nothing when no file was named.
    if (path.isEmpty())
        return;
    try {
        write();
    } catch (const qm::Error& error) {
        // Wraps the error with the path. The new qm::Error leaves work and reaches
        // runStatisticsCommand's handling.
        throw qm::Error(QStringLiteral("cannot write %1: %2").arg(path, error.message()));
    }
}

} // namespace

int qmtool::runCustomers(const QStringList& args)
{
    CustomersArguments arguments;
    bool allRead = true;
    // Reads arguments as filled by the parse callback, and sets allRead as a side result for the
    // final status.
    const auto work = [&](QTextStream& out) {
        QTextStream err(stderr);
        err.setEncoding(QStringConverter::Utf8);
        qm::stats::TCustomerLedger ledger;
        const QStringList files = qm::stats::dataFilesOf(arguments.paths);
        allRead = readFiles(files, ledger, err);
        const QList<qm::stats::TCustomerProgramRow> rows = shownRows(ledger, arguments.overCapacityOnly);
        const qm::stats::TCsvTable table = qm::stats::customerRowsCsv(rows);
        // The lines are printed before the CSV and PDF files are written, so a failed write still
        // leaves the printed output.
        out << printedLines(table);
        writeNaming(arguments.csvFile, [&] { qm::stats::writeCsvFile(arguments.csvFile, table); });
        writeNaming(arguments.pdfFile,
                    [&] { qm::render::writeCustomerReport(arguments.pdfFile, rows, int(files.size())); });
    };
    const int status = runStatisticsCommand(
        "customers", QString::fromUtf8(usage), args,
        {{}, [&arguments](const QStringList& given) { arguments = parseArguments(given); }, work});
    // A skipped file turns Success into Failure. Any other status from runStatisticsCommand passes
    // through unchanged.
    return status == Success && !allRead ? Failure : status;
}
