// A clock that moves only when the test advances it, firing due timers in time order.
#pragma once

#include "progress/ProgressClock.h"

#include <algorithm>
#include <vector>

class ManualClock final : public TProgressClock
{
public:
    // Wraps at 32 bits like the system tick count.
    quint32 TickCount() const override { return quint32(m_now); }

    std::unique_ptr<TTimer> CreateTimer() override
    {
        auto timer = std::make_unique<Timer>(*this);
        m_timers.push_back(timer.get());
        return timer;
    }

    // Moves time forward, firing each timer when it falls due, in order of due time.
    void advance(quint32 milliseconds)
    {
        const quint64 target = m_now + milliseconds;
        while (Timer* next = nextDue(target)) {
            m_now = next->due;
            next->due = m_now + quint64(next->Interval());
            next->tick();
        }
        m_now = target;
    }

    void setNow(quint64 now) { m_now = now; }

private:
    struct Timer final : TTimer
    {
        explicit Timer(ManualClock& clock) : clock(clock) {}
        ~Timer() override { std::erase(clock.m_timers, this); }
        void start(int interval) override
        {
            running = true;
            due = clock.m_now + quint64(interval);
        }
        void stop() override { running = false; }
        void tick() { fire(); }

        ManualClock& clock;
        bool running = false;
        quint64 due = 0;
    };

    Timer* nextDue(quint64 target) const
    {
        Timer* best = nullptr;
        for (Timer* timer : m_timers) {
            if (timer->running && timer->due <= target && (!best || timer->due < best->due))
                best = timer;
        }
        return best;
    }

    quint64 m_now = 100000;
    std::vector<Timer*> m_timers;
};
