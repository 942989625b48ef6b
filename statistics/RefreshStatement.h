// The refresh's select statement. Its lines keep their traditional order and shape
// (select, date range, optional block of programs joined by OR, order), but every value
// is a bound parameter: an identifier with an apostrophe selects its samples instead of
// breaking the statement, and the dates do not depend on the user's date format.
#pragma once

#include "statistics/StatisticsSelection.h"

#include <QVariantList>

namespace qm::stats {

struct TRefreshStatement
{
    QString text;
    // The values of the positional placeholders, in order.
    QVariantList bindings;
};

TRefreshStatement buildRefreshStatement(const TStatisticsSelection& selection);

} // namespace qm::stats
