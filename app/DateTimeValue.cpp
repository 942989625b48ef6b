/*
 * Converts date-times to and from day numbers counted from 30 December 1899, and to and from text
 * in the locale's short date and long time forms. Every value is built through naive, as UTC, so
 * no daylight saving or time zone shifts its hours.
 */
#include "app/DateTimeValue.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>

namespace qm::datetime {

namespace {

constexpr qint64 msecsPerDay = 86'400'000;
// The design's range: 1 January 0001 to 31 December 9999.
constexpr double firstDay = -693'593;
constexpr double lastDay = 2'958'466;

// Qt's long time carries a time-zone part ("HH:mm:ss t"); the regional long time of the
// design has none.
QString longTimeFormat(const QLocale& locale)
{
    static const QRegularExpression zonePart(QStringLiteral("\\s*\\bt+\\b"));
    return locale.timeFormat(QLocale::LongFormat).remove(zonePart).trimmed();
}

QString shortDateFormat(const QLocale& locale)
{
    return locale.dateFormat(QLocale::ShortFormat);
}

} // namespace

QDate epochDate()
{
    return QDate(1899, 12, 30);
}

QDateTime naive(const QDate& date, const QTime& time)
{
    return QDateTime(date, time, QTimeZone::utc());
}

QDateTime naive(const QDateTime& value)
{
    return value.isValid() ? naive(value.date(), value.time()) : QDateTime();
}

QDateTime fromDays(double days)
{
    // Values at or past lastDay are refused. So is anything at or below one day under firstDay,
    // because a negative day's fraction counts forward from its date.
    if (!std::isfinite(days) || days <= firstDay - 1 || days >= lastDay)
        return {};
    double wholeDays = std::trunc(days);
    // The fraction becomes a positive time of day even for negative days. For example, -1.25 gives
    // 29 December 1899 at 06:00, and 1.5 gives 31 December at 12:00.
    qint64 msecs = std::llround(std::fabs(days - wholeDays) * msecsPerDay);
    // Rounding can reach a whole day, as with 1.9999999999, which becomes the start of day 2
    // rather than an invalid 24:00.
    if (msecs >= msecsPerDay) {
        msecs -= msecsPerDay;
        wholeDays += days < 0 ? -1 : 1;
    }
    return naive(epochDate().addDays(qint64(wholeDays)), QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

double toDays(const QDateTime& value)
{
    if (!value.isValid())
        return 0;
    const double wholeDays = double(epochDate().daysTo(value.date()));
    const double fraction = double(value.time().msecsSinceStartOfDay()) / msecsPerDay;
    // Mirrors fromDays: 29 December 1899 at 06:00 gives -1 - 0.25 = -1.25.
    return wholeDays < 0 ? wholeDays - fraction : wholeDays + fraction;
}

QString toText(const QDateTime& value, const QLocale& locale)
{
    if (!value.isValid())
        return {};
    const QString date = locale.toString(value.date(), shortDateFormat(locale));
    if (value.time() == QTime(0, 0))
        return date;
    return date + u' ' + locale.toString(value.time(), longTimeFormat(locale));
}

std::optional<QDateTime> fromText(const QString& text, const QLocale& locale)
{
    // Dates and times are parsed apart: a whole date-time would be parsed as local time,
    // where an hour skipped by daylight saving does not exist.
    const QString dateFormat = shortDateFormat(locale);
    const QStringList words = text.simplified().split(u' ');
    // The date takes as many words as its format has, one more than its spaces; the words after it
    // are the time.
    const qsizetype dateWords = dateFormat.count(u' ') + 1;
    if (words.size() < dateWords)
        return std::nullopt;
    const QDate date = locale.toDate(words.mid(0, dateWords).join(u' '), dateFormat);
    if (!date.isValid())
        return std::nullopt;
    if (words.size() == dateWords)
        return naive(date);
    const QTime time = locale.toTime(words.mid(dateWords).join(u' '), longTimeFormat(locale));
    if (!time.isValid())
        return std::nullopt;
    return naive(date, time);
}

} // namespace qm::datetime
