/*
 * Turns rows in the order they were made into table order, filters a customer's rows by a
 * selection and finds what those rows offer to select from. statisticsResult fixes the order and
 * form of the rows once; selectedRows and choicesOfRows work on the result it returns.
 */
#include "statistics/StatisticsResult.h"

#include "statistics/DateTimeValue.h"

#include <algorithm>

namespace qm::stats {

TStatisticsResult statisticsResult(QList<TDailyPeak> madeRows, TStatisticsOrigin origin)
{
    // Reversing turns "programs ascending, oldest day first" into table order: A/day1, A/day2,
    // B/day1 become B/day1, A/day2, A/day1.
    std::reverse(madeRows.begin(), madeRows.end());
    for (TDailyPeak& row : madeRows) {
        row.program.truncate(programIdentifierLength);
        row.stamp = qm::datetime::naive(row.stamp);
    }
    return {std::move(madeRows), std::move(origin)};
}

QStringList programsOfRows(const QList<TDailyPeak>& rows)
{
    QStringList programs;
    for (const TDailyPeak& row : rows) {
        if (!row.program.isEmpty() && !programs.contains(row.program))
            programs << row.program;
    }
    return programs;
}

namespace {

bool isSelected(const TDailyPeak& row, const TStatisticsSelection& selection)
{
    const QDate day = row.stamp.date();
    // An invalid first or last day leaves that end of the range open.
    return (selection.programs.isEmpty() || selection.programs.contains(row.program)) &&
           (!selection.firstDay.isValid() || day >= selection.firstDay) &&
           (!selection.lastDay.isValid() || day <= selection.lastDay) && row.peak >= selection.minimum;
}

struct SelectionNamer
{
    const TStatisticsSelection& selection;

    TStatisticsOrigin operator()(TCustomerFileOrigin file) const
    {
        file.selection = selection;
        return file;
    }
    TStatisticsOrigin operator()(TCustomerOrigin customer) const
    {
        customer.selection = selection;
        return customer;
    }
    // Any other origin, such as std::monostate, passes through unchanged.
    template <typename Origin> TStatisticsOrigin operator()(Origin origin) const { return origin; }
};

} // namespace

TStatisticsResult selectedRows(const TStatisticsResult& whole, const TStatisticsSelection& selection)
{
    if (std::holds_alternative<TDatabaseOrigin>(whole.origin))
        return whole;
    TStatisticsResult selected{{}, std::visit(SelectionNamer{selection}, whole.origin)};
    std::copy_if(whole.rows.cbegin(), whole.rows.cend(), std::back_inserter(selected.rows),
                 [&selection](const TDailyPeak& row) { return isSelected(row, selection); });
    return selected;
}

TSelectionChoices choicesOfRows(const QList<TDailyPeak>& rows)
{
    TSelectionChoices choices;
    choices.programs = programsOfRows(rows);
    std::sort(choices.programs.begin(), choices.programs.end());
    const auto [first, last] =
        std::minmax_element(rows.cbegin(), rows.cend(),
                            [](const TDailyPeak& a, const TDailyPeak& b) { return a.stamp < b.stamp; });
    // With no rows both iterators are end, and the range keeps its default.
    if (first != rows.cend())
        choices.range = {first->stamp, last->stamp};
    return choices;
}

} // namespace qm::stats
