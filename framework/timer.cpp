// Interval timer over the monotonic clock.
#include "framework/timer.h"

#include <time.h>

namespace zephyrant {

double monotonicSeconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // tv_nsec scaled by 1e-9 adds the fraction: 2 s and 500,000,000 ns give 2.5.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void Timer::reset() {
    startTime = 0;
    stopTime = 0;
    running = false;
}

void Timer::start() {
    startTime = monotonicSeconds();
    running = true;
}

void Timer::stop() {
    stopTime = monotonicSeconds();
    running = false;
}

double Timer::elapsed() const {
    // While running, stopTime is not read, so a value left from an earlier interval has no effect.
    if (running) return monotonicSeconds() - startTime;
    return stopTime - startTime;
}

Timer* timerFactory() { return new Timer(); }

}  // namespace zephyrant
