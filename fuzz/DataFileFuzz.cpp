// Reads any bytes as the statistics text of a data file, under a year-first 24-hour
// locale and a month-first AM/PM one: every line must end as a row with its documented
// defaults, never in a crash, a hang or a stray access.
#include "statistics/StatisticsText.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const qm::stats::TStatisticsTextFormat formats[] = {
        qm::stats::TStatisticsTextFormat::forLocale(QLocale(QStringLiteral("sv_SE"))),
        qm::stats::TStatisticsTextFormat::forLocale(QLocale(QStringLiteral("en_US")))};
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const auto& format : formats) {
        // A line holds at least one byte or ends at a line break, so there are never more
        // rows than bytes.
        if (qm::stats::parseStatisticsText(bytes, format).size() > qsizetype(size))
            std::abort();
    }
    return 0;
}
