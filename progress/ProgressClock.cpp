/*
 * Drives the progress window's timers from a clock. TTimer keeps the interval and enabled state
 * and calls its subclass's start and stop; TSystemClock scales both the tick count and every
 * system timer by its speed.
 */
#include "progress/ProgressClock.h"

#include <QDeadlineTimer>
#include <QTimer>
#include <cmath>

void TTimer::SetInterval(int interval)
{
    if (interval == m_interval)
        return;
    m_interval = interval;
    if (m_enabled)
        start(m_interval);
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (enabled)
        start(m_interval);
    else
        stop();
}

void TTimer::fire()
{
    // Checked here as well, so a disabled timer never calls OnTimer.
    if (m_enabled && OnTimer)
        OnTimer();
}

namespace {

class SystemTimer final : public TTimer
{
public:
    explicit SystemTimer(double speed) : m_speed(speed)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { fire(); });
    }

protected:
    void start(int interval) override
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        // The interval shrinks by the speed, to at least 1 ms: 2000 ms at speed 4 fires every 500
        // ms.
        m_timer.start(std::max(1, int(std::lround(interval / m_speed))));
    }
    void stop() override { m_timer.stop(); }

private:
    double m_speed;
    QTimer m_timer;
};

} // namespace

TSystemClock::TSystemClock(double speed) : m_speed(speed > 0 ? speed : 1.0) {}

quint32 TSystemClock::TickCount() const
{
    return quint32(quint64(double(QDeadlineTimer::current(Qt::PreciseTimer).deadline()) * m_speed));
}

std::unique_ptr<TTimer> TSystemClock::CreateTimer()
{
    return std::make_unique<SystemTimer>(m_speed);
}
