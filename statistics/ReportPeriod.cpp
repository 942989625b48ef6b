/*
 * Computes report periods relative to today and labels them for file names. It has its own
 * date-arithmetic checks for a whole month and a whole ISO week.
 */
#include "statistics/ReportPeriod.h"

namespace qm::stats {

namespace {

const QString dayFormat = QStringLiteral("yyyy-MM-dd");

bool isWholeMonth(const TReportPeriod& period)
{
    // A whole month starts on the 1st and ends the day before the next month's 1st. For example,
    // 2026-02-01 leads to 2026-03-01, so the month ends on 2026-02-28.
    return period.firstDay.day() == 1 && period.lastDay == period.firstDay.addMonths(1).addDays(-1);
}

bool isWholeIsoWeek(const TReportPeriod& period)
{
    return period.firstDay.dayOfWeek() == Qt::Monday && period.lastDay == period.firstDay.addDays(6);
}

QString isoWeekLabel(QDate day)
{
    int isoYear = 0;
    const int week = day.weekNumber(&isoYear);
    // weekNumber fills isoYear with the year the week belongs to, which near New Year can differ
    // from the date's own year. Both numbers are zero-padded, so week 5 shows as W05.
    return QStringLiteral("%1-W%2").arg(isoYear, 4, 10, QChar(u'0')).arg(week, 2, 10, QChar(u'0'));
}

} // namespace

TReportPeriod lastMonth(QDate today)
{
    const QDate firstOfThisMonth(today.year(), today.month(), 1);
    return {firstOfThisMonth.addMonths(-1), firstOfThisMonth.addDays(-1)};
}

TReportPeriod lastWeek(QDate today)
{
    const QDate mondayOfThisWeek = today.addDays(Qt::Monday - today.dayOfWeek());
    return {mondayOfThisWeek.addDays(-7), mondayOfThisWeek.addDays(-1)};
}

TReportPeriod lastDays(QDate today, int days)
{
    return {today.addDays(-days), today.addDays(-1)};
}

QString periodLabel(const TReportPeriod& period)
{
    if (period.firstDay == period.lastDay)
        return period.firstDay.toString(dayFormat);
    if (isWholeMonth(period))
        return period.firstDay.toString(QStringLiteral("yyyy-MM"));
    if (isWholeIsoWeek(period))
        return isoWeekLabel(period.firstDay);
    return period.firstDay.toString(dayFormat) + u'_' + period.lastDay.toString(dayFormat);
}

} // namespace qm::stats
