/*
 * Maps a day to the first and last day of its day, ISO week, month, quarter or year, and to that
 * period's text. A range is found by stepping back to the period's start, forward to the next
 * start and then one day back, so the last day needs no rule for month lengths. The previous
 * period is the one holding the day before the start. The table of options and labels is built
 * once and shared by reference.
 */
#include "statistics/CalendarPeriod.h"

namespace qm::stats {

namespace {

// Day falls through to returning the day itself. For Week, Qt numbers Monday 1 to Sunday 7, so a
// Sunday moves 1 - 7 = -6 days back. For Quarter, month 8 gives (8 - 1) / 3 * 3 + 1 = 7, July.
QDate periodStart(TPeriod period, const QDate& day)
{
    switch (period) {
    case TPeriod::Day:
        break;
    case TPeriod::Week:
        return day.addDays(Qt::Monday - day.dayOfWeek());
    case TPeriod::Month:
        return QDate(day.year(), day.month(), 1);
    case TPeriod::Quarter:
        return QDate(day.year(), (day.month() - 1) / 3 * 3 + 1, 1);
    case TPeriod::Year:
        return QDate(day.year(), 1, 1);
    }
    return day;
}

// From periodOf the start is always a first of month for Month to Year, so addMonths never has to
// shorten a 31st. Day falls through to one day later.
QDate nextPeriodStart(TPeriod period, const QDate& start)
{
    switch (period) {
    case TPeriod::Day:
        break;
    case TPeriod::Week:
        return start.addDays(7);
    case TPeriod::Month:
        return start.addMonths(1);
    case TPeriod::Quarter:
        return start.addMonths(3);
    case TPeriod::Year:
        return start.addYears(1);
    }
    return start.addDays(1);
}

QString fourDigits(int year)
{
    // Zero-padded to at least four digits, so year 987 gives "0987".
    return QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
}

QString twoDigits(int number)
{
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

} // namespace

const QList<TPeriodName>& periodNames()
{
    // A function-local static, built on the first call and handed out by reference afterwards.
    static const QList<TPeriodName> names{
        {TPeriod::Day, QStringLiteral("day"), QStringLiteral("Dag")},
        {TPeriod::Week, QStringLiteral("week"), QStringLiteral("Vecka")},
        {TPeriod::Month, QStringLiteral("month"), QStringLiteral("Månad")},
        {TPeriod::Quarter, QStringLiteral("quarter"), QStringLiteral("Kvartal")},
        {TPeriod::Year, QStringLiteral("year"), QStringLiteral("År")},
    };
    return names;
}

std::optional<TPeriod> periodFromOption(const QString& option)
{
    // An exact, case-sensitive match on the command-line word; an unknown word gives nullopt.
    for (const TPeriodName& name : periodNames()) {
        if (name.option == option)
            return name.period;
    }
    return std::nullopt;
}

TDayRange periodOf(TPeriod period, const QDate& day)
{
    const QDate start = periodStart(period, day);
    // Month of 2009-03-26: the start is 2009-03-01 and the next start is 2009-04-01, so the last
    // day is 2009-03-31.
    return {start, nextPeriodStart(period, start).addDays(-1)};
}

TDayRange previousPeriod(TPeriod period, const QDate& day)
{
    // The day before the start lies in the previous period. Quarter of 2009-03-26 steps to
    // 2008-12-31, giving 2008-10-01 to 2008-12-31.
    return periodOf(period, periodStart(period, day).addDays(-1));
}

QString periodText(TPeriod period, const QDate& day)
{
    switch (period) {
    case TPeriod::Day:
        break;
    case TPeriod::Week: {
        int weekYear = 0;
        // weekNumber also writes out the ISO week-year, which can differ from day.year() at the
        // turn of the year: 2010-01-03 gives week 53 of 2009.
        const int week = day.weekNumber(&weekYear);
        return fourDigits(weekYear) + QStringLiteral("-W") + twoDigits(week);
    }
    case TPeriod::Month:
        return fourDigits(day.year()) + u'-' + twoDigits(day.month());
    case TPeriod::Quarter:
        return fourDigits(day.year()) + QStringLiteral("-Q") +
               QString::number((periodStart(period, day).month() + 2) / 3);
    case TPeriod::Year:
        return fourDigits(day.year());
    }
    // Day reaches this line by the break, as would any value the switch does not list.
    return fourDigits(day.year()) + u'-' + twoDigits(day.month()) + u'-' + twoDigits(day.day());
}

} // namespace qm::stats
