#include "statistics/SampleGrouper.h"

#include "statistics/LicenseLogDates.h"

namespace qm::stats {

TSampleGrouper::TSampleGrouper(int minimum, Sink sink) : m_minimum(minimum), m_sink(std::move(sink)) {}

void TSampleGrouper::add(const QString& program, const QVariant& datum, int users)
{
    add(program, datumDay(datum), users, [&datum] { return datumFromSql(datum); });
}

void TSampleGrouper::finish()
{
    endGroup();
}

void TSampleGrouper::startGroup(const QString& program, QDate day, const QDateTime& stamp)
{
    m_open = true;
    m_day = day;
    // The peak starts at 0, so a day of negative counts never shows below 0.
    m_group = {program, stamp, 0};
}

void TSampleGrouper::endGroup()
{
    if (m_open && m_group.peak >= m_minimum)
        m_sink(m_group);
    m_open = false;
}

} // namespace qm::stats
