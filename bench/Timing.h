// Wall-clock timing shared by the benchmarks.
#pragma once

#include <QElapsedTimer>

// The time one run takes, in milliseconds.
template <typename Run> double timed(Run run)
{
    QElapsedTimer timer;
    timer.start();
    run();
    return timer.nsecsElapsed() / 1e6;
}
