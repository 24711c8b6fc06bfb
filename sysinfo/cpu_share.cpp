// The system's processor accounting, from /proc/stat and /proc/pressure/cpu where they exist.
#include "sysinfo/cpu_share.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "framework/timer.h"

namespace zephyrant {
namespace {

std::string firstLine(const char* path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

double seconds(const timeval& value) {
    return static_cast<double>(value.tv_sec) + static_cast<double>(value.tv_usec) * 1e-6;
}

double ownCpuSeconds() {
    rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0.0;
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// "some avg10=0.00 avg60=0.00 avg300=0.00 total=123456": total is in microseconds.
bool parsePressure(const std::string& line, double* seconds) {
    const std::string::size_type at = line.find("total=");
    if (line.compare(0, 5, "some ") != 0 || at == std::string::npos) return false;
    std::istringstream in(line.substr(at + 6));
    unsigned long long micros = 0;
    if (!(in >> micros)) return false;
    *seconds = static_cast<double>(micros) * 1e-6;
    return true;
}

double clampShare(double share) { return std::max(0.0, std::min(1.0, share)); }

}  // namespace

// "cpu  user nice system idle iowait irq softirq steal guest guest_nice", in ticks; guest time
// is already inside user and nice.
bool parseCpuCounters(const std::string& stat, const std::string& pressure, long ticksPerSecond,
                      CpuSample* sample) {
    std::istringstream in(stat);
    std::string label;
    unsigned long long field[8] = {};
    if (!(in >> label) || label != "cpu" || ticksPerSecond <= 0) return false;
    for (unsigned long long& value : field) {
        if (!(in >> value)) return false;
    }
    const double tick = 1.0 / static_cast<double>(ticksPerSecond);
    const unsigned long long busy = field[0] + field[1] + field[2] + field[5] + field[6];
    sample->busySeconds = static_cast<double>(busy) * tick;
    sample->stealSeconds = static_cast<double>(field[7]) * tick;
    sample->totalSeconds =
        static_cast<double>(busy + field[3] + field[4]) * tick + sample->stealSeconds;
    sample->hasPressure = parsePressure(pressure, &sample->pressureSeconds);
    sample->valid = true;
    return true;
}

CpuSample sampleCpu() {
    CpuSample sample;
    sample.wallSeconds = monotonicSeconds();
    sample.ownSeconds = ownCpuSeconds();
    parseCpuCounters(firstLine("/proc/stat"), firstLine("/proc/pressure/cpu"), sysconf(_SC_CLK_TCK),
                     &sample);
    return sample;
}

void CpuShare::add(const CpuSample& before, const CpuSample& after) {
    if (!before.valid || !after.valid || !(after.totalSeconds > before.totalSeconds)) return;
    const double busy = after.busySeconds - before.busySeconds;
    const double own = after.ownSeconds - before.ownSeconds;
    // Signed: the system counts whole ticks and this process finer, so an interval's difference
    // errs either way by a tick or two. Clamping each interval would keep only the upward errors
    // and show others on an idle machine; summed signed, the errors cancel, and the share is
    // clamped once.
    other += busy - own;
    total += after.totalSeconds - before.totalSeconds;
    steal += after.stealSeconds - before.stealSeconds;
    wall += after.wallSeconds - before.wallSeconds;
    pressureKnown = pressureKnown && before.hasPressure && after.hasPressure;
    if (pressureKnown) pressure += after.pressureSeconds - before.pressureSeconds;
}

void CpuShare::add(const CpuShare& more) {
    if (!more.measured()) return;
    other += more.other;
    total += more.total;
    steal += more.steal;
    wall += more.wall;
    pressureKnown = pressureKnown && more.pressureKnown;
    pressure += more.pressure;
}

double CpuShare::otherShare() const { return measured() ? clampShare(other / total) : 0.0; }

double CpuShare::stealShare() const { return measured() ? clampShare(steal / total) : 0.0; }

double CpuShare::pressureShare() const {
    if (!measured() || !pressureKnown || !(wall > 0)) return -1.0;
    return clampShare(pressure / wall);
}

}  // namespace zephyrant
