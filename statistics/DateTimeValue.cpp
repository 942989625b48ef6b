/*
 * Converts between a moment and a count of days from epochDate: the whole days are the integer
 * part and the time of day is the fraction, with naive moments used both ways.
 */
#include "statistics/DateTimeValue.h"

#include "platform/RegionalSettings.h"

#include <cmath>

namespace qm::datetime {

namespace {

constexpr qint64 msecsPerDay = 86'400'000;
// The design's range: 1 January 0001 to 31 December 9999.
constexpr double firstDay = -693'593;
constexpr double lastDay = 2'958'466;

} // namespace

QDate epochDate()
{
    return QDate(1899, 12, 30);
}

QDateTime naive(const QDateTime& value)
{
    return value.isValid() ? qm::platform::naiveDateTime(value.date(), value.time()) : QDateTime();
}

QDateTime fromDays(double days)
{
    // Non-finite values and values outside the range give an invalid QDateTime.
    if (!std::isfinite(days) || days <= firstDay - 1 || days >= lastDay)
        return {};
    double wholeDays = std::trunc(days);
    // For negative values the fraction is still added forward: -1.25 is the day before epochDate
    // at 06:00.
    qint64 msecs = std::llround(std::fabs(days - wholeDays) * msecsPerDay);
    // Rounding can reach a full day, so it is carried to the next day at midnight.
    if (msecs >= msecsPerDay) {
        msecs -= msecsPerDay;
        wholeDays += days < 0 ? -1 : 1;
    }
    return qm::platform::naiveDateTime(epochDate().addDays(qint64(wholeDays)),
                                       QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

double toDays(const QDateTime& value)
{
    if (!value.isValid())
        return 0;
    const double wholeDays = double(epochDate().daysTo(value.date()));
    const double fraction = double(value.time().msecsSinceStartOfDay()) / msecsPerDay;
    // This mirrors fromDays, so -1.25 gives back -1.25.
    return wholeDays < 0 ? wholeDays - fraction : wholeDays + fraction;
}

} // namespace qm::datetime
