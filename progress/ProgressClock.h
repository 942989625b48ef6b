// The time base of the progress window: the system tick count and the window's timer
// components. The window takes its clock from outside, so a test can drive the two
// timers and the elapsed-seconds display without waiting.
#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

// A timer component: while enabled it calls OnTimer every Interval milliseconds.
// Assigning the value that Enabled already has changes nothing, so enabling a running
// timer does not restart its interval; enabling a stopped one starts a full interval.
class TTimer
{
public:
    virtual ~TTimer() = default;

    int Interval() const { return m_interval; }
    void SetInterval(int interval);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);

    std::function<void()> OnTimer;

protected:
    virtual void start(int interval) = 0;
    virtual void stop() = 0;
    void fire();

private:
    int m_interval = 1000;
    bool m_enabled = false;
};

class TProgressClock
{
public:
    virtual ~TProgressClock() = default;
    // Milliseconds since the system started, wrapping at 32 bits like the system's tick
    // count, so differences stay right across the wrap.
    virtual quint32 TickCount() const = 0;
    virtual std::unique_ptr<TTimer> CreateTimer() = 0;
};

// The system's clock. A speed above 1 makes time run that many times faster, tick count
// and timers alike, so a test of the whole program sees two seconds pass in a fraction
// of that; the program sets it only from QM_PROGRESS_CLOCK_SPEED (see main.cpp).
class TSystemClock final : public TProgressClock
{
public:
    explicit TSystemClock(double speed = 1.0);

    quint32 TickCount() const override;
    std::unique_ptr<TTimer> CreateTimer() override;

private:
    double m_speed;
};
