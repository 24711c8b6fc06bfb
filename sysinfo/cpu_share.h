// Who else had the processors: the system's CPU accounting sampled around measured work.
#pragma once

#include <string>

namespace zephyrant {

// One reading of the system-wide processor counters and this process's own CPU time.
struct CpuSample {
    bool valid = false;       // false where the system has no /proc/stat
    double busySeconds = 0;   // all processors, every process, steal left out
    double totalSeconds = 0;  // all processors, idle and steal included
    double stealSeconds = 0;
    double ownSeconds = 0;  // this process, every thread, user and system
    bool hasPressure = false;
    double pressureSeconds = 0;  // time some task waited for a processor (CPU pressure)
    double wallSeconds = 0;
};

// Reads the counters; cheap enough (a few file reads) to take around every instance, never
// inside a timed interval.
CpuSample sampleCpu();

// The first line of /proc/stat and of /proc/pressure/cpu as text, parsed into `sample`; false
// when `stat` is not such a line. Separate from sampleCpu() so that tests can feed it.
bool parseCpuCounters(const std::string& stat, const std::string& pressure, long ticksPerSecond,
                      CpuSample* sample);

// What other processes and the hypervisor took over a set of measured intervals, summed.
class CpuShare {
public:
    // Adds the interval between two samples; an interval with an invalid end is not counted.
    void add(const CpuSample& before, const CpuSample& after);
    void add(const CpuShare& other);

    bool measured() const { return total > 0; }
    // Shares of the processors' capacity over the intervals, within [0, 1]; 0 when not measured.
    double otherShare() const;
    double stealShare() const;
    // The share of wall time in which some task waited for a processor; negative where the
    // system does not report it.
    double pressureShare() const;
    // The wall time the intervals spanned.
    double wallSeconds() const { return wall; }

private:
    double other = 0;
    double total = 0;
    double steal = 0;
    double pressure = 0;
    double wall = 0;
    bool pressureKnown = true;
};

}  // namespace zephyrant
