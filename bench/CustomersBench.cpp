// The vendor's desk over many customers' files: reading N customers' data files (40
// programs, one year each, written with the tool's own writer) into the ledger and making
// its rows, against the anchor of reading each file alone with the designed reader, in the
// same run. Three sizes show that the cost grows with the number of files and no faster.
//   bench_customers [N...]     default: 50 500 5000
#include "Timing.h"
#include "platform/RegionalSettings.h"
#include "statistics/CustomerLedger.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>

namespace {

using namespace qm::stats;

constexpr int programs = 40;
constexpr int days = 365;

QList<TDailyPeak> customerRows(int customer)
{
    QList<TDailyPeak> rows;
    rows.reserve(programs * days);
    const QDate first(2025, 1, 1);
    for (int day = 0; day < days; ++day)
        for (int program = 0; program < programs; ++program)
            rows.append({QStringLiteral("PROGRAM%1").arg(program),
                         qm::platform::naiveDateTime(first.addDays(day), QTime(7, (customer + program) % 60)),
                         3 + (customer * 7 + program * 13 + day) % 400});
    return rows;
}

QStringList writeFiles(const QString& folder, int count)
{
    qm::archive::TZLBArchive archive;
    QStringList paths;
    for (int customer = 0; customer < count; ++customer) {
        TCustomerInfo info;
        info.customer = QStringLiteral("Kund %1").arg(customer);
        info.written = QDateTime::currentDateTimeUtc();
        info.capacities.insert(QStringLiteral("PROGRAM1"), 200);
        paths << QStringLiteral("%1/kund%2.qmz").arg(folder).arg(customer);
        saveStatisticsRows(archive, customerRows(customer), paths.last(), info);
    }
    return paths;
}

// The designed reader: the first entry alone, its rows read in the form that fits.
double readEach(const QStringList& paths)
{
    qm::archive::TZLBArchive archive;
    return timed([&] {
        for (const QString& path : paths)
            readStatisticsText(readStatisticsDataFile(archive, path));
    });
}

double ledgerOf(const QStringList& paths)
{
    qm::archive::TZLBArchive archive;
    return timed([&] {
        TCustomerLedger ledger;
        for (const QString& path : paths)
            ledger.add(readCustomerFile(archive, path));
        ledger.rows();
    });
}

QList<int> sizes(const QStringList& arguments)
{
    QList<int> counts;
    for (const QString& argument : arguments.mid(1))
        counts << argument.toInt();
    return counts.isEmpty() ? QList<int>{50, 500, 5000} : counts;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    const QList<int> counts = sizes(application.arguments());
    QTemporaryDir folder;
    const QStringList paths = writeFiles(folder.path(), *std::max_element(counts.cbegin(), counts.cend()));
    for (const int count : counts) {
        const QStringList some = paths.mid(0, count);
        const double anchor = readEach(some);
        const double ledger = ledgerOf(some);
        out << QStringLiteral("customers-%1: %2 ms (read-each %3 ms)\n")
                   .arg(count)
                   .arg(ledger, 0, 'f', 0)
                   .arg(anchor, 0, 'f', 0);
        out.flush();
    }
    return 0;
}
