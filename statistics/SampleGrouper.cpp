#include "statistics/SampleGrouper.h"

#include "platform/Error.h"
#include "platform/PrintableText.h"
#include "statistics/LicenseLogDates.h"

#include <limits>

namespace qm::stats {

TSampleGrouper::TSampleGrouper(int minimum, Sink sink) : m_minimum(minimum), m_sink(std::move(sink)) {}

void TSampleGrouper::add(const QString& program, const QVariant& datum, qint64 users)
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

// A count is never wrapped into another: the table's peak is an int, and a larger count
// cannot be shown, written or sized truthfully.
int TSampleGrouper::peakOf(qint64 users) const
{
    if (users > std::numeric_limits<int>::max())
        throw qm::Error(
            QString::fromUtf8("Programmet \"%1\" har %2 samtidiga användare den %3, fler än de %4 "
                              "som kan visas.")
                .arg(qm::platform::printable(m_group.program), QString::number(users),
                     m_day.toString(Qt::ISODate), QString::number(std::numeric_limits<int>::max())));
    return int(users);
}

} // namespace qm::stats
