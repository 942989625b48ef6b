// The refresh's two statements. The database groups the samples itself where it can: the
// grouping statement asks for one row per program and calendar day, so only the result
// crosses the connection. The sample statement selects the samples themselves, ordered
// for the tool's own grouping (SampleGrouper), where the database cannot. Every value is
// a bound parameter: an identifier with an apostrophe selects its samples instead of
// breaking the statement, and dates cross in a form no server setting reads differently.
#pragma once

#include "platform/DatabaseDriver.h"
#include "statistics/StatisticsSelection.h"

#include <QVariantList>

namespace qm::stats {

// The column positions of both statements' select lists.
enum RefreshColumn
{
    ProgramColumn = 0,
    DatumColumn = 1,
    UsersColumn = 2
};

struct TRefreshStatement
{
    QString text;
    // The values of the positional placeholders, in order.
    QVariantList bindings;
};

// SITEIDTYP, DATUM, USERSJUSTNU of the selected samples, ordered by program, moment and
// user count.
TRefreshStatement buildSampleStatement(const TStatisticsSelection& selection,
                                       const qm::platform::StatementForm& form);

// SITEIDTYP, the moment of the day's first sample and the day's peak (never below 0) of
// each program and calendar day of DATUM whose peak reaches the minimum, ordered by
// program and day: the rows the tool's grouping of the sample statement yields. The
// form's dialect must not be Unknown.
TRefreshStatement buildGroupingStatement(const TStatisticsSelection& selection,
                                         const qm::platform::StatementForm& form);

} // namespace qm::stats
