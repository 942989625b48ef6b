// Reads any bytes as the statistics text of a data file, under a year-first 24-hour
// locale and a month-first AM/PM one, with the date form found from the dates and with a
// chosen one, and as a whole data file through the loader that the window and qmtool use.
// Every line must end as a row with its documented defaults, and a row at day 0 must come
// with a warning, or the input be refused with a reason; never a crash, a hang or a stray
// access. The
// sanitizer run also caps the process's memory (-rss_limit_mb), so a small file that
// expands into a huge text or millions of rows fails the run unless it is refused.
#include "platform/Error.h"
#include "statistics/DateTimeValue.h"
#include "statistics/StatisticsDataFile.h"
#include "statistics/StatisticsTable.h"

#include <QTemporaryFile>
#include <QtEndian>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

qm::stats::TStatisticsTextFormat formatOf(const char* locale, const char* dateForm)
{
    auto format = qm::stats::TStatisticsTextFormat::forLocale(QLocale(QLatin1String(locale)));
    format.dateForm = QLatin1String(dateForm);
    return format;
}

void readAsText(QByteArrayView bytes)
{
    static const qm::stats::TStatisticsTextFormat formats[] = {
        formatOf("sv_SE", ""), formatOf("en_US", ""), formatOf("sv_SE", "us"), formatOf("en_US", "au")};
    for (const auto& format : formats) {
        const qm::stats::TStatisticsText read = qm::stats::readStatisticsText(bytes, format);
        // A line holds at least one byte or ends at a line break, so there are never more
        // rows than bytes.
        if (read.rows.size() > bytes.size())
            std::abort();
        // A row at day 0 is never shown as data without a word.
        const bool dayZero =
            std::any_of(read.rows.begin(), read.rows.end(), [](const qm::stats::TDailyPeak& row) {
                return row.stamp.date() == qm::datetime::epochDate();
            });
        if (dayZero && read.dateWarning.isEmpty())
            std::abort();
    }
}

void readAsDataFile(const QByteArray& bytes)
{
    QTemporaryFile file;
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        std::abort(); // an input that was never tried must not count as survived
    static TQMVirtualTable table;
    static const bool defined = (qm::stats::defineStatisticsTable(table), true);
    Q_UNUSED(defined);
    qm::archive::TZLBArchive archive;
    qm::stats::showStatisticsRows(table, qm::stats::loadCustomerFile(archive, file.fileName()).rows);
}

template <typename Read> void refusalsAllowed(Read read)
{
    try {
        read();
    } catch (const qm::Error&) {
    }
}

} // namespace

// A data file is tried as it is and with its whole-file CRC made right, so that
// mutations reach the registry and the entry's compressed text behind the CRC check.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    refusalsAllowed([&] { readAsText(bytes); });
    refusalsAllowed([&] { readAsDataFile(bytes); });
    if (bytes.size() >= qm::archive::TrailerSize) {
        const qsizetype body = bytes.size() - qm::archive::TrailerSize;
        qToLittleEndian(qm::archive::updateCrc32(0, QByteArrayView(bytes).first(body)), bytes.data() + body);
        refusalsAllowed([&] { readAsDataFile(bytes); });
    }
    return 0;
}
