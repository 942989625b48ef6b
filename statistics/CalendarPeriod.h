// Calendar periods, the one place that knows where a day, ISO week, month, quarter or
// year starts and ends and how each is named: the licence overview groups its days by
// them and the scheduled mail names its relative periods by them.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace qm::stats {

enum class TPeriod
{
    Day,
    Week,
    Month,
    Quarter,
    Year
};

// A period's names: the command line's word ("week") and the window's label ("Vecka").
struct TPeriodName
{
    TPeriod period;
    QString option;
    QString label;
};

// Day to year, in that order.
const QList<TPeriodName>& periodNames();
std::optional<TPeriod> periodFromOption(const QString& option);

// Whole calendar days, the first and the last included.
struct TDayRange
{
    QDate firstDay;
    QDate lastDay;

    bool operator==(const TDayRange&) const = default;
};

// The period holding a day; ISO weeks run Monday to Sunday.
TDayRange periodOf(TPeriod period, const QDate& day);
// The whole period before the one holding a day.
TDayRange previousPeriod(TPeriod period, const QDate& day);

// The period holding a day: "2009-03-26", the ISO week "2009-W13" (numbered within its
// ISO week-year, so 2008-12-29 lies in "2009-W01"), "2009-03", "2009-Q1" or "2009".
QString periodText(TPeriod period, const QDate& day);

} // namespace qm::stats
