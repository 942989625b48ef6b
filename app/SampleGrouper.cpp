/*
 * Folds samples, fed in program-then-day order, into one group per program and day that holds the
 * day's highest user count. A group reaches the sink only if its peak is at least the minimum.
 */
#include "app/SampleGrouper.h"

#include "app/LicenseLogDates.h"

#include <algorithm>

namespace qm::stats {

TSampleGrouper::TSampleGrouper(int minimum, Sink sink) : m_minimum(minimum), m_sink(std::move(sink)) {}

void TSampleGrouper::add(const QString& program, const QVariant& datum, int users)
{
    const QDate day = datumDay(datum);
    // A group also ends when the day or program changes, so out-of-order samples split a day into
    // several groups.
    if (!m_open || day != m_day || program != m_group.program) {
        endGroup();
        startGroup(program, day, datum);
    }
    m_group.peak = std::max(m_group.peak, users);
}

void TSampleGrouper::finish()
{
    // Without this last call the final group never reaches the sink.
    endGroup();
}

void TSampleGrouper::startGroup(const QString& program, QDate day, const QVariant& datum)
{
    m_open = true;
    m_day = day;
    // The peak starts at 0, so a day of negative counts never shows below 0.
    m_group = {program, datumFromSql(datum), 0};
}

void TSampleGrouper::endGroup()
{
    if (m_open && m_group.peak >= m_minimum)
        m_sink(m_group);
    m_open = false;
}

} // namespace qm::stats
