#pragma once

#include <QString>

#include <time.h>

// Time taken by a piece of work: the thread's CPU time (what the work costs,
// whatever else runs on this shared machine) and the wall-clock time (what a user waits).
struct Timing
{
    double cpuMs = 0;
    double wallMs = 0;
};

inline double clockMs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

class Stopwatch
{
public:
    Stopwatch() : m_cpuStart(clockMs(CLOCK_THREAD_CPUTIME_ID)), m_wallStart(clockMs(CLOCK_MONOTONIC)) {}
    Timing elapsed() const
    {
        return {clockMs(CLOCK_THREAD_CPUTIME_ID) - m_cpuStart, clockMs(CLOCK_MONOTONIC) - m_wallStart};
    }

private:
    double m_cpuStart;
    double m_wallStart;
};

// The better of two runs, for the best of several.
inline Timing fasterByCpu(const Timing &a, const Timing &b)
{
    return a.cpuMs <= b.cpuMs ? a : b;
}
inline Timing fasterByWall(const Timing &a, const Timing &b)
{
    return a.wallMs <= b.wallMs ? a : b;
}

inline QString benchNumber(double value)
{
    return QString::number(value, 'f', value < 10 ? 3 : 1);
}
