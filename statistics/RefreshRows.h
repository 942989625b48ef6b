// The rows of an executed refresh statement, apart from the statements that open them, so
// the generic reader (StatisticsQueries.cpp) and SQLite's own (SqliteRefreshRows.h) share
// one interface without including each other.
#pragma once

#include "platform/Error.h"
#include "statistics/SampleGrouper.h"

namespace qm::stats {

// The rows of an executed refresh statement, readable once, forward: the selected
// samples, or the database's groups (one row per program and day, which the grouping
// passes on unchanged). Either way ordered by program, then moment.
class TRefreshRows
{
public:
    virtual ~TRefreshRows() = default;
    // Streams the rows through the grouping and hands each group that reaches `minimum`
    // to `sink`, in the order the groups end: programs ascending, days ascending within
    // a program.
    virtual void group(int minimum, const TSampleGrouper::Sink& sink) = 0;
};

// A statement the database refused as not understood (its syntax, a function or a type
// it lacks).
class TStatementNotUnderstood : public qm::Error
{
public:
    using qm::Error::Error;
};

} // namespace qm::stats
