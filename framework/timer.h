// Interval timer for the timed runs and whole-suite timing.
#pragma once

namespace zephyrant {

// Times are read from a monotonic clock: a wall-clock step during a run (NTP, a manual change)
// would otherwise give a negative or absurd rate.
class Timer {
public:
    Timer() { reset(); }

    void reset();
    void start();
    void stop();
    // Seconds of the interval: up to now while running, up to stop() afterwards; 0 when reset.
    double elapsed() const;

private:
    double startTime;
    double stopTime;
    bool running;
};

// Returns a new timer in the reset state; the caller owns it.
Timer* timerFactory();

// Seconds on the monotonic clock, with nanosecond resolution.
double monotonicSeconds();

}  // namespace zephyrant
