/*
 * Keeps a replaceable deadline clock behind a mutex; peerDeadline calls it while holding the lock
 * and falls back to a plain QDeadlineTimer when none is set.
 */
#include "platform/PeerClock.h"

#include <QMutex>

namespace qm::platform {

namespace {

QMutex clockMutex;

PeerClock& peerClock()
{
    static PeerClock clock;
    return clock;
}

} // namespace

QDeadlineTimer peerDeadline(std::chrono::milliseconds limit)
{
    QMutexLocker lock(&clockMutex);
    return peerClock() ? peerClock()(limit) : QDeadlineTimer(limit);
}

void setPeerClock(PeerClock clock)
{
    QMutexLocker lock(&clockMutex);
    peerClock() = std::move(clock);
}

int remainingMs(const QDeadlineTimer& deadline)
{
    return int(deadline.remainingTime());
}

} // namespace qm::platform
