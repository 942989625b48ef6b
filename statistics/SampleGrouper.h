// Turns the refresh's samples, which arrive ordered by program, then moment, into one
// group per program and calendar day, and hands on each group whose peak reaches the
// minimum as soon as it ends. Only the current group is held, so memory does not grow
// with the number of samples.
#pragma once

#include "statistics/StatisticsResult.h"

#include <algorithm>
#include <functional>

namespace qm::stats {

class TSampleGrouper
{
public:
    using Sink = std::function<void(const TDailyPeak&)>;

    TSampleGrouper(int minimum, Sink sink);

    // `datum` as the driver returned it: only a group's first sample is read as a whole
    // date-time, the others only for their day. A count is read in 64 bits, as a database
    // may store it; one above what a peak holds throws qm::Error naming the program and day.
    void add(const QString& program, const QVariant& datum, qint64 users);
    // The same with the sample's day read already; `stamp` gives its whole moment and is
    // called for a group's first sample only.
    template <typename Stamp> void add(const QString& program, QDate day, qint64 users, Stamp stamp)
    {
        if (!m_open || day != m_day || program != m_group.program) {
            endGroup();
            startGroup(program, day, stamp());
        }
        if (users > m_group.peak)
            m_group.peak = peakOf(users);
    }
    // Ends the last group; call once after the last sample.
    void finish();

private:
    void startGroup(const QString& program, QDate day, const QDateTime& stamp);
    void endGroup();
    int peakOf(qint64 users) const;

    int m_minimum;
    Sink m_sink;
    bool m_open = false;
    QDate m_day;
    TDailyPeak m_group;
};

} // namespace qm::stats
