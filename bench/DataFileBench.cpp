// Writing and reading a statistics data file of 1,000,000 rows, step by step: filling
// the table, building the text from the rows, the archive around it, extracting it,
// parsing it and filling the table from the file's result. The anchor, measured in the same run, is the
// archive alone (AddStream and ExtractStreamByIndex of the same bytes); the text steps are reported in rows
// per second beside it. A quarter-size run beside the full one shows that no step grows faster than the
// number of rows.
#include "statistics/DateTimeValue.h"
#include "statistics/StatisticsDataFile.h"
#include "statistics/StatisticsTable.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <functional>

namespace {

using qm::archive::TZLBArchive;
using namespace qm::stats;

// The rows-per-second figures always divide this count by the full-size time.
constexpr int FullRows = 1'000'000;

// Program names cycle through 40, and each block of 40 rows shares one day. For example, i = 41
// gives PROGRAM1 on 2000-01-02 at 09:41:41 with value 41.
QList<TDailyPeak> sampleRows(int count)
{
    QList<TDailyPeak> rows;
    rows.reserve(count);
    const QDate first(2000, 1, 1);
    for (int i = 0; i < count; ++i)
        rows.append({QStringLiteral("PROGRAM%1").arg(i % 40),
                     qm::platform::naiveDateTime(first.addDays(i / 40), QTime(8 + i % 10, i % 60, i % 59)),
                     i % 250});
    return rows;
}

// Wall time of a single call, with no repeats.
double milliseconds(const std::function<void()>& step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    return double(timer.nsecsElapsed()) / 1e6;
}

struct Figures
{
    // Milliseconds per step, in the order they run.
    double fill, text, archiveWrite, archiveRead, parse, refill;
    double archiveAloneWrite, archiveAloneRead;
};

Figures measure(int rowCount, const QString& folder)
{
    // Value-initialises every field to zero.
    Figures f{};
    const QList<TDailyPeak> rows = sampleRows(rowCount);
    // One table serves both the first fill and the refill from the parsed rows.
    TQMVirtualTable table;
    defineStatisticsTable(table);
    TZLBArchive archive;
    const QString path = folder + QStringLiteral("/rows.qmz");
    QByteArray text, extracted;
    QList<TDailyPeak> parsed;

    // Each step consumes the previous step's result: text from the rows, the file from the text,
    // parsing from the extracted bytes. The order cannot change.
    f.fill = milliseconds([&] { showStatisticsRows(table, rows); });
    f.text = milliseconds([&] { text = statisticsTextOf(rows); });
    f.archiveWrite = milliseconds([&] { writeStatisticsDataFile(archive, path, text); });
    f.archiveRead = milliseconds([&] { extracted = readStatisticsDataFile(archive, path); });
    f.parse = milliseconds([&] { parsed = parseStatisticsText(extracted); });
    // The refill goes into the same table filled above.
    f.refill = milliseconds([&] { showStatisticsRows(table, statisticsResult(parsed, {}).rows); });

    const QString alonePath = folder + QStringLiteral("/alone.qmz");
    // The anchor runs on the same text and the same archive object, with opening and closing
    // inside the timing.
    f.archiveAloneWrite = milliseconds([&] {
        // QBuffer reads the text through the pointer, in place.
        QBuffer source(&text);
        source.open(QIODevice::ReadOnly);
        archive.CreateArchive(alonePath);
        archive.AddStream(statisticsEntryName(), source);
        archive.CloseArchive();
    });
    f.archiveAloneRead = milliseconds([&] {
        QBuffer target;
        target.open(QIODevice::ReadWrite);
        archive.OpenArchive(alonePath);
        archive.ExtractStreamByIndex(target, 0);
        archive.CloseArchive();
    });
    QFile::remove(alonePath);
    // qFatal aborts the benchmark if parsing lost or gained rows.
    if (parsed.size() != rowCount)
        qFatal("read %lld rows, wrote %d", qlonglong(parsed.size()), rowCount);
    return f;
}

// Example: 400 ms full and 100 ms quarter print 2,500,000 rows/s and a full/quarter ratio of 4.00,
// which is linear.
void report(QTextStream& out, const char* step, double quarterMs, double fullMs)
{
    out << QStringLiteral("  %1 %2 ms  %3 rows/s   (quarter size: %4 ms, full/quarter %5)\n")
               .arg(QLatin1String(step), -34)
               .arg(fullMs, 9, 'f', 1)
               .arg(FullRows / (fullMs / 1000), 12, 'f', 0)
               .arg(quarterMs, 8, 'f', 1)
               .arg(fullMs / quarterMs, 4, 'f', 2);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    QTextStream out(stdout);
    // The quarter run goes first. The full run then reuses the same folder and file names.
    const Figures quarter = measure(FullRows / 4, folder.path());
    const Figures full = measure(FullRows, folder.path());

    out << "Statistics data file of " << FullRows << " rows, Swedish format (linear: full/quarter near 4)\n";
    out << "Anchor, the archive alone on the same text:\n";
    report(out, "archive AddStream (anchor)", quarter.archiveAloneWrite, full.archiveAloneWrite);
    report(out, "archive ExtractStreamByIndex (anchor)", quarter.archiveAloneRead, full.archiveAloneRead);
    out << "Writing:\n";
    report(out, "table fill (as a refresh does)", quarter.fill, full.fill);
    report(out, "text from the table", quarter.text, full.text);
    report(out, "data file (archive, renamed in)", quarter.archiveWrite, full.archiveWrite);
    out << "Reading:\n";
    report(out, "data file (archive)", quarter.archiveRead, full.archiveRead);
    report(out, "text parsed into rows", quarter.parse, full.parse);
    report(out, "table filled from the rows", quarter.refill, full.refill);
    // The whole write counts the text and archive steps, not the table fill. The whole read counts
    // extraction, parsing and refilling.
    const double write = full.text + full.archiveWrite;
    const double read = full.archiveRead + full.parse + full.refill;
    out << QStringLiteral("Whole write %1 ms (%2 rows/s), whole read %3 ms (%4 rows/s)\n")
               .arg(write, 0, 'f', 1)
               .arg(FullRows / (write / 1000), 0, 'f', 0)
               .arg(read, 0, 'f', 1)
               .arg(FullRows / (read / 1000), 0, 'f', 0);
    return 0;
}
